#include "platform/signals.h"

#include <signal.h>

#include <initializer_list>

namespace kivo {
namespace {

volatile InterruptHandler current_handler = nullptr;

extern "C" void dispatch_interrupt(int) {
    InterruptHandler handler = current_handler;
    if (handler) handler();
}

void set_all(void (*action)(int)) {
    struct sigaction sa {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a waiting call returns to look at the counter
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

InterruptHandler set_interrupt_handler(InterruptHandler handler) {
    InterruptHandler previous = current_handler;
    current_handler = handler;
    set_all(dispatch_interrupt);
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

}  // namespace kivo
