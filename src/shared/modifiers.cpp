/*
 * Applies a modifier list to the expanded text of a reference. apply_modifier_list splits the list
 * at its commas and feeds the result of each token to the next. An empty token strips the words, a
 * token with an unescaped `=` replaces text throughout, and any other token works word by word
 * through apply_word_token, which combines part letters with at most one final operation. Results
 * are checked against the expansion limit as they grow, and passing it is fatal. Case folding, the
 * regex escape and the limit come from shared_settings(), the current directory and member
 * handling from expansion_host().
 */
#include "shared/modifiers.h"

#include <functional>
#include <vector>

#include "shared/expand.h"
#include "shared/names.h"
#include "shared/regex.h"
#include "shared/report.h"
#include "shared/settings.h"
#include "shared/words.h"

namespace kivo {

namespace {

// Splits a list at `,`. `\,` is a comma inside the token; `\\,` is a
// backslash followed by a separating comma. Other backslashes stay.
// A modifier may multiply a text (a word's parts repeated, a short word
// replaced by a long one); it stops as soon as its result passes the
// expansion limit, before the memory is taken.
void check_growth(const std::string& out) {
    if (out.size() > shared_settings().max_expansion_size) report_fatal("Out of memory");
}

// `a\,b,c` gives `a,b` and `c`, and `a\\,b` gives `a\` and `b`. Adjacent or trailing commas give
// empty tokens, which are not skipped because an empty token has a meaning of its own.
std::vector<std::string> split_tokens(std::string_view list) {
    // Starts with one empty token so that back() is valid from the first character on.
    std::vector<std::string> tokens(1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '\\' && i + 1 < list.size() && list[i + 1] == ',') {
            tokens.back() += ',';
            ++i;
        } else if (c == '\\' && i + 2 < list.size() && list[i + 1] == '\\' && list[i + 2] == ',') {
            tokens.back() += '\\';
            ++i;  // the comma separates on the next round
        } else if (c == ',') {
            tokens.emplace_back();
        } else {
            tokens.back() += c;
        }
    }
    return tokens;
}

// The position of the `=` of a substitution token: the first not written
// `\=` (`\\=` is a backslash before a real `=`).
std::size_t substitution_split(std::string_view token) {
    // In `a\=b=c` the `=` at 2 is skipped and 4 is returned; in `a\\=b` the result is 3. A result
    // of npos makes the token a word token, so a regular expression containing `=` has to write it
    // `\=`.
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '\\' && i + 1 < token.size()) {
            if (token[i + 1] == '=') {
                ++i;
                continue;
            }
            if (token[i + 1] == '\\' && i + 2 < token.size() && token[i + 2] == '=') return i + 2;
        }
        if (token[i] == '=') return i;
    }
    return std::string_view::npos;
}

// A side of a substitution with its `\=` escapes decoded; the old side
// may end in the `\\` written before the separating `=`.
std::string unescape_equals(std::string_view side, bool old_side) {
    std::string out;
    out.reserve(side.size());
    for (std::size_t i = 0; i < side.size(); ++i) {
        if (side[i] == '\\' && i + 1 < side.size() && side[i + 1] == '=') {
            out += '=';
            // Skips the `=` just written, which would otherwise be copied twice.
            ++i;
        } else if (old_side && side[i] == '\\' && i + 2 == side.size() && side[i + 1] == '\\') {
            out += '\\';  // `\\` before the separating `=`
            ++i;
        } else {
            out += side[i];
        }
    }
    return out;
}

// Folds character by character, so the length stays the same and an offset in the copy is valid in
// the original.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = fold_case(c);
    return out;
}

// Replaces every occurrence from left to right without overlap, and does not search the inserted
// text again: `aa=b` turns `aaa` into `ba`. White space has no special role here, so a match may
// span words.
std::string substitute(std::string_view text, std::string_view token, std::size_t split) {
    const std::string old_text = unescape_equals(token.substr(0, split), true);
    const std::string new_text = unescape_equals(token.substr(split + 1), false);
    // An empty needle would match at once on every round without moving `from` forward, and the
    // loop below would not advance.
    if (old_text.empty()) return std::string(text);
    // Case folding searches folded copies; positions are the same.
    std::string folded_text;
    // Declared outside the `if` because haystack and needle, and the searcher built on needle, go
    // on pointing into these strings.
    std::string folded_old;
    std::string_view haystack = text;
    std::string_view needle = old_text;
    if (shared_settings().ignore_case) {
        folded_text = folded(text);
        folded_old = folded(old_text);
        haystack = folded_text;
        needle = folded_old;
    }
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const auto hit = searcher(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end()).first;
        if (hit == haystack.end()) break;
        const auto at = static_cast<std::size_t>(hit - haystack.begin());
        // Copied from the original text, not from haystack, so the parts outside a match keep
        // their case.
        out.append(text.substr(from, at - from));
        out.append(new_text);
        from = at + needle.size();
        check_growth(out);
    }
    out.append(text.substr(from));
    return out;
}

// The colon counts too, so `c:name` splits into directory `c:` and file `name`.
bool is_directory_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The parts of one word.
struct WordParts {
    std::string_view word;
    std::string_view directory;  // up to and including the last separator
    std::string_view file;
    std::string_view extension;  // from the file part's last `.`; may be empty

    // `src/a.b.c` gives directory `src/`, file `a.b.c`, extension `.c`, base `a.b` and root
    // `src/a.b`. All parts are views into the word, whose characters must outlive them.
    explicit WordParts(std::string_view w) : word(w) {
        std::size_t cut = 0;
        for (std::size_t i = w.size(); i > 0; --i)
            if (is_directory_separator(w[i - 1])) {
                cut = i;
                break;
            }
        directory = w.substr(0, cut);
        file = w.substr(cut);
        // Searched in the file part only, so the dot of `dir.x/name` makes no extension. A file
        // named `.rc` is all extension and has an empty base.
        std::size_t dot = file.rfind('.');
        if (dot != std::string_view::npos) extension = file.substr(dot);
    }
    std::string_view base() const { return file.substr(0, file.size() - extension.size()); }
    std::string_view root() const { return word.substr(0, word.size() - extension.size()); }
};

// The letters of a token before its argument letter, and that letter with
// its argument.
struct WordToken {
    std::string_view letters;
    char final_letter = '\0';  // M N S W < > (s is S), or none
    std::string_view argument;
};

// The first argument letter ends the scan and everything after it is its argument, even further
// letters. `-.Mfoo` gives letters `-.`, final letter M and argument `foo`.
WordToken parse_word_token(std::string_view token) {
    WordToken t;
    std::size_t i = 0;
    while (i < token.size()) {
        const char c = token[i];
        if (c == '-') {
            // Skipping the operand lets `-M` cut at an `M` instead of starting a match. A `-` at
            // the end moves i past the token, which simply ends the loop.
            i += 2;  // `-` takes the next character as its operand
            continue;
        }
        if (c == 'M' || c == 'N' || c == 'S' || c == 's' || c == 'W' || c == '<' || c == '>') {
            t.final_letter = (c == 's') ? 'S' : c;
            t.argument = token.substr(i + 1);
            break;
        }
        ++i;
    }
    // The extra 1 is the final letter itself: for `-.Mfoo`, 6 - 3 - 1 leaves the two characters
    // `-.`.
    t.letters = token.substr(0, t.final_letter ? token.size() - t.argument.size() - 1 : token.size());
    return t;
}

// Gives the directory without its closing separator, `src/` as `src`. A word without a directory
// gives the current directory under global_path, otherwise `.`.
void append_directory(std::string& out, const WordParts& p, std::string_view cwd) {
    std::string_view dir = p.directory;
    if (dir.empty()) {
        if (shared_settings().global_path)
            out.append(cwd);
        else
            out += '.';
    } else if (dir.size() == 1 || dir.back() == ':') {
        // A lone separator would become empty and `c:` would lose its meaning as a drive, so both
        // are kept whole.
        out.append(dir);
    } else {
        out.append(dir.substr(0, dir.size() - 1));
    }
}

// `lib(foo.o)` gives `foo.o`. A word without a `(` and a later `)` comes back unchanged.
std::string_view member_part(std::string_view word) {
    std::size_t open = word.find('(');
    if (open == std::string_view::npos) return word;
    std::size_t close = word.find(')', open + 1);
    if (close == std::string_view::npos) return word;
    return word.substr(open + 1, close - open - 1);
}

// The part letters of one token, applied to each word in turn. The host is asked once, at
// construction. The letters and the current directory are held as views, so their characters must
// stay in place while the object is used.
class WordLetters {
public:
    explicit WordLetters(std::string_view letters) : letters_(letters) {
        ExpansionHost& host = expansion_host();
        cwd_ = host.cwd_value();
        members_ = host.member_modifiers();
    }

    // Appends the parts that the letters give for `word`. `-` removes only
    // what this word has put out, never white space or earlier words.
    void apply(std::string& out, std::string_view word) const {
        const std::size_t base = out.size();
        const WordParts p(word);
        // A leading `-` has no earlier output to cut, so the word itself is put out first. Letters
        // `-.` on `a/b.c` start from `a/b.c` and leave `a/b`.
        if (!letters_.empty() && letters_[0] == '-') out.append(word);
        for (std::size_t i = 0; i < letters_.size(); ++i) {
            // Checked before each letter, since a long run of letters can repeat a long word many
            // times.
            check_growth(out);
            switch (letters_[i]) {
                case 'B': out.append(p.base()); break;
                case 'D': append_directory(out, p, cwd_); break;
                case 'E': out.append(p.extension); break;
                case 'F': out.append(p.file); break;
                case 'P': out.append(p.directory); break;
                case 'R': out.append(p.root()); break;
                case 'Z':
                    // The word's own drive wins; otherwise the first character of the current
                    // directory is used, and nothing is added when that is empty.
                    if (word.size() >= 2 && word[1] == ':') {
                        out.append(word.substr(0, 2));
                    } else if (!cwd_.empty()) {
                        out += cwd_[0];
                        out += ':';
                    }
                    break;
                case '%':
                case 'L':
                    if (members_) out.append(member_part(word));
                    break;
                case '-': {
                    std::size_t remove = 1;
                    if (i + 1 < letters_.size()) {
                        // The operand is looked up in the word, not in the output: everything from
                        // its last occurrence to the word's end sets the count. For `.` in `a/b.c`
                        // that is 5 - 3 = 2. An absent operand removes nothing, and a `-` without
                        // an operand removes one character.
                        std::size_t last = word.rfind(letters_[++i]);
                        remove = (last == std::string_view::npos) ? 0 : word.size() - last;
                    }
                    // Earlier letters may have put out less than the count, and going below base
                    // would eat the previous words.
                    remove = std::min(remove, out.size() - base);
                    out.resize(out.size() - remove);
                    break;
                }
                default: break;  // other characters mean nothing
            }
        }
    }

private:
    std::string_view letters_;
    std::string_view cwd_;
    bool members_ = true;
};

// `&` is the whole match, escape + digit a group, escape + escape or `&`
// that character; any other escape stays with the character after it.
void append_replacement(std::string& out, std::string_view word, const RegexMatch& found,
                        std::string_view replacement) {
    const char escape = shared_settings().regex_char;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c == '&') {
            out.append(found.group_text(word, 0));
        } else if (c == escape && i + 1 < replacement.size()) {
            const char next = replacement[++i];
            if (next >= '0' && next <= '9') {
                // The digit is the group number, so escape and `0` give the whole match, as `&`
                // does.
                out.append(found.group_text(word, next - '0'));
            } else if (next == escape || next == '&') {
                out += next;
            } else {
                out += c;
                out += next;
            }
        } else {
            // An escape that ends the replacement has nothing to act on and is copied here.
            out += c;
        }
    }
}

// The argument of an S token. has_delimiter is false only for an empty argument, which makes
// apply_word_token drop all words.
struct Substitution {
    std::string_view pattern;
    std::string_view replacement;
    bool has_delimiter = false;
};

// The first character is the delimiter, whatever it is. `/a/b/` gives `a` and `b`, and text after
// the third delimiter is ignored. `/a` alone leaves the replacement empty, so the matched part is
// deleted.
Substitution parse_substitution(std::string_view argument) {
    Substitution s;
    if (argument.empty()) return s;
    s.has_delimiter = true;
    const char d = argument[0];
    std::string_view rest = argument.substr(1);
    std::size_t second = rest.find(d);
    s.pattern = rest.substr(0, second);
    if (second == std::string_view::npos) return s;
    rest = rest.substr(second + 1);
    // The closing delimiter may be missing: find then gives npos and the replacement runs to the
    // end.
    s.replacement = rest.substr(0, rest.find(d));
    return s;
}

// Walks the text as pairs of white space and word. Each case decides what becomes of the space
// before its word. Where there is a final letter, the output of the part letters comes before the
// word rather than in place of it.
std::string apply_word_token(std::string_view text, std::string_view token) {
    const WordToken t = parse_word_token(token);
    const WordLetters letters(t.letters);

    // Words survive only when the regular expression compiles.
    bool drop_all = false;
    Substitution subst;
    Regex regex;
    if (t.final_letter == 'S') {
        subst = parse_substitution(t.argument);
        drop_all = !subst.has_delimiter;
    }
    if (!drop_all && (t.final_letter == 'M' || t.final_letter == 'N' || t.final_letter == 'S')) {
        std::string_view pattern = t.final_letter == 'S' ? subst.pattern : t.argument;
        RegexCompilation compiled = regex_compile(pattern);
        if (compiled.message) {
            report_warning("regex: %s", compiled.message);
            // A pattern that does not compile costs a warning, not the run; the words are dropped
            // and their white space stays.
            drop_all = true;
        }
        regex = compiled.regex;
    }
    // Decoded once for the whole token: `W\n` puts each word on a line of its own.
    const std::string separator = t.final_letter == 'W' ? decode_separator(t.argument) : std::string();

    std::string out;
    out.reserve(text.size());
    bool first_word = true;
    bool any_kept = false;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t white = pos;
        while (pos < text.size() && is_white(text[pos])) ++pos;
        const std::string_view space = text.substr(white, pos - white);
        // White space at the end of the text is kept for every token, W included: joining `a b `
        // with `+` gives `a+b `.
        if (pos == text.size()) {
            out.append(space);
            break;
        }
        const std::size_t start = pos;
        while (pos < text.size() && !is_white(text[pos])) ++pos;
        const std::string_view word = text.substr(start, pos - start);

        if (drop_all) {
            out.append(space);
            // Skips the checks below; the output here is only part of the input and cannot outgrow
            // it.
            continue;
        }
        switch (t.final_letter) {
            case 'M':
            case 'N': {
                // M keeps the words that match and N those that do not, so comparing the two truth
                // values serves both.
                const bool keep = regex.match(word).has_value() == (t.final_letter == 'M');
                if (!keep) break;
                // Space goes only between kept words, so dropped ones leave no gap: with `b`
                // dropped, `a b c` becomes `a c`.
                if (any_kept) out.append(space);
                any_kept = true;
                letters.apply(out, word);
                out.append(word);
                break;
            }
            case 'W':
                // The separator replaces the original white space, and white space before the
                // first word is lost.
                if (!first_word) out.append(separator);
                letters.apply(out, word);
                out.append(word);
                break;
            case 'S':
                out.append(space);
                letters.apply(out, word);
                // One match is replaced in each word. If it covers 3 to 5 of `foo.c` and the
                // replacement is `.o`, the result is `foo.o`. A word without a match passes
                // unchanged.
                if (const std::optional<RegexMatch> found = regex.match(word)) {
                    const RegexGroup whole = *found->group(0);
                    out.append(word.substr(0, whole.start));
                    append_replacement(out, word, *found, subst.replacement);
                    out.append(word.substr(whole.end));
                } else {
                    out.append(word);
                }
                break;
            case '<':
                out.append(space);
                letters.apply(out, word);
                out.append(t.argument);
                out.append(word);
                break;
            case '>':
                out.append(space);
                letters.apply(out, word);
                out.append(word);
                out.append(t.argument);
                break;
            // Without a final letter the parts replace the word: `BE` on `src/a.c` gives `a.c`. If
            // the letters give nothing, only the space remains.
            default:
                out.append(space);
                letters.apply(out, word);
                break;
        }
        first_word = false;
        check_growth(out);
    }
    return out;
}

// An empty token keeps only the white space.
std::string drop_words(std::string_view text) {
    std::string out;
    for (char c : text)
        if (is_white(c)) out += c;
    return out;
}

// Returns -1 for a character that is not a digit of the base, which ends the digit loops of
// decode_separator.
int digit_value(char c, int base) {
    if (base == 8) return (c >= '0' && c <= '7') ? c - '0' : -1;
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string decode_separator(std::string_view written) {
    std::string out;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        // A backslash at the very end has nothing to escape and is copied like any other
        // character.
        if (c != '\\' || i + 1 == written.size()) {
            out += c;
            continue;
        }
        const char next = written[i + 1];
        switch (next) {
            case '"':
                out += '"';
                ++i;
                continue;
            case '\\':
                out += '\\';
                ++i;
                continue;
            case 'n':
                out += '\n';
                ++i;
                continue;
            case 'r':
                out += '\r';
                ++i;
                continue;
            case 't':
                out += '\t';
                ++i;
                continue;
            default: break;
        }
        if (next >= '0' && next <= '7') {
            // Up to three octal digits; a character that is not one ends
            // the code and stands for itself.
            unsigned code = 0;
            // `\1012` reads the digits 101, octal for 65, and puts out `A`; the `2` follows as
            // ordinary text.
            std::size_t j = i + 1;
            for (; j < written.size() && j < i + 4 && digit_value(written[j], 8) >= 0; ++j)
                code = code * 8 + static_cast<unsigned>(digit_value(written[j], 8));
            // Three octal digits reach 511, so only the low eight bits are used: `\400` becomes a
            // zero byte.
            out += static_cast<char>(code & 0xFF);
            // Stops on the last digit because the loop's own increment moves past it.
            i = j - 1;
        } else if (next == 'x' && i + 2 < written.size() && digit_value(written[i + 2], 16) >= 0) {
            // Up to two hexadecimal digits with their real values.
            unsigned code = 0;
            // `\x41b` takes `41` as `A` and leaves `b`. An `x` with no hexadecimal digit after it
            // does not get here and keeps its backslash.
            std::size_t j = i + 2;
            for (; j < written.size() && j < i + 4 && digit_value(written[j], 16) >= 0; ++j)
                code = code * 16 + static_cast<unsigned>(digit_value(written[j], 16));
            out += static_cast<char>(code);
            i = j - 1;
        } else {
            // Only the backslash is written; the next round copies the character after it.
            out += c;  // any other backslash stays
        }
    }
    return out;
}

// Rewrites buffer from `start` on and leaves what lies before it alone, so a caller can modify the
// newest piece of a longer result. `start` may equal the size, but substr throws when it is
// greater.
void apply_modifier_list(std::string& buffer, std::size_t start, std::string_view list) {
    // Must come before the split: an empty list would yield one empty token, which would delete
    // the words.
    if (list.empty()) return;
    std::string text = buffer.substr(start);
    // Order matters, as each token sees the output of the one before: `F,.c=.o` turns `src/a.c`
    // into `a.c` and then `a.o`.
    for (const std::string& token : split_tokens(list)) {
        if (token.empty()) {
            text = drop_words(text);
        } else if (std::size_t split = substitution_split(token); split != std::string_view::npos) {
            // Tested before the word letters, so a token such as `D=x` replaces the text `D` and
            // does not ask for directories.
            text = substitute(text, token, split);
        } else {
            text = apply_word_token(text, token);
        }
    }
    buffer.resize(start);
    buffer.append(text);
}

std::string apply_modifiers(std::string_view text, std::string_view list) {
    std::string buffer(text);
    apply_modifier_list(buffer, 0, list);
    return buffer;
}

}  // namespace kivo
