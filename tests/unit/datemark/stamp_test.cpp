/*
 * Runs stamp_file on real files in a scratch directory and compares the result byte for byte. The
 * helpers build small object modules record by record, make() writes one and returns its directory
 * entry, and stamp() passes that entry on and captures the printed message. Failures are provoked
 * by wrapping the host file system in a FaultyFileSystem with a write budget or a refused sync.
 * After a failure the tests expect the old contents, and where they list the directory they expect
 * no leftover file in it.
 */
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datemark/datemark.h"
#include "platform/dostime.h"
#include "platform/fs.h"
#include "shared/omf.h"
#include "support/faulty_file_system.h"
#include "support/scratch_directory.h"

namespace kivo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds type, length, contents and check byte. The length is stored low byte first and counts the
// contents plus the check byte, but not the three leading bytes. For theadr("a.asm") the contents
// are 6 bytes (a name length and 5 letters), the length field is 7 and the whole record takes 10
// bytes.
Bytes omf_record(std::uint8_t type, const Bytes& contents) {
    Bytes record = {type, static_cast<std::uint8_t>((contents.size() + 1) & 0xFF),
                    static_cast<std::uint8_t>((contents.size() + 1) >> 8)};
    record.insert(record.end(), contents.begin(), contents.end());
    record.push_back(omf_check_byte(record.data(), record.size()));
    return record;
}

Bytes theadr(const std::string& name) {
    Bytes contents = {static_cast<std::uint8_t>(name.size())};
    contents.insert(contents.end(), name.begin(), name.end());
    return omf_record(OMF_THEADR, contents);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A module larger than one move block: THEADR, a comment, data records.
Bytes big_module() {
    // The sizes add up to 12 + 9 + 4 * 30004 + 5 = 120042 bytes. The fill depends on both i and r,
    // so a block that is lost, repeated or shifted shows up in the comparison.
    Bytes module = concat({theadr("big.asm"), omf_record(OMF_COMENT, {0x00, 0x9F, 'L', 'I', 'B'})});
    for (int r = 0; r < 4; ++r) {
        Bytes data(30000);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + r);
        auto rec = omf_record(0xA0, data);
        module.insert(module.end(), rec.begin(), rec.end());
    }
    auto end = omf_record(0x8A, {0x00});
    module.insert(module.end(), end.begin(), end.end());
    return module;
}

class StampTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch_{"datemark"};

    std::string path(const std::string& name) const { return scratch_.path(name); }

    // A file with a known packed time; returns its search entry.
    DirEntry make(const std::string& name, const Bytes& contents, FileTime time = 0x50221883) {
        // The stream is a temporary, closed at the end of this statement. It has to be closed
        // before set_time, because a later flush would give the file a new modification time.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
        EXPECT_TRUE(host_file_system().set_time(path(name), time));
        auto found = host_file_system().find(scratch_.dir(), name);
        EXPECT_TRUE(found && found->size() == 1);
        // The entry is a snapshot: a chmod after this call does not show in it, and a test that
        // needs the new mode has to search again.
        return found->at(0);
    }

    Bytes contents(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Names come in whatever order readdir gives them. The tests expect a single name, which also
    // proves that no temporary file was left behind.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(scratch_.dir().c_str())) {
            while (auto* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }

    // The status is dereferenced unchecked, so the file must exist.
    FileTime time_of(const std::string& name) const { return host_file_system().status(path(name))->time; }

    // Runs stamp_file and returns what it printed.
    std::string stamp(const std::string& name, const DirEntry& entry) {
        ::testing::internal::CaptureStdout();
        stamp_file(name, path(name), entry);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    DatemarkRun run_;
};

TEST_F(StampTest, InsertsAfterTheHeaderAcrossSeveralBlocksAndKeepsTheTime) {
    Bytes original = big_module();
    DirEntry entry = make("big.obj", original);
    ::chmod(path("big.obj").c_str(), 0640);
    EXPECT_EQ(stamp("big.obj", entry), "");

    auto stamp_bytes = TimestampRecord{TIMESTAMP_ATTRIBUTE, entry.status.time}.build();
    Bytes head = theadr("big.asm");
    // The stamp belongs directly after the THEADR record, before the comment, and the rest of the
    // module follows unchanged.
    Bytes expected = concat({head, Bytes(stamp_bytes.begin(), stamp_bytes.end()),
                             Bytes(original.begin() + static_cast<long>(head.size()), original.end())});
    EXPECT_EQ(contents("big.obj"), expected);
    EXPECT_EQ(time_of("big.obj"), entry.status.time);
    struct stat st;
    ASSERT_EQ(::stat(path("big.obj").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(), std::vector<std::string>{"big.obj"});
}

TEST_F(StampTest, AFailedInsertionLeavesTheFileByteForByteUnchanged) {
    Bytes original = big_module();
    // Budgets inside the header, the stamp, the first block, later blocks
    // and the last bytes.
    const Bytes head = theadr("big.asm");
    // The header is 12 bytes and the stamp 10, so the finished file would have 120042 + 10 =
    // 120052 bytes. The last budget, 120051, is one byte short of that: even a copy that fails on
    // its final byte must leave the original in place.
    const long cuts[] = {0,
                         5,
                         static_cast<long>(head.size()),
                         static_cast<long>(head.size()) + 4,
                         static_cast<long>(head.size()) + 10,
                         54999,
                         55000,
                         70000,
                         110000,
                         static_cast<long>(original.size()) + 9};
    for (long cut : cuts) {
        DirEntry entry = make("big.obj", original);
        // Made after the test file is written. stamp_file is not handed this object; building it
        // is enough to put it in the path of the writes.
        testing::FaultyFileSystem faulty(host_file_system());
        faulty.disk_space = cut;
        std::string out = stamp("big.obj", entry);
        // Budgets 12 to 21 run out while the stamp itself is written and give the timestamp
        // message; a smaller or larger one fails in the copied parts. Here 12 and 16 are inside,
        // while 22 already covers the whole stamp.
        bool in_stamp = cut >= static_cast<long>(head.size()) && cut < static_cast<long>(head.size()) + 10;
        EXPECT_EQ(out, in_stamp ? "KIVO datemark: big.obj: can't write timestamp\n"
                                : "KIVO datemark: big.obj: can't make room for timestamp\n")
            << cut;
        EXPECT_EQ(contents("big.obj"), original) << cut;
        EXPECT_EQ(time_of("big.obj"), entry.status.time) << cut;
        EXPECT_EQ(listing(), std::vector<std::string>{"big.obj"}) << cut;
    }
}

TEST_F(StampTest, AFailedFlushLeavesTheFileUnchanged) {
    Bytes original = concat({theadr("a.asm"), omf_record(0x8A, {0x00})});
    DirEntry entry = make("a.obj", original);
    testing::FaultyFileSystem faulty(host_file_system());
    // There is room for all the bytes, but the sync fails. That must count as a failed insertion,
    // since the original may be replaced only by data known to have reached the disk.
    faulty.refuse_sync = true;
    EXPECT_EQ(stamp("a.obj", entry), "KIVO datemark: a.obj: can't make room for timestamp\n");
    EXPECT_EQ(contents("a.obj"), original);
    EXPECT_EQ(listing(), std::vector<std::string>{"a.obj"});
}

TEST_F(StampTest, RewritesAnOlderStampInPlaceAndLeavesAnEqualOneAlone) {
    auto old_stamp = TimestampRecord{0x00, 0x40000000}.build();
    Bytes original = concat({theadr("a.asm"), omf_record(OMF_COMENT, {0x00, 0x9F, 'X'}),
                             Bytes(old_stamp.begin(), old_stamp.end()), omf_record(0x8A, {0x00})});
    DirEntry entry = make("a.obj", original);
    EXPECT_EQ(stamp("a.obj", entry), "");
    Bytes once = contents("a.obj");
    ASSERT_EQ(once.size(), original.size());
    // The header takes 10 bytes and the comment with 'X' takes 7, so the old stamp starts at
    // offset 17. The unchanged file size shows that it was overwritten and no second stamp was
    // added.
    auto parsed = TimestampRecord::parse(once.data() + 17, 10);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->time, entry.status.time);
    EXPECT_EQ(parsed->attribute, TIMESTAMP_ATTRIBUTE);
    EXPECT_EQ(time_of("a.obj"), entry.status.time);

    // A second run writes nothing: a failing file system is never asked to.
    testing::FaultyFileSystem faulty(host_file_system());
    // With no room at all, an attempted write would print an error, so the empty output below
    // proves that an equal stamp is detected before writing.
    faulty.disk_space = 0;
    entry = host_file_system().find(scratch_.dir(), "a.obj")->at(0);
    EXPECT_EQ(stamp("a.obj", entry), "");
    EXPECT_EQ(contents("a.obj"), once);
}

TEST_F(StampTest, AFailedRewriteIsReported) {
    auto old_stamp = TimestampRecord{0x00, 0x40000000}.build();
    Bytes original = concat({theadr("a.asm"), Bytes(old_stamp.begin(), old_stamp.end())});
    DirEntry entry = make("a.obj", original);
    testing::FaultyFileSystem faulty(host_file_system());
    faulty.disk_space = 0;
    // An in-place rewrite has nothing to make room for, so even a budget of 0 gives the timestamp
    // message, unlike an insertion that fails at 0.
    EXPECT_EQ(stamp("a.obj", entry), "KIVO datemark: a.obj: can't write timestamp\n");
    EXPECT_EQ(contents("a.obj"), original);
}

TEST_F(StampTest, ReadOnlyFilesNeedForceAndStayReadOnly) {
    Bytes original = theadr("a.asm");
    DirEntry entry = make("a.obj", original);
    ::chmod(path("a.obj").c_str(), 0444);
    // Searched again because the entry from make() was taken before the chmod and still describes
    // a writable file.
    entry = host_file_system().find(scratch_.dir(), "a.obj")->at(0);
    ASSERT_TRUE(entry.status.read_only);
    EXPECT_EQ(stamp("a.obj", entry), "KIVO datemark: a.obj: no write access\n");
    EXPECT_EQ(contents("a.obj"), original);

    // The same entry is now accepted. The file name in the output comes from verbose, not from
    // force.
    datemark_state().force = true;
    datemark_state().verbose = true;
    EXPECT_EQ(stamp("a.obj", entry), "KIVO datemark: a.obj\n");
    EXPECT_EQ(contents("a.obj").size(), original.size() + TIMESTAMP_RECORD_SIZE);
    struct stat st;
    ASSERT_EQ(::stat(path("a.obj").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(StampTest, FilesThatAreNotObjectModulesAreLeftAlone) {
    // The library header is a well-formed record, so its type alone rules it out. The cut header
    // promises 10 more bytes and has 1. In the length case 0xD6D5 is 54997 and that many bytes do
    // follow, so the record is refused although nothing is missing.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"library header", omf_record(OMF_LIBHDR, Bytes(13, 0))},
        {"header cut short", {0x80, 0x0A, 0x00, 0x03}},
        {"length past the limit", concat({{0x80, 0xD5, 0xD6}, Bytes(54997, 0)})},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        DirEntry entry = make("x.obj", c.bytes);
        EXPECT_EQ(stamp("x.obj", entry), "KIVO datemark: x.obj: not an object file\n") << c.name;
        EXPECT_EQ(contents("x.obj"), c.bytes) << c.name;
    }
}

}  // namespace
}  // namespace kivo
