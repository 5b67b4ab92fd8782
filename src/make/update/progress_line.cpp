/*
 * Shows a status line with the finished and known jobs on a terminal by standing in for the
 * console. Text written through it first erases the status, then goes to the wrapped console; the
 * line comes back at the next job start or end. The wrapped console must outlive this object,
 * whose destructor puts it back.
 */
#include "make/update/progress_line.h"

#include <algorithm>

#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/update/parallel.h"
#include "platform/job_process.h"
#include "platform/std_handles.h"

namespace kivo {
namespace {

// Back to the first column, then clear to the end of the line.
constexpr std::string_view ERASE = "\r\x1b[K";

unsigned terminal_width() { return terminal_columns().value_or(80); }

}  // namespace

ProgressLine::ProgressLine(Console& inner, unsigned (*columns)()) : inner_(inner), columns_(columns) {}

ProgressLine::~ProgressLine() {
    erase();
    // Puts the old console back only if no other has been installed since.
    if (&console() == this) set_console(&inner_);
}

void ProgressLine::write_output(std::string_view text) {
    erase();
    inner_.write_output(text);
}

void ProgressLine::write_error(std::string_view text) {
    erase();
    inner_.write_error(text);
}

void ProgressLine::submitted() { ++known_; }

void ProgressLine::started(const Target& target) {
    running_.push_back(&target);
    draw();
}

void ProgressLine::ended(const Target& target, bool idle) {
    ++finished_;
    // Jobs are told apart by the target's address, so a target must stay in place while it runs.
    std::erase(running_, &target);
    if (idle || running_.empty())
        erase();
    else
        draw();
}

void ProgressLine::erase() {
    // A job process writes into its own output block, never the terminal.
    if (!shown_ || in_job_process()) return;
    // Errors go out first and the erasure at once, so that text on the two streams does not mix
    // with the status.
    inner_.flush_error();
    inner_.write_output(ERASE);
    inner_.flush_output();
    shown_ = false;
}

void ProgressLine::draw() {
    if (in_job_process()) return;
    std::string line = "[" + std::to_string(finished_) + "/" + std::to_string(known_) + "]";
    if (!running_.empty()) {
        line += ' ';
        // The job started last among those still running: `[3/10] foo.obj`.
        line += running_.back()->file_name();
    }
    // One column short of the width, so that the terminal never wraps it.
    unsigned width = columns_();
    // At width 80 a longer line is cut to 79 characters; a width of 0 or 1 leaves it whole.
    if (width > 1 && line.size() >= width) line.resize(width - 1);
    inner_.flush_error();
    inner_.write_output(std::string(ERASE) + line);
    inner_.flush_output();
    shown_ = true;
}

void setup_progress_line(Scheduler& scheduler) {
    ParallelState& state = parallel_state();
    if (state.joined || !standard_output_is_terminal()) return;
    if (target_table().global_attributes & ATTR_SILENT) return;
    // Wraps the console in force now, so this must come before set_console replaces it.
    state.progress = std::make_unique<ProgressLine>(console(), terminal_width);
    set_console(state.progress.get());
    scheduler.progress = state.progress.get();
}

}  // namespace kivo
