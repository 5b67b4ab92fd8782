#pragma once
// The interpreter's state for one run.
#include "kcmd/command_line.h"

namespace kivo {

struct KcmdState {
    int error_level = 0;
    bool echo_on = true;  // echoing of batch lines
    int nesting = 0;      // calls and nested ifs still running
    Flavour flavour = Flavour::dos;
};

KcmdState& kcmd_state();

}  // namespace kivo
