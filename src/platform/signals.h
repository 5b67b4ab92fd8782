#pragma once
// The interrupt (Ctrl-C): SIGINT, with SIGTERM and SIGHUP treated the same
// way so that temporary files are still removed.
//
// Children stay in this process's group, so a terminal's Ctrl-C reaches
// them directly. An interrupt sent to this process alone (a SIGTERM or
// SIGHUP, or a SIGINT from another process rather than from the terminal,
// as a CI runner, `timeout` or an IDE sends it) is passed on to the
// children registered below while the handler is in force, so that the
// running command ends as it would under a terminal's Ctrl-C.
#include <signal.h>

namespace kivo {

using InterruptHandler = void (*)();

// Installs the handler for all three signals; returns the previous one
// (nullptr when the default or ignore disposition was in force).
InterruptHandler set_interrupt_handler(InterruptHandler handler);
// Ignore the interrupt signals from now on.
void ignore_interrupts();
// Back to the system's default action.
void default_interrupts();

// How many running children interrupts can be passed on to at once:
// every job a parallel build may run, with room for the commands make
// itself starts beside them. The list is made before any signal can come.
inline constexpr int FORWARDING_CAPACITY = 4096 + 64;

// A running child that interrupts are passed on to, until it is
// forgotten (when it has been waited for).
void forward_interrupts_to(int pid);
void stop_forwarding_to(int pid);
// Forgets every child registered (a copy of make that starts afresh).
void stop_forwarding_to_any();

// How an interrupt is passed on to one child (kill by default; tests
// record the calls instead). Must be async-signal-safe.
using SignalSender = int (*)(int pid, int sig);
// nullptr puts kill back.
void set_signal_sender(SignalSender sender);

// From now on interrupts are no longer passed on (a run that is finishing
// lets its last commands, such as make's .AFTER, end by themselves).
void stop_passing_interrupts_on();
// Interrupts are passed on again, as at the start of a process (for a
// test that follows a finished run in the same process).
void resume_passing_interrupts_on();

// The latest interrupt signal that arrived, 0 when none did.
int last_interrupt_signal();
// The latest interrupt signal that was sent to this process alone (the
// kind that is passed on), 0 when none was; forget_interrupts() clears
// both records.
int last_forwarded_signal();
void forget_interrupts();

// The exit status for an interrupted run: 130 for SIGINT (or when no
// signal is known), 128 + n for the others.
int interrupt_exit_status();

// The signals a program started from here can have set straight to their
// default action (posix_spawn's POSIX_SPAWN_SETSIGDEF), sparing the new
// process a look at every disposition: all but those this process was
// started with ignored (they stay ignored for the programs it starts) and
// the interrupt signals, whose disposition changes while it runs (they are
// left to posix_spawn's own look). Taken once, at the first call.
const sigset_t& signals_to_default_in_programs();

// Holds the interrupt signals back for its lifetime, so that a child can
// be started and registered as one step; child_mask() is the mask to give
// the child (the one in force before, with the interrupts let through).
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    const sigset_t& child_mask() const { return child_; }

private:
    sigset_t previous_;
    sigset_t child_;
};

}  // namespace kivo
