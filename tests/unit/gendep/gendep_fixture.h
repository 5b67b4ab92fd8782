#pragma once
// A fresh run of gendep for each test, with a scratch directory that is
// the current one while the test runs: in memory, or on the real disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gendep/cmode.h"
#include "gendep/extensions.h"
#include "gendep/file_items.h"
#include "gendep/gendep_run.h"
#include "gendep/gendep_state.h"
#include "gendep/scan.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "shared/location.h"
#include "shared/macros.h"
#include "shared/settings.h"
#include "support/fake_environment.h"
#include "support/fresh_run.h"
#include "support/memory_file_system.h"
#include "support/scratch_directory.h"
#include "support/test_host.h"

namespace kivo::gendep {
using namespace kivo::testing;

class GendepFixture : public ::testing::Test {
protected:
    GendepFixture() {
        files.resolve_relative = true;
        files.working_directory = dir;
        files.add_directory(dir);
    }

    void write(const std::string& name, const std::string& text) { files.add(name, current_file_time(), text); }
    void make_directory(const std::string& name) { files.add_directory(name); }
    std::string read(const std::string& name) {
        MemoryFileSystem::Entry* entry = files.entry(name);
        return entry ? entry->contents : std::string();
    }
    // Names in the scratch directory, sorted, one per line.
    std::string listing() {
        std::string text;
        for (const DirEntry& entry : files.find(dir, "*").value_or(std::vector<DirEntry>{})) text += entry.name + "\n";
        return text;
    }

    std::string dir = "/scratch";
    MemoryFileSystem files;
    FreshRun<GendepRun> run;
    FakeEnvironment env;
    ScopedExitTrap exit_trap;
};

// The same on the real disk, for the tests of what gendep does through
// descriptors it holds (the template's copy, the replaced makefile).
class GendepDiskFixture : public ::testing::Test {
protected:
    ScratchDirectory scratch{"gendep"};
    void SetUp() override {
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        set_file_system(nullptr);
    }

    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static void make_directory(const std::string& name) { std::filesystem::create_directories(name); }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Names in the scratch directory, sorted, one per line.
    std::string listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string text;
        for (const auto& n : names) text += n + "\n";
        return text;
    }

    FreshRun<GendepRun> run;
    std::string dir = scratch.dir();
    std::filesystem::path old_cwd;
    FakeEnvironment env;
    ScopedExitTrap exit_trap;
};

}  // namespace kivo::gendep
