#pragma once
// A new version of an existing file, written beside it and put in its
// place in one step: until commit() succeeds the original is untouched,
// and a replacement that is given up is removed. The new file is created
// exclusively in the original's directory (a symbolic link is followed to
// the file it names), which stays open for the whole replacement; every
// later step (mode, owner, time, the rename) goes through the new file's
// descriptor or that directory, never through a name looked up again from
// the top. Writes go through file_system(), so tests can substitute them.
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dostime.h"
#include "platform/fs.h"
#include "platform/tempfile.h"

namespace kivo {

enum class ReplaceResult {
    done,
    failed,   // a step failed (errno tells which); the original is kept
    changed,  // someone else replaced the original or the new file meanwhile:
              // nothing was renamed, both files are left as they are
};

class FileReplacement {
public:
    // `name` is a program-level name of an existing regular file;
    // `expected`, when known, the file that was read under it: when the
    // name stands for another file by now, commit() answers `changed`.
    explicit FileReplacement(std::string_view name, std::optional<FileIdentity> expected = std::nullopt);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // The new file, open for writing at offset 0; nullptr when it could not
    // be made (errno tells why).
    OpenFile* file() { return file_.get(); }

    // Flushes the new file to disk, gives it the original's permission bits
    // and owner and the modification time `time`, and renames it over the
    // original, provided the original is still the regular file it was.
    ReplaceResult commit(FileTime time);
    // The same, keeping the moment of writing as the new file's time.
    ReplaceResult commit();

    // The host name of the new file, for a report of a `changed` result.
    std::string temporary_name() const;

private:
    ReplaceResult finish(const FileTime* time);

    std::string directory_name_;  // host name of the directory, "" for the current one
    std::string base_;            // the replaced file's name inside it
    int directory_ = -1;          // the directory, held open
    struct stat original_ {};     // the file as it was when the replacement began
    struct stat made_ {};         // the new file
    std::optional<TempFile> temporary_;
    bool keep_temporary_ = false;
    bool changed_before_ = false;  // the name no longer stood for the file read
    std::unique_ptr<OpenFile> file_;
};

}  // namespace kivo
