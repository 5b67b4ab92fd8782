#pragma once
// Response files for linkers and librarians: which command lines get one,
// and the two layouts they are written in.
#include <cstdio>
#include <string>
#include <string_view>

namespace kivo {

// 0 none, 1 linker layout, 2 librarian layout.
inline constexpr int RESPONSE_NONE = 0;
inline constexpr int RESPONSE_LINKER = 1;
inline constexpr int RESPONSE_LIBRARIAN = 2;

struct ResponseRequest {
    std::string_view line;  // the line without its leading white space
    int kind = RESPONSE_NONE;
};

// Which layout the command line needs, by its program's name.
ResponseRequest response_kind(std::string_view line);

// The text of a response file in the layout of `kind`; false for a kind
// without a layout.
bool response_text(int kind, std::string_view arguments, std::string& text);

// Makes a new response file (its name stored in `name`, empty when none
// could be made) and writes it through the descriptor that made it; on
// success the command becomes "program @name": appended to `batch` when
// given (the status is then 0), otherwise started (shown first under -d)
// and its status returned.
int write_response(int kind, std::string_view program, std::string_view arguments, std::string& name,
                   std::string* batch, bool miser);

// A command line run directly through a response file of its own, which
// is deleted afterwards unless DBG_BATCH keeps it.
int run_with_response(int kind, const std::string& program, const std::string& arguments, bool miser);

// After reading: link and datemark join .RESPONSE_LINK, lib joins
// .RESPONSE_LIB.
void setup_response_targets();

}  // namespace kivo
