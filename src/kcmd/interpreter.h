#pragma once
// Running command lines and batch files.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/std_handles.h"

namespace kivo {

// Calls and nested ifs recurse; the limit keeps a batch file that calls
// itself, or a line of endless ifs, from exhausting the stack.
inline constexpr int MAX_NESTING = 64;

// A batch file being run.
struct BatchFrame {
    std::vector<std::string> args;  // %0 (the name as written), %1...
    std::vector<std::string> lines;
    size_t next = 0;  // index of the next line
    bool ended = false;
    // A line that named another batch file: it takes this one's place.
    std::optional<std::vector<std::string>> chain;
    // Redirections of such a line, in force until the frame ends.
    std::vector<std::unique_ptr<HandleRedirection>> redirections;
    ~BatchFrame();
};

// Runs one command line and sets the error level. batch is the batch
// file the line belongs to (for goto, shift and chaining), or nullptr.
void run_command(std::string_view line, BatchFrame* batch);

// Runs a batch file: words[0] is its name as written, the rest its
// arguments. Batch files run this way return to the caller (`call`).
void run_batch_file(std::vector<std::string> words);

// Loads a batch file into a frame; false when it cannot be found or read.
bool load_batch(BatchFrame& frame, std::vector<std::string> words);

// Splits batch text into lines: LF ends a line, a CR before it is
// dropped, Ctrl-Z ends the text.
std::vector<std::string> batch_lines(std::string_view text);

// Moves the frame to the line after the label; a missing label ends it.
void go_to(BatchFrame& frame, std::string_view label);

}  // namespace kivo
