/*
 * Reads makefile text as logical lines and hands each to classify_line() before the next one is
 * read, so a line takes effect on those after it. Files, standard input and texts in memory differ
 * just in how their LineReader is built; read_lines() does the rest. do_include() leads back to
 * read_makefile(), so reads can nest, and all of them share one current location and one
 * conditional state. OpenMakefile puts the location back after each read, and read_lines() insists
 * that the conditional level ends where it began.
 */
#include "make/reader/reader.h"

#include <cstdio>
#include <optional>
#include <string>

#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/reader/classify.h"
#include "make/reader/directives.h"
#include "make/reader/line_input.h"
#include "make/reader/reader_state.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {

bool is_separator(char c) { return c == '\\' || c == ':' || c == '/'; }

// The name after its last `\`, `:` or `/`.
std::string_view last_component(std::string_view name) {
    std::size_t i = name.size();
    while (i > 0 && !is_separator(name[i - 1])) --i;
    return name.substr(i);
}

// Up to and including the last `\`, `:` or `/`.
std::string_view directory_part(std::string_view name) {
    // The separator stays, so a file name can be put right behind the result: `sub/rules.mak`
    // gives `sub/`, and `rules.mak` gives an empty text.
    return name.substr(0, name.size() - last_component(name).size());
}

// Restores the location and counts the open file on every way out.
class OpenMakefile {
public:
    OpenMakefile() : saved_(current_location()) {
        // Counted before the test, so 64 makefiles may be open at once and the 65th is refused.
        if (++reader_state().open_makefiles > MAX_OPEN_MAKEFILES)
            make_fatal("Include nesting too deep.  Max %u levels", MAX_OPEN_MAKEFILES);
    }
    ~OpenMakefile() {
        --reader_state().open_makefiles;
        current_location() = saved_;
    }
    // A copy would lower the count a second time when it is destroyed.
    OpenMakefile(const OpenMakefile&) = delete;
    OpenMakefile& operator=(const OpenMakefile&) = delete;

private:
    SourceLocation saved_;
};

}  // namespace

namespace {

// A NUL byte would end the line for everything that reads it as a C
// string; it is reported (at the line where the logical line starts) and
// dropped.
void drop_nul_bytes(std::string& line) {
    if (line.find('\0') == std::string::npos) return;
    make_warning("NUL byte dropped from the line");
    std::erase(line, '\0');
}

void read_lines(LineReader& input, std::string_view name) {
    OpenMakefile open;
    unsigned saved_if_level = directive_state().if_level;
    // The location holds a bare C string, which a string_view cannot stand in for, as it need not
    // end in a NUL.
    const char* where = keep_name(name);
    if (target_table().reading_init_file) macro_define("BUILTINS", std::string(where), MF_NONE, PREC_INTERNAL);

    SourceLocation& here = current_location();
    here.where = where;
    here.line = 1;
    bool trace = make_state().options.debug_trace;
    if (trace) print_output("*** Read %s ***\n", where);

    std::string line;
    for (;;) {
        int end = input.read_line(line);
        if (end == LINE_TOO_LONG) make_fatal("Line too long (more than %zu bytes)", MAX_LINE_SIZE);
        // A last line without a newline arrives together with END_OF_TEXT; it is still handled,
        // and the loop ends below.
        if (end == END_OF_TEXT && line.empty()) break;
        drop_nul_bytes(line);
        if (shared_settings().debug_flags & DBG_READ) print_output("%3u: %s\n", here.line, line.c_str());
        classify_line(line);
        // Advanced after the line is handled, so messages name the line where it starts: one that
        // starts at 5 and spans 3 moves this to 8.
        here.line += input.continuation_lines();
        if (end == END_OF_TEXT) break;
    }

    DirectiveState& conditionals = directive_state();
    // A difference either way is an error, so an included file can neither leave an if open nor
    // close one of the including file.
    if (conditionals.if_level != saved_if_level) {
        // Keeps the index into if_line within MAX_IF_LEVEL when the level is deeper than that.
        unsigned level = conditionals.if_level <= MAX_IF_LEVEL ? conditionals.if_level : MAX_IF_LEVEL;
        make_fatal("'%cif/elif/else' from line %u is unterminated", reader_state().directive_char,
                   conditionals.if_line[level]);
    }
    if (trace) print_output("*** Done %s ***\n", where);
}

// The file as a stream of pieces; none when it cannot be read (a
// directory opens but cannot be read).
std::unique_ptr<OpenFile> open_makefile(const std::string& name) {
    auto status = file_system().status(name);
    if (!status || status->is_directory) return nullptr;
    return file_system().open(name, OpenMode::read);
}

}  // namespace

// An include line in the text is resolved against the directory part of `name`.
void read_stream(std::string_view text, std::string_view name) {
    LineReader input(text);
    read_lines(input, name);
}

MakefileRead read_makefile(std::string_view name, bool complain) {
    if (name == "-") {
        // Read in pieces, as files are: the line limit then also holds for
        // a pipe without end.
        LineReader input(file_system().through_descriptor(0));
        // This name has no directory part, so include names read from standard input are used as
        // written.
        read_lines(input, "stdin");
        return MakefileRead::read;
    }
    std::string opened(name);
    std::unique_ptr<OpenFile> file = open_makefile(opened);
    // Dots in directories do not count: `v1.2/rules` is tried again as `v1.2/rules.mak`.
    if (!file && last_component(opened).find('.') == std::string_view::npos) {
        opened += ".mak";
        file = open_makefile(opened);
    }
    if (!file) {
        if (complain) {
            std::string shown(name);
            make_warning("can't read makefile `%s'", shown.c_str());
        }
        return MakefileRead::not_opened;
    }
    LineReader input(std::move(file));
    // The name that was opened is passed on, with `.mak` if it was added, so messages show the
    // real file.
    read_lines(input, opened);
    return MakefileRead::read;
}

bool do_include(std::string_view text) {
    char directive_char = reader_state().directive_char;
    if (directive_char == '\0' || text.empty() || text[0] != directive_char) return false;
    std::size_t i = 1;
    while (i < text.size() && is_white(text[i])) ++i;
    // White space may stand before the word but is not needed after it, so a quoted name can
    // follow directly.
    if (text.substr(i, 7) != "include") return false;
    i += 7;
    while (i < text.size() && is_white(text[i])) ++i;
    std::string_view name = text.substr(i);
    if (!name.empty() && name[0] == '"') {
        name.remove_prefix(1);
        // Without a closing quote, the rest of the line is the name.
        name = name.substr(0, name.find('"'));
    }
    // Expanded after the quotes are cut, so quotes from a macro's value stay in the name.
    std::string expanded = expand_text(name);
    // A drive such as `c:` counts as absolute even without a slash after it.
    bool absolute = (!expanded.empty() && (expanded[0] == '\\' || expanded[0] == '/')) ||
                    (expanded.size() > 1 && expanded[1] == ':');
    if (!absolute) {
        const char* where = current_location().where;
        // `rules.mak` included from `sub/main.mak` becomes `sub/rules.mak`.
        if (where) expanded.insert(0, directory_part(where));
    }
    // A file that cannot be opened is reported there; the line was an include all the same, so the
    // answer stays true.
    read_makefile(expanded, true);
    return true;
}

}  // namespace kivo
