// The -p listing of N targets with two prerequisites and one shell line
// each, and of N macros: both walks sort, so the time grows as N log N.
#include <benchmark/benchmark.h>

#include <string>

#include "make/core/make_run.h"
#include "make/core/targets.h"
#include "make/driver/listing.h"
#include "shared/macros.h"

namespace kivo {
namespace {

void build_database(int n) {
    for (int i = 0; i < n; ++i) {
        const std::string number = std::to_string(i);
        Target* t = define_target(std::string("t").append(number).append(".obj"), RuleColons::single);
        add_prereq(t, std::string("t").append(number).append(".c"));
        add_prereq(t, "common.h");
        t->commands = new_shell_line("makefile", static_cast<unsigned>(i + 1), "cl -c $<");
        Macro* m = macro_create(std::string("M").append(number));
        m->value = std::string("value ").append(number);
        m->where = "makefile";
        m->line = static_cast<unsigned>(i + 1);
    }
}

void BM_Listing(benchmark::State& state) {
    MakeRun run;
    build_database(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string out = database_listing();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Listing)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace kivo
