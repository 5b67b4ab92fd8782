#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace kivo {
namespace {

// The C streams, so that the buffering (and its order with the other
// writers of this process) stays what it always was.
class StandardConsole final : public Console {
public:
    void write_output(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void write_error(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
    void flush_output() override { std::fflush(stdout); }
    void flush_error() override { std::fflush(stderr); }
};

// The console in force and its default; tests install their own.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
StandardConsole standard_console;
Console* console_in_force = &standard_console;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

std::string vformat_text(const char* format, std::va_list args) {
    std::va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

Console& console() { return *console_in_force; }
void set_console(Console* console) { console_in_force = console ? console : &standard_console; }

void print_output(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    console().write_output(text);
}

void print_error(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    console().write_error(text);
}

}  // namespace kivo
