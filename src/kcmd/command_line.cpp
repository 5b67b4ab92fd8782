/*
 * Turns a command line into a tree by recursive descent: a list reads pipelines, a pipeline reads
 * stages, and a stage is a simple command or, in the OS/2 flavour, a group that leads back to a
 * list. The methods share one position, which only moves forward, and the current group depth. A
 * failure at one level is passed straight up, so a single syntax error rejects the whole line.
 * Quotes stay in the text of a command but are removed from redirection names.
 */
#include "kcmd/command_line.h"

#include "kcmd/line_parse.h"

namespace kivo {
namespace {

// Serves for one parse, as nothing sets the position back, and keeps just a view, so the line must
// outlive it.
class Parser {
public:
    Parser(std::string_view line, Flavour flavour) : line_(line), os2_(flavour == Flavour::os2) {}

    std::optional<CommandList> whole_line() {
        auto list = command_list();
        // A list also stops at a `)`, so its success alone doesn't show that the whole line was
        // read.
        if (!list || pos_ < line_.size()) return std::nullopt;
        return list;
    }

private:
    std::string_view line_;
    bool os2_;
    size_t pos_ = 0;
    // Groups now open. At 0 a `)` is ordinary text, so `echo a)` is a valid command outside a
    // group.
    int depth_ = 0;

    // Gives a null character past the end, so looking ahead needs no bounds test. Loops ask at_end
    // instead where a null character in the line must not stop them.
    char at(size_t ahead = 0) const { return pos_ + ahead < line_.size() ? line_[pos_ + ahead] : '\0'; }
    bool at_end() const { return pos_ >= line_.size(); }
    void skip_blanks() {
        while (!at_end() && is_blank(at())) ++pos_;
    }

    // A character that ends a command outside quotes: `|`, and in the
    // OS/2 flavour `&` and, inside a group, `)`.
    bool ends_command(char c) const { return c == '|' || (os2_ && (c == '&' || (c == ')' && depth_ > 0))); }

    bool ends_name(char c) const { return is_blank(c) || c == '<' || c == '>' || ends_command(c); }

    // A redirection starts here; `2>` only where a word starts.
    bool redirection_here(const std::string& text_so_far) const {
        char c = at();
        if (c == '<' || c == '>') return true;
        // `echo 2>x` sends error output to x, but in `echo a2>x` the 2 belongs to the word, and
        // the `>` then redirects standard output with `echo a2` as the text.
        return c == '2' && at(1) == '>' && (text_so_far.empty() || is_blank(text_so_far.back()));
    }

    // Copies the character at pos_ into text, keeping track of quotes; a
    // run of backslashes goes over whole, with the quote after it when the
    // run makes that quote a literal one.
    void take_character(std::string& text, bool& quoted) {
        char c = at();
        if (c == '\\') {
            size_t run = 0;
            while (at() == '\\') {
                text += '\\';
                ++pos_;
                ++run;
            }
            // After an odd run the quote is copied here without touching the quoted state. After
            // an even run, as in `\\"`, it is left for the next call, which does switch the state.
            if (at() == '"' && run % 2 == 1) {
                text += '"';
                ++pos_;
            }
            return;
        }
        if (c == '"') quoted = !quoted;
        text += c;
        ++pos_;
    }

    // Expects pos_ at a `<`, a `>` or the 2 of `2>`, as redirection_here has found it.
    std::optional<StageRedirection> redirection() {
        StageRedirection r;
        if (at() == '<') {
            r.kind = RedirectKind::input;
            ++pos_;
        } else if (at() == '2') {
            pos_ += 2;
            // Recognised before any name is read, so this `&` is not taken for the OS/2 joining
            // sign.
            if (at() == '&' && at(1) == '1') {
                pos_ += 2;
                r.kind = RedirectKind::error_to_output;
                return r;
            }
            r.kind = RedirectKind::error_output;
            if (at() == '>') {
                r.kind = RedirectKind::error_append;
                ++pos_;
            }
        } else {
            ++pos_;
            r.kind = RedirectKind::output;
            if (at() == '>') {
                r.kind = RedirectKind::append;
                ++pos_;
            }
        }
        skip_blanks();
        // Quotes let blanks and operators into the name and may cover just a part of it: `>"a
        // b".txt` gives `a b.txt`.
        bool quoted = false;
        while (!at_end()) {
            char c = at();
            if (c == '"') {
                quoted = !quoted;
                ++pos_;
                continue;
            }
            if (!quoted && ends_name(c)) break;
            r.name += c;
            ++pos_;
        }
        if (r.name.empty()) return std::nullopt;
        return r;
    }

    // Redirections after a group's closing parenthesis, up to the next
    // operator; any other text there is an error.
    bool group_redirections(Stage& stage) {
        for (;;) {
            skip_blanks();
            if (at_end() || ends_command(at())) return true;
            // The empty text makes `2>` count as starting a word, so it is recognised right after
            // the parenthesis, as in `(a)2>x`.
            if (!redirection_here(std::string())) return false;
            auto r = redirection();
            if (!r) return false;
            stage.redirections.push_back(std::move(*r));
        }
    }

    bool simple_command(Stage& stage) {
        bool quoted = false;
        while (!at_end()) {
            if (!quoted && ends_command(at())) break;
            if (!quoted && redirection_here(stage.text)) {
                while (!stage.text.empty() && is_blank(stage.text.back())) stage.text.pop_back();
                auto r = redirection();
                if (!r) return false;
                stage.redirections.push_back(std::move(*r));
                continue;
            }
            take_character(stage.text, quoted);
        }
        // Blanks before an operator belong to neither side.
        if (!at_end())
            while (!stage.text.empty() && is_blank(stage.text.back())) stage.text.pop_back();
        // Redirections alone make a valid command, such as `>file`; with neither text nor
        // redirections there was nothing between two operators.
        return !trim(stage.text).empty() || !stage.redirections.empty();
    }

    std::optional<Stage> stage() {
        skip_blanks();
        size_t start = pos_;
        Stage stage;
        if (os2_ && at() == '(') {
            // Each group recurses through command_list, so this limit also bounds the use of the
            // call stack.
            if (depth_ >= MAX_GROUP_DEPTH) return std::nullopt;
            ++pos_;
            ++depth_;
            auto inner = command_list();
            --depth_;
            // The inner list ends at the end of the line as well as at a `)`, so this is where an
            // unclosed group is found.
            if (!inner || at() != ')') return std::nullopt;
            ++pos_;
            stage.group.push_back(std::move(*inner));
            if (!group_redirections(stage)) return std::nullopt;
        } else if (!simple_command(stage)) {
            return std::nullopt;
        }
        stage.source = std::string(trim(line_.substr(start, pos_ - start)));
        return stage;
    }

    std::optional<Pipeline> pipeline() {
        Pipeline pipeline;
        for (;;) {
            auto next = stage();
            if (!next) return std::nullopt;
            pipeline.stages.push_back(std::move(*next));
            skip_blanks();
            // In OS/2 `||` is left for command_list. In DOS the second `|` begins an empty stage,
            // which makes the line a syntax error.
            if (at() != '|' || (os2_ && at(1) == '|')) return pipeline;
            ++pos_;
        }
    }

    // Pipelines joined by `&`, `&&` and `||`, up to the end of the line
    // or the `)` that closes the group being read.
    std::optional<CommandList> command_list() {
        CommandList list;
        Joint joint = Joint::always;
        for (;;) {
            auto next = pipeline();
            if (!next) return std::nullopt;
            // The joint kept with an item is the operator before it, read in the previous round,
            // so the first item gets `always`.
            list.items.push_back({joint, std::move(*next)});
            skip_blanks();
            if (at_end() || at() == ')') return list;
            if (at() == '&' && at(1) == '&') {
                joint = Joint::on_success;
                pos_ += 2;
            } else if (at() == '|' && at(1) == '|') {
                joint = Joint::on_failure;
                pos_ += 2;
            } else {
                joint = Joint::always;
                ++pos_;
                // A single `&` may end the line or the group.
                skip_blanks();
                // Only the single `&` may be last: `a &` is complete, while `a &&` goes round
                // again and fails on the empty command.
                if (at_end() || (at() == ')' && depth_ > 0)) return list;
            }
        }
    }
};

}  // namespace

std::optional<CommandList> parse_command_line(std::string_view line, Flavour flavour) {
    return Parser(line, flavour).whole_line();
}

}  // namespace kivo
