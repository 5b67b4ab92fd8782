/*
 * Decides whether a command line needs a response file, lays its arguments out in one and runs the
 * program on it. response_kind matches the program name against the prerequisites of two special
 * targets, which setup_response_targets fills with defaults. write_response then has response_text
 * compose the text, and either starts the program or adds the command to a batch text.
 * run_with_response wraps this for a direct start and removes the file afterwards.
 */
#include "make/exec/response.h"

#include <cstdio>
#include <vector>

#include "make/core/flavour.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/exec/launch.h"
#include "make/exec/os2.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "shared/names.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {

constexpr size_t RESPONSE_LINE_LIMIT = 127;
constexpr size_t WORD_WRITER_WIDTH = 50;

// Compares whole names without regard to case; a special target that does not exist lists nothing.
bool listed_under(const char* special, std::string_view name) {
    Target* list = find_target(special);
    if (!list) return false;
    for (PrereqLink* l = list->prereqs; l; l = l->next) {
        std::string_view program = l->target->name;
        if (program.size() == name.size()) {
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i) same = fold_case(program[i]) == fold_case(name[i]);
            if (same) return true;
        }
    }
    return false;
}

// Words with their operation characters, 50 columns of input a line.
void write_words(std::string_view text, std::string& out, std::string_view operations, char continuation,
                 bool operation_at_line_start) {
    // Kept from word to word until another one is read: with `+` and `-` as operations, `+a b -c`
    // becomes `+ a + b - c`.
    std::string operation;
    size_t line_start = 0;  // input position where the current output line began
    bool first_on_line = true;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_white(text[i])) ++i;
        if (i >= text.size()) break;
        size_t ops = 0;
        std::string taken;
        while (ops < 2 && i < text.size() && operations.find(text[i]) != std::string_view::npos) {
            taken += text[i++];
            ++ops;
        }
        if (!taken.empty()) operation = taken;
        while (i < text.size() && is_white(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !is_white(text[i]) && operations.find(text[i]) == std::string_view::npos) ++i;
        // An operation at the end of the text has no word and is dropped.
        if (start == i) continue;
        std::string_view word = text.substr(start, i - start);
        // Measured in the input up to the end of this word: if the line began at 0 and the word
        // ends at 55, it moves to a new line. A first word is written however long it is.
        if (!first_on_line && i - line_start > WORD_WRITER_WIDTH) {
            out += continuation;
            out += '\n';
            line_start = start - taken.size();
            first_on_line = true;
        }
        // The linker layout passes false here, as the `+` that ended the line before already joins
        // the two words. The librarian layout ends a line with `&`, so the operation is repeated.
        if (!operation.empty() && word[0] != ';' && (!first_on_line || operation_at_line_start)) {
            out += operation;
            out += ' ';
        }
        out += word;
        out += ' ';
        first_on_line = false;
    }
    // Written even if there was no word, so an empty field still takes up a line.
    out += '\n';
}

}  // namespace

// The returned line is a view into the caller's text and must not outlive it.
ResponseRequest response_kind(std::string_view line) {
    ResponseRequest request;
    request.line = skip_white(line);
    // An `@` anywhere in the line, even inside an argument, rules out a response file.
    if (request.line.find('@') != std::string_view::npos) return request;
    size_t end = 0;
    while (end < request.line.size() && !is_white(request.line[end])) ++end;
    std::string_view word = request.line.substr(0, end);
    // `c:\bin\LINK.EXE` is looked up as `LINK`. The directory goes first, so that a dot in its
    // name is not taken for the extension's.
    size_t cut = word.find_last_of("\\:/");
    if (cut != std::string_view::npos) word = word.substr(cut + 1);
    size_t dot = word.rfind('.');
    if (dot != std::string_view::npos) word = word.substr(0, dot);
    if (listed_under(".RESPONSE_LIB", word))
        request.kind = RESPONSE_LIBRARIAN;
    else if (listed_under(".RESPONSE_LINK", word) && request.line.size() > RESPONSE_LINE_LIMIT)
        request.kind = RESPONSE_LINKER;
    return request;
}

bool response_text(int kind, std::string_view arguments, std::string& text) {
    if (kind == RESPONSE_LINKER) {
        for (const std::string& field : comma_fields(arguments)) write_words(field, text, "+", '+', false);
        return true;
    }
    if (kind != RESPONSE_LIBRARIAN) return false;
    // The library name and its options, then the operations.
    std::string_view rest = skip_white(arguments);
    bool first = true;
    while (!rest.empty()) {
        size_t end = 0;
        while (end < rest.size() && !is_white(rest[end])) ++end;
        std::string_view word = rest.substr(0, end);
        // The first word is the library whatever it starts with; after it, words are taken while
        // they begin with `/`. `my.lib /x +a, list` gives the lines `my.lib /x &`, `+ a` and
        // `list`.
        if (!first && word[0] != '/') break;
        text += word;
        text += ' ';
        first = false;
        rest = skip_white(rest.substr(end));
    }
    text += "&\n";
    std::vector<std::string> fields = comma_fields(rest);
    write_words(fields[0], text, "-+*~", '&', true);
    for (size_t f = 1; f < fields.size(); ++f) {
        text += skip_white(fields[f]);
        text += '\n';
    }
    return true;
}

// The name is set as soon as the file exists and stays set on later failures, so the caller can
// still remove the file. With `batch`, the file has to last until the batch has run.
int write_response(int kind, std::string_view program, std::string_view arguments, std::string& name,
                   std::string* batch, bool miser) {
    name.clear();
    TempFileResult made = temp_file(TempKind::response);
    if (!made.file) {
        make_warning("Cannot open response file `%s'", temp_pattern(TempKind::response).c_str());
        return 1;
    }
    name = made.file->name();
    std::string kept(arguments);
    std::string redirection = OS2_BUILD ? os2_split_redirection(kept) : std::string();
    // Points the view at the local copy, which under OS/2 has lost its redirection; that part goes
    // back on the command line below.
    arguments = kept;
    std::string text;
    if (!response_text(kind, arguments, text)) {
        make_warning("Impossible response file ?!");
        return 1;
    }
    // Closed before the start, because the program opens the file by its name.
    if (!made.file->write(text) || !made.file->close()) return 1;
    std::string argument = "@" + name;
    if (OS2_BUILD && !redirection.empty()) argument += " >" + redirection;
    if (batch) {
        *batch += std::string(program) + " " + argument + "\n";
        return 0;
    }
    if (make_state().options.debug_trace)
        print_output("%.*s %s\n", static_cast<int>(program.size()), program.data(), argument.c_str());
    return spawn(program, {argument}, miser);
}

int run_with_response(int kind, const std::string& program, const std::string& arguments, bool miser) {
    std::string name;
    int status = write_response(kind, program, arguments, name, nullptr, miser);
    // Runs after a failure as well; the name is empty just when no file could be made.
    if (!name.empty() && !(shared_settings().debug_flags & DBG_BATCH)) file_system().remove_file(name);
    return status;
}

// The names are bare because response_kind strips directory and extension before looking them up.
void setup_response_targets() {
    Target* link = ensure_target(".RESPONSE_LINK");
    add_prereq(link, "link");
    add_prereq(link, "datemark");
    Target* lib = ensure_target(".RESPONSE_LIB");
    add_prereq(lib, "lib");
}

}  // namespace kivo
