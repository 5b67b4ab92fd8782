#pragma once
// Special targets that are settings rather than targets (.SUFFIXES,
// .MACRO_CHAR, .IG, the archive declarations ...).
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Declaration texts kept for the archive readers. The reader now hands
// .PVCSLOGFILES and .TLIBLOGFILES lines over as it reads them, so these
// lists stay empty; they remain for the archive code that still drains them.
struct ArchiveDeclarations {
    std::vector<std::string> pvcs_texts;
    std::vector<std::string> tlib_texts;
};

ArchiveDeclarations& archive_declarations();

// Carries out the special target named by `first_word` (compared exactly)
// with the line's prerequisites text; false when the word names none.
bool do_special_target(std::string_view first_word, std::string_view prerequisites);

}  // namespace kivo
