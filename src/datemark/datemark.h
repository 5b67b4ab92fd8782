#pragma once
// datemark: writes into each object file a time-stamp record holding the
// file's own modification time, and leaves that time as it was.
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace kivo {

inline constexpr const char* DATEMARK_PREFIX = "KIVO datemark: ";
// Longest word kept from a response file; the rest is dropped.
inline constexpr std::size_t RESPONSE_WORD_MAX = 259;
// Response files naming response files: deeper than this is refused, so a
// file naming itself cannot recurse without end.
inline constexpr int RESPONSE_NESTING_MAX = 16;

struct DatemarkState {
    bool verbose = false;         // -v
    bool force = false;           // -f
    bool options_allowed = true;  // until the first file name or "--"
    int response_depth = 0;
    volatile std::sig_atomic_t interrupted = 0;
};

// One run of datemark: `main` builds one, and so does every test; building
// it makes it the current run, which datemark_state() reaches.
class DatemarkRun {
public:
    DatemarkRun();
    ~DatemarkRun();
    DatemarkRun(const DatemarkRun&) = delete;
    DatemarkRun& operator=(const DatemarkRun&) = delete;

    DatemarkState state;

private:
    DatemarkRun* previous_;
};

// The current run's state.
DatemarkState& datemark_state();

// "KIVO datemark: " + text + newline, on standard output.
void datemark_message(std::string_view text);
inline constexpr const char* DATEMARK_BANNER = "KIVO DATEMARK 1.2";
#define DATEMARK_COPYRIGHT "Copyright (c) 2026 the KIVO developers."

// The usage text, then exit with status 1.
[[noreturn]] void datemark_usage();
void datemark_usage_text();
// The name, version and copyright lines.
void datemark_banner();

// The whole run: handles the words and returns the exit status (usage and
// interrupts end the process through exit_process()).
int datemark_main(const std::vector<std::string>& words);

// One argument word: an option, an @response file, or a file pattern.
void handle_word(const std::string& word);
// The words of a response file's text (the `+` joining and the length
// rules applied).
std::vector<std::string> response_words(std::string_view text);
void read_response_file(const std::string& name);

// Searches a file pattern and stamps each file found.
void stamp_pattern(const std::string& pattern);

// Stamps one file. `shown` is the name for messages, `name` the one to
// open, `entry` what the directory search reported.
void stamp_file(const std::string& shown, const std::string& name, const DirEntry& entry);

// Moves data in blocks of this size.
inline constexpr std::size_t STAMP_BLOCK_SIZE = 55000;
// A record length from here on counts as unreadable.
inline constexpr unsigned RECORD_LENGTH_LIMIT = 54997;

}  // namespace kivo
