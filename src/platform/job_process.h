#pragma once
// Jobs run in copies of this process: a job process is a fork that runs
// one target's command list exactly as a single make would, with its own
// dynamic macros, batch files and redirections, and reports back through
// a pipe shared by all jobs. The parent only schedules.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class OutputCapture;

// What a job process reports when it ends.
struct JobReport {
    std::int32_t pid = 0;
    std::int32_t status = 0;     // the command list's status, or the code make was to end with
    std::uint8_t ends_make = 0;  // make is to end with `status` (a failure without -k, a fatal report)
    std::uint8_t made = 0;       // what running the commands answered
    std::uint8_t failed = 0;     // the target failed (kept going under -k)
    std::uint8_t reserved = 0;
};

// Sets up the pipe the job processes report through; false when it cannot be made.
bool open_job_reports();

// Starts a job process: `body` runs in the copy with standard input
// /dev/null and output into the capture (when given); what it returns is
// reported and the copy ends. Returns the process id, or none when no
// process could be made.
std::optional<pid_t> start_job_process(const OutputCapture* capture, const std::function<JobReport()>& body);

// Starts a program as a job of its own (no job process): standard input
// /dev/null, output into the capture, the environment given (NAME=value
// entries, null-terminated) and the `inherited` descriptors kept open for
// it alone. Its end is collected with the job processes', without a
// report. None when it could not be started.
std::optional<pid_t> start_command_job(const OutputCapture& capture, const std::string& program,
                                       const std::vector<std::string>& argv, char* const* env,
                                       std::initializer_list<int> inherited = {});

// Whether this process is a job process.
bool in_job_process();
// Ends the job process with the report (standard output flushed first).
[[noreturn]] void end_job_process(JobReport report);

struct EndedJob {
    pid_t pid = 0;
    std::optional<JobReport> report;  // none when the process died without one
    unsigned status_word = 0;         // how the process itself ended
};
// The job processes that have ended since the last call; never blocks.
std::vector<EndedJob> collect_ended_jobs();

// Sends the interrupt on to a running job process.
void interrupt_job_process(pid_t pid);

}  // namespace kivo
