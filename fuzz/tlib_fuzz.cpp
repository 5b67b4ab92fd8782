// The TLIB library reader and version lists. Input: a version text on the
// first line (`1.3`, `*-1`, `@ver.lst`), then the bytes of the library,
// which also serve as the version list file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "make/archives/tlib_library.h"
#include "make/archives/tlib_version.h"
#include "make/archives/tlib_version_list.h"
#include "support/fuzz_host.h"
#include "support/memory_files.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::MemoryFiles* files = &fuzzing::installed_memory_files();
    auto [version, image] = fuzzing::split_first_line(fuzzing::as_text(data, size));
    files->reset();
    files->add("foo.c", std::string(image));
    files->add("ver.lst", std::string(image));
    try {
        (void)tlib_date_time(version);
        std::optional<TlibVersion> wanted = tlib_wanted_version(version, "foo.c");
        if (wanted) (void)tlib_select_version("foo.c", *wanted);
    } catch (const fuzzing::Exited&) {
    }
    return 0;
}
