#pragma once
// The loop directives of shell lines: while, foreach, end, break and
// continue, nested up to 10 deep. A loop is a level of the conditional
// state without a conditional part: its body is active while the loop
// runs, and break and continue make the rest of the body inactive so that
// the end line decides.
#include <optional>
#include <string_view>

namespace kivo {

struct ShellLine;

enum class LoopKeyword { while_, foreach, end, break_, continue_ };

std::optional<LoopKeyword> loop_keyword(std::string_view word);

// `position` is the line being handled (the loop's head for while and
// foreach); end moves it back to the head to run the body again.
void loop_directive(LoopKeyword keyword, std::string_view argument, const ShellLine** position);

}  // namespace kivo
