#pragma once
// Declarations of version-control archives (.PVCSLOGFILES and
// .TLIBLOGFILES lines): which files are archives, by name or by suffix,
// and the revision option each one is read with.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct LogFileEntry {
    std::string key;                        // a name or path, or a suffix beginning with `.`
    std::optional<std::string> rev_option;  // as written; absent when none was given
};

struct LogFileList {
    // Oldest first; lookups go from the back, so the newest entry wins.
    std::vector<LogFileEntry> names;
    std::vector<LogFileEntry> suffixes;
    bool enabled = false;

    // The entry for a path: a name entry equal to the whole path, else one
    // equal to its file part, else a suffix entry equal to the file part's
    // extension. nullptr when none applies.
    const LogFileEntry* find(std::string_view path) const;
};

// What follows the `(` of an entry.
enum class LogFileForm {
    pvcs,  // a word, then an option beginning with `-`
    tlib,  // a word, then the version text ("*" when there is none)
};

// Reads the prerequisite text of a declaration line into `list`. A text
// with nothing but white space clears the list and turns lookups off; any
// other text is expanded and its entries are added. An entry without `(`
// is fatal, naming `special_target`.
void declare_log_files(LogFileList& list, std::string_view text, LogFileForm form, const char* special_target);

// The file part of a path: what follows its last `\`, `/` or `:`.
std::string_view file_part(std::string_view path);

}  // namespace kivo
