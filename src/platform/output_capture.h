#pragma once
// What one job writes to standard output and error, collected in memory
// files that have no name (nothing to remove after an interrupt, nothing
// another user could replace) and written out as one block when the job
// ends, so that lines of different jobs never interleave.
#include <memory>
#include <string_view>

#include "platform/console.h"

namespace kivo {

class OutputCapture {
public:
    // Two files, one per stream; one shared file when this process's
    // standard output and error are the same file (a terminal, one log),
    // so that their lines keep their order. None when no file can be made.
    static std::unique_ptr<OutputCapture> create();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    int output_fd() const { return output_fd_; }
    int error_fd() const { return error_fd_; }

    // Writes what was collected to this process's standard output and
    // error (or the handles given) and empties the files.
    void replay(int output = 1, int error = 2);
    // Empties the files without writing them anywhere.
    void clear();

private:
    OutputCapture(int output_fd, int error_fd) : output_fd_(output_fd), error_fd_(error_fd) {}
    int output_fd_ = -1;
    int error_fd_ = -1;  // the same as output_fd_ when shared
};

// make's own messages about a job written into its capture, in their
// place among the job's output (unbuffered).
class CaptureConsole final : public Console {
public:
    explicit CaptureConsole(const OutputCapture& capture) : capture_(capture) {}
    void write_output(std::string_view text) override;
    void write_error(std::string_view text) override;
    void flush_output() override {}
    void flush_error() override {}

private:
    const OutputCapture& capture_;
};

// Points handles 1 and 2 of this process at the capture and handle 0 at
// /dev/null (a job started beside others cannot read the terminal).
bool redirect_standard_handles(const OutputCapture& capture);

}  // namespace kivo
