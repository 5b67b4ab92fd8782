#pragma once
// The interpreter's entry: `kcmd /C command line`.

namespace kivo {

// Runs the command line; the result is the error level of its last
// command.
int kcmd_main(int argc, char** argv);

}  // namespace kivo
