// Directory search at scale: one goal with N prerequisites that lie in
// the last of four VPATH directories, looked up through the file system
// and through -D snapshots. The time per prerequisite must not grow with N.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/update/dirsearch.h"
#include "make/update/walk.h"
#include "platform/fs.h"
#include "shared/macros.h"
#include "support/memory_file_system.h"

namespace kivo {
namespace {

constexpr FileTime OLD_TIME = (40u << 25) | (1u << 21) | (2u << 16);
constexpr FileTime NEW_TIME = (41u << 25) | (1u << 21) | (2u << 16);
const char* const VPATH_TEXT = "d0;d1;d2;d3";

struct Tree {
    std::vector<std::string> names;
    // Times and listings from memory, so the search itself is measured:
    // the sources lie in the last directory of the path.
    testing::MemoryFileSystem fs;

    explicit Tree(std::size_t count) {
        names.reserve(count);
        for (const char* dir : {"d0", "d1", "d2"}) fs.add_directory(dir, OLD_TIME);
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back("src" + std::to_string(i) + ".c");
            fs.add("d3/" + names.back(), OLD_TIME);
        }
        fs.add("all", NEW_TIME);
    }

    std::optional<MakeRun> run;

    // A fresh run: `all` depends on every name; the search lists are set
    // up as after reading.
    void build(bool snapshot) {
        run.emplace();
        make_state().options.dir_snapshot = snapshot;
        macro_define("VPATH", std::string(VPATH_TEXT), MF_NONE, PREC_MAKEFILE);
        Target* all = define_target("all", RuleColons::single);
        all->commands = new_shell_line("makefile", 1, "build $@");
        for (const std::string& name : names) add_prereq(all, name);
        setup_search_paths();
    }
};

// locate alone, for every name once.
void BM_LocateAlongVpath(benchmark::State& state) {
    Tree tree(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        tree.build(false);
        state.ResumeTiming();
        for (const std::string& name : tree.names) benchmark::DoNotOptimize(locate(name, true));
    }
    state.SetComplexityN(state.range(0));
}

// The whole walk of an up-to-date goal, with and without -D.
void walk(benchmark::State& state, bool snapshot) {
    Tree tree(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        tree.fs.find_calls = 0;
        tree.build(snapshot);
        state.ResumeTiming();
        benchmark::DoNotOptimize(update_target(find_target("all"), nullptr));
        if (make_state().made_something) state.SkipWithError("something was out of date");
        if (tree.fs.find_calls != (snapshot ? 5 : 0)) state.SkipWithError("a directory was listed twice");
    }
    state.SetComplexityN(state.range(0));
}

void BM_WalkAlongVpath(benchmark::State& state) { walk(state, false); }
void BM_WalkWithSnapshots(benchmark::State& state) { walk(state, true); }

BENCHMARK(BM_LocateAlongVpath)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WalkAlongVpath)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WalkWithSnapshots)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace kivo
