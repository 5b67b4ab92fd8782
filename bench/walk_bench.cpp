// The update walk over a large graph that is already up to date: N targets
// with three prerequisite links each, every file present with one time.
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

constexpr FileTime SOME_TIME = (40u << 25) | (1u << 21) | (2u << 16);

struct Graph {
    std::vector<std::string> names;
    std::optional<MakeRun> run;
    // File times from memory, so the walk itself is measured.
    testing::MemoryFileSystem fs;

    explicit Graph(std::size_t count) {
        names.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back("obj" + std::to_string(i) + ".obj");
            fs.add(names.back(), SOME_TIME);
        }
    }

    // A fresh run holding the graph; returns the number of links.
    std::size_t build() {
        run.emplace();
        ShellLine* line = new_shell_line("makefile", 1, "build $@");
        std::size_t links = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            Target* t = define_target(names[i], RuleColons::single);
            t->commands = line;
            for (std::size_t step : {1u, 7u, 100u}) {
                if (i + step >= names.size()) continue;
                add_prereq(t, names[i + step]);
                ++links;
            }
        }
        return links;
    }
};

// Building the records and links, as the reader does.
void BM_BuildGraph(benchmark::State& state) {
    Graph graph(static_cast<std::size_t>(state.range(0)));
    std::size_t links = 0;
    for (auto _ : state) links = graph.build();
    state.counters["links"] = static_cast<double>(links);
    state.SetComplexityN(state.range(0));
}

// The walk alone: every target looked up, compared and found up to date.
void BM_WalkUpToDate(benchmark::State& state) {
    Graph graph(static_cast<std::size_t>(state.range(0)));
    set_file_system(&graph.fs);
    std::size_t links = 0;
    for (auto _ : state) {
        state.PauseTiming();
        links = graph.build();
        state.ResumeTiming();
        benchmark::DoNotOptimize(update_target(find_target(graph.names[0]), nullptr));
        if (make_state().made_something) state.SkipWithError("something was out of date");
    }
    set_file_system(nullptr);
    state.counters["links"] = static_cast<double>(links);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_BuildGraph)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_WalkUpToDate)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace kivo
