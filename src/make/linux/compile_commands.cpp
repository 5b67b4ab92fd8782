/*
 * Turns the command lines of a walk into compilation database entries and renders them as JSON.
 * The sink's command method gathers $<, $@, the current directory and the compiler list, and
 * compile_command either builds an entry from them or declines the line. A line counts when its
 * first word names a listed compiler and a C or C++ source can be found for it. Accepted entries
 * pile up in the sink in the order of the lines, ready for compile_commands_json.
 */
#include "make/linux/compile_commands.h"

#include <cctype>

#include "make/core/builtin_state.h"
#include "make/exec/redirect.h"
#include "make/linux/json_text.h"
#include "platform/command_tail.h"
#include "platform/fs.h"
#include "shared/macros.h"
#include "shared/words.h"

namespace kivo {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 0x7F can give.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view without_directory(std::string_view name) {
    std::size_t cut = name.find_last_of("/\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The dot is sought after the directory is cut off, so `a.d/prog` has no extension; neither has a
// name whose only dot comes first, as in `.profile`. The result is a view into `name`, dot
// included.
std::string_view extension_of(std::string_view name) {
    std::string_view file = without_directory(name);
    std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : file.substr(dot);
}

bool all_version_characters(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

// Both names must be in lower case already. What stands before the compiler's name must end in
// `-`, and what follows must be `-` and a version: `x86_64-linux-gnu-gcc-12` matches `gcc` with
// the prefix `x86_64-linux-gnu-` and the rest `-12`. `gcc` does not match `cc`, since a `g` comes
// before it.
bool matches_compiler(std::string_view program, std::string_view compiler) {
    if (program == compiler) return true;
    std::size_t at = program.rfind(compiler);
    if (at == std::string_view::npos) return false;
    bool prefix_ok = at == 0 || program[at - 1] == '-';
    std::string_view after = program.substr(at + compiler.size());
    bool suffix_ok = after.empty() || (after[0] == '-' && all_version_characters(after.substr(1)));
    return prefix_ok && suffix_ok && (at > 0 || !after.empty());
}

std::string_view value_or_empty(const Macro* m) { return m && m->value ? std::string_view(*m->value) : ""; }

// A host name that starts with `/` stays as it is; another is joined to the directory, so `/work`
// and `a.c` give `/work/a.c`. With an empty directory the name stays relative.
std::string absolute_in(std::string_view directory, std::string_view name) {
    std::string host = file_system().host_name(name);
    if (host.starts_with('/') || directory.empty()) return host;
    std::string out(directory);
    if (!out.ends_with('/')) out += '/';
    return out + host;
}

// The line the program gets: without the redirections, and up to a pipe,
// which starts another program.
std::string program_line(std::string_view line) {
    std::string text = split_redirections(std::string(line)).text;
    std::size_t pipe = text.find('|');
    // Without the npos test, resize would throw on a line that has no pipe.
    if (pipe != std::string::npos) text.resize(pipe);
    return text;
}

}  // namespace

bool is_compiler(std::string_view program, std::string_view compilers) {
    std::string name = lower(without_directory(program));
    std::string_view ext = extension_of(name);
    // `ext` is a view into `name`, so it must not be used once the resize has changed the string.
    if (ext == ".exe" || ext == ".com") name.resize(name.size() - ext.size());
    std::string list = lower(compilers);
    for (std::string_view rest = skip_white(list); !rest.empty();) {
        std::string_view word = first_word(rest);
        if (matches_compiler(name, word)) return true;
        rest = skip_white(rest.substr(word.size()));
    }
    return false;
}

bool is_c_source(std::string_view name) {
    std::string_view ext = extension_of(name);
    if (ext == ".C") return true;  // C++ by the Unix convention
    std::string e = lower(ext);
    return e == ".c" || e == ".cc" || e == ".cpp" || e == ".cxx" || e == ".c++" || e == ".cp";
}

// One line gives at most one entry, even when it names several sources. `output` comes from the
// target's name, not from an -o option in the line.
std::optional<CompileCommand> compile_command(std::string_view line, std::string_view implicit, std::string_view target,
                                              std::string_view directory, std::string_view compilers) {
    std::vector<std::string> arguments = split_command_tail(program_line(line));
    if (arguments.empty() || !is_compiler(arguments[0], compilers)) return std::nullopt;
    std::string source;
    // The value of $< wins when it is a C source, whether or not the line mentions it. Otherwise
    // the first fitting argument is taken: `gcc -c main.c util.c` gives `main.c`.
    if (is_c_source(implicit)) {
        source = implicit;
    } else {
        for (std::size_t i = 1; i < arguments.size() && source.empty(); ++i)
            if (is_c_source(arguments[i]) && !arguments[i].starts_with('-')) source = arguments[i];
    }
    if (source.empty()) return std::nullopt;
    CompileCommand entry;
    entry.directory = std::string(directory);
    entry.arguments = std::move(arguments);
    entry.file = absolute_in(directory, source);
    entry.output = absolute_in(directory, target);
    return entry;
}

std::string compile_commands_json(const std::vector<CompileCommand>& entries) {
    std::string out = "[";
    // The first entry is preceded by a bare line break and later ones by a comma too, so no comma
    // trails the last entry, which JSON forbids. Without entries the text is `[]` and a line
    // break.
    const char* separator = "\n";
    for (const CompileCommand& entry : entries) {
        out += separator;
        separator = ",\n";
        out += "  {\n    \"directory\": " + json_string(entry.directory) + ",\n    \"arguments\": [";
        for (std::size_t i = 0; i < entry.arguments.size(); ++i)
            out += (i ? ", " : "") + json_string(entry.arguments[i]);
        out += "],\n    \"file\": " + json_string(entry.file) + ",\n    \"output\": " + json_string(entry.output) +
               "\n  }";
    }
    out += entries.empty() ? "]\n" : "\n]\n";
    return out;
}

void CompileCommandsSink::command(const Target&, std::string_view line) {
    const DynamicMacros& dynamic = builtin_state().dynamic;
    const Macro* compilers = macro_lookup("MAKE_COMPILERS", true);
    // The built-in list stands in when the macro is missing or has no value object. A macro set to
    // an empty text is taken as an empty list, and then no line matches.
    std::string_view list = compilers && compilers->value ? std::string_view(*compilers->value) : DEFAULT_COMPILERS;
    // Asked anew for each line, so an entry records the directory current at that moment. If the
    // lookup fails, the directory is empty and relative names stay relative.
    std::string directory = file_system().current_directory().value_or("");
    auto entry =
        compile_command(line, value_or_empty(dynamic.implicit), value_or_empty(dynamic.target), directory, list);
    if (entry) entries_.push_back(std::move(*entry));
}

}  // namespace kivo
