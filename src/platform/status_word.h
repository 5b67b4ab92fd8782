#pragma once
// The DOS status word of a finished program: the exit code in the low
// byte, how the program ended in the high byte (0 normally, 1 by the
// interrupt, 2 a device error, 3 left resident). A program ended by any
// other signal gets a high byte of 4 and the signal number as its code,
// a value DOS never used.
namespace kivo {

enum class Termination { normal, interrupted, device_error, resident, signalled };

class StatusWord {
public:
    constexpr StatusWord() = default;
    constexpr explicit StatusWord(unsigned word) : word_(word) {}

    static constexpr StatusWord exited(unsigned code) { return StatusWord(code & 0xFF); }
    static constexpr StatusWord interrupted() { return StatusWord(INTERRUPTED); }
    static constexpr StatusWord signalled(unsigned signal) { return StatusWord(SIGNALLED | (signal & 0xFF)); }

    constexpr unsigned word() const { return word_; }
    constexpr bool succeeded() const { return word_ == 0; }
    constexpr unsigned exit_code() const { return word_ & 0xFF; }
    constexpr Termination termination() const {
        unsigned high = word_ >> 8 & 0xFF;
        return high >= 4 ? Termination::signalled : static_cast<Termination>(high);
    }
    constexpr bool was_interrupted() const { return termination() == Termination::interrupted; }
    // The signal that ended the program, 0 when none did.
    constexpr unsigned signal() const { return termination() == Termination::signalled ? exit_code() : 0; }

    // As a process exit status: the low byte when it is not zero, 130 for
    // the interrupt alone, 1 for any other non-zero word.
    constexpr int exit_status() const {
        if (word_ == 0) return 0;
        if ((word_ & 0xFF) != 0) return static_cast<int>(word_ & 0xFF);
        if (word_ == INTERRUPTED) return 130;
        return 1;
    }

    friend constexpr bool operator==(StatusWord, StatusWord) = default;

private:
    static constexpr unsigned INTERRUPTED = 0x100;
    static constexpr unsigned SIGNALLED = 0x400;
    unsigned word_ = 0;
};

}  // namespace kivo
