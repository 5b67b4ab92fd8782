/*
 * Zeroes the interrupt count, then installs the counting handler; destruction restores the
 * previous handler, or default handling if none.
 */
#include "make/exec/command_job.h"

#include "make/core/make_exit.h"
#include "make/core/make_state.h"

namespace kivo {

InterruptCounting::InterruptCounting() {
    make_state().interrupt_count = 0;
    previous_ = set_interrupt_handler(count_interrupt);
}

InterruptCounting::~InterruptCounting() {
    if (previous_)
        set_interrupt_handler(previous_);
    else
        default_interrupts();
}

}  // namespace kivo
