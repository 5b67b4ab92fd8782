#include "platform/process.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/jobserver.h"
#include "platform/status_word.h"

namespace kivo {
namespace {
// What process exit does instead; tests make it throw.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
ExitHook exit_hook = nullptr;
}  // namespace

void set_exit_hook(ExitHook hook) { exit_hook = hook; }

void exit_process(int status) {
    std::fflush(nullptr);
    // A token kept would slow every other make of the tree for good.
    give_back_job_tokens();
    if (exit_hook) exit_hook(status);
    // Nothing left to flush; tearing down 100,000 records one by one
    // would only cost time.
    std::_Exit(status);
}

int exit_status_from_word(unsigned word) { return StatusWord(word).exit_status(); }

OsVersion os_version() {
    struct utsname name;
    OsVersion version;
    if (::uname(&name) != 0) return version;
    char* end = nullptr;
    version.major = static_cast<int>(std::strtol(name.release, &end, 10));
    if (end && *end == '.') version.minor = static_cast<int>(std::strtol(end + 1, nullptr, 10));
    return version;
}

unsigned processor_count() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::string executable_directory() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return ".";
    path.resize(static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace kivo
