#pragma once
// make's answers to the questions of conditional expressions: goals from
// the goal list, target times from the target table.

namespace kivo {

// Installs make's host for evaluate_condition; called once at start-up.
void install_make_condition_host();

}  // namespace kivo
