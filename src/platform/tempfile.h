#pragma once
// Temporary files: created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW, mode
// 0600, close-on-exec) and then used only through the descriptor that
// created them, so nobody who can write the directory can redirect the
// writes by putting a link or a file of their own under the name.
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// A file this process has just created: its name and the descriptor that
// made it. The descriptor is closed with the object; the file stays.
class TempFile {
public:
    TempFile(std::string name, int descriptor) : name_(std::move(name)), descriptor_(descriptor) {}
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::string& name() const { return name_; }  // the host name
    int descriptor() const { return descriptor_; }     // -1 once closed

    // Writes all of the text at the current position.
    bool write(std::string_view text);
    // The whole contents, read through the descriptor from the start;
    // none on a read error.
    std::optional<std::string> read_all() const;
    // Closes the descriptor; false when the close reports a delayed write
    // error.
    bool close();

private:
    std::string name_;
    int descriptor_;
};

struct TempFileResult {
    std::optional<TempFile> file;
    int error = 0;  // errno when no file was made

    // Every candidate name was taken (as opposed to a directory that is
    // missing, not writable or full).
    bool names_used_up() const { return !file && error == EEXIST; }
};

// Creates a new empty file named prefix + six unique characters + suffix
// (for example prefix "/tmp/mk", suffix ".bat"); `\` in the prefix is taken
// as the separator.
TempFileResult create_temp_file(std::string_view prefix, std::string_view suffix);

// The same inside the directory open on `directory` (a descriptor opened
// with O_DIRECTORY); the prefix is a plain name without directory part.
TempFileResult create_temp_file_at(int directory, std::string_view prefix, std::string_view suffix);

}  // namespace kivo
