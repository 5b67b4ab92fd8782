// The walk over N programs that are up to date, each found through the
// inference rules: x.exe from x.c through the intermediate x.obj; and the
// same with a suffix list lengthened by suffixes without rules, which
// every search has to pass.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/reader/suffixes.h"
#include "make/update/dirsearch.h"
#include "make/update/walk.h"
#include "platform/fs.h"
#include "shared/macros.h"
#include "support/memory_file_system.h"

namespace kivo {
namespace {

constexpr FileTime SOURCE_TIME = (40u << 25) | (1u << 21) | (2u << 16);
constexpr FileTime PROGRAM_TIME = (40u << 25) | (1u << 21) | (3u << 16);

struct Programs {
    std::vector<std::string> names;
    std::vector<std::string> suffixes;
    std::optional<MakeRun> run;
    // File times from memory, counting the questions asked.
    testing::MemoryFileSystem fs;

    Programs(std::size_t count, std::size_t suffix_count) {
        suffixes = {".lib", ".exe", ".obj", ".c", ".asm"};
        for (std::size_t i = suffixes.size(); i < suffix_count; ++i) {
            suffixes.emplace_back(".x");
            suffixes.back() += std::to_string(i);
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::string stem = "p";
            stem += std::to_string(i);
            names.push_back(stem + ".exe");
            fs.add(stem + ".exe", PROGRAM_TIME);
            fs.add(stem + ".c", SOURCE_TIME);
        }
    }

    Target* build() {
        run.emplace();
        suffix_list().entries = suffixes;
        define_target(".c.obj", RuleColons::single)->commands = new_shell_line("makefile", 1, "cl -c $<");
        define_target(".obj.exe", RuleColons::single)->commands = new_shell_line("makefile", 2, "link $<");
        Target* all = define_target("all", RuleColons::single);
        for (const std::string& name : names) add_prereq(all, name);
        return all;
    }
};

// The walk over `count` programs; counts the file-system questions.
void walk_programs(benchmark::State& state, std::size_t count, std::size_t suffix_count) {
    Programs programs(count, suffix_count);
    set_file_system(&programs.fs);
    for (auto _ : state) {
        state.PauseTiming();
        Target* all = programs.build();
        programs.fs.status_calls = 0;
        state.ResumeTiming();
        benchmark::DoNotOptimize(update_target(all, nullptr));
        if (make_state().made_something) state.SkipWithError("something was out of date");
    }
    set_file_system(nullptr);
    state.counters["questions/program"] = static_cast<double>(programs.fs.status_calls) / static_cast<double>(count);
}

// N programs, the built-in suffix list.
void BM_WalkThroughInference(benchmark::State& state) {
    walk_programs(state, static_cast<std::size_t>(state.range(0)), 5);
    state.SetComplexityN(state.range(0));
}

// 100,000 programs, suffix lists of N entries.
void BM_InferenceSuffixListLength(benchmark::State& state) {
    walk_programs(state, 100000, static_cast<std::size_t>(state.range(0)));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_WalkThroughInference)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_InferenceSuffixListLength)->Arg(5)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kivo
