#pragma once
// A new version of an existing file, written beside it and put in its
// place in one step: until commit() succeeds the original is untouched,
// and a replacement that is given up is removed. The new file is created
// exclusively in the original's directory (a symbolic link is followed to
// the file it names) and written through file_system(), so tests can
// substitute its writes.
#include <memory>
#include <string>
#include <string_view>

#include "platform/dostime.h"
#include "platform/fs.h"

namespace kivo {

class FileReplacement {
public:
    // `name` is a program-level name of an existing file.
    explicit FileReplacement(std::string_view name);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // The new file, open for writing at offset 0; nullptr when it could not
    // be made.
    OpenFile* file() { return file_.get(); }

    // Flushes the new file to disk, gives it the original's permission bits
    // and owner and the modification time `time`, and renames it over the
    // original. False (with the original kept) when any step fails.
    bool commit(FileTime time);
    // The same, keeping the moment of writing as the new file's time.
    bool commit();

private:
    bool finish(const FileTime* time);

    std::string target_;     // host name of the file replaced
    std::string temporary_;  // host name of the new file; empty once gone
    std::unique_ptr<OpenFile> file_;
};

}  // namespace kivo
