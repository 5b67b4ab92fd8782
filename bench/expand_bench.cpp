// Expansion of long macro values: the time per byte must stay flat from
// 64 KiB to 1 MiB: the fit is against N, and its RMS shows how far the
// times stray from a straight line.
#include <benchmark/benchmark.h>

#include <string>

#include "shared/expand.h"
#include "shared/macros.h"
#include "shared/regex.h"
#include "shared/shared_run.h"

namespace kivo {
namespace {

// A value of `bytes` bytes made of file names, with a reference every
// few words so that the expander does real work throughout.
std::string long_value(std::size_t bytes) {
    std::string value;
    value.reserve(bytes + 64);
    for (unsigned i = 0; value.size() < bytes; ++i) {
        value += "src\\mod";
        value += std::to_string(i);
        value += (i % 3 == 0) ? ".c " : ".h ";
        if (i % 8 == 0) value += "$(SEP)";
    }
    return value;
}

void setup(std::size_t bytes) {
    macro_define("SEP", std::string(" "), MF_NONE, PREC_MAKEFILE);
    macro_define("BIG", long_value(bytes), MF_NONE, PREC_MAKEFILE);
}

void run(benchmark::State& state, const char* reference) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    SharedRun fresh;
    setup(bytes);
    for (auto _ : state) benchmark::DoNotOptimize(expand_text(reference));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void BM_Plain(benchmark::State& state) { run(state, "$(BIG)"); }
void BM_Substitution(benchmark::State& state) { run(state, "$(BIG:.c=.obj)"); }
void BM_FileParts(benchmark::State& state) { run(state, "$(BIG,F,R,<-I)"); }
void BM_Select(benchmark::State& state) { run(state, "$(BIG,M\\.c$$)"); }
void BM_RegexReplace(benchmark::State& state) { run(state, "${BIG,S/\\(.*\\)\\.c/\\1.obj/}"); }
void BM_Join(benchmark::State& state) { run(state, "$(BIG,W\\x2c)"); }

#define KIVO_LINEAR_BENCH(fn) BENCHMARK(fn)->RangeMultiplier(4)->Range(64 << 10, 1 << 20)->Complexity(benchmark::oN)

KIVO_LINEAR_BENCH(BM_Plain);
KIVO_LINEAR_BENCH(BM_Substitution);
KIVO_LINEAR_BENCH(BM_FileParts);
KIVO_LINEAR_BENCH(BM_Select);
KIVO_LINEAR_BENCH(BM_RegexReplace);
KIVO_LINEAR_BENCH(BM_Join);

}  // namespace
}  // namespace kivo
