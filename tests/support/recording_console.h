#pragma once
// A console that keeps what is written, installed for the lifetime of the
// object: standard output and error apart, and both in the order written.
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kivo::testing {

class RecordingConsole final : public Console {
public:
    RecordingConsole() { set_console(this); }
    ~RecordingConsole() override { set_console(nullptr); }
    RecordingConsole(const RecordingConsole&) = delete;
    RecordingConsole& operator=(const RecordingConsole&) = delete;

    void write_output(std::string_view text) override {
        output += text;
        both += text;
    }
    void write_error(std::string_view text) override {
        error += text;
        both += text;
    }
    void flush_output() override {}
    void flush_error() override {}

    void clear() {
        output.clear();
        error.clear();
        both.clear();
    }

    std::string output;
    std::string error;
    std::string both;
};

}  // namespace kivo::testing
