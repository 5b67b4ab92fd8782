// A run owns every subsystem's state: a new run starts empty whatever the
// previous one left, and a run built inside another gives it back intact.
#include <gtest/gtest.h>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/messages.h"
#include "make/core/targets.h"
#include "make/reader/suffixes.h"
#include "make/update/walk.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"

namespace kivo {
namespace {

// Leaves a mark in the state of several folders.
void dirty_everything() {
    macro_define("LEFT", std::string("over"), 0, PREC_MAKEFILE);
    ensure_target("left.obj");
    add_goal("left.obj");
    make_state().options.keep_going = true;
    shared_settings().ignore_case = false;
    current_location().line = 42;
    suffix_list().entries.push_back(".left");
    walk_state().depth = 3;
    trace_indent() = 12;
}

void expect_clean() {
    EXPECT_EQ(macro_find("LEFT"), nullptr);
    EXPECT_EQ(find_target("left.obj"), nullptr);
    EXPECT_TRUE(make_state().goals.empty());
    EXPECT_FALSE(make_state().options.keep_going);
    EXPECT_TRUE(shared_settings().ignore_case);
    EXPECT_EQ(current_location().line, 0u);
    EXPECT_TRUE(suffix_list().entries.empty());
    EXPECT_EQ(walk_state().depth, 0);
    EXPECT_EQ(trace_indent(), 0);
}

TEST(MakeRun, ANewRunStartsFromNothing) {
    {
        MakeRun first;
        dirty_everything();
    }
    MakeRun second;
    expect_clean();
}

TEST(MakeRun, AnInnerRunGivesTheOuterOneBack) {
    MakeRun outer;
    dirty_everything();
    {
        MakeRun inner;
        EXPECT_EQ(&make_run(), &inner);
        EXPECT_EQ(&shared_run(), &inner);
        expect_clean();
    }
    EXPECT_EQ(&make_run(), &outer);
    EXPECT_EQ(&shared_run(), &outer);
    EXPECT_NE(macro_find("LEFT"), nullptr);
    EXPECT_EQ(walk_state().depth, 3);
}

}  // namespace
}  // namespace kivo
