#pragma once
// The status line of a parallel build on a terminal, rewriting itself:
// "[finished/known] target", where known counts the jobs the walk has
// handed to the scheduler so far (it grows as the walk finds more to do)
// and target is the last job started of those still running. Every other write of make to the
// console erases it first, as does a job's output block before it is
// replayed; it is erased for good when nothing runs or waits.
#include <string>
#include <vector>

#include "make/update/scheduler.h"
#include "platform/console.h"

namespace kivo {

class ProgressLine final : public Console, public JobProgress {
public:
    // `inner` gets every write; `columns` gives the terminal's width.
    ProgressLine(Console& inner, unsigned (*columns)());
    // Erased, and `inner` is the console again if this one was.
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void write_output(std::string_view text) override;
    void write_error(std::string_view text) override;
    void flush_output() override { inner_.flush_output(); }
    void flush_error() override { inner_.flush_error(); }

    void submitted() override;
    void started(const Target& target) override;
    void ended(const Target& target, bool idle) override;
    void erase() override;

private:
    void draw();

    Console& inner_;
    unsigned (*columns_)();
    unsigned finished_ = 0;
    unsigned known_ = 0;
    std::vector<const Target*> running_;  // in the order started; as many as -j
    bool shown_ = false;
};

// Under -j with standard output on a terminal, without -s, in the make
// that made the jobs pool (a sub-make sharing its parent's pool draws
// none): installs the line as the console and gives it to the scheduler.
void setup_progress_line(Scheduler& scheduler);

}  // namespace kivo
