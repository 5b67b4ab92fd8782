#pragma once
// make's entry, the goals and the end of a run.
#include "make/core/make_exit.h"

namespace kivo {

[[noreturn]] void make_main(int argc, char** argv);

// What make_exit does before the process ends: makes .AFTER once, removes
// the pending batch files, and the chained intermediates when the status
// is 0.
void finish_run(int code);

// Makes every goal in order.
void make_goals();

// Deletes the intermediate files of chained inference.
void remove_chained();

}  // namespace kivo
