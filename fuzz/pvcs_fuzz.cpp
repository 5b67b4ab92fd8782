// The PVCS archive reader. Input: a revision option on the first line
// (empty for the latest revision), then the bytes of the archive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "make/archives/archive_file.h"
#include "make/archives/pvcs_archive.h"
#include "support/fuzz_host.h"
#include "support/memory_files.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::MemoryFiles* files = &fuzzing::installed_memory_files();
    auto [option, image] = fuzzing::split_first_line(fuzzing::as_text(data, size));
    files->reset();
    files->add("foo.c_v", std::string(image));
    try {
        std::optional<ArchiveFile> archive = ArchiveFile::open("foo.c_v");
        if (!archive) __builtin_trap();
        std::optional<std::string> text;
        if (!option.empty()) text = std::string(option);
        (void)pvcs_select(*archive, pvcs_request(text));
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
