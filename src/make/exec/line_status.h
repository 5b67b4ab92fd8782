#pragma once
// What one command line ended with, as the launcher answers: a status
// word, or a start that never happened (the program could not be
// started, or the memory miser could not page make out).
#include <string>

#include "make/exec/launch.h"
#include "make/exec/miser.h"
#include "platform/status_word.h"

namespace kivo {

class LineStatus {
public:
    constexpr LineStatus() = default;
    static constexpr LineStatus from_launch(int code) { return LineStatus(code); }
    static constexpr LineStatus of(StatusWord word) { return LineStatus(static_cast<int>(word.word())); }

    constexpr bool started() const { return code_ >= 0; }
    constexpr bool not_started() const { return code_ == STATUS_NOT_STARTED; }
    constexpr bool miser_cant_write() const { return code_ == MISER_CANT_WRITE; }
    constexpr bool miser_cant_free() const { return code_ == MISER_CANT_FREE; }
    // The status word of a line that started; 0 for one that did not.
    constexpr StatusWord word() const { return started() ? StatusWord(static_cast<unsigned>(code_)) : StatusWord(); }
    constexpr bool failed() const { return code_ != 0; }
    // As the launcher gave it: the value $(status) shows.
    constexpr int code() const { return code_; }

private:
    constexpr explicit LineStatus(int code) : code_(code) {}
    int code_ = 0;
};

// The report of a failed line after make's name: "*** Error code 2",
// "*** Interrupted"... then " (ignored)", " (keep going)" or nothing.
std::string failure_report(StatusWord status, bool ignored, bool keep_going);

}  // namespace kivo
