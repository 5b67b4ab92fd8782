#include "platform/interrupt_exit.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/fs.h"
#include "platform/jobserver.h"

namespace kivo {
namespace {

// Two slots, so that the one a handler may be reading is never rewritten.
// The name the interrupt handler removes, written before it can run.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::string slots[2];
int next_slot = 0;
std::atomic<const char*> removed_on_interrupt{nullptr};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

void set_file_removed_on_interrupt(std::string_view name) {
    if (name.empty()) {
        removed_on_interrupt.store(nullptr);
        return;
    }
    std::string& slot = slots[next_slot];
    next_slot = 1 - next_slot;
    removed_on_interrupt.store(nullptr);
    slot = file_system().host_name(name);
    removed_on_interrupt.store(slot.c_str());
}

void exit_from_interrupt(int status) {
    if (const char* name = removed_on_interrupt.load()) ::unlink(name);
    give_back_job_tokens();
    ::_exit(status);
}

}  // namespace kivo
