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

// One run of kcmd: `main` builds one, and so does every test that needs
// the state; building it makes it the current run, which kcmd_state()
// reaches.
class KcmdRun {
public:
    KcmdRun();
    ~KcmdRun();
    KcmdRun(const KcmdRun&) = delete;
    KcmdRun& operator=(const KcmdRun&) = delete;

    KcmdState state;

private:
    KcmdRun* previous_;
};

// The current run's state.
KcmdState& kcmd_state();

}  // namespace kivo
