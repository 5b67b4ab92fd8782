#include <gtest/gtest.h>

#include "make/core/targets.h"
#include "make/update/progress_line.h"
#include "support/recording_console.h"

namespace kivo {
namespace {

unsigned twenty_columns() { return 20; }

TEST(ProgressLine, RewritesItselfAndGivesWayToOtherOutput) {
    testing::RecordingConsole terminal;
    Target a, long_name;
    a.name = NameText::of_stored("a.o");
    long_name.name = NameText::of_stored("a/rather/long/name.o");
    {
        ProgressLine line(terminal, twenty_columns);
        line.submitted();
        line.submitted();
        line.started(a);
        EXPECT_EQ(terminal.output, "\r\x1b[K[0/2] a.o");
        // make's own messages and a job's output block erase it first.
        line.write_error("warning\n");
        EXPECT_EQ(terminal.both, "\r\x1b[K[0/2] a.o\r\x1b[Kwarning\n");
        line.erase();  // not shown: nothing to erase
        terminal.clear();
        line.started(long_name);       // cut one short of the width
        line.ended(long_name, false);  // the name of one still running
        EXPECT_EQ(terminal.output, "\r\x1b[K[0/2] a/rather/long\r\x1b[K[1/2] a.o");
        terminal.clear();
        line.ended(a, true);  // nothing runs or waits: gone for good
        EXPECT_EQ(terminal.output, "\r\x1b[K");
        line.write_output("done\n");
        EXPECT_EQ(terminal.output, "\r\x1b[Kdone\n");
    }
}

}  // namespace
}  // namespace kivo
