#pragma once
// A command runner that starts nothing: it records each start (program,
// arguments, redirections and the environment the program would get) and
// answers with the status chosen for its command line, 0 by default.
// Installed for the lifetime of the object.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_runner.h"

namespace kivo::testing {

class FakeCommandRunner final : public CommandRunner {
public:
    struct Start {
        SpawnRequest request;
        std::vector<std::string> environment;  // NAME=value, as at the start
        bool replaced_process = false;         // started in place of the caller

        // The arguments joined by blanks, argv[0] first.
        std::string command_line() const;
    };

    FakeCommandRunner() { set_command_runner(this); }
    ~FakeCommandRunner() override { set_command_runner(nullptr); }
    FakeCommandRunner(const FakeCommandRunner&) = delete;
    FakeCommandRunner& operator=(const FakeCommandRunner&) = delete;

    // Answers, by command line: a status word, or an errno for a start
    // that fails.
    std::map<std::string, StatusWord> status_of;
    std::map<std::string, int> start_error_of;

    std::vector<Start> starts;

    // The command lines started so far, in order.
    std::vector<std::string> command_lines() const;

    StartedProgram start(const SpawnRequest& request) override;
    StatusWord wait(ProcessId id) override;
    std::optional<FinishedProgram> wait_any() override;
    // Records the start, then ends the process (through exit_process)
    // with the status the program would have ended with.
    int replace_process(const SpawnRequest& request) override;

    // Programs started and not yet waited for.
    std::size_t running() const { return running_.size(); }

private:
    Start& record(const SpawnRequest& request);

    std::map<ProcessId, StatusWord> running_;
    ProcessId last_id_ = 0;
};

}  // namespace kivo::testing
