#include "make/core/make_exit.h"

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/status_word.h"

namespace kivo {

RunHooks& run_hooks() { return make_run().hooks; }

void make_exit(int code) {
    ignore_interrupts();
    if (run_hooks().end_jobs) run_hooks().end_jobs(code);
    stop_passing_interrupts_on();
    // An interrupt ends make with 130 for SIGINT, 128 + n for SIGTERM and
    // SIGHUP (the one that stopped the run, not one during .AFTER).
    unsigned word = static_cast<unsigned>(code);
    int status = word == StatusWord::interrupted().word() ? interrupt_exit_status() : exit_status_from_word(word);
    if (run_hooks().finish_run) run_hooks().finish_run(code);
    // A run that went on past failures (-k) did not succeed: a script must
    // be able to tell it from a good one. The finish (.AFTER) comes first.
    if (code == 0 && make_state().target_failed) status = 1;
    exit_process(status);
}

FileTime walk_file_time(std::string_view name) { return run_hooks().file_time ? run_hooks().file_time(name) : 0; }

void on_interrupt() { make_exit(1); }

void count_interrupt() { make_state().interrupt_count = make_state().interrupt_count + 1; }

}  // namespace kivo
