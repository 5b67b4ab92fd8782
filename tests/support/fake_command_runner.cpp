/*
 * Programs are only written down here, and their results come from two tables keyed by the joined
 * command line. start() and replace_process() both go through record(), so an attempt that is set
 * to fail is found in `starts` too. A start that succeeds puts its status in `running_` under a
 * new id; wait() and wait_any() take it out again, so a status is handed out once.
 */
#include "support/fake_command_runner.h"

#include "platform/environment.h"
#include "platform/process.h"

namespace kivo::testing {

std::string FakeCommandRunner::Start::command_line() const {
    std::string line;
    for (const std::string& word : request.argv) {
        // Words are joined without quotes, so the arguments `a b` and the pair `a`, `b` give the
        // same key.
        if (!line.empty()) line += ' ';
        line += word;
    }
    return line;
}

std::vector<std::string> FakeCommandRunner::command_lines() const {
    std::vector<std::string> lines;
    for (const Start& s : starts) lines.push_back(s.command_line());
    return lines;
}

FakeCommandRunner::Start& FakeCommandRunner::record(const SpawnRequest& request) {
    // The environment is taken now, so later changes to it do not show in the record.
    return starts.emplace_back(Start{request, environment().entries(), false});
}

StartedProgram FakeCommandRunner::start(const SpawnRequest& request) {
    std::string line = record(request).command_line();
    StartedProgram started;
    if (auto error = start_error_of.find(line); error != start_error_of.end()) {
        started.error = error->second;
        return started;
    }
    auto status = status_of.find(line);
    started.id = ++last_id_;
    running_[started.id] = status == status_of.end() ? StatusWord() : status->second;
    return started;
}

StatusWord FakeCommandRunner::wait(ProcessId id) {
    auto it = running_.find(id);
    // An id that is unknown or already waited for gets signalled(0).
    if (it == running_.end()) return StatusWord::signalled(0);
    StatusWord status = it->second;
    running_.erase(it);
    return status;
}

std::optional<FinishedProgram> FakeCommandRunner::wait_any() {
    if (running_.empty()) return std::nullopt;
    // The map is ordered by id, and ids count up, so the earliest start still running finishes
    // first.
    auto first = running_.begin();
    FinishedProgram done{first->first, first->second};
    running_.erase(first);
    return done;
}

int FakeCommandRunner::replace_process(const SpawnRequest& request) {
    Start& start = record(request);
    start.replaced_process = true;
    std::string line = start.command_line();
    if (auto error = start_error_of.find(line); error != start_error_of.end()) return error->second;
    auto status = status_of.find(line);
    exit_process(status == status_of.end() ? 0 : status->second.exit_status());
}

}  // namespace kivo::testing
