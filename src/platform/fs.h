#pragma once
// The file system as the programs see it: DOS-style names (`\` or `/`,
// names matched without regard to case when the exact spelling is
// missing), packed file times, read-only as an attribute. Tests replace
// the real implementation with set_file_system().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dostime.h"

namespace kivo {

struct FileStatus {
    bool is_directory = false;
    bool read_only = false;   // no write permission bit set
    bool executable = false;  // a regular file with an execute bit set
    std::uint64_t size = 0;
    FileTime time = 0;  // packed modification time
};

struct DirEntry {
    std::string name;  // as stored in the directory
    FileStatus status;
};

// Which file a name or an open file is: device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a name stands for (a link followed); none when
// it does not exist.
std::optional<FileIdentity> identity_of(std::string_view name);

// An open file for random access (object files, libraries).
class OpenFile {
public:
    virtual ~OpenFile() = default;
    // The file that is open; none when it cannot be told (a test double).
    virtual std::optional<FileIdentity> identity() { return std::nullopt; }
    // Reads up to size bytes at the current position; returns the count,
    // or -1 on error.
    [[nodiscard]] virtual long read(void* buffer, std::size_t size) = 0;
    // Writes all bytes or fails.
    [[nodiscard]] virtual bool write(const void* buffer, std::size_t size) = 0;
    virtual bool seek(std::uint64_t offset) = 0;
    [[nodiscard]] virtual std::optional<std::uint64_t> size() = 0;
    virtual bool truncate(std::uint64_t size) = 0;
    virtual bool sync() = 0;
};

enum class OpenMode { read, read_write };

// A regular file open for reading, with its status (the time left 0).
struct OpenedFile {
    std::unique_ptr<OpenFile> file;
    FileStatus status;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The host name for a program-level name: `\` turned into `/`, and
    // components that do not exist as written matched without case.
    [[nodiscard]] virtual std::string host_name(std::string_view name) = 0;

    [[nodiscard]] virtual std::optional<FileStatus> status(std::string_view name) = 0;
    // status() without the file time (left 0), for callers that need only
    // the kind and the size: it spares turning the time into local time,
    // which reads the zone's rules the first time.
    [[nodiscard]] virtual std::optional<FileStatus> status_without_time(std::string_view name) { return status(name); }
    // The status of many names at once: names 0 to count-1 (`name` gives
    // each), each looked up as written (after the `\` rule) on up to
    // `threads` threads; found(i, status) is called for each one found so,
    // from any of the threads, once per name. The caller asks about the
    // others again through status(). This one asks status() in turn.
    virtual void status_as_written(std::size_t count, const std::function<std::string_view(std::size_t)>& name,
                                   const std::function<void(std::size_t, const FileStatus&)>& found, unsigned threads);
    // Entries of `directory` ("" for the current one) matching a DOS
    // wildcard pattern; none when the directory cannot be read. "." and
    // ".." are not listed.
    [[nodiscard]] virtual std::optional<std::vector<DirEntry>> find(std::string_view directory,
                                                                    std::string_view pattern) = 0;
    // Whole contents; none when the file cannot be read.
    [[nodiscard]] virtual std::optional<std::string> read_file(std::string_view name) = 0;
    // Creates or truncates the file (created as written).
    [[nodiscard]] virtual bool write_file(std::string_view name, std::string_view contents) = 0;
    [[nodiscard]] virtual std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) = 0;
    // The name open for reading when, as written, it is a regular file,
    // for a caller that asks what a name is and reads it soon after: one
    // lookup of the name instead of two. Nothing waits on a FIFO or a
    // device; they are closed again at once. None when the name is not
    // there as written, is no regular file or cannot be opened: the caller
    // asks status() then. The default opens nothing.
    [[nodiscard]] virtual std::optional<OpenedFile> open_if_regular(std::string_view name) { return std::nullopt; }
    virtual bool remove_file(std::string_view name) = 0;
    [[nodiscard]] virtual bool rename_file(std::string_view from, std::string_view to) = 0;
    virtual bool set_time(std::string_view name, FileTime time) = 0;
    virtual bool set_read_only(std::string_view name, bool read_only) = 0;
    [[nodiscard]] virtual std::optional<std::string> current_directory() = 0;
    virtual bool change_directory(std::string_view name) = 0;

    // Access to a file this process created and holds open (a temporary
    // file, see platform/tempfile.h); the descriptor stays the caller's.
    // Tests wrap the result to make its writes fail.
    virtual std::unique_ptr<OpenFile> through_descriptor(int descriptor);
};

// A program-level name with every `\` turned into `/`.
std::string host_separators(std::string_view name);

FileSystem& file_system();
// nullptr restores the real file system.
void set_file_system(FileSystem* fs);

// The real one, for wrappers that delegate to it.
FileSystem& host_file_system();

// Standard input as text, for makefiles read from "-".
std::optional<std::string> read_standard_input();

// How many files this process may have open at once.
std::size_t open_files_allowed();

// The operating system's text for the last failed call, for messages that
// quote it.
std::string last_error_text();

}  // namespace kivo
