// The name table under the names of a real tree: paths that share their
// directory prefixes (src/lib3/net/file123.c), each looked up several
// times in random order, as dependency lines name them, with one lookup
// in five for a name not in the table. The same keys and folded hash are
// also put into the open-addressing maps of the two libraries considered
// and into std::unordered_map, for the choice between them.
#include <benchmark/benchmark.h>
#if KIVO_BENCH_ABSEIL
#include <absl/container/flat_hash_map.h>
#endif

#include <algorithm>
#include <boost/unordered/unordered_flat_map.hpp>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "allocation_counter.h"
#include "shared/name_table.h"
#include "shared/names.h"
#include "shared/shared_run.h"

namespace kivo {
namespace {

struct Named {
    std::string name;
};

struct Names {
    std::deque<Named> records;
    std::vector<std::string> lookups;  // in the order a reader would ask
};

Names realistic_names(std::size_t count) {
    static const char* const tops[] = {"src", "lib", "include", "obj", "test"};
    static const char* const subs[] = {"core", "net", "io", "ui", "util", "db", "fmt", "os"};
    static const char* const exts[] = {".c", ".h", ".obj", ".cpp"};
    Names names;
    std::mt19937 random(7);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = std::string(tops[i % 5]) + "/lib" + std::to_string(i % 40) + "/" + subs[(i / 40) % 8] +
                           "/file" + std::to_string(i) + exts[(i / 7) % 4];
        names.records.push_back({name});
    }
    for (std::size_t i = 0; i < count * 5; ++i) {
        std::size_t pick = random() % count;
        if (i % 5 == 4)
            names.lookups.push_back("missing/" + names.records[pick].name);
        else
            names.lookups.push_back(names.records[pick].name);
    }
    return names;
}

void BM_NameTable(benchmark::State& state) {
    SharedRun run;
    Names names = realistic_names(static_cast<std::size_t>(state.range(0)));
    std::size_t allocations = 0, found = 0;
    for (auto _ : state) {
        NameTable<Named> table;
        for (Named& r : names.records) table.insert(&r);
        std::size_t before = allocations_so_far();
        for (const std::string& name : names.lookups) found += table.find(name) != nullptr;
        allocations += allocations_so_far() - before;
    }
    benchmark::DoNotOptimize(found);
    state.counters["allocs/lookup"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * names.lookups.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.lookups.size()));
}
BENCHMARK(BM_NameTable)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Names interned as a reader meets them: every word of the lookups is
// answered by find_or_create, the first mention of a name makes its
// record (its text kept once in the table's arena), later ones find it.
// The words come from a text buffer, so allocations/word counts only what
// the table itself allocates: the arena's blocks and the table's growth.
struct Interned {
    NameText name;
};

void BM_NameTableIntern(benchmark::State& state) {
    SharedRun run;
    Names names = realistic_names(static_cast<std::size_t>(state.range(0)));
    std::size_t allocations = 0, made = 0;
    for (auto _ : state) {
        std::deque<Interned> records;
        NameTable<Interned> table;
        std::size_t before = allocations_so_far();
        for (const std::string& name : names.lookups)
            made += table.find_or_create(name, [&](NameText stored) { return &records.emplace_back(Interned{stored}); })
                        .created;
        allocations += allocations_so_far() - before;
    }
    benchmark::DoNotOptimize(made);
    state.counters["allocs/word"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * names.lookups.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.lookups.size()));
}
BENCHMARK(BM_NameTableIntern)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The key the name table uses: the name and its folded hash.
struct Key {
    std::string_view name;
    std::uint32_t hash;
    static Key of(std::string_view name) {
        std::uint32_t h = 2166136261u;
        for (char c : name) h = (h ^ static_cast<unsigned char>(fold_case(c))) * 16777619u;
        return {name, h};
    }
};
struct KeyHash {
    std::size_t operator()(const Key& k) const { return k.hash; }
};
struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const {
        return a.hash == b.hash && equal_ignoring_case(a.name, b.name);
    }
};

template <class Map>
void BM_Map(benchmark::State& state) {
    Names names = realistic_names(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        Map map;
        for (Named& r : names.records) map.emplace(Key::of(r.name), &r);
        for (const std::string& name : names.lookups) found += map.find(Key::of(name)) != map.end();
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.lookups.size()));
}
using BoostMap = boost::unordered_flat_map<Key, Named*, KeyHash, KeyEqual>;
using StdMap = std::unordered_map<Key, Named*, KeyHash, KeyEqual>;
BENCHMARK_TEMPLATE(BM_Map, BoostMap)->Arg(200000)->Unit(benchmark::kMillisecond);
#if KIVO_BENCH_ABSEIL
using AbseilMap = absl::flat_hash_map<Key, Named*, KeyHash, KeyEqual>;
BENCHMARK_TEMPLATE(BM_Map, AbseilMap)->Arg(200000)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_TEMPLATE(BM_Map, StdMap)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kivo
