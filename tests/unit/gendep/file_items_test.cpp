/*
 * Checks the sorted list of file items and the way an item's name is written out. Order and
 * equality both come from the current name comparison, which depends on a shared setting, so the
 * list has to stay right when that setting changes after items were inserted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gendep/file_items.h"
#include "gendep/gendep_run.h"
#include "shared/settings.h"
#include "support/fresh_run.h"

namespace kivo::gendep {
namespace {

std::vector<std::string> names(FileList& list) {
    std::vector<std::string> out;
    for (const FileItem& item : list) out.push_back(item.name);
    return out;
}

class GendepFileList : public ::testing::Test {
protected:
    // The tests change shared settings such as ignore_case; a fresh run for each keeps that from
    // leaking into the next.
    testing::FreshRun<GendepRun> run;
};

TEST_F(GendepFileList, SortedWithoutCaseAndWithoutDuplicates) {
    FileList list;
    FileItem* b = list.insert("b.c");
    list.insert("A.c");
    list.insert("_x.c");
    list.insert("a_b.c");
    EXPECT_EQ(list.insert("B.C"), b);  // equal under the name comparison
    // The underscore (0x5F) sorts after the capitals but before the small letters, so _x.c in last
    // place shows that names are compared in upper case.
    EXPECT_EQ(names(list), (std::vector<std::string>{"A.c", "a_b.c", "b.c", "_x.c"}));
    EXPECT_EQ(list.find("a.C")->name, "A.c");
    EXPECT_TRUE(list.remove("A.C"));
    EXPECT_FALSE(list.remove("A.C"));
    EXPECT_EQ(list.find("a.c"), nullptr);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(GendepFileList, FollowsAChangeOfTheNameComparison) {
    FileList list;
    list.insert("b.c");
    list.insert("C.c");
    list.insert("a.c");
    EXPECT_EQ(names(list), (std::vector<std::string>{"a.c", "b.c", "C.c"}));
    shared_settings().ignore_case = false;
    EXPECT_EQ(names(list), (std::vector<std::string>{"C.c", "a.c", "b.c"}));
    // With case significant, A.c is a different name from a.c and gets an item of its own.
    list.insert("A.c");
    EXPECT_EQ(list.find("c.c"), nullptr);
    EXPECT_EQ(names(list), (std::vector<std::string>{"A.c", "C.c", "a.c", "b.c"}));
}

TEST_F(GendepFileList, WrittenNameDropsTheDirectoryForVpathFiles) {
    FileItem item;
    item.name = "src\\sub/x.c";
    EXPECT_EQ(item.written_name(), "src\\sub/x.c");
    item.flags = FI_NAME_ONLY;
    EXPECT_EQ(item.written_name(), "x.c");
}

}  // namespace
}  // namespace kivo::gendep
