#pragma once
// Special targets that are settings rather than targets (.SUFFIXES,
// .MACRO_CHAR, .IG ...), and what the reader keeps for the archive
// lookups.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The prerequisite texts of .PVCSLOGFILES and .TLIBLOGFILES lines, as
// written and in reading order, for the archive readers (an empty text
// clears the declarations before it). Tests reset it with
// `archive_declarations() = ArchiveDeclarations{}`.
struct ArchiveDeclarations {
    std::vector<std::string> pvcs_texts;
    std::vector<std::string> tlib_texts;
};

ArchiveDeclarations& archive_declarations();

// Carries out the special target named by `first_word` (compared exactly)
// with the line's prerequisites text; false when the word names none.
bool do_special_target(std::string_view first_word, std::string_view prerequisites);

}  // namespace kivo
