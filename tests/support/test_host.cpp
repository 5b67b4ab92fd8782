#include "support/test_host.h"

#include "platform/process.h"

namespace kivo::testing {

namespace {
[[noreturn]] void throw_exit(int code) { throw ProcessExit{code}; }
}  // namespace

ScopedExitTrap::ScopedExitTrap() { set_exit_hook(throw_exit); }
ScopedExitTrap::~ScopedExitTrap() { set_exit_hook(nullptr); }

}  // namespace kivo::testing
