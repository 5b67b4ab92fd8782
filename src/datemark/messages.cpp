#include <cstdio>

#include "datemark/datemark.h"
#include "platform/process.h"

namespace kivo {

DatemarkState& datemark_state() {
    static DatemarkState state;
    return state;
}

void datemark_message(std::string_view text) {
    std::fputs(DATEMARK_PREFIX, stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void datemark_usage() {
    static const char* const lines[] = {
        "KIVO DATEMARK 1.2",
        "Copyright (c) 2026 the KIVO developers.\n",
        "Usage:   datemark [ -fv ] [ @file ] object-file ...\n",
        "Result:  Inserts the time and date of an object-file into the file.\n",
        "Options: -f     Force the stamp regardless of write permission.",
        "         -v     Verbose mode.",
        "         @file  Reads file for additional command line arguments.\n",
    };
    for (const char* line : lines) std::printf("%s\n", line);
    exit_process(1);
}

}  // namespace kivo
