#pragma once
// The interpreter's state for one run.
#include <string>
#include <vector>

namespace kivo {

struct KcmdState {
    int error_level = 0;
    bool echo_on = true;                  // echoing of batch lines
    int nesting = 0;                      // calls and nested ifs still running
    std::vector<std::string> pipe_files;  // to remove if the run is interrupted
};

KcmdState& kcmd_state();

}  // namespace kivo
