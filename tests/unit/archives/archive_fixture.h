#pragma once
// Archive images built from their record layouts, an in-memory file
// system to read them from, and a fixture that resets the declarations,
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
#include "support/test_host.h"

namespace kivo::testing {

// Files by exact name; only reading is supported.
class ArchiveFiles final : public FileSystem {
public:
    std::map<std::string, std::string, std::less<>> files;

    ArchiveFiles() { set_file_system(this); }
    ~ArchiveFiles() override { set_file_system(nullptr); }

    std::string host_name(std::string_view name) override { return std::string(name); }
    std::optional<FileStatus> status(std::string_view name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        FileStatus status;
        status.size = it->second.size();
        status.time = 0x12345678;
        return status;
    }
    std::optional<std::vector<DirEntry>> find(std::string_view, std::string_view) override { return std::nullopt; }
    std::optional<std::string> read_file(std::string_view name) override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool write_file(std::string_view, std::string_view) override { return false; }
    std::unique_ptr<OpenFile> open(std::string_view name, OpenMode mode) override {
        auto it = files.find(name);
        if (it == files.end() || mode != OpenMode::read) return nullptr;
        return std::make_unique<Reader>(it->second);
    }
    bool remove_file(std::string_view) override { return false; }
    bool rename_file(std::string_view, std::string_view) override { return false; }
    bool set_time(std::string_view, FileTime) override { return false; }
    bool set_read_only(std::string_view, bool) override { return false; }
    std::optional<std::string> current_directory() override { return std::string("/"); }
    bool change_directory(std::string_view) override { return false; }

private:
    class Reader final : public OpenFile {
    public:
        explicit Reader(const std::string& contents) : contents_(contents) {}
        long read(void* buffer, std::size_t size) override {
            std::size_t n = position_ < contents_.size() ? std::min(size, contents_.size() - position_) : 0;
            contents_.copy(static_cast<char*>(buffer), n, position_);
            position_ += n;
            return static_cast<long>(n);
        }
        bool write(const void*, std::size_t) override { return false; }
        bool seek(std::uint64_t offset) override {
            position_ = offset;
            return true;
        }
        std::optional<std::uint64_t> size() override { return contents_.size(); }
        bool truncate(std::uint64_t) override { return false; }
        bool sync() override { return true; }

    private:
        const std::string& contents_;
        std::uint64_t position_ = 0;
    };
};

inline FileTime packed(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<FileTime>(year - 1980) << 25 | static_cast<FileTime>(month) << 21 |
           static_cast<FileTime>(day) << 16 | static_cast<FileTime>(hour) << 11 | static_cast<FileTime>(minute) << 5 |
           static_cast<FileTime>(second / 2);
}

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
    ArchiveFiles fs;
    ScopedReporter reporter;
    ScopedExitTrap exit_trap;

    static std::string version_macro() {
        Macro* macro = macro_find("&");
        return macro && macro->value ? *macro->value : "(unset)";
    }
};

}  // namespace kivo::testing
