#include <gtest/gtest.h>

#include "archives/archive_fixture.h"
#include "make/archives/tlib_library.h"
#include "make/archives/tlib_version_list.h"
#include "make/update/filetime.h"

namespace kivo {
namespace {

using testing::ARCHIVE_TIME;
using testing::ArchiveTest;
using testing::dos_time;
using testing::ProcessExit;
using testing::tlib_entry;
using testing::tlib_text;

FileTime january(int day) { return dos_time(1991, 1, day, 10, 0, 0); }
std::string january_text(int day) { return std::to_string(day) + "-Jan-91/10:00:00"; }

// A library in packed form: the first line, then length-prefixed records.
std::string packed_library(const std::string& first, std::initializer_list<std::string> records) {
    std::string out = first + "\r\n";
    for (const std::string& r : records) out += static_cast<char>(r.size()) + r;
    return out;
}

class TlibSelect : public ArchiveTest {
protected:
    // The time the version text selects in library `path`.
    std::optional<FileTime> select(const std::string& text, const std::string& path = "foo.c") {
        std::optional<TlibVersion> wanted = tlib_wanted_version(text, path);
        if (!wanted) return std::nullopt;
        return tlib_select_version(path, *wanted);
    }
};

TEST(TlibVersionText, ComponentsWildcardsAndInvalidForms) {
    struct Case {
        const char* text;
        std::vector<std::int16_t> parts;
        bool invalid;
    } cases[] = {
        {"1.3", {1, 3}, false},
        {"1.*", {1, TLIB_LATEST}, false},
        {"*-1", {TLIB_BEFORE_LATEST}, false},
        {"1.-1", {1, TLIB_BEFORE_LATEST}, false},
        {"1.0", {1}, false},
        {"1.0.0", {1}, false},
        {"1.2.3.4.5.6.7.8.9", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"-3", {-3}, false},
        {"1.0.3", {1}, true},
        {"*.1", {TLIB_LATEST}, true},
        {"1.-2.1", {1, -2}, true},
        {"1.2.3.4.5.6.7.8.9.10", {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        {"123456", {}, true},
        {"99999", {}, true},
        {"1..2", {1}, true},
        {"1.X", {1}, true},
        {"", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TlibVersion v = parse_tlib_version(c.text);
        EXPECT_EQ(v.invalid, c.invalid);
        if (!c.invalid) {
            EXPECT_EQ(v.parts, c.parts);
        }
    }
}

TEST(TlibDate, FieldsRangesAndForms) {
    struct Case {
        const char* text;
        FileTime time;
    } cases[] = {
        {"5-Mar-91/14:07:30", dos_time(1991, 3, 5, 14, 7, 30)},
        {"05-Mar-91,14:07", dos_time(1991, 3, 5, 14, 7, 0)},
        {"1-Jan-80/00:00:00", dos_time(1980, 1, 1, 0, 0, 0)},
        {"31-Dec-2079/23:59:59", dos_time(2079, 12, 31, 23, 59, 58)},
        {"9-Jul-105/08:30:01", dos_time(2005, 7, 9, 8, 30, 0)},
        {"5-mar-91/14:07:30", 0},
        {"0-Mar-91/14:07:30", 0},
        {"32-Mar-91/14:07:30", 0},
        {"5-Mar-79/14:07:30", 0},
        {"5-Mar-2080/14:07:30", 0},
        {"5-Mar-91/24:00:00", 0},
        {"5-Mar-91/12:60:00", 0},
        {"5-Mar-91/12:00:60", 0},
        {"5-Mar-91", 0},
        {"5-Mar-91/14", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tlib_date_time(c.text), c.time);
    }
}

TEST_F(TlibSelect, VersionTextsPickTheirEntry) {
    fs.add("foo.c", ARCHIVE_TIME,
           tlib_text({
               tlib_entry("1", january_text(1)),
               tlib_entry("1.1", january_text(2)),
               tlib_entry("1.2", january_text(3)),
               tlib_entry("1.2.1", january_text(4)),
               tlib_entry("1.4", january_text(5)),
               tlib_entry("2", january_text(6)),
               tlib_entry("2.1", january_text(7)),
           }));
    struct Case {
        const char* text;
        std::optional<FileTime> time;
    } cases[] = {
        {"*", january(6)},     {"*-1", january(1)}, {"-1", january(1)},    {"1.*", january(5)},
        {"1.*-1", january(3)}, {"1.2", january(3)}, {"1.2.1", january(4)}, {"1.2.*", january(4)},
        {"2", january(6)},     {"2.*", january(7)}, {" 2.1 ", january(7)}, {"1.3", std::nullopt},
        {"3", std::nullopt},   {"0", std::nullopt}, {"-3", std::nullopt},  {"1.0.3", std::nullopt},
        {"1.x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(select(c.text), c.time);
    }
}

TEST_F(TlibSelect, EntriesWithoutANumberAreCountedOn) {
    fs.add("foo.c", ARCHIVE_TIME,
           tlib_text({
               tlib_entry("", january_text(1)),
               ".V user " + january_text(2),
               tlib_entry("", january_text(3)),
               tlib_entry("3.1", january_text(4)),
               tlib_entry("", january_text(5)),
           }));
    EXPECT_EQ(select("2"), january(2));
    EXPECT_EQ(select("3.1"), january(4));
    EXPECT_EQ(select("4"), january(5));
    EXPECT_EQ(select("*"), january(5));
}

TEST_F(TlibSelect, TheDateWordAndItsFailures) {
    fs.add("quote.c", ARCHIVE_TIME, tlib_text({tlib_entry("1", "5-Mar-91/14:07:30x`by hand")}));
    fs.add("nodate.c", ARCHIVE_TIME, tlib_text({".V,ed,1 user"}));
    fs.add("baddate.c", ARCHIVE_TIME, tlib_text({tlib_entry("1", "5-Mzr-91/14:07:30")}));
    EXPECT_EQ(select("*", "quote.c"), dos_time(1991, 3, 5, 14, 7, 30));
    EXPECT_EQ(select("*", "nodate.c"), std::nullopt);
    EXPECT_EQ(select("*", "baddate.c"), std::nullopt);
}

TEST_F(TlibSelect, PackedRecordsSkipsAndEscapes) {
    std::string library =
        packed_library(".Vc,ed,1 user " + january_text(1), {
                                                               ".I2",
                                                               "",  // placeholder for the two text lines
                                                               ".J1",
                                                               tlib_entry("9", january_text(9)),
                                                               ".B\x02\x40;",
                                                               ".K2",
                                                               "",  // placeholder for the delimited records
                                                               "..V,ed,2 user " + january_text(2),
                                                               ".Xanything",
                                                               tlib_entry("3", january_text(3)),
                                                           });
    // The skipped text lines and delimited records are not length-prefixed.
    library.replace(library.find(std::string("\0", 1)), 1, ".V,ed,8 one\r\n..x\r");
    library.replace(library.find(std::string("\0", 1)), 1, ".V;.;.V,ed,7;");
    fs.add("foo.c", ARCHIVE_TIME, library);
    EXPECT_EQ(select("*"), january(3));
    EXPECT_EQ(select("2"), january(2));
    EXPECT_EQ(select("1"), january(1));
    for (const char* skipped : {"7", "8", "9"}) EXPECT_EQ(select(skipped), std::nullopt) << skipped;

    // Cut inside the last record: the library is damaged.
    fs.add("foo.c", ARCHIVE_TIME, library.substr(0, library.size() - 3));
    EXPECT_EQ(select("*"), std::nullopt);
}

TEST_F(TlibSelect, TheListOfVersionsMustRunToTheEndOfTheFile) {
    std::string head = tlib_entry("1", january_text(1));
    fs.add("escaped.c", ARCHIVE_TIME, tlib_text({head, "..x", tlib_entry("2", january_text(2))}));
    fs.add("short.c", ARCHIVE_TIME, tlib_text({head, "."}));
    fs.add("ctrlz.c", ARCHIVE_TIME, tlib_text({head}) + "\x1A" + tlib_text({tlib_entry("2", january_text(2))}));
    fs.add("other.c", ARCHIVE_TIME, tlib_text({head, "text line", tlib_entry("2", january_text(2))}));
    fs.add("tiny.c", ARCHIVE_TIME, tlib_text({".V,1"}));
    fs.add("plain.c", ARCHIVE_TIME, tlib_text({"hello world"}));
    EXPECT_EQ(select("*", "escaped.c"), std::nullopt);
    EXPECT_EQ(select("*", "short.c"), std::nullopt);
    EXPECT_EQ(select("*", "ctrlz.c"), january(1));
    EXPECT_EQ(select("*", "other.c"), january(2));
    EXPECT_EQ(select("*", "tiny.c"), std::nullopt);
    EXPECT_EQ(select("*", "plain.c"), std::nullopt);
    EXPECT_EQ(select("*", "missing.c"), std::nullopt);
}

TEST_F(TlibSelect, HugeSkipCountsEndAtTheEndOfTheData) {
    fs.add("text.c", ARCHIVE_TIME, tlib_text({tlib_entry("1", january_text(1)), ".I4000000000", "x", "y"}));
    fs.add("empty.c", ARCHIVE_TIME,
           packed_library(".Vc,ed,1 user " + january_text(1),
                          {".B\x00\x00", ".K4000000000", tlib_entry("2", january_text(2))}));
    EXPECT_EQ(select("*", "text.c"), january(1));
    EXPECT_EQ(select("*", "empty.c"), january(2));
}

TEST_F(TlibSelect, GarbledLibrariesAreReadWithinTheFile) {
    std::string good = packed_library(".Vc,ed,1 user " + january_text(1),
                                      {".I1", tlib_entry("2", january_text(2)), ".J1", ".B\x01\x05;", ".K1"});
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (char value : {'\xFF', '\x00', '\r', '\x1A'}) {
            std::string garbled = good;
            garbled[i] = value;
            fs.add("foo.c", ARCHIVE_TIME, garbled);
            select("*");
            select("1.*-1");
        }
    }
}

TEST_F(TlibSelect, AVersionListGivesTheLineOfTheLibrary) {
    fs.add("foo.c", ARCHIVE_TIME,
           tlib_text({tlib_entry("1.2", january_text(2)), tlib_entry("1.7", january_text(7)),
                      tlib_entry("1.9", january_text(9))}));
    fs.add("foo.h", ARCHIVE_TIME, fs.files["foo.c"].contents);
    fs.add("src/foo", ARCHIVE_TIME, fs.files["foo.c"].contents);
    fs.add("Versions.LST", ARCHIVE_TIME, "FOO.C 1.2\r\nFOO.H 1.7\n");
    EXPECT_EQ(select("@Versions.LST"), january(2));
    EXPECT_EQ(select("@Versions.LST", "foo.h"), january(7));
    EXPECT_EQ(select("@VERSIONS.LST"), std::nullopt);  // opened as written
    EXPECT_EQ(select("@Versions.LST", "bar.c"), std::nullopt);
    EXPECT_EQ(select("@none.lst"), std::nullopt);

    // The closest extension wins, later lines on a tie; other names,
    // comments and lines that only begin with the name do not count.
    fs.add("best.lst", ARCHIVE_TIME, "foo.cpp 1.9\nFOO 1.7\n!FOO.C 1.9\nFOOBAR.C 1.9\nfoo.c\t  1.2\n");
    EXPECT_EQ(select("@best.lst"), january(2));
    EXPECT_EQ(select("@best.lst", "foo.h"), january(2));  // FOO and FOO.C agree in two places
    EXPECT_EQ(select("@best.lst", "src/foo"), january(7));
    fs.add("tie.lst", ARCHIVE_TIME, "FOO.C 1.2\nFOO.C 1.9\n");
    EXPECT_EQ(select("@tie.lst"), january(9));
}

TEST_F(TlibSelect, ListsNameFurtherListsAndScriptsCountOnlyTheirCommands) {
    fs.add("foo.c", ARCHIVE_TIME,
           tlib_text({tlib_entry("1.2", january_text(2)), tlib_entry("1.7", january_text(7)),
                      tlib_entry("1.9", january_text(9))}));
    fs.add("outer.lst", ARCHIVE_TIME, "FOO.C 1.2\n@Sub/inner.lst\n");
    fs.add("Sub/inner.lst", ARCHIVE_TIME, "FOO.C 1.7\n");
    fs.add("before.lst", ARCHIVE_TIME, "@Sub/inner.lst\nFOO.C 1.9\n");
    fs.add("via.lst", ARCHIVE_TIME, "FOO.C @Sub/inner.lst\n");
    fs.add("script.lst", ARCHIVE_TIME, "REM Versions for release\nFOO.C 1.2\nTLIB P proj R FOO.C 1.9\nREM FOO.C 1.7\n");
    fs.add("tlibfirst.lst", ARCHIVE_TIME, "TLIB P proj R FOO.C 1.7\nTLIB P R FOO.C 1.2\n");
    fs.add("remword.lst", ARCHIVE_TIME, "REMARK\nFOO.C 1.7\n");
    EXPECT_EQ(select("@outer.lst"), january(7));
    EXPECT_EQ(select("@before.lst"), january(9));
    EXPECT_EQ(select("@via.lst"), january(7));
    EXPECT_EQ(select("@script.lst"), january(9));
    EXPECT_EQ(select("@tlibfirst.lst"), january(7));
    EXPECT_EQ(select("@remword.lst"), january(7));
}

TEST_F(TlibSelect, ListsNestFourDeep) {
    fs.add("foo.c", ARCHIVE_TIME, tlib_text({tlib_entry("1.2", january_text(2))}));
    fs.add("l4.lst", ARCHIVE_TIME, "FOO.C 1.2\n");
    fs.add("l3.lst", ARCHIVE_TIME, "@l4.lst\n");
    fs.add("l2.lst", ARCHIVE_TIME, "@l3.lst\n");
    fs.add("l1.lst", ARCHIVE_TIME, "@l2.lst\n");
    fs.add("l0.lst", ARCHIVE_TIME, "@l1.lst\n");
    fs.add("v3.lst", ARCHIVE_TIME, "FOO.C @l4.lst\n");
    fs.add("v2.lst", ARCHIVE_TIME, "FOO.C @v3.lst\n");
    fs.add("self.lst", ARCHIVE_TIME, "FOO.C 1.2\n@self.lst\n");
    EXPECT_EQ(select("@l1.lst"), january(2));
    EXPECT_EQ(select("@l0.lst"), std::nullopt);
    EXPECT_EQ(select("@l2.lst"), january(2));
    EXPECT_EQ(select("@v2.lst"), january(2));
    fs.add("v1.lst", ARCHIVE_TIME, "FOO.C @v2.lst\n");
    fs.add("v0.lst", ARCHIVE_TIME, "FOO.C @v1.lst\n");
    EXPECT_EQ(select("@v1.lst"), january(2));
    EXPECT_EQ(select("@v0.lst"), std::nullopt);
    EXPECT_EQ(select("@self.lst"), std::nullopt);
}

using TlibDeclare = ArchiveTest;

TEST_F(TlibDeclare, TheVersionTextIsTheSecondWordOrAStar) {
    tlib_declare(".c(lib) foo.h(lib  1.2) .x(lib\t@v.lst ) .y(lib ) bar.c(lib 1.3 more) .z(lib)");
    const LogFileList& list = tlib_declarations();
    ASSERT_EQ(list.suffixes.size(), 4u);
    EXPECT_EQ(list.suffixes[0].rev_option, "*");
    EXPECT_EQ(list.suffixes[1].rev_option, "@v.lst");
    EXPECT_EQ(list.suffixes[2].rev_option, "*");
    EXPECT_EQ(list.suffixes[3].key, ".z");
    ASSERT_EQ(list.names.size(), 2u);
    EXPECT_EQ(list.names[0].rev_option, "1.2");
    EXPECT_EQ(list.names[1].rev_option, "1.3");
    tlib_declare("");
    EXPECT_FALSE(tlib_declarations().enabled);

    ::testing::internal::CaptureStderr();
    EXPECT_THROW(tlib_declare(".c(lib) .h"), ProcessExit);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KIVO MAKE: Incomplete .TLIBLOGFILES entry `.h'.  Stop.\n");
}

using TlibTime = ArchiveTest;

TEST_F(TlibTime, ADeclaredLibraryGivesItsVersionTimeTracesAndSetsTheVersionMacro) {
    fs.add("src/foo.c", ARCHIVE_TIME, tlib_text({tlib_entry("1", january_text(1)), tlib_entry("2", january_text(2))}));
    fs.add("v.lst", ARCHIVE_TIME, "foo.c 1\n");
    make_state().options.debug_trace = true;
    tlib_declare(".c(lib)");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tlib_time("src/foo.c"), january(2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "     tlib src/foo.c '*'\n");
    EXPECT_EQ(version_macro(), "*");

    tlib_declare("foo.c(lib @v.lst)");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tlib_time("src/foo.c"), january(1));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(version_macro(), "@v.lst");
}

TEST_F(TlibTime, AFailedSelectionWarnsAndGivesNoTime) {
    fs.add("foo.c", ARCHIVE_TIME, tlib_text({tlib_entry("1.2", january_text(2)), tlib_entry("1.4", january_text(4))}));
    tlib_declare("foo.c(lib 1.3) gone.c(lib)");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tlib_time("foo.c"), 0u);
    EXPECT_EQ(tlib_time("gone.c"), 0u);
    EXPECT_EQ(tlib_time("foo.h"), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "KIVO MAKE: couldn't find rev '1.3' in TLIB file foo.c (warning).\n"
              "KIVO MAKE: couldn't find rev '*' in TLIB file gone.c (warning).\n");
    EXPECT_EQ(version_macro(), "(unset)");
}

TEST_F(TlibTime, FileTimeAsksTheLibraryWhenNoArchiveGaveATime) {
    fs.add("foo.c", ARCHIVE_TIME, tlib_text({tlib_entry("2", january_text(2))}));
    pvcs_declare(".c_v(get)");
    tlib_declare(".c(lib)");
    EXPECT_EQ(file_time("foo.c"), january(2));
    tlib_declare("");
    EXPECT_EQ(file_time("foo.c"), 0x12345678u);
}

}  // namespace
}  // namespace kivo
