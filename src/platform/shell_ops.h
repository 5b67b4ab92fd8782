#pragma once
// File and process operations of the command interpreter that the
// general file-system interface does not offer: directories, copying,
// renaming without replacing, and ending as a child ended.
// Names are program-level names; each goes through host_name() first.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

bool make_directory(std::string_view name);
bool remove_directory(std::string_view name);

// Fails when `to` already exists, so a rename never destroys a file.
bool rename_no_replace(std::string_view from, std::string_view to);

// True when both names exist and are the same file (same inode).
bool same_file(std::string_view a, std::string_view b);

// Copies one file; the copy keeps the source's modification time and
// permission bits (plus the owner's write bit).
bool copy_file(std::string_view from, std::string_view to);

// Writes the sources one after the other into `to`. The result is built
// in a new file beside `to` and renamed over it, so `to` may also be one
// of the sources without its contents being lost.
bool concatenate_files(const std::vector<std::string>& sources, std::string_view to);

// Ends this process by the interrupt signal, as an interrupted child
// ended, so that the parent sees the interrupt too.
[[noreturn]] void end_by_interrupt();

}  // namespace kivo
