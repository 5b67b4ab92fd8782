#pragma once
// `#if` expressions of the C-mode scanner: 16-bit signed arithmetic and a
// three-valued logic (false, unknown, true). A syntax error or an empty
// expression is unknown; so is a macro whose value refers to itself and a
// division or remainder by zero.
//
// Binding, loosest first: ?: (grouped left to right), ||, &&, prefix !
// (looser than every operator below, so !A == B is !(A == B)), |, ^, &,
// == != (not associative), < > <= >= (not associative), << >>, + -, * / %.
// There is no unary minus, no ~, no character constant, and `defined`
// needs its parentheses.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kivo::gendep {

// Condition states; 2 is the unknown state after #else.
inline constexpr int C_FALSE = 0;
inline constexpr int C_UNKNOWN = 1;
inline constexpr int C_UNKNOWN_ELSE = 2;
inline constexpr int C_TRUE = 3;

// Definition kinds.
inline constexpr std::uint16_t C_UNDEFINED = 1;
inline constexpr std::uint16_t C_DEFINED = 2;

struct CValue {
    int state = C_UNKNOWN;
    std::int16_t value = 0;
};

struct CMacroView {
    std::uint16_t kind = C_UNDEFINED;
    std::optional<std::string_view> value;
};

// Finds the definition of a name; nullopt when it has none.
using CMacroLookup = std::function<std::optional<CMacroView>(std::string_view name)>;

// Parentheses, ?: operands, ! operands and macro values nested deeper
// than this are refused as unknown, so that no input exhausts the stack.
inline constexpr unsigned C_EXPRESSION_DEPTH_MAX = 64;

CValue evaluate_c_expression(std::string_view text, const CMacroLookup& lookup);

}  // namespace kivo::gendep
