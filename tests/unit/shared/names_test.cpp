#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "shared/name_table.h"
#include "shared/names.h"
#include "shared/settings.h"
#include "shared/shared_run.h"
#include "support/fresh_run.h"

namespace kivo {
namespace {

class NamesTest : public ::testing::Test {
protected:
    testing::FreshRun<SharedRun> run;
};

TEST_F(NamesTest, HashFoldsCaseAndUsesSignedBytes) {
    // h = 2h + c for each byte, modulo 65536, then modulo 251.
    EXPECT_EQ(name_hash(""), 0u);
    EXPECT_EQ(name_hash("A"), 65u);
    EXPECT_EQ(name_hash("a"), 65u);
    EXPECT_EQ(name_hash("CC"), (2u * 67 + 67) % 251);
    EXPECT_EQ(name_hash("cc"), name_hash("CC"));
    // A byte above 127 counts as negative: 2*65 + (-23) = 107.
    EXPECT_EQ(name_hash("A\xE9"), 107u);
    // Long names wrap at 16 bits without overflow trouble.
    std::string long_name(5000, 'z');
    EXPECT_LT(name_hash(long_name), 251u);
}

TEST_F(NamesTest, ComparisonFollowsIgnoreCase) {
    EXPECT_TRUE(names_equal("Makefile", "MAKEFILE"));
    EXPECT_FALSE(names_equal("abc", "abd"));
    EXPECT_FALSE(names_equal("ab", "abc"));
    shared_settings().ignore_case = false;
    EXPECT_FALSE(names_equal("Makefile", "MAKEFILE"));
    EXPECT_TRUE(names_equal("Makefile", "Makefile"));
}

struct Named {
    std::string name;
};

TEST_F(NamesTest, TableFindsNewestMatchAndWalksInBucketOrder) {
    Named lower{"cc"}, upper{"CC"}, other{"B"}, third{"A"};
    NameTable<Named> table;
    shared_settings().ignore_case = false;
    table.insert(&lower);
    table.insert(&upper);
    table.insert(&other);
    table.insert(&third);
    EXPECT_EQ(table.find("cc"), &lower);
    EXPECT_EQ(table.find("CC"), &upper);
    EXPECT_EQ(table.find("Cc"), nullptr);
    shared_settings().ignore_case = true;
    EXPECT_EQ(table.find("Cc"), &upper);  // newest of the chain first
    // Buckets: A=65, B=66, CC=201; within one bucket newest first.
    std::vector<Named*> order = table.in_bucket_order();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &third);
    EXPECT_EQ(order[1], &other);
    EXPECT_EQ(order[2], &upper);
    EXPECT_EQ(order[3], &lower);
}

struct Stored {
    NameText name;
};

// Interning: one record per name whatever spelling is used while case is
// ignored, a record per spelling while it is not, and the text a record
// gets outlives the caller's buffer.
TEST_F(NamesTest, FindOrCreateInternsEachNameOnce) {
    std::deque<Stored> records;
    NameTable<Stored> table;
    auto intern = [&](std::string_view name) {
        return table.find_or_create(name, [&](NameText stored) { return &records.emplace_back(Stored{stored}); });
    };
    std::string buffer = "src/lib/Module.c";
    auto first = intern(buffer);
    EXPECT_TRUE(first.created);
    buffer.assign("overwritten text!");
    EXPECT_EQ(first.record->name, "src/lib/Module.c");
    EXPECT_EQ(first.record->name.c_str()[first.record->name.size()], '\0');
    auto again = intern("SRC/LIB/MODULE.C");
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.record, first.record);
    EXPECT_EQ(table.find("src/lib/module.c"), first.record);

    shared_settings().ignore_case = false;
    auto twin = intern("SRC/LIB/MODULE.C");
    EXPECT_TRUE(twin.created);
    EXPECT_EQ(twin.twin, first.record);
    EXPECT_EQ(twin.record->name, "SRC/LIB/MODULE.C");
    EXPECT_EQ(intern("src/lib/Module.c").record, first.record);
    EXPECT_EQ(table.find("SRC/LIB/MODULE.C"), twin.record);
    shared_settings().ignore_case = true;
    EXPECT_EQ(table.find("Src/Lib/Module.C"), twin.record);  // newest first
    EXPECT_EQ(table.size(), 2u);
}

// The folded hash and comparison fold a-z only, over names of every
// length around the eight characters hashed at a time.
TEST_F(NamesTest, LookupFoldsLettersOnly) {
    std::deque<Stored> records;
    NameTable<Stored> table;
    for (std::string name : {"a{", "x\xE9", "abcdefgh", "abcdefghi", "abcdefghijklmnopq"})
        table.find_or_create(name, [&](NameText stored) { return &records.emplace_back(Stored{stored}); });
    EXPECT_NE(table.find("A{"), nullptr);
    EXPECT_EQ(table.find("A["), nullptr);  // '{' is not a letter
    EXPECT_NE(table.find("X\xE9"), nullptr);
    EXPECT_EQ(table.find("X\xC9"), nullptr);  // nor is a byte above 127
    EXPECT_NE(table.find("ABCDEFGH"), nullptr);
    EXPECT_NE(table.find("ABCDEFGHI"), nullptr);
    EXPECT_NE(table.find("ABCDEFGHIJKLMNOPQ"), nullptr);
    EXPECT_EQ(table.find("ABCDEFGHIJKLMNOP"), nullptr);
    EXPECT_EQ(folded_hash("Abc.Obj"), folded_hash("aBC.oBJ"));
}

}  // namespace
}  // namespace kivo
