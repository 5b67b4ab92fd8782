#pragma once
// A fresh run of make for each test, a scratch directory in memory, and
// helpers to look at the results.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "make/archives/pvcs.h"
#include "make/archives/tlib.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/reader/directives.h"
#include "make/reader/reader.h"
#include "make/reader/reader_state.h"
#include "make/reader/suffixes.h"
#include "platform/clock.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "support/test_host.h"

namespace kivo::testing {

class ReaderFixture : public ::testing::Test {
protected:
    ReaderFixture() {
        files.resolve_relative = true;
        files.working_directory = dir;
        files.add_directory(dir);
    }
    // Ends the test's run and starts a new one.
    void fresh_run() { run_.fresh(); }

    // A file in the scratch directory; returns its full name.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        files.add(path, current_file_time(), text);
        return path;
    }

    static void read(std::string_view text) { read_stream(text, "makefile"); }

    static std::string value(const char* name) {
        Macro* m = macro_find(name);
        return m && m->value ? *m->value : "<none>";
    }
    static Target* target(const char* name) { return find_target(name); }
    static std::vector<std::string> prereqs(const char* name) {
        std::vector<std::string> names;
        if (Target* t = target(name))
            for (PrereqLink* l = t->prereqs; l; l = l->next) names.push_back(l->target->name.str());
        return names;
    }
    static std::vector<std::string> commands(const Target* t) {
        std::vector<std::string> texts;
        if (t)
            for (ShellLine* l = t->commands; l; l = l->next) texts.push_back(l->text);
        return texts;
    }
    static std::vector<std::string> commands(const char* name) { return commands(target(name)); }

    // Standard error written while `run` works.
    static std::string stderr_of(const std::function<void()>& run) {
        ::testing::internal::CaptureStderr();
        run();
        return ::testing::internal::GetCapturedStderr();
    }
    // The report of a fatal stop (which ends in make_exit).
    static std::string fatal_of(const std::function<void()>& run) {
        ::testing::internal::CaptureStderr();
        bool stopped = false;
        try {
            run();
        } catch (const ProcessExit& e) {
            stopped = e.code == 1;
        }
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(stopped) << "no fatal stop; stderr: " << err;
        return err;
    }

    std::string dir = "/scratch";
    MemoryFileSystem files;
    FreshRun<MakeRun> run_;
    FakeEnvironment env;
    ScopedReporter reporter;
    ScopedExitTrap exit_trap;
};

using Names = std::vector<std::string>;

}  // namespace kivo::testing
