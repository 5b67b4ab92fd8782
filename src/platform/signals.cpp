#include "platform/signals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>

namespace kivo {
namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// State the signal handlers read and write.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
volatile InterruptHandler current_handler = nullptr;
volatile sig_atomic_t latest_signal = 0;
volatile sig_atomic_t latest_forwarded = 0;
volatile sig_atomic_t passing_on = 1;
// Whether dispatch_interrupt is the disposition in force for all three
// signals: a new handler is then only a new pointer, with no system call
// (make swaps handlers around every command). The dispositions of these
// signals are changed only here.
bool dispatch_in_force = false;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int send_with_kill(int pid, int sig) { return ::kill(pid, sig); }

// The children interrupts are passed on to; 0 marks a free slot. Slots
// below `slots_used` may be taken: the handler looks no further, so a
// run with few jobs at once pays for few slots.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> forwarded_children[FORWARDING_CAPACITY];
std::atomic<int> slots_used{0};
std::atomic<SignalSender> signal_sender{send_with_kill};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");
static_assert(std::atomic<SignalSender>::is_always_lock_free, "used from a signal handler");

// Slot `count - 1` may be taken from now on.
void cover_slots(int count) {
    int used = slots_used.load();
    while (used < count && !slots_used.compare_exchange_weak(used, count)) {
    }
}

// A SIGINT from the terminal reaches the whole process group already; one
// that another process sent (kill, sigqueue, tgkill) has a code of zero
// or below. SIGTERM and SIGHUP are always passed on.
bool sent_to_this_process(int sig, const siginfo_t* info) { return sig != SIGINT || (info && info->si_code <= 0); }

void pass_on(int sig) {
    SignalSender send = signal_sender.load();
    int used = slots_used.load();
    for (int i = 0; i < used; ++i)
        if (int pid = forwarded_children[i].load(std::memory_order_relaxed); pid > 0) send(pid, sig);
}

extern "C" void dispatch_interrupt(int sig, siginfo_t* info, void*) {
    int saved_errno = errno;
    latest_signal = sig;
    if (passing_on && sent_to_this_process(sig, info)) {
        latest_forwarded = sig;
        pass_on(sig);
    }
    InterruptHandler handler = current_handler;
    if (handler) handler();
    errno = saved_errno;
}

void set_all(void (*action)(int)) {
    struct sigaction sa {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : INTERRUPT_SIGNALS) ::sigaction(sig, &sa, nullptr);
    dispatch_in_force = false;
}

}  // namespace

InterruptHandler set_interrupt_handler(InterruptHandler handler) {
    InterruptHandler previous = current_handler;
    current_handler = handler;
    if (dispatch_in_force) return previous;
    struct sigaction sa {};
    sa.sa_sigaction = dispatch_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: a waiting call returns to look at the counter
    for (int sig : INTERRUPT_SIGNALS) ::sigaction(sig, &sa, nullptr);
    dispatch_in_force = true;
    return previous;
}

void ignore_interrupts() {
    current_handler = nullptr;
    set_all(SIG_IGN);
}

void default_interrupts() {
    current_handler = nullptr;
    set_all(SIG_DFL);
}

void forward_interrupts_to(int pid) {
    for (int i = 0; i < FORWARDING_CAPACITY; ++i) {
        if (forwarded_children[i].load(std::memory_order_relaxed) != 0) continue;
        // Covered before it is taken: a signal in between finds it.
        cover_slots(i + 1);
        int free = 0;
        if (forwarded_children[i].compare_exchange_strong(free, pid)) return;
    }
}

void stop_forwarding_to(int pid) {
    int used = slots_used.load();
    for (int i = 0; i < used; ++i) {
        int expected = pid;
        if (forwarded_children[i].compare_exchange_strong(expected, 0)) return;
    }
}

void stop_forwarding_to_any() {
    int used = slots_used.load();
    for (int i = 0; i < used; ++i) forwarded_children[i].store(0);
}

void set_signal_sender(SignalSender sender) { signal_sender.store(sender ? sender : send_with_kill); }

void stop_passing_interrupts_on() { passing_on = 0; }

void resume_passing_interrupts_on() { passing_on = 1; }

int last_interrupt_signal() { return latest_signal; }

int last_forwarded_signal() { return latest_forwarded; }

void forget_interrupts() {
    latest_signal = 0;
    latest_forwarded = 0;
}

int interrupt_exit_status() {
    int sig = latest_signal;
    return 128 + (sig > 0 ? sig : SIGINT);
}

const sigset_t& signals_to_default_in_programs() {
    static const sigset_t defaults = [] {
        sigset_t set;
        sigfillset(&set);
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction now {};
            if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) sigdelset(&set, sig);
        }
        for (int sig : INTERRUPT_SIGNALS) sigdelset(&set, sig);
        sigdelset(&set, SIGKILL);  // cannot be set at all
        sigdelset(&set, SIGSTOP);
        return set;
    }();
    return defaults;
}

InterruptsHeld::InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : INTERRUPT_SIGNALS) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
    child_ = previous_;
    for (int sig : INTERRUPT_SIGNALS) sigdelset(&child_, sig);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace kivo
