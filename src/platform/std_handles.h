#pragma once
// Standard input and output of the command interpreter at the level of
// the handles themselves, so that redirections also reach child
// programs, and unbuffered writes that interleave correctly with them.
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// Points handle 0, 1 or 2 at a file for as long as the object lives (or
// until restore()); the previous handles come back afterwards.
class HandleRedirection {
public:
    HandleRedirection() = default;
    HandleRedirection(const HandleRedirection&) = delete;
    HandleRedirection& operator=(const HandleRedirection&) = delete;
    ~HandleRedirection() { restore(); }

    bool input_from(std::string_view name);
    bool output_to(std::string_view name, bool append);
    bool error_to(std::string_view name, bool append);
    // Handle 2 becomes a duplicate of handle 1 as it is now.
    bool error_onto_output();
    void restore();

private:
    bool open_onto(int handle, std::string_view name, bool append);
    bool replace(int handle, int fd, bool close_fd);
    int saved_[3] = {-1, -1, -1};
};

void write_standard_output(std::string_view text);
void write_standard_error(std::string_view text);
bool standard_output_is_terminal();
// The width of the terminal on standard output; none when it is none.
std::optional<unsigned> terminal_columns();

// One line from handle 0 without its newline, read byte by byte so that
// nothing meant for a later program is consumed; none at end of input.
std::optional<std::string> read_standard_input_line();

}  // namespace kivo
