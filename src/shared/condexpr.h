#pragma once
// Conditional expressions of the if, elif and while directives. The text
// is already macro-expanded by the caller; the evaluator sees plain words.
//
//   expr    := primary [ (&& | ||) expr ]     both operators alike, grouping
//                                             to the right; both sides always
//                                             evaluated
//   primary := ( expr ) | ! expr | -d|-e|-r|-w|-z word
//            | defined(name) | null(name) | make(name) | length(name) [cmp word]
//            | word [cmp word]                cmp: < > <= >= == !=
//
// `!` takes everything after it, && and || parts included. Single quotes
// group white space and operator characters into a word and are removed
// before a word's value is used (except in function arguments, which are
// the token's text as written).
//
// Comparison: when both words begin with a digit they compare as numbers
// (their leading digits), otherwise as strings, without regard to case
// while shared_settings().ignore_case is set. Numbers have no 16-bit
// limit: leading digit runs of any length compare by their exact value
// (40000 > 32767, 65536 is true), so nothing wraps or overflows. String
// comparison folds a-z onto A-Z, as name comparison does.
//
// File tests go through file_system(): -e (a target known with a time, or
// the name exists), -r (exists: there is no read permission to test on
// the target systems), -w (exists and not read-only), -d (a directory),
// -z (size 0; a directory entry counts as size 0). Directories count for
// every test.
//
// Every error is report_fatal("test: %s \"%s\"") with the text from the
// current token on, or "<end of line>".
#include <string_view>

namespace kivo {

// What a condition asks of the program that evaluates it. The default
// answers 0 to both, which is right for a program without goals or
// targets (gendep).
class ConditionHost {
public:
    virtual ~ConditionHost() = default;
    // Function make(name): whether name is one of the requested goals.
    virtual bool goal_requested(std::string_view name);
    // File test -e: 1 when a target of that name is known with a non-zero
    // time.
    virtual int target_known_with_time(std::string_view name);
};

ConditionHost& condition_host();
// nullptr restores the default host.
void set_condition_host(ConditionHost* host);

// The value of the whole text: 0 false, non-zero true.
int evaluate_condition(std::string_view text);

}  // namespace kivo
