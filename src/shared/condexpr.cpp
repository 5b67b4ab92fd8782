/*
 * Evaluates a condition to a number in one pass from left to right. The scanner holds one current
 * token; the functions for primaries read it, move past what they use and return a value.
 * evaluate_condition() collects the operands of each open group in a chain and folds it from the
 * right when the group ends. Operands are evaluated as they are read, so file tests and macro
 * lookups run even when the result is already settled. Errors leave through report_fatal().
 */
#include "shared/condexpr.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "shared/macros.h"
#include "shared/names.h"
#include "shared/report.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "shared/words.h"

namespace kivo {

bool ConditionHost::goal_requested(std::string_view) { return false; }
int ConditionHost::target_known_with_time(std::string_view) { return 0; }

namespace {

// The default host; make installs its own into the run.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
ConditionHost default_host;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

enum class Kind {
    word,
    open,
    close,
    bang,
    less,
    greater,
    less_equal,
    greater_equal,
    not_equal,
    equal,
    and_op,
    or_op,
    file_test,
    end
};

// Start and length are offsets into the scanner's text, so a token stays cheap to copy and an
// error can show the text from there on.
struct Token {
    Kind kind = Kind::end;
    std::size_t start = 0;
    std::size_t length = 0;
    char test = 0;  // letter of a file test
};

bool is_comparison(Kind k) {
    return k == Kind::less || k == Kind::greater || k == Kind::less_equal || k == Kind::greater_equal ||
           k == Kind::not_equal || k == Kind::equal;
}

bool is_test_letter(char c) { return c == 'd' || c == 'e' || c == 'r' || c == 'w' || c == 'z'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One token of lookahead over the text, which is never modified.
class Scanner {
public:
    // Reads the first token at once, so token() is valid from the start; a malformed first token
    // is already reported here.
    explicit Scanner(std::string_view text) : text_(text) { advance(); }

    const Token& token() const { return token_; }
    std::string_view token_text() const { return text_.substr(token_.start, token_.length); }
    // The character right after the current token, or 0 at the end.
    char next_char() const {
        std::size_t after = token_.start + token_.length;
        return after < text_.size() ? text_[after] : '\0';
    }

    [[noreturn]] void fail(const char* message) const { fail_at(message, token_); }

    void advance() {
        while (pos_ < text_.size() && is_white(text_[pos_])) ++pos_;
        // A fresh token has kind end, which is what remains when only white space was left.
        token_ = Token{};
        token_.start = pos_;
        if (pos_ >= text_.size()) return;
        char c = text_[pos_];
        char following = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        switch (c) {
            case '!': operator_token(following == '=' ? Kind::not_equal : Kind::bang, following == '=' ? 2 : 1); return;
            case '<':
                operator_token(following == '=' ? Kind::less_equal : Kind::less, following == '=' ? 2 : 1);
                return;
            case '>':
                operator_token(following == '=' ? Kind::greater_equal : Kind::greater, following == '=' ? 2 : 1);
                return;
            case '&':
            case '=':
            case '|':
                // These three exist only doubled, so `a = b` stops with bad operator and shows `=
                // b`. The kind is set first because a token still marked as end would be shown as
                // the end of the line.
                if (following != c) {
                    token_.kind = Kind::and_op;  // shown from here on, like any operator
                    fail("bad operator");
                }
                operator_token(c == '&' ? Kind::and_op : c == '=' ? Kind::equal : Kind::or_op, 2);
                return;
            case '(': operator_token(Kind::open, 1); return;
            case ')': operator_token(Kind::close, 1); return;
            case '-':
                // Only the one letter after the dash is looked at, so `-dfoo` reads as the test d
                // on the word foo. A dash inside a word never gets here.
                if (is_test_letter(following)) {
                    token_.test = following;
                    operator_token(Kind::file_test, 2);
                    return;
                }
                break;
            default: break;
        }
        scan_word();
    }

private:
    void operator_token(Kind kind, std::size_t length) {
        token_.kind = kind;
        token_.length = length;
        pos_ += length;
    }

    // Takes characters up to white space or an operator outside quotes. The quotes stay in the
    // token, so `a' 'b` is one word of five characters and `''` is a word of length 2 rather than
    // nothing.
    void scan_word() {
        bool quoted = false;
        std::size_t p = pos_;
        for (; p < text_.size(); ++p) {
            char c = text_[p];
            if (c == '\'') {
                quoted = !quoted;
                continue;
            }
            if (quoted) continue;
            if (is_white(c) || c == '!' || c == '<' || c == '>' || c == '&' || c == '=' || c == '|' || c == '(' ||
                c == ')')
                break;
        }
        token_.kind = Kind::word;
        token_.length = p - pos_;
        pos_ = p;
        // Reported after the kind and length are set, so that the message shows the word.
        if (quoted) fail("unmatched '");
    }

    [[noreturn]] void fail_at(const char* message, const Token& t) const {
        std::string shown;
        if (t.kind == Kind::end)
            shown = "<end of line>";
        else if (t.kind == Kind::word)
            shown = std::string(text_.substr(t.start, t.length));
        else
            shown = std::string(text_.substr(t.start));
        report_fatal("test: %s \"%s\"", message, shown.c_str());
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Token token_;
};

std::string without_quotes(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    for (char c : word)
        if (c != '\'') out += c;
    return out;
}

// The leading digits without their leading zeros: equal values give equal
// texts, so numbers of any length compare exactly.
std::string_view leading_number(std::string_view s) {
    std::size_t end = 0;
    while (end < s.size() && is_digit(s[end])) ++end;
    std::size_t begin = 0;
    while (begin < end && s[begin] == '0') ++begin;
    return s.substr(begin, end - begin);
}

// With leading zeros gone, more digits mean a larger number, and equal lengths order digit by
// digit: 0042 against 9 compares `42` with `9`, and 42 is larger. Zero becomes the empty text and
// so sorts below the rest. Callers may rely on the sign only.
int compare_numbers(std::string_view a, std::string_view b) {
    std::string_view x = leading_number(a), y = leading_number(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

int compare_strings(std::string_view a, std::string_view b) {
    bool fold = shared_settings().ignore_case;
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so characters above 127 sort after ASCII whether or not char
        // is signed.
        auto x = static_cast<unsigned char>(fold ? fold_case(a[i]) : a[i]);
        auto y = static_cast<unsigned char>(fold ? fold_case(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compare_words(std::string_view left, Kind op, std::string_view right) {
    std::string a = without_quotes(left), b = without_quotes(right);
    // Tested after the quotes are gone, so a quoted '10' still compares as a number and is greater
    // than 9; as strings it would be less.
    bool numeric = !a.empty() && !b.empty() && is_digit(a[0]) && is_digit(b[0]);
    int sign = numeric ? compare_numbers(a, b) : compare_strings(a, b);
    switch (op) {
        case Kind::less: return sign < 0;
        case Kind::greater: return sign > 0;
        case Kind::less_equal: return sign <= 0;
        case Kind::greater_equal: return sign >= 0;
        case Kind::equal: return sign == 0;
        default: return sign != 0;
    }
}

int word_value(std::string_view word) {
    std::string w = without_quotes(word);
    if (w.empty()) return 0;
    // A word that begins with a digit is true when its leading digits are not all zero: 00 and 0x1
    // give 0, 10 gives 1. Other non-empty words are true.
    if (is_digit(w[0])) return leading_number(w).empty() ? 0 : 1;
    return 1;
}

int file_test(char letter, std::string_view name) {
    // The host is asked before the file system, so a known target passes even when no such file is
    // on disk.
    if (letter == 'e' && condition_host().target_known_with_time(name)) return 1;
    std::optional<FileStatus> st = file_system().status(name);
    if (!st) return 0;
    switch (letter) {
        case 'w': return st->read_only ? 0 : 1;
        case 'd': return st->is_directory ? 1 : 0;
        case 'z': return (st->is_directory || st->size == 0) ? 1 : 0;
        default: return 1;  // e, r: it exists
    }
}

// A word, a length() result taken as a word, and an optional comparison
// with the word after the operator. The scanner stands after the first
// word.
int word_primary(Scanner& in, std::string_view word) {
    if (!is_comparison(in.token().kind)) return word_value(word);
    Kind op = in.token().kind;
    in.advance();
    if (in.token().kind != Kind::word) in.fail("string expected; got");
    int v = compare_words(word, op, in.token_text());
    in.advance();
    return v;
}

// A primary that needs no nesting: everything but ( and !.
int simple_primary(Scanner& in) {
    const Token& t = in.token();
    if (t.kind == Kind::file_test) {
        // Copied out because t refers to the scanner's current token, which the next advance()
        // overwrites.
        char letter = t.test;
        in.advance();
        if (in.token().kind != Kind::word) in.fail("string expected; got");
        int v = file_test(letter, without_quotes(in.token_text()));
        in.advance();
        return v;
    }
    if (t.kind != Kind::word) in.fail("bad expression");

    std::string word(in.token_text());
    // The parenthesis has to follow the name directly. In `defined (X)` the name is a plain word,
    // and the parenthesis after it is then reported as trailing junk.
    bool call = in.next_char() == '(' && (word == "defined" || word == "null" || word == "length" || word == "make");
    in.advance();
    if (!call) return word_primary(in, word);

    in.advance();  // the (
    // The argument is a single token taken as written, copied before the scanner moves on.
    std::string argument(in.token_text());
    if (in.token().kind != Kind::end) in.advance();
    if (in.token().kind != Kind::close) in.fail("`)' expected; got");
    in.advance();
    if (word == "defined") return macro_is_defined(argument) ? 1 : 0;
    if (word == "null") return macro_is_null(argument) ? 1 : 0;
    if (word == "make") return condition_host().goal_requested(argument) ? 1 : 0;
    // The length goes on as decimal text, so `length(X) > 3` compares as numbers and a bare
    // length(X) is true when it is not zero.
    return word_primary(in, std::to_string(macro_length(argument)));
}

int negate(int nots, int v) { return nots ? (v == 0) : v; }

// One operand of a chain: whether an odd number of `!`s stands in front
// of it, its value and the operator that joins it to the rest.
struct Operand {
    int nots;
    int value;
    Kind op;
};

// A parenthesised part still open, with the `!` parity in front of its (.
struct Group {
    int outer_nots = 0;
    std::vector<Operand> chain;
};

// a op1 b op2 c groups as a op1 (b op2 c), and each `!` covers its operand
// and everything right of it in the group.
int fold_chain(const std::vector<Operand>& chain, int nots, int value) {
    int v = negate(nots, value);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        v = it->op == Kind::and_op ? (it->value != 0 && v != 0) : (it->value != 0 || v != 0);
        v = negate(it->nots, v);
    }
    return v;
}

}  // namespace

ConditionHost& condition_host() {
    ConditionHost* host = shared_run().condition_host;
    return host ? *host : default_host;
}
void set_condition_host(ConditionHost* host) { shared_run().condition_host = host; }

// The grammar nests through ( and !; an explicit stack of open groups
// keeps any depth of nesting off the call stack.
int evaluate_condition(std::string_view text) {
    Scanner in(text);
    // The first entry is the text outside all parentheses. It is never popped, since reaching its
    // end returns.
    std::vector<Group> groups(1);
    int nots = 0;
    for (;;) {
        Kind k = in.token().kind;
        if (k == Kind::bang) {
            nots ^= 1;
            in.advance();
            continue;
        }
        if (k == Kind::open) {
            // The `!` parity in front of the parenthesis waits in the group, and counting starts
            // again inside it.
            groups.push_back(Group{nots, {}});
            nots = 0;
            in.advance();
            continue;
        }
        // After an operand, the inner loop either stores it with its operator and goes back for
        // the next one, or closes as many groups as there are closing parentheses.
        int value = simple_primary(in);
        for (;;) {
            k = in.token().kind;
            if (k == Kind::and_op || k == Kind::or_op) {
                groups.back().chain.push_back(Operand{nots, value, k});
                nots = 0;
                in.advance();
                break;
            }
            value = fold_chain(groups.back().chain, nots, value);
            if (groups.size() == 1) {
                // Outside all parentheses only the end of the text is accepted, so a surplus `)`
                // is reported here.
                if (k != Kind::end) in.fail("trailing junk");
                return value;
            }
            if (k != Kind::close) in.fail("`)' expected; got");
            in.advance();
            // The closed group now acts as one operand with the parity saved at its parenthesis.
            // In `!(0 || 1) && 1` the group gives 1, the fold 1 && 1 gives 1, and the `!` turns
            // the whole into 0.
            nots = groups.back().outer_nots;
            groups.pop_back();
        }
    }
}

}  // namespace kivo
