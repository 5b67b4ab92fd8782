#include "platform/signals.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <csignal>

#include "make/core/make_state.h"
#include "support/passed_on_interrupts.h"

namespace kivo {
namespace {

// What the handler passed on, recorded instead of sent.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> passed_on{0};
std::atomic<int> last_signal{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int record(int, int sig) {
    passed_on.fetch_add(1);
    last_signal.store(sig);
    return 0;
}

// Above the largest pid the system hands out: never a real process.
constexpr int FIRST_FAKE_PID = 5'000'000;

int interrupt_make_alone() {
    passed_on.store(0);
    std::raise(SIGTERM);  // sent to this process, not from a terminal
    return passed_on.load();
}

TEST(InterruptForwarding, ReachesEveryChildOfTheLargestParallelBuild) {
    testing::PassedOnInterrupts recorded(record);
    int children = static_cast<int>(MAX_JOBS) + 1;  // every job and a command of make's own
    for (int i = 0; i < children; ++i) forward_interrupts_to(FIRST_FAKE_PID + i);
    EXPECT_EQ(interrupt_make_alone(), children);
    EXPECT_EQ(last_signal.load(), SIGTERM);

    // Children waited for are told no more; their slots serve new ones.
    for (int i = 0; i < children; i += 2) stop_forwarding_to(FIRST_FAKE_PID + i);
    EXPECT_EQ(interrupt_make_alone(), children / 2);
    for (int i = 0; i < children; i += 2) forward_interrupts_to(FIRST_FAKE_PID + i);
    EXPECT_EQ(interrupt_make_alone(), children);

    stop_forwarding_to_any();
    EXPECT_EQ(interrupt_make_alone(), 0);
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile sig_atomic_t which_ran = 0;
void first_handler() { which_ran = 1; }
void second_handler() { which_ran = 2; }

bool terminate_is_ignored() {
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    return now.sa_handler == SIG_IGN;
}

// Handlers are swapped without touching the dispositions once the
// dispatcher is in force; after the signals were ignored or set back to
// their default, a new handler must put the dispatcher back.
TEST(InterruptHandlers, TheHandlerSetLastRunsWhateverCameBefore) {
    set_interrupt_handler(first_handler);
    EXPECT_EQ(set_interrupt_handler(second_handler), first_handler);
    which_ran = 0;
    ::raise(SIGTERM);
    EXPECT_EQ(which_ran, 2);

    ignore_interrupts();
    EXPECT_TRUE(terminate_is_ignored());
    set_interrupt_handler(first_handler);
    which_ran = 0;
    ::raise(SIGTERM);
    EXPECT_EQ(which_ran, 1);

    default_interrupts();
    set_interrupt_handler(second_handler);
    which_ran = 0;
    ::raise(SIGTERM);
    EXPECT_EQ(which_ran, 2);

    default_interrupts();
    forget_interrupts();
}

}  // namespace
}  // namespace kivo
