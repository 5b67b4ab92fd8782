#pragma once
// Files held in memory for the fuzz targets (the shared in-memory file
// system): the input itself and a few fixed ones. Each file can be read
// only a few times per input, so a file that includes itself nests a few
// levels deep instead of the reader's limit: every level may double what
// the levels before it defined, and the limits are tested end to end,
// not here.
#include <string>

#include "platform/fs.h"
#include "support/fuzz_host.h"
#include "support/memory_file_system.h"

namespace kivo::fuzzing {

class MemoryFiles final : public testing::MemoryFileSystem {
public:
    static constexpr int READS_PER_FILE = 4;

    MemoryFiles() { read_limit = READS_PER_FILE; }

    void reset() { clear(); }
    void add(const std::string& name, std::string contents) { MemoryFileSystem::add(name, 1, std::move(contents)); }
};

// For a target that needs only files in memory and exit as an
// exception: installed once, the same files for every input.
inline MemoryFiles& installed_memory_files() {
    static MemoryFiles* files = [] {
        set_exit_hook(throw_exit);
        auto* fs = new MemoryFiles;
        set_file_system(fs);
        return fs;
    }();
    return *files;
}

}  // namespace kivo::fuzzing
