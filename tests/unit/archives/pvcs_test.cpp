#include <gtest/gtest.h>

#include "archives/archive_fixture.h"
#include "make/archives/pvcs_archive.h"
#include "make/update/filetime.h"

namespace kivo {
namespace {

using testing::ARCHIVE_TIME;
using testing::ArchiveTest;
using testing::dos_time;
using testing::ProcessExit;
using testing::PvcsImage;

const FileTime T11 = dos_time(1991, 1, 11, 10, 0, 0);
const FileTime T12 = dos_time(1991, 1, 12, 10, 0, 0);
const FileTime T13 = dos_time(1991, 1, 13, 10, 0, 0);
const FileTime T1211 = dos_time(1991, 2, 1, 10, 0, 0);
const FileTime T21 = dos_time(1991, 3, 1, 10, 0, 0);

// Revisions out of order: the latest by `order` is 1.3, not the last one
// in the file. Labels follow the revisions they name.
PvcsImage sample_archive() {
    PvcsImage image;
    image.revision({1, 3}, T13, 30)
        .fixed()
        .revision({1, 2}, T12, 20)
        .record('X', "other")
        .revision({1, 1}, T11, 10)
        .long_record('Y', 3, "abc")
        .revision({1, 2, 1, 1}, T1211, 25)
        .revision({2, 1}, T21, 5)
        .label("Beta 2", {1, 2})
        .label("Rel", {1});
    return image;
}

std::optional<FileTime> select(const std::string& bytes, const std::optional<std::string>& option) {
    testing::MemoryFileSystem fs;
    fs.add("a.c_v", ARCHIVE_TIME, bytes);
    std::optional<ArchiveFile> archive = ArchiveFile::open("a.c_v");
    return pvcs_select(*archive, pvcs_request(option));
}

using PvcsDeclare = ArchiveTest;

TEST_F(PvcsDeclare, EntriesAreKeyedByNameOrSuffixWithTheOptionAsWritten) {
    pvcs_declare(
        ".c_v(get -r1.2) src\\foo.h_v(get -r 1.3) bar.c_v (get)\t.x_v(get -v\"Beta 2\") y.c_v(get -R\"Rel 1\")");
    const LogFileList& list = pvcs_declarations();
    ASSERT_EQ(list.suffixes.size(), 2u);
    EXPECT_EQ(list.suffixes[0].key, ".c_v");
    EXPECT_EQ(list.suffixes[0].rev_option, "-r1.2");
    EXPECT_EQ(list.suffixes[1].rev_option, "-v\"Beta 2\"");
    ASSERT_EQ(list.names.size(), 3u);
    EXPECT_EQ(list.names[0].key, "src\\foo.h_v");
    EXPECT_EQ(list.names[0].rev_option, "-r1.3");
    EXPECT_EQ(list.names[1].key, "bar.c_v");
    EXPECT_FALSE(list.names[1].rev_option);
    EXPECT_EQ(list.names[2].rev_option, "-R\"Rel 1\"");
    EXPECT_TRUE(list.enabled);
}

TEST_F(PvcsDeclare, AnEntryEndsAtItsParenthesis) {
    // Neither a first word that reaches the `)` nor words after the option
    // run into the next entry.
    pvcs_declare(".a_v(get) .b_v(get -r2 -q) .c_v(get -) .d_v(get -r3)");
    const LogFileList& list = pvcs_declarations();
    ASSERT_EQ(list.suffixes.size(), 4u);
    EXPECT_FALSE(list.suffixes[0].rev_option);
    EXPECT_EQ(list.suffixes[1].rev_option, "-r2");
    EXPECT_EQ(list.suffixes[2].rev_option, "-");
    EXPECT_EQ(list.suffixes[3].rev_option, "-r3");
    EXPECT_TRUE(list.names.empty());
}

TEST_F(PvcsDeclare, LookupTriesThePathThenItsFilePartThenItsExtension) {
    pvcs_declare(".c_v(get -r1)");
    pvcs_declare("foo.c_v(get -r2)");
    pvcs_declare("src\\foo.c_v(get -r3) .c_v(get -r4)");
    struct Case {
        const char* path;
        const char* option;  // nullptr: no entry
    } cases[] = {
        {"src\\foo.c_v", "-r3"}, {"SRC\\FOO.C_V", "-r3"}, {"lib/foo.c_v", "-r2"}, {"d:foo.c_v", "-r2"},
        {"x.c_v", "-r4"},        {"c_v", nullptr},        {"x.h_v", nullptr},     {"src.c_v\\x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const LogFileEntry* entry = pvcs_declarations().find(c.path);
        if (!c.option) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->rev_option, c.option);
    }
}

TEST_F(PvcsDeclare, AnEmptyLineTurnsLookupsOffAndAnEmptyExpansionDoesNot) {
    macro_define("NONE", std::string(""), MF_NONE, PREC_MAKEFILE);
    macro_define("SUFFIX", std::string(".c_v"), MF_NONE, PREC_MAKEFILE);
    pvcs_declare("$(SUFFIX)(get -r1.2)");
    ASSERT_EQ(pvcs_declarations().suffixes.size(), 1u);
    EXPECT_EQ(pvcs_declarations().suffixes[0].key, ".c_v");
    pvcs_declare("$(NONE)");
    EXPECT_TRUE(pvcs_declarations().enabled);
    pvcs_declare("  \t");
    EXPECT_FALSE(pvcs_declarations().enabled);
    EXPECT_TRUE(pvcs_declarations().suffixes.empty());
}

TEST_F(PvcsDeclare, AnEntryWithoutParenthesisIsFatal) {
    ::testing::internal::CaptureStderr();
    try {
        pvcs_declare(".c_v(get -r1) foo.c_v bar");
        FAIL() << "no stop";
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "KIVO MAKE: Incomplete .PVCSLOGFILES entry `foo.c_v bar'.  Stop.\n");
}

TEST(PvcsSelect, OptionsPickTheirRevision) {
    std::string archive = sample_archive().bytes;
    struct Case {
        std::optional<std::string> option;
        std::optional<FileTime> time;
    } cases[] = {
        {std::nullopt, T13},  // latest by order
        {"-r1.2", T12},
        {"-R1.1", T11},
        {"-r\"1.1\"", T11},
        {"-r1", T13},  // latest of branch 1
        {"-r1.2.1", T1211},
        {"-r2", T21},
        {"-v\"Beta 2\"", T12},
        {"-VBeta 2", T12},
        {"-r\"Beta 2\"", T12},
        {"-vRel", T13},                  // a label naming a branch
        {"-v\"beta 2\"", std::nullopt},  // labels compare with case
        {"-r1.4", std::nullopt},
        {"-r3", std::nullopt},
        {"-r1.2.1.1.1.1.1.1.1.1.1", std::nullopt},
        {"-r1.70000", std::nullopt},
        {"-r", std::nullopt},
        {"-x1.2", std::nullopt},
        {"r1.2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.value_or("(none)"));
        EXPECT_EQ(select(archive, c.option), c.time);
    }
}

TEST(PvcsSelect, TiesAndRepeatsFollowTheFileOrder) {
    PvcsImage image;
    image.revision({1, 1}, T11, 7).revision({1, 2}, T12, 7).revision({1, 2}, T13, 1);
    // Ties in order go to the later record; a number is taken at the
    // first revision that has it.
    EXPECT_EQ(select(image.bytes, std::nullopt), T12);
    EXPECT_EQ(select(image.bytes, "-r1"), T12);
    EXPECT_EQ(select(image.bytes, "-r1.2"), T12);
}

TEST(PvcsSelect, ALabelNamesOnlyRevisionsReadBeforeIt) {
    PvcsImage image;
    image.label("Early", {1, 1}).revision({1, 1}, T11, 1).label("Late", {1, 1});
    EXPECT_EQ(select(image.bytes, "-vEarly"), std::nullopt);
    EXPECT_EQ(select(image.bytes, "-vLate"), T11);
}

TEST(PvcsSelect, ARevisionWithMoreComponentsThanKeptIsNeverTakenByNumber) {
    PvcsImage image;
    image.revision({1, 1}, T11, 1).revision({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, T12, 2);
    EXPECT_EQ(select(image.bytes, std::nullopt), T12);
    EXPECT_EQ(select(image.bytes, "-r1.2.3.4.5.6.7.8.9.10"), std::nullopt);
    EXPECT_EQ(select(image.bytes, "-r1.2.3.4.5.6.7.8.9"), std::nullopt);
}

TEST(PvcsSelect, ARevisionWithoutATimeIsNoRevision) {
    PvcsImage image;
    image.revision({1, 1}, T11, 1).record('B', PvcsImage::components({1, 2})).record('D', PvcsImage::be(5, 4));
    EXPECT_EQ(select(image.bytes, std::nullopt), std::nullopt);
    EXPECT_EQ(select(image.bytes, "-r1.1"), T11);
}

TEST(PvcsSelect, ForeignHeadersAndImpossibleLengthsSelectNothing) {
    std::string good = sample_archive().bytes;
    std::string not_archive = good, second_byte = good, far_header = good;
    not_archive[0] = '\xE3';
    second_byte[1] = '\x01';
    far_header[2] = '\xFF';
    std::string huge_record = PvcsImage().long_record('Y', 0x7FFFFFF0, "ab").revision({1, 1}, T11, 1).bytes;
    std::string short_numbers = PvcsImage().record('B', std::string("\xFE\0\1", 3)).bytes;
    std::string short_time = PvcsImage().record('B', PvcsImage::components({1, 1})).record('C', "ab").bytes;
    std::string empty_label = PvcsImage().revision({1, 1}, T11, 1).record('S', std::string(1, '\0')).bytes;
    for (const std::string* bytes :
         {&not_archive, &second_byte, &far_header, &huge_record, &short_numbers, &short_time}) {
        EXPECT_EQ(select(*bytes, std::nullopt), std::nullopt);
        EXPECT_EQ(select(*bytes, "-r1.1"), std::nullopt);
    }
    EXPECT_EQ(select(empty_label, "-vX"), std::nullopt);
    EXPECT_EQ(select(std::string("\xE2"), std::nullopt), std::nullopt);
    EXPECT_EQ(select(std::string("\xE2\0\0", 3), std::nullopt), std::nullopt);
}

TEST(PvcsSelect, ACutArchiveGivesNoLatestRevision) {
    PvcsImage image = sample_archive();
    for (std::size_t size = 0; size < image.bytes.size(); ++size) {
        SCOPED_TRACE(size);
        std::optional<FileTime> time = select(image.bytes.substr(0, size), std::nullopt);
        bool between_records = std::find(image.ends.begin(), image.ends.end(), size) != image.ends.end();
        if (!between_records) {
            EXPECT_EQ(time, std::nullopt);
        }
    }
}

TEST(PvcsSelect, GarbledBytesAreReadWithinTheFile) {
    // Every byte in turn set to values that make lengths and counts large;
    // the sanitizers catch a read outside the image.
    std::string good = sample_archive().bytes;
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (char value : {'\xFF', '\x80', '\x00'}) {
            std::string garbled = good;
            garbled[i] = value;
            for (const char* option : {"-r1.2", "-vRel"}) select(garbled, std::string(option));
            select(garbled, std::nullopt);
        }
    }
}

using PvcsTime = ArchiveTest;

TEST_F(PvcsTime, ADeclaredArchiveGivesItsRevisionTimeTracesAndSetsTheVersionMacro) {
    fs.add("src/foo.c_v", ARCHIVE_TIME, sample_archive().bytes);
    make_state().options.debug_trace = true;
    pvcs_declare(".c_v(get -r1.2)");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(pvcs_time("src/foo.c_v"), T12);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "     pvcs src/foo.c_v '-r1.2'\n");
    EXPECT_EQ(version_macro(), "-r1.2");

    pvcs_declare("foo.c_v(get)");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(pvcs_time("src/foo.c_v"), T13);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "     pvcs src/foo.c_v ''\n");
    EXPECT_EQ(version_macro(), "");
}

TEST_F(PvcsTime, FailuresWarnAndGiveNoTime) {
    fs.add("foo.c_v", ARCHIVE_TIME, sample_archive().bytes);
    fs.add("text.c_v", ARCHIVE_TIME, "not an archive");
    pvcs_declare(".c_v(get -r9.9) text.c_v(get) gone.c_v(get)");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pvcs_time("foo.c_v"), 0u);
    EXPECT_EQ(pvcs_time("text.c_v"), 0u);
    EXPECT_EQ(pvcs_time("gone.c_v"), 0u);
    EXPECT_EQ(pvcs_time("foo.c"), 0u);  // not declared: silent
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "KIVO MAKE: couldn't find rev '-r9.9' in PVCS file foo.c_v (warning).\n"
              "KIVO MAKE: couldn't find rev '' in PVCS file text.c_v (warning).\n"
              "KIVO MAKE: Can't open gone.c_v (warning).\n");
    EXPECT_EQ(version_macro(), "(unset)");
}

TEST_F(PvcsTime, FileTimeTakesTheRevisionOfADeclaredArchive) {
    fs.add("foo.c_v", ARCHIVE_TIME, sample_archive().bytes);
    fs.add("foo.c", ARCHIVE_TIME, "int x;");
    pvcs_declare(".c_v(get -r1.1)");
    EXPECT_EQ(file_time("foo.c_v"), T11);
    EXPECT_EQ(file_time("foo.c"), 0x12345678u);
    EXPECT_EQ(file_time("gone.c_v"), 0u);
    pvcs_declare("");
    EXPECT_EQ(file_time("foo.c_v"), 0x12345678u);
}

}  // namespace
}  // namespace kivo
