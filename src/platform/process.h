#pragma once
// Process exit, status words and facts about the running system.
#include <string>

namespace kivo {

// Ends the process with the given status after flushing standard output
// and standard error. Tests install a hook that throws instead.
[[noreturn]] void exit_process(int status);
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);  // nullptr restores the real exit

// A DOS-style status word (exit code in the low byte, termination type in
// the high byte) as a process exit status: the low byte when non-zero,
// 130 for an interrupt (0x100), 1 for any other non-zero word.
int exit_status_from_word(unsigned word);

inline constexpr unsigned STATUS_INTERRUPTED = 0x100;

struct OsVersion {
    int major = 0;
    int minor = 0;
};
// The host kernel's version, standing in for the DOS version.
OsVersion os_version();

// The processors this process may run on (at least 1).
unsigned processor_count();

// Directory of the running executable (where kcmd lives).
std::string executable_directory();

}  // namespace kivo
