#pragma once
// Settings that the shared components read and that each program (make,
// gendep) sets: case folding of names, debug bits, environment override
// and the settable syntax characters. Part of the current run.

#include <cstddef>

namespace kivo {

// Bits of debug_flags.
inline constexpr unsigned DBG_READ = 1;
inline constexpr unsigned DBG_MACRO_WARN = 2;
inline constexpr unsigned DBG_TRACE = 4;
inline constexpr unsigned DBG_BATCH = 8;

// The longest logical line a reader takes (make's makefiles, gendep's
// templates and C sources), comments and joined continuation lines
// counted; beyond it the reader stops with "Line too long".
inline constexpr std::size_t MAX_LINE_SIZE = std::size_t(128) << 20;

struct SharedSettings {
    bool ignore_case = true;    // names compare without case (.IG / .NOIG)
    unsigned debug_flags = 0;   // DBG_ bits (and gendep's own)
    bool env_override = false;  // -e: environment imports at PREC_ENV_OVERRIDE
    char macro_char = '$';      // .MACRO_CHAR
    char regex_char = '\\';     // .REGEX_CHAR
    // The largest text one expansion may produce; references that double
    // one another stop with "Out of memory" beyond it.
    std::size_t max_expansion_size = std::size_t(256) << 20;
    bool global_path = false;  // .GLOBAL_PATH: the D modifier gives CWD, not `.`
};

SharedSettings& shared_settings();

}  // namespace kivo
