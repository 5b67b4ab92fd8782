/*
 * Takes redirections out of a command line and applies them to the handle slots of the current
 * run. split_redirections just parses, while redirect opens what was found and rewrites the text.
 * undo_redirections has to follow once the line has run, since the handles are make's own.
 */
#include "make/exec/redirect.h"

#include "make/core/make_run.h"
#include "make/core/messages.h"
#include "shared/words.h"

namespace kivo {

HandleSlots& redirection_slots() { return *make_run().redirection_slots; }

namespace {

// The blanks before a redirection go with it: `echo hi > f` writes "hi".
void drop_trailing_blanks(std::string& kept) {
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t')) kept.pop_back();
}

// The failing cases have no break: they count on make_fatal not returning.
void open_or_stop(int handle, const std::string& name, bool output, bool append) {
    switch (redirection_slots().open_onto(handle, name, output, append)) {
        case RedirectResult::ok: return;
        case RedirectResult::cannot_open: make_fatal("Can't redir %s", name.c_str());
        case RedirectResult::cannot_assign: make_fatal("Internal error %d", 4 + handle);
    }
}

// The file name after a redirection: optional white space, then up to
// white space, `<`, `>` or the end.
std::string take_name(const std::string& text, size_t& i) {
    while (i < text.size() && is_white(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !is_white(text[i]) && text[i] != '<' && text[i] != '>') ++i;
    // Empty when no name follows; `i` is left on the character that ended the scan.
    return text.substr(start, i - start);
}

}  // namespace

RedirectedLine split_redirections(const std::string& text) {
    RedirectedLine line;
    std::string& kept = line.text;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Before `<` or `>`, each doubled backslash is one backslash; an odd
        // one left over makes the character itself, not a redirection.
        if (c == '\\') {
            std::size_t run = 0;
            while (i + run < text.size() && text[i + run] == '\\') ++run;
            const std::size_t after = i + run;
            // Backslashes before anything else, as in `dir\file`, stay as they are.
            if (after == text.size() || (text[after] != '<' && text[after] != '>')) {
                kept.append(run, '\\');
                i = after;
                continue;
            }
            // `a\\>f` keeps `a\` and redirects to f. In `a\>f` the `>` is copied here as text, so
            // the loop does not meet it as a redirection.
            kept.append(run / 2, '\\');
            i = after;
            if (run % 2 == 1) kept += text[i++];
            continue;
        }
        if (c == '<') {
            drop_trailing_blanks(kept);
            ++i;
            line.redirections.push_back({0, take_name(text, i), false, false});
            continue;
        }
        if (c != '>') {
            kept += c;
            ++i;
            continue;
        }
        int handle = 1;
        // The 2 must also stand right before the `>` in the input: in `prog2 <in>out` the kept
        // text ends in 2, yet handle 1 is redirected.
        if (!kept.empty() && kept.back() == '2' && i > 0 && text[i - 1] == '2') {
            handle = 2;
            kept.pop_back();
        }
        drop_trailing_blanks(kept);
        ++i;
        bool append = i < text.size() && text[i] == '>';
        if (append) ++i;
        if (handle == 2 && text.compare(i, 2, "&1") == 0) {
            i += 2;
            line.error_onto_output = true;
            continue;
        }
        // `>>&log` appends output to log and has errors follow it.
        if (i < text.size() && text[i] == '&') {
            ++i;
            line.redirections.push_back({1, take_name(text, i), true, append});
            line.error_onto_output = true;
            continue;
        }
        line.redirections.push_back({handle, take_name(text, i), true, append});
    }
    return line;
}

void redirect(std::string& text) {
    RedirectedLine line = split_redirections(text);
    for (const LineRedirection& r : line.redirections) open_or_stop(r.handle, r.name, r.output, r.append);
    // Joined after the files are open, so `2>&1 >f` and `>f 2>&1` both send errors to f.
    if (line.error_onto_output && redirection_slots().error_onto_output() != RedirectResult::ok)
        make_fatal("Internal error %d", 6);
    text = std::move(line.text);
}

void undo_redirections() { redirection_slots().undo(); }

}  // namespace kivo
