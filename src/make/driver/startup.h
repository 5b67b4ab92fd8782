#pragma once
// make's entry and its one way out.

namespace kivo {

[[noreturn]] void make_main(int argc, char** argv);

// Makes .AFTER once, removes chained intermediates when the status is 0,
// and ends the process. The code may be a status word (above 255).
[[noreturn]] void make_exit(int code);

// Makes every goal in order.
void make_goals();

// Deletes the intermediate files of chained inference.
void remove_chained();

// Interrupt handlers: the first ends the run, the second only counts
// (installed while a command runs).
void on_interrupt();
void count_interrupt();

}  // namespace kivo
