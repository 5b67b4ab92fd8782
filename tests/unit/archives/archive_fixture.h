#pragma once
// Archive images built from their record layouts, and a fixture with an
// in-memory file system to read them from that resets the declarations,
// `$&` and -d between tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "make/archives/pvcs.h"
#include "make/archives/tlib.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "platform/fs.h"
#include "shared/expand.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "support/test_host.h"

namespace kivo::testing {

// The time every archive and source file of these tests has.
inline constexpr FileTime ARCHIVE_TIME = 0x12345678;

// A PVCS archive, record by record. `ends` holds the offset after each
// record, so a test can tell a cut between records from one inside them.
class PvcsImage {
public:
    std::string bytes;
    std::vector<std::size_t> ends;

    explicit PvcsImage(int header_gap = 4) {
        bytes = {'\xE1', '\0', static_cast<char>(header_gap)};
        bytes.append(static_cast<std::size_t>(header_gap), 'h');
        ends.push_back(bytes.size());
    }

    // B, C and D records of one revision.
    PvcsImage& revision(std::initializer_list<int> numbers, FileTime time, std::int32_t order) {
        record('B', components(numbers));
        record('C', be(time, 4));
        return record('D', be(static_cast<std::uint32_t>(order), 4));
    }
    PvcsImage& label(const std::string& name, std::initializer_list<int> numbers) {
        return record('S', std::string(1, static_cast<char>(name.size() + 1)) + name + '\0' + components(numbers));
    }
    PvcsImage& record(char type, const std::string& body) {
        bytes += type;
        bytes += be(static_cast<std::uint32_t>(body.size()), 2) + body;
        return end();
    }
    // A record of another type with the 4-byte length form.
    PvcsImage& long_record(char type, std::uint32_t length, const std::string& body) {
        bytes += type;
        bytes += be(length | 0x80000000u, 4) + body;
        return end();
    }
    PvcsImage& fixed() {
        bytes += '@';
        bytes.append(11, 'f');
        return end();
    }

    static std::string components(std::initializer_list<int> numbers) {
        std::string body(1, static_cast<char>(2 * numbers.size()));
        for (int n : numbers) body += be(static_cast<std::uint32_t>(n), 2);
        return body;
    }
    static std::string be(std::uint32_t value, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
        return out;
    }

private:
    PvcsImage& end() {
        ends.push_back(bytes.size());
        return *this;
    }
};

// A TLIB library in text form: lines ended by CR LF.
inline std::string tlib_text(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// A version entry: `.V` with the number as field 2 and the date as word 2.
inline std::string tlib_entry(const std::string& number, const std::string& date, const std::string& flags = "") {
    return ".V" + flags + ",ed," + number + " user " + date + " comment";
}

class ArchiveTest : public ::testing::Test {
protected:
    FreshRun<MakeRun> run;
    MemoryFileSystem fs;
    ScopedReporter reporter;
    ScopedExitTrap exit_trap;

    static std::string version_macro() {
        Macro* macro = macro_find("&");
        return macro && macro->value ? *macro->value : "(unset)";
    }
};

}  // namespace kivo::testing
