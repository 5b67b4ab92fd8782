/*
 * Checks evaluate_c_expression, which turns the text of a condition into a state (false, true or
 * unknown) and a signed 16-bit value. The first test runs a table of expressions against fixed
 * definitions that the evaluator reaches through the lookup callback; the second feeds it very
 * deep or very long input that has to end in a result instead of exhausting the stack. A macro's
 * value is itself expression text, so the definitions include broken, empty and self-referring
 * values besides plain ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gendep/c_expression.h"

namespace kivo::gendep {
namespace {

// An absent value and an empty string are separate cases: EMPTY (no value) evaluates to 1, while
// BLANK (an empty value) is unknown.
struct Definition {
    std::uint16_t kind;
    std::optional<std::string> value;
};

// The transparent std::less<> lets find() take the string_view that lookup receives without
// building a std::string first.
const std::map<std::string, Definition, std::less<>> definitions = {
    {"ONE", {C_DEFINED, "1"}},
    {"TWO", {C_DEFINED, "(ONE + 1)"}},
    {"EMPTY", {C_DEFINED, std::nullopt}},  // defined without a value
    {"BLANK", {C_DEFINED, ""}},
    {"GONE", {C_UNDEFINED, std::nullopt}},
    {"SELF", {C_DEFINED, "SELF + 1"}},
    {"LOOP_A", {C_DEFINED, "LOOP_B"}},
    {"LOOP_B", {C_DEFINED, "1 + LOOP_A"}},
    {"BAD", {C_DEFINED, "1 +"}},
    {"BIG", {C_DEFINED, "0x7fff"}},
    {"ZERO", {C_DEFINED, "0"}},
};

// An unlisted name gives nullopt, while GONE gives a view whose kind is C_UNDEFINED; the table
// expects false from both, as for NOWHERE and GONE.
std::optional<CMacroView> lookup(std::string_view name) {
    auto it = definitions.find(name);
    if (it == definitions.end()) return std::nullopt;
    CMacroView view{it->second.kind, std::nullopt};
    if (it->second.value) view.value = *it->second.value;
    return view;
}

TEST(GendepCExpression, Table) {
    constexpr int F = C_FALSE, U = C_UNKNOWN, T = C_TRUE;
    struct Case {
        const char* text;
        int state;
        int value;
    };
    // Results wrap to 16 bits, so 65535 reads back as -1 and 65536 as 0. The shift rows fit a
    // count taken modulo 32 before the wrap: 1 << 33 is 1 << 1 = 2, but 1 << 16 is 65536 and wraps
    // to 0. `1 | 2 == 2` is 1 because == binds tighter than |; grouped the other way, 3 == 2 would
    // give 0.
    const Case cases[] = {
        // numbers and 16-bit arithmetic
        {"0", F, 0},
        {"7", T, 7},
        {"010", T, 8},
        {"0x1F", T, 31},
        {"0XfF", T, 255},
        {"65535", T, -1},
        {"65536", F, 0},
        {"32767 + 1", T, -32768},
        {"BIG * 2", T, -2},
        {"7 / 2", T, 3},
        {"7 % 4", T, 3},
        {"2 - 3", T, -1},
        {"1 - 1", F, 0},
        {"1 << 15", T, -32768},
        {"1 << 16", F, 0},
        {"1 << 33", T, 2},
        {"(0 - 8) >> 1", T, -4},
        {"6 & 3", T, 2},
        {"6 | 3", T, 7},
        {"6 ^ 3", T, 5},
        {"1 + 2 * 3", T, 7},
        {"(1 + 2) * 3", T, 9},
        {"8 - 2 - 1", T, 5},
        {"1 + 1 << 2", T, 8},
        {"1 | 2 == 2", T, 1},
        {"2 < 3 == 1", T, 1},
        {"0 - 1 < 0", T, 1},
        // comparisons are not associative
        {"1 == 1 == 1", U, 0},
        {"1 < 2 < 3", U, 0},
        {"1 <= 1 >= 1", U, 0},
        // ! is looser than every operator below it
        {"!0", T, 1},
        {"!5", F, 0},
        {"!1 == 2", T, 1},
        {"!!3", T, 1},
        {"!ONE && 1", F, 0},
        {"1 == !0", U, 0},
        // three-valued logic
        {"1 / 0", U, 0},
        {"1 % ZERO", U, 0},
        {"1 || 1 / 0", T, 1},
        {"0 && 1 / 0", F, 0},
        {"1 && 1 / 0", U, 0},
        {"0 || 1 / 0", U, 0},
        {"!(1 / 0)", U, 0},
        {"(1 / 0) + 1", U, 0},
        {"1 ? 5 : 6", T, 5},
        {"0 ? 5 : 6", T, 6},
        {"(1 / 0) ? 5 : 6", U, 0},
        {"0 ? 1 : 0 ? 2 : 3", T, 3},
        {"1 ? 0 : 1 ? 2 : 3", T, 3},  // (1 ? 0 : 1) ? 2 : 3
        // identifiers and defined()
        {"ONE", T, 1},
        {"TWO * 3", T, 6},
        {"EMPTY", T, 1},
        {"GONE", F, 0},
        {"NOWHERE", F, 0},
        {"BLANK", U, 0},
        {"BAD", U, 0},
        {"BAD || 1", T, 1},
        {"defined(ONE)", T, 1},
        {"defined ( EMPTY )", T, 1},
        {"defined(GONE)", F, 0},
        {"defined(NOWHERE) || ONE", T, 1},
        {"defined ONE", U, 0},
        {"defined(1)", U, 0},
        // values that lead back to themselves
        {"SELF", U, 0},
        {"LOOP_A", U, 0},
        {"LOOP_A || 1", T, 1},
        // syntax errors and the end of the expression
        {"", U, 0},
        {"(1", U, 0},
        {"1)", U, 0},
        {"1 +", U, 0},
        {"- 1", U, 0},
        {"~1", U, 0},
        {"'a'", U, 0},
        {"F(1)", U, 0},
        {"1 2", U, 0},
        {"1 ? 2", U, 0},
        {"1 = 2", T, 1},
        {"0 # comment", F, 0},
        {"1 == 1 /", U, 0},
    };
    for (const Case& c : cases) {
        CValue v = evaluate_c_expression(c.text, lookup);
        EXPECT_EQ(v.state, c.state) << c.text;
        // An unknown result has no value to compare, so the 0 in the U rows is only a filler.
        if (v.state != C_UNKNOWN) {
            EXPECT_EQ(v.value, c.value) << c.text;
        }
    }
}

TEST(GendepCExpression, DeepNestingIsUnknownNotACrash) {
    // The nesting limit has to lie between the two depths tried here: 100000 parentheses give
    // unknown, 20 must still evaluate.
    std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(evaluate_c_expression(parens, lookup).state, C_UNKNOWN);
    std::string shallow = std::string(20, '(') + "1" + std::string(20, ')');
    EXPECT_EQ(evaluate_c_expression(shallow, lookup).state, C_TRUE);

    std::string chain = "1";
    // A flat chain of equal operators must not count as nesting, or this long sum would come out
    // unknown like the parentheses above.
    for (int i = 0; i < 100000; ++i) chain += "+1";
    CValue v = evaluate_c_expression(chain, lookup);
    EXPECT_EQ(v.state, C_TRUE);
    // The sum is 100001; modulo 65536 that is 34465, which as a signed 16-bit number is -31071.
    EXPECT_EQ(v.value, static_cast<std::int16_t>(100001 % 65536));
    // An even number of negations leaves 0 as it was. The answer has to be false and not unknown,
    // so a run of ! is not held to the nesting limit either.
    EXPECT_EQ(evaluate_c_expression(std::string(100000, '!') + "0", lookup).state, C_FALSE);

    std::string ternary;
    // Each `1 ? ` opens one more operand and no colon ever closes it, so unknown is the right
    // answer at whatever depth the evaluator gives up.
    for (int i = 0; i < 100000; ++i) ternary += "1 ? ";
    EXPECT_EQ(evaluate_c_expression(ternary + "1", lookup).state, C_UNKNOWN);

    // A long chain of distinct macros each naming the next.
    std::map<std::string, std::string> chain_defs;
    for (int i = 0; i < 5000; ++i) chain_defs["M" + std::to_string(i)] = "M" + std::to_string(i + 1);
    chain_defs["M5000"] = "1";
    // The views point into chain_defs, which outlives both evaluations below.
    auto chain_lookup = [&](std::string_view name) -> std::optional<CMacroView> {
        auto it = chain_defs.find(std::string(name));
        if (it == chain_defs.end()) return std::nullopt;
        return CMacroView{C_DEFINED, std::string_view(it->second)};
    };
    // M0 needs 5000 further lookups to reach the 1 and is given up as unknown although nothing
    // loops; M4990 needs only ten and succeeds.
    EXPECT_EQ(evaluate_c_expression("M0", chain_lookup).state, C_UNKNOWN);
    EXPECT_EQ(evaluate_c_expression("M4990", chain_lookup).state, C_TRUE);
}

}  // namespace
}  // namespace kivo::gendep
