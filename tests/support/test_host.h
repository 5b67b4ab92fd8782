#pragma once
// Test doubles for the reporter and process exit: a fatal report or an
// exit becomes an exception the test can catch and inspect.
#include <string>
#include <vector>

#include "shared/report.h"

namespace kivo::testing {

struct FatalReport {
    std::string message;
};

struct ProcessExit {
    int code;
};

class RecordingReporter final : public Reporter {
public:
    std::vector<std::string> warnings;
    void warning(const std::string& message) override { warnings.push_back(message); }
    [[noreturn]] void fatal(const std::string& message) override { throw FatalReport{message}; }
};

// Installs a RecordingReporter for the lifetime of the object.
class ScopedReporter {
public:
    ScopedReporter() { set_reporter(&recorder); }
    ~ScopedReporter() { set_reporter(nullptr); }
    RecordingReporter recorder;
};

}  // namespace kivo::testing

namespace kivo::testing {

// exit_process() throws ProcessExit while an object of this type lives.
class ScopedExitTrap {
public:
    ScopedExitTrap();
    ~ScopedExitTrap();
};

}  // namespace kivo::testing
