/*
 * Checks the macro definitions that C mode keeps while it reads a source. Predefinitions are
 * prepared once from a macro's words, begin_c_source makes them current, later definitions are
 * added on top, and end_c_source followed by the next begin drops those again. The second test
 * fills the two fixed-size tables and checks that the warning comes once per run, not once per
 * source.
 */
#include <gtest/gtest.h>

#include <string>

#include "gendep/cmode.h"
#include "gendep_fixture.h"

namespace kivo::gendep {
namespace {

using GendepCMode = GendepFixture;

// Folds the outcomes into one string, so that a name never entered, one entered as undefined and
// one defined without a value can be told apart.
std::string value_of(const char* name) {
    const CDefinition* def = find_c_definition(name);
    if (!def) return "<none>";
    if (def->kind != C_DEFINED) return "<undefined>";
    return def->value ? std::string(*def->value) : "<no value>";
}

TEST_F(GendepCMode, PredefinitionsTheEarlierWordWins) {
    macro_define(C_PREDEFINITION_MACRO, std::string("-DA=1 -DA=2 -UB -DB -DC -D -Xy -UD=1 D"), MF_NONE, PREC_MAKEFILE);
    prepare_c_predefinitions();
    begin_c_source();
    // A keeps 1 from the first -DA. For D, -UD=1 counts as undefining it, and the bare word D at
    // the end does not define it.
    EXPECT_EQ(value_of("A"), "1");
    EXPECT_EQ(value_of("B"), "<undefined>");
    EXPECT_EQ(value_of("C"), "<no value>");
    EXPECT_EQ(value_of("D"), "<undefined>");
    EXPECT_EQ(value_of("Xy"), "<none>");

    // Every definition takes a new record; the newest is the one found.
    std::size_t used = cmode_state().table.records_used;
    enter_c_definition("A", C_DEFINED, std::string_view("3"));
    enter_c_definition("A", C_UNDEFINED, std::nullopt);
    EXPECT_EQ(value_of("A"), "<undefined>");
    EXPECT_EQ(cmode_state().table.records_used, used + 2);

    // The next source starts again from the predefinitions.
    end_c_source();
    begin_c_source();
    EXPECT_EQ(value_of("A"), "1");
}

TEST_F(GendepCMode, FullTablesAreWarnedOncePerRun) {
    gendep_options().define_table_size = 1024;
    // 4096 bytes of strings run out before 1024 records do, so only the string table warns; the
    // hint doubles it from 4 K to 8 K.
    gendep_options().string_table_size = 4096;
    ::testing::internal::CaptureStderr();
    for (int source = 0; source < 2; ++source) {
        begin_c_source();
        for (int i = 0; i < 1030; ++i) enter_c_definition("N" + std::to_string(i), C_DEFINED, std::nullopt);
        end_c_source();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KIVO GENDEP: string table full: try -%1,8.\n");

    run.fresh();
    gendep_options().define_table_size = 1024;
    gendep_options().string_table_size = 65536;
    ::testing::internal::CaptureStderr();
    for (int source = 0; source < 2; ++source) {
        begin_c_source();
        for (int i = 0; i < 1030; ++i) enter_c_definition("N" + std::to_string(i), C_DEFINED, std::nullopt);
        // N1023 is the 1024th name and takes the last record; N1024 is refused.
        EXPECT_EQ(value_of("N1023"), "<no value>");
        EXPECT_EQ(value_of("N1024"), "<none>");
        end_c_source();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KIVO GENDEP: define table full: try -%2,64.\n");

    run.fresh();
    gendep_options().define_table_size = DEFINE_TABLE_SIZE_MAX;
    gendep_options().string_table_size = 65536;
    ::testing::internal::CaptureStderr();
    begin_c_source();
    // Repeating one name still takes a record each time, and <= makes one entry more than the
    // table holds. At the maximum size the hint no longer doubles.
    for (unsigned i = 0; i <= DEFINE_TABLE_SIZE_MAX; ++i) enter_c_definition("X", C_DEFINED, std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KIVO GENDEP: define table full: try -%63,64.\n");
}

}  // namespace
}  // namespace kivo::gendep
