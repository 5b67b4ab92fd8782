#pragma once
// Standard output and standard error as make and gendep write them:
// buffered text, flushed before a child program or another writer uses
// the handles. Behind an interface so that tests can capture what is
// written without touching the handles.
#include <cstdarg>
#include <string>
#include <string_view>

namespace kivo {

class Console {
public:
    virtual ~Console() = default;
    virtual void write_output(std::string_view text) = 0;
    virtual void write_error(std::string_view text) = 0;
    // What is buffered for the stream out to its handle.
    virtual void flush_output() = 0;
    virtual void flush_error() = 0;
};

Console& console();
// nullptr restores the process's standard output and error.
void set_console(Console* console);

// printf-style text into a string (the one formatter of every program).
std::string vformat_text(const char* format, std::va_list args);

// printf-style writes to the console's standard output and error.
void print_output(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kivo
