#pragma once
// Programs started together, the standard output of each joined by a pipe
// to the standard input of the next, as the command interpreter runs a
// pipeline (one program is a pipeline of one). A stage's own
// redirections take the place of the pipe on that handle.
#include <functional>
#include <vector>

#include "platform/spawn.h"

namespace kivo {

// One stage: a program, or a function run in a copy of this process
// (the interpreter's own commands), whose result is the copy's exit code.
// A function does its own redirections.
struct PipelineStage {
    SpawnRequest program;
    std::function<int()> function;
};

// Starts every stage, then waits for all of them; one result per stage,
// in order. Meanwhile the interrupt, quit, termination and hang-up
// signals do not end this process: one that another process sent to it
// is passed on to the children (a terminal's reaches them directly), and
// a termination or hang-up ends this process once they are done. The
// children get the dispositions this process had before. A stage that
// cannot be started is not started (its result says why); the others
// still run.
std::vector<SpawnResult> spawn_pipeline(const std::vector<PipelineStage>& stages);

}  // namespace kivo
