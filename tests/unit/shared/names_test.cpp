#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kivo
