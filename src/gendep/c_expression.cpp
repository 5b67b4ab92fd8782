/*
 * Evaluates a `#if` expression by splitting the text into tokens and computing the value during a
 * recursive descent parse, without building a tree. An identifier goes through the caller's
 * lookup, and its value text is evaluated by a new Parser. That Parser shares the Evaluator's list
 * of names in progress and carries the nesting depth on, which is what stops endless macros. Both
 * sides of || and && and both branches of ?: are parsed whatever the first operand is, so a syntax
 * error in an unused part still makes the text unknown.
 */
#include "gendep/c_expression.h"

#include <iterator>
#include <string>
#include <vector>

namespace kivo::gendep {
namespace {

enum class Tok {
    number,
    identifier,
    defined,
    question,
    colon,
    oror,
    andand,
    bang,
    bar,
    caret,
    amp,
    eq,
    ne,
    lt,
    gt,
    le,
    ge,
    shl,
    shr,
    plus,
    minus,
    star,
    slash,
    percent,
    lparen,
    rparen,
};

// `number` matters only for Tok::number, `text` only for words. `text` is a view into the
// expression being evaluated, which has to outlive the tokens.
struct Token {
    Tok kind;
    std::int16_t number = 0;
    std::string_view text;
};

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Gives -1 for a character that is no digit in this base, which ends the number. In "018" the
// octal number stops at 1 and 8 becomes a second token, so the expression is unknown.
int digit_value(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// A number at `i` (decimal, octal after a leading 0, hexadecimal after
// 0x), kept to 16 bits; `i` moves past it.
Token number_token(std::string_view text, std::size_t& i) {
    int base = 10;
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (text[i] == '0') {
        // The leading 0 is not skipped but read as a digit, so a plain "0" still gives 0.
        base = 8;
    }
    // Unsigned arithmetic drops the high bits at each step, and the signed view is taken at the
    // end: 65535 becomes -1 and 70000 becomes 4464.
    std::uint16_t value = 0;
    for (int d; i < text.size() && (d = digit_value(text[i], base)) >= 0; ++i)
        value = static_cast<std::uint16_t>(value * base + d);
    return {Tok::number, static_cast<std::int16_t>(value), {}};
}

struct OperatorToken {
    Tok kind;
    std::size_t length;
};

// The operator at `i`, or nullopt for a character that starts none.
std::optional<OperatorToken> operator_token(std::string_view text, std::size_t i) {
    // Looks one character ahead without running past the end of the text.
    auto two = [&](char second) { return i + 1 < text.size() && text[i + 1] == second; };
    auto one_or_two = [&](char second, Tok doubled, Tok single) {
        return two(second) ? OperatorToken{doubled, 2} : OperatorToken{single, 1};
    };
    switch (text[i]) {
        case '?': return OperatorToken{Tok::question, 1};
        case ':': return OperatorToken{Tok::colon, 1};
        case '^': return OperatorToken{Tok::caret, 1};
        case '+': return OperatorToken{Tok::plus, 1};
        case '-': return OperatorToken{Tok::minus, 1};
        case '*': return OperatorToken{Tok::star, 1};
        case '/': return OperatorToken{Tok::slash, 1};
        case '%': return OperatorToken{Tok::percent, 1};
        case '(': return OperatorToken{Tok::lparen, 1};
        case ')': return OperatorToken{Tok::rparen, 1};
        case '|': return one_or_two('|', Tok::oror, Tok::bar);
        case '&': return one_or_two('&', Tok::andand, Tok::amp);
        case '!': return one_or_two('=', Tok::ne, Tok::bang);
        // The longer operator wins: "<<" and "<=" are tried before a plain "<".
        case '<': return two('<') ? OperatorToken{Tok::shl, 2} : one_or_two('=', Tok::le, Tok::lt);
        case '>': return two('>') ? OperatorToken{Tok::shr, 2} : one_or_two('=', Tok::ge, Tok::gt);
        case '=':
            if (!two('=')) return std::nullopt;
            return OperatorToken{Tok::eq, 2};
        default: return std::nullopt;
    }
}

// Any character that starts no token ends the expression there.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c >= '0' && c <= '9') {
            tokens.push_back(number_token(text, i));
            continue;
        }
        if (is_ident_start(c)) {
            std::size_t start = i;
            while (i < text.size() && is_ident_char(text[i])) ++i;
            std::string_view word = text.substr(start, i - start);
            tokens.push_back({word == "defined" ? Tok::defined : Tok::identifier, 0, word});
            continue;
        }
        const std::optional<OperatorToken> op = operator_token(text, i);
        // The tokens read so far are still evaluated: "1 ~ 2" counts as "1", not as a syntax
        // error.
        if (!op) break;
        tokens.push_back({op->kind, 0, {}});
        i += op->length;
    }
    return tokens;
}

CValue truth(bool b) { return b ? CValue{C_TRUE, 1} : CValue{C_FALSE, 0}; }
// Keeps the low 16 bits and takes the state from what is left: 32767 + 1 becomes -32768, and 256 *
// 256 becomes 0, which is false.
CValue number(std::int32_t v) {
    auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
    return {value != 0 ? C_TRUE : C_FALSE, value};
}
const CValue unknown{C_UNKNOWN, 0};

bool is_true(const CValue& v) { return v.state == C_TRUE; }
bool is_false(const CValue& v) { return v.state == C_FALSE; }
// Defined by exclusion, so C_UNKNOWN_ELSE counts as unknown too.
bool is_unknown(const CValue& v) { return !is_true(v) && !is_false(v); }

// An unknown operand makes the result unknown even where the other one would settle it, as in X &
// 0. The work is done in 32 bits, where no sum, product or quotient of two 16-bit values
// overflows; number() then cuts it to 16.
CValue arithmetic(Tok op, CValue a, CValue b) {
    if (is_unknown(a) || is_unknown(b)) return unknown;
    std::int32_t x = a.value, y = b.value;
    switch (op) {
        case Tok::bar: return number(x | y);
        case Tok::caret: return number(x ^ y);
        case Tok::amp: return number(x & y);
        case Tok::eq: return truth(x == y);
        case Tok::ne: return truth(x != y);
        case Tok::lt: return truth(x < y);
        case Tok::gt: return truth(x > y);
        case Tok::le: return truth(x <= y);
        case Tok::ge: return truth(x >= y);
        // The count is taken modulo 32, as a larger or negative one would be undefined: 33 shifts
        // by 1. The left operand is shifted as unsigned, and 1 << 16 ends as 0 once number() has
        // cut it.
        case Tok::shl: return number(static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << (y & 31)));
        case Tok::shr: return number(x >> (y & 31));
        case Tok::plus: return number(x + y);
        case Tok::minus: return number(x - y);
        case Tok::star: return number(x * y);
        case Tok::slash: return y == 0 ? unknown : number(x / y);
        case Tok::percent: return y == 0 ? unknown : number(x % y);
        default: return unknown;
    }
}

// Holds what all the nested parses of one expression share: the lookup, kept by reference and so
// required to outlive it, and the names whose values are being evaluated.
class Evaluator {
public:
    explicit Evaluator(const CMacroLookup& lookup) : lookup_(lookup) {}

    CValue evaluate(std::string_view text, unsigned depth) {
        Parser parser(*this, tokenize(text), depth);
        return parser.whole();
    }

private:
    class Parser {
    public:
        Parser(Evaluator& owner, std::vector<Token> tokens, unsigned depth)
            : owner_(owner), tokens_(std::move(tokens)), depth_(depth) {}

        // The tokens have to be used up: "1 2" leaves one over and is unknown, though its first
        // part parsed well.
        CValue whole() {
            if (tokens_.empty()) return unknown;
            CValue v = conditional();
            if (error_ || pos_ != tokens_.size()) return unknown;
            return v;
        }

    private:
        bool at(Tok kind) const { return pos_ < tokens_.size() && tokens_[pos_].kind == kind; }
        bool accept(Tok kind) {
            if (!at(kind)) return false;
            ++pos_;
            return true;
        }
        CValue fail() {
            error_ = true;
            return unknown;
        }
        // Guards the operands that nest: each level takes stack.
        bool enter() {
            // depth_ starts at the depth handed in, so nesting inside a macro's value adds to the
            // nesting around its name. On refusal depth_ is unchanged, so callers call leave()
            // only after a successful enter().
            if (depth_ >= C_EXPRESSION_DEPTH_MAX) {
                error_ = true;
                return false;
            }
            ++depth_;
            return true;
        }
        void leave() { --depth_; }

        // The loop groups to the left: 1 ? 0 : 1 ? 5 : 7 is read as (1 ? 0 : 1) ? 5 : 7. The first
        // part gives 0, so the result is 7. An unknown condition gives unknown, even when both
        // branches agree.
        CValue conditional() {
            CValue v = logical_or();
            while (!error_ && accept(Tok::question)) {
                if (!enter()) return unknown;
                CValue then = conditional();
                leave();
                if (!accept(Tok::colon)) return fail();
                CValue otherwise = logical_or();
                v = is_true(v) ? then : is_false(v) ? otherwise : unknown;
            }
            return v;
        }

        // A true side settles the result even when the other is unknown: unknown || 1 is true,
        // unknown || 0 stays unknown. The value is 1 or 0, not that of an operand.
        CValue logical_or() {
            CValue v = logical_and();
            while (!error_ && accept(Tok::oror)) {
                CValue r = logical_and();
                v = (is_true(v) || is_true(r))         ? truth(true)
                    : (is_unknown(v) || is_unknown(r)) ? unknown
                                                       : truth(false);
            }
            return v;
        }

        // The mirror of logical_or: a false side settles it, so unknown && 0 is false and unknown
        // && 1 stays unknown.
        CValue logical_and() {
            CValue v = negation();
            while (!error_ && accept(Tok::andand)) {
                CValue r = negation();
                v = (is_false(v) || is_false(r))       ? truth(false)
                    : (is_unknown(v) || is_unknown(r)) ? unknown
                                                       : truth(true);
            }
            return v;
        }

        // The ! signs are counted in a loop, so a long row of them takes no stack. They apply to
        // everything binary(0) reads: !0 == 2 is !(0 == 2), which is 1. A ! after a binary
        // operator, as in 1 == !0, reaches primary() and fails.
        CValue negation() {
            std::size_t count = 0;
            while (accept(Tok::bang)) ++count;
            CValue v = binary(0);
            for (; count > 0; --count) v = is_unknown(v) ? unknown : truth(is_false(v));
            return v;
        }

        // The binary levels from | down to * / %.
        struct Level {
            Tok ops[3];
            bool chained;  // left grouping; otherwise one operator at most
        };
        // The index is the binding level, loosest first, and operators are repeated to fill the
        // three slots. If rows are added or moved, relational_level must still name the row with <
        // > <=, as >= is matched through it.
        static constexpr Level levels[] = {
            {{Tok::bar, Tok::bar, Tok::bar}, true},        {{Tok::caret, Tok::caret, Tok::caret}, true},
            {{Tok::amp, Tok::amp, Tok::amp}, true},        {{Tok::eq, Tok::ne, Tok::ne}, false},
            {{Tok::lt, Tok::gt, Tok::le}, false},  // and >=, below
            {{Tok::shl, Tok::shr, Tok::shr}, true},        {{Tok::plus, Tok::minus, Tok::minus}, true},
            {{Tok::star, Tok::slash, Tok::percent}, true},
        };
        static constexpr std::size_t relational_level = 4;

        bool operator_of(std::size_t level, Tok& op) const {
            if (pos_ >= tokens_.size()) return false;
            Tok kind = tokens_[pos_].kind;
            const Level& l = levels[level];
            bool match = kind == l.ops[0] || kind == l.ops[1] || kind == l.ops[2] ||
                         (level == relational_level && kind == Tok::ge);
            if (match) op = kind;
            return match;
        }

        // Reads its operands one level tighter, and past the last row a primary. On a level that
        // does not chain, a second operator of that level is an error, so 1 < 2 < 3 is unknown.
        CValue binary(std::size_t level) {
            if (level == std::size(levels)) return primary();
            CValue v = binary(level + 1);
            Tok op;
            while (!error_ && operator_of(level, op)) {
                ++pos_;
                CValue r = binary(level + 1);
                v = arithmetic(op, v, r);
                if (!levels[level].chained) {
                    if (operator_of(level, op)) return fail();
                    break;
                }
            }
            return v;
        }

        // Reads one operand. A token that can't start one, such as a binary operator, is a syntax
        // error, and so is the end of the tokens.
        CValue primary() {
            if (pos_ >= tokens_.size()) return fail();
            const Token& t = tokens_[pos_++];
            switch (t.kind) {
                case Tok::number: return number(t.number);
                case Tok::lparen: {
                    if (!enter()) return unknown;
                    CValue v = conditional();
                    leave();
                    if (!accept(Tok::rparen)) return fail();
                    return v;
                }
                case Tok::defined: {
                    if (!accept(Tok::lparen) || !at(Tok::identifier)) return fail();
                    std::string_view name = tokens_[pos_++].text;
                    if (!accept(Tok::rparen)) return fail();
                    auto def = owner_.lookup_(name);
                    // A name whose latest record is an #undef has kind C_UNDEFINED and gives 0,
                    // like a name with no record.
                    return truth(def && def->kind == C_DEFINED);
                }
                case Tok::identifier: return owner_.macro_value(t.text, depth_);
                default: return fail();
            }
        }

        Evaluator& owner_;
        std::vector<Token> tokens_;
        std::size_t pos_ = 0;
        // Once set it stays set: the operator loops stop and whole() gives unknown, whatever was
        // computed before.
        bool error_ = false;
        unsigned depth_;
    };

    // An undefined name is 0, and one defined without a value is 1. Otherwise the value is
    // evaluated as an expression of its own, as if in parentheses: with X defined as 1 + 1, X * 2
    // is 4, where pasting the text would give 3.
    CValue macro_value(std::string_view name, unsigned depth) {
        auto def = lookup_(name);
        if (!def || def->kind != C_DEFINED) return truth(false);
        if (!def->value) return truth(true);
        // A value that leads back to its own name never ends.
        for (std::string_view active : active_)
            if (active == name) return unknown;
        if (depth >= C_EXPRESSION_DEPTH_MAX) return unknown;
        // The name stays listed only while its value is evaluated, so X + X is fine but a value of
        // X that mentions X is unknown.
        active_.push_back(name);
        CValue v = evaluate(*def->value, depth + 1);
        active_.pop_back();
        return v;
    }

    const CMacroLookup& lookup_;
    std::vector<std::string_view> active_;
};

}  // namespace

CValue evaluate_c_expression(std::string_view text, const CMacroLookup& lookup) {
    Evaluator evaluator(lookup);
    return evaluator.evaluate(text, 0);
}

}  // namespace kivo::gendep
