/*
 * Checks how object libraries are read, looked up and touched, from raw image bytes up to member
 * targets such as lib.lib(alpha.obj). Each test builds an image with known stamps, then either
 * parses it directly or puts it in the in-memory file system and goes through file_time,
 * resolve_member or touch. The places recorded by the image builder let the tests damage one
 * chosen field, or show that a touch changed nothing but the stamp.
 */
#include <gtest/gtest.h>

#include <set>

#include "make/core/make_run.h"
#include "make/core/targets.h"
#include "make/update/filetime.h"
#include "make/update/omflib.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "update/library_image.h"

namespace kivo {
namespace {

using testing::dos_time;
using testing::ImageModule;
using testing::LibraryImage;
using testing::MemoryFileSystem;
using namespace std::literals;

// Seconds are even in these times because the packed form keeps only two-second steps. The values
// all differ, so a result shows which source it came from.
const FileTime LIB_TIME = dos_time(2020, 1, 2, 3, 4, 6);
const FileTime ALPHA_TIME = dos_time(2019, 5, 6, 7, 8, 10);
const FileTime GAMMA_TIME = dos_time(2021, 12, 31, 23, 59, 58);

// Stamped and unstamped modules are mixed, and tests rely on the order: alpha is index 0, beta 1
// and gamma 2 in stamp_offsets.
std::vector<ImageModule> sample_modules() {
    return {{"alpha", ALPHA_TIME},     {"beta", std::nullopt},
            {"gamma", GAMMA_TIME},     {"delta", dos_time(2018, 2, 3, 4, 5, 6)},
            {"epsilon", std::nullopt}, {"zeta_long_name", ALPHA_TIME}};
}

class LibraryTest : public ::testing::Test {
protected:
    // Declared before fs, so the file system is uninstalled before the run is destroyed.
    testing::FreshRun<MakeRun> run;
    MemoryFileSystem fs;
};

TEST_F(LibraryTest, FindsModulesWhereverTheHashPlacedThem) {
    // Three blocks instead of the default two, so the lookup has to take the block count from the
    // header.
    LibraryImage image(sample_modules(), 3);
    std::set<std::pair<int, int>> slots;
    for (const auto& p : image.placements) slots.insert({p.block, p.bucket});
    // Two entries in one slot would mean the image itself is broken, and the lookups below would
    // prove nothing.
    ASSERT_EQ(slots.size(), image.placements.size());
    // Guards against an image where every entry sits in the first slot, which a lookup without the
    // hash could also find.
    bool beyond_first = false;
    for (const auto& p : image.placements) beyond_first |= p.block > 0 || p.bucket > 0;
    ASSERT_TRUE(beyond_first);

    std::optional<ObjectLibrary> lib = ObjectLibrary::parse(image.bytes);
    ASSERT_TRUE(lib);
    struct Case {
        const char* member;
        MemberLookup result;
        FileTime stamp;
    } cases[] = {
        {"alpha.obj", MemberLookup::stamped, ALPHA_TIME}, {"ALPHA.OBJ", MemberLookup::stamped, ALPHA_TIME},
        {"gamma", MemberLookup::stamped, GAMMA_TIME},     {"Zeta_Long_Name.o", MemberLookup::stamped, ALPHA_TIME},
        {"beta.obj", MemberLookup::unstamped, 0},         {"alph.obj", MemberLookup::absent, 0},
        {"alpha.x.obj", MemberLookup::absent, 0},         {"missing.obj", MemberLookup::absent, 0},
    };
    // Names match whatever their case and with or without an extension, but a shorter name such as
    // alph does not match alpha, and alpha.x.obj is not cut back to alpha.
    for (const Case& c : cases) {
        MemberInfo info = lib->find_member(c.member);
        EXPECT_EQ(info.result, c.result) << c.member;
        // The stamp is compared only where one is expected; the 0 in the other cases is a filler.
        if (c.result == MemberLookup::stamped) {
            EXPECT_EQ(info.stamp.time, c.stamp) << c.member;
        }
    }
}

TEST_F(LibraryTest, MemberTimesComeFromStampOrLibrary) {
    fs.add("lib.lib", LIB_TIME, LibraryImage(sample_modules()).bytes);
    EXPECT_EQ(file_time("lib.lib(alpha.obj)"), ALPHA_TIME);
    // beta has no stamp of its own, so the library file's time is used for it.
    EXPECT_EQ(file_time("lib.lib(beta.obj)"), LIB_TIME);
    EXPECT_EQ(file_time("lib.lib(nothere.obj)"), 0u);
    EXPECT_EQ(file_time("nolib.lib(alpha.obj)"), 0u);
    // One read of the library serves every member.
    EXPECT_EQ(fs.reads, 1);
}

TEST_F(LibraryTest, LibraryNamedWithADirectoryIsThatFile) {
    FileTime sub_time = dos_time(2022, 6, 7, 8, 9, 10);
    // beta carries no stamp, so its time tells which library was used. The lib.lib in the current
    // directory has no beta, so dropping "sub/" could not give sub_time.
    fs.add("sub/lib.lib", sub_time, LibraryImage({{"beta", std::nullopt}}).bytes);
    fs.add("lib.lib", LIB_TIME, LibraryImage({{"other", std::nullopt}}).bytes);
    Target* member = ensure_target("sub/lib.lib(beta.obj)");
    resolve_member(member);
    EXPECT_EQ(member->time, sub_time);
    EXPECT_EQ(member->file_name(), "sub/lib.lib(beta.obj)");
}

TEST_F(LibraryTest, DamagedImagesFindNothingAndNeverReadOutside) {
    LibraryImage image(sample_modules());
    // Every truncation of a good image.
    for (std::size_t size = 0; size <= image.bytes.size(); size += size < 64 ? 1 : 7) {
        std::optional<ObjectLibrary> lib = ObjectLibrary::parse(image.bytes.substr(0, size));
        if (!lib) continue;
        for (const char* m : {"alpha", "beta", "gamma", "zeta_long_name", "missing"}) (void)lib->find_member(m);
    }
    // Overwrites bytes in a copy without changing the length, so offsets taken from the good image
    // still hold.
    auto patched = [&](std::size_t at, std::string_view with) {
        std::string bytes = image.bytes;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    // The dictionary is the last thing in the image, and 2 is the default block count.
    std::size_t dictionary = image.bytes.size() - 2 * 512;
    std::size_t alpha = 16;  // the first module, at page 1
    // Finds an entry's byte offset in the image; the bucket stores it in words from the start of
    // its block, hence the doubling.
    auto entry_of = [&](const testing::Placement& p) {
        std::size_t block = dictionary + 512 * static_cast<std::size_t>(p.block);
        return block + 2 * static_cast<std::uint8_t>(image.bytes[block + static_cast<std::size_t>(p.bucket)]);
    };
    // In order: the entry for "alpha!" has its page number at byte 7, after a length byte and six
    // characters, and page 0x7FFF lies far past the image. The THEADR length becomes 512 instead
    // of 7. Bucket value 0xFF means byte 510, which leaves two bytes in the block for the entry.
    // The sv suffix is needed where the patch begins with a zero byte.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a library", patched(0, "\x80")},
        {"short header", image.bytes.substr(0, 8)},
        {"dictionary past the end", patched(3, std::string("\x00\x00\x00\x7F", 4))},
        {"module past the end", patched(entry_of(image.placements[0]) + 7, "\xFF\x7F")},
        {"module is not a THEADR", patched(alpha, "\x88")},
        {"THEADR too long", patched(alpha + 1, "\x00\x02"sv)},
        {"bucket at the block end", patched(dictionary + 512 * static_cast<std::size_t>(image.placements[0].block) +
                                                static_cast<std::size_t>(image.placements[0].bucket),
                                            "\xFF")},
    };
    for (const Case& c : cases) {
        std::optional<ObjectLibrary> lib = ObjectLibrary::parse(c.bytes);
        // Refusing the whole image and failing to find a stamp are both accepted; only a stamp
        // read from damaged data is an error.
        if (lib) {
            EXPECT_NE(lib->find_member("alpha").result, MemberLookup::stamped) << c.what;
        }
    }
    // A class-0xDD comment of another length is no stamp: writing 10 bytes
    // over it would damage the next record.
    std::optional<ObjectLibrary> lib = ObjectLibrary::parse(patched(image.stamp_offsets[0] + 1, "\x08"));
    // The patched byte is the low half of the record's length: a 10-byte stamp record holds 7
    // there, and 8 makes it some other comment. The library itself must still parse.
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->find_member("alpha").result, MemberLookup::unstamped);
}

TEST_F(LibraryTest, TouchingAMemberRewritesOnlyItsStamp) {
    LibraryImage image(sample_modules());
    fs.add("lib.lib", LIB_TIME, image.bytes);
    EXPECT_EQ(file_time("lib.lib(gamma.obj)"), GAMMA_TIME);
    FileTime now = dos_time(2024, 3, 4, 5, 6, 8);
    ASSERT_TRUE(touch_member("lib.lib", "gamma.obj", now));
    // A reference into the file system's map, so it shows the contents as the touch left them.
    const std::string& after = fs.files["lib.lib"].contents;
    ASSERT_EQ(after.size(), image.bytes.size());
    // gamma is the third module, and its stamp record takes 10 bytes from here.
    std::size_t at = image.stamp_offsets[2];
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i < at || i >= at + 10) {
            ASSERT_EQ(after[i], image.bytes[i]) << "byte " << i;
        }
    auto stamp = TimestampRecord::parse(reinterpret_cast<const std::uint8_t*>(after.data()) + at, 10);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->time, now);
    EXPECT_EQ(stamp->attribute, TIMESTAMP_ATTRIBUTE);
    // The new time changes the sum of the record, so the check byte has to be rewritten with it.
    EXPECT_TRUE(omf_checksum_valid(reinterpret_cast<const std::uint8_t*>(after.data()) + at, 10));
    // The same library, read afresh by a new run, agrees.
    run.fresh();
    EXPECT_EQ(file_time("lib.lib(gamma.obj)"), now);

    // No stamp, no module, no library: nothing written.
    EXPECT_FALSE(touch_member("lib.lib", "beta.obj", now));
    EXPECT_FALSE(touch_member("lib.lib", "missing.obj", now));
    EXPECT_FALSE(touch_member("none.lib", "gamma.obj", now));
    // Uses count because indexing files with the name would create the entry.
    EXPECT_EQ(fs.files.count("none.lib"), 0u);
}

TEST_F(LibraryTest, TouchOfAnUnstampedMemberWarns) {
    fs.add("lib.lib", LIB_TIME, LibraryImage(sample_modules()).bytes);
    // A copy, not a reference, or the comparison at the end would set the contents against
    // themselves.
    std::string before = fs.files["lib.lib"].contents;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    touch("lib.lib(beta.obj)", false, true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "touch(lib.lib(beta.obj))\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KIVO MAKE: Can't touch `lib.lib(beta.obj)' (warning).\n");
    EXPECT_EQ(fs.files["lib.lib"].contents, before);
}

}  // namespace
}  // namespace kivo
