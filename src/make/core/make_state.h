#pragma once
// The driver's state: option flags, the makefile list, the goal list and
// the start-up and exit bookkeeping. Part of the current run (MakeRun).
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

inline constexpr std::size_t MAX_MAKEFILES = 20;
// The most jobs -j asks for; larger numbers are taken as this.
inline constexpr unsigned MAX_JOBS = 4096;

struct MakeOptions {
    bool all_targets = false;                   // -a, -u
    bool debug_trace = false;                   // -d
    bool keep_going = false;                    // -k
    bool miser = false;                         // -m
    bool ms_compat = false;                     // -M
    bool no_execute = false;                    // -n
    bool print_database = false;                // -p
    bool query_only = false;                    // -q
    bool no_default_rules = false;              // -r
    bool touch_only = false;                    // -t
    bool ignore_mflags = false;                 // -z
    bool dir_snapshot = false;                  // -D
    bool overlay_exec = false;                  // -1
    unsigned jobs = 0;                          // -j: jobs at once; 0 when not given
    bool jobs_on_command_line = false;          // -j was on the command line itself
    std::optional<std::string> init_file_name;  // -b
    std::vector<std::string> makefile_list;     // -f, -M
};

struct MakeState {
    MakeOptions options;
    std::vector<std::string> goals;
    char switch_char = '-';
    char path_separator = '\\';
    int dos_version = 0;
    bool first_pass = false;
    bool after_done = false;
    bool made_something = false;  // the walk ran a non-phony target's commands
    bool target_failed = false;   // a target was left unmade under -k
    volatile std::sig_atomic_t interrupt_count = 0;
};

MakeState& make_state();

// Appends to the goal list.
void add_goal(std::string_view name);
// Keyword `make` of conditions: the name is on the goal list.
[[nodiscard]] bool goal_requested(std::string_view name);

}  // namespace kivo
