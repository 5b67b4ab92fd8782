// Reading a large makefile: N targets with three prerequisites each on a
// continued line with a comment, one shell line each, and one line that
// names every target. Reading must grow linearly with N.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "allocation_counter.h"
#include "make/core/make_run.h"
#include "make/core/make_state.h"
#include "make/core/targets.h"
#include "make/reader/directives.h"
#include "make/reader/reader.h"
#include "make/reader/reader_state.h"
#include "make/reader/suffixes.h"
#include "shared/location.h"
#include "shared/macros.h"

namespace kivo {
namespace {

std::string makefile_text(std::size_t count) {
    std::string text = "CFLAGS = -O\nall:";
    for (std::size_t i = 0; i < count; ++i) text += " t" + std::to_string(i) + ".obj";
    text += "\n";
    for (std::size_t i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        text += "t" + n + ".obj: t" + n + ".c \\\n    h" + std::to_string(i % 97) + ".h common.h # headers\n";
        text += "\tcl $(CFLAGS) -c t" + n + ".c\n";
    }
    return text;
}

void BM_ReadMakefile(benchmark::State& state) {
    std::string text = makefile_text(static_cast<std::size_t>(state.range(0)));
    std::optional<MakeRun> run;
    std::size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.emplace();
        state.ResumeTiming();
        std::size_t before = allocations_so_far();
        read_stream(text, "makefile");
        allocations += allocations_so_far() - before;
    }
    state.counters["links"] = static_cast<double>(target_table().links.size());
    // Allocations per prerequisite named: records, links and the table's
    // growth, no copy of each word.
    state.counters["allocs/link"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * target_table().links.size());
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ReadMakefile)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace kivo
