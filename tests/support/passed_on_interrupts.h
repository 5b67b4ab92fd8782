#pragma once
// For its lifetime, interrupts to this process are caught by a handler
// that does nothing and passed on to the registered children through
// `sender` (which records) instead of kill; both are put back afterwards.
#include "platform/signals.h"

namespace kivo::testing {

class PassedOnInterrupts {
public:
    explicit PassedOnInterrupts(SignalSender sender) : previous_(set_interrupt_handler(no_action)) {
        set_signal_sender(sender);
        resume_passing_interrupts_on();  // a run before may have ended in this process
    }
    ~PassedOnInterrupts() {
        if (previous_)
            set_interrupt_handler(previous_);
        else
            default_interrupts();
        set_signal_sender(nullptr);
        forget_interrupts();
    }
    PassedOnInterrupts(const PassedOnInterrupts&) = delete;
    PassedOnInterrupts& operator=(const PassedOnInterrupts&) = delete;

private:
    static void no_action() {}
    InterruptHandler previous_;
};

}  // namespace kivo::testing
