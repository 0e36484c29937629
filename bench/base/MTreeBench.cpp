// Build, save, load and Clear of the record tree, flat and ten levels deep, at
// 100,000, 1,000,000 and 10,000,000 nodes, so that the growth can be read off: 10x
// the nodes should cost about 10x the time. Run pinned and with repetitions, e.g.
//   taskset -c 12 bench_mtree --benchmark_repetitions=5 --benchmark_report_aggregates_only
//
// Each timed region is the whole step for N nodes; making the tree to save or clear,
// emptying a built tree and destroying the tree object are outside it.
//
// Before each timed step the caches are filled with other data (bench/support/Caches.h);
// --warm-cache leaves them alone.
//
// The C library's allocator adapts its thresholds to what is freed, so whether a
// block comes back already paged in or fresh from the system depended on what ran
// before (a 100,000-node build took 1.4 ms or 8.7 ms by the order of the cases).
// The thresholds are therefore fixed here: by default freed memory stays with the
// process, as in a program that has had a document open; --cold-memory hands every
// large block back to the system, so each step also pays for faulting its memory in.

#include "base/OxTools.h"
#include "bench/support/Caches.h"
#include "store/OxMTree.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using benchsupport::EvictCaches;

// Adds N nodes: all at the top level (flat), or as chains ten levels deep.
void Populate(TOxMTree& tree, std::int64_t n, bool nested)
{
    TOxMTreeItem* parent = nullptr;
    for (std::int64_t i = 0; i < n; ++i) {
        if (nested && i % 10 == 0)
            parent = nullptr;
        TOxMTreeItem* node = tree.AddItem(parent, nullptr);
        if (nested)
            parent = node;
    }
}

// Empties and destroys the tree with the timer stopped.
void Discard(benchmark::State& state, std::unique_ptr<TOxMTree>& tree)
{
    state.PauseTiming();
    tree->Clear();
    tree.reset();
    state.ResumeTiming();
}

void TreeBuild(benchmark::State& state, bool nested)
{
    for (auto _ : state) {
        state.PauseTiming();
        EvictCaches();
        state.ResumeTiming();
        auto tree = std::make_unique<TOxMTree>();
        Populate(*tree, state.range(0), nested);
        Discard(state, tree);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Into a new, empty stream each time: its growth is part of saving.
void TreeSave(benchmark::State& state, bool nested)
{
    TOxMTree tree;
    Populate(tree, state.range(0), nested);
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<TDirectMemoryStream>();
        EvictCaches();
        state.ResumeTiming();
        tree.SaveToStream(*s);
        benchmark::DoNotOptimize(s->Memory());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    tree.Clear();
}

void TreeLoad(benchmark::State& state, bool nested)
{
    TDirectMemoryStream s;
    {
        TOxMTree tree;
        Populate(tree, state.range(0), nested);
        tree.SaveToStream(s);
        tree.Clear();
    }
    for (auto _ : state) {
        state.PauseTiming();
        EvictCaches();
        state.ResumeTiming();
        auto tree = std::make_unique<TOxMTree>();
        s.SetPosition(0);
        tree->LoadFromStream(s);
        Discard(state, tree);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TreeClear(benchmark::State& state, bool nested)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TOxMTree>();
        Populate(*tree, state.range(0), nested);
        EvictCaches();
        state.ResumeTiming();
        tree->Clear();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define PARDOLIN_TREE_BENCH(fn)                                                                                   \
    BENCHMARK_CAPTURE(fn, flat, false)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(fn, nested, true)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)

PARDOLIN_TREE_BENCH(TreeBuild);
PARDOLIN_TREE_BENCH(TreeSave);
PARDOLIN_TREE_BENCH(TreeLoad);
PARDOLIN_TREE_BENCH(TreeClear);

} // namespace

int main(int argc, char** argv)
{
    bool cold = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold-memory") == 0)
            cold = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchsupport::TakeCacheOption(argc, argv);
    // Setting either threshold also turns off the allocator's own adjustment of both.
    const int threshold = cold ? 128 * 1024 : 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, threshold);
    mallopt(M_TRIM_THRESHOLD, cold ? threshold : 1 << 30);
    benchmark::AddCustomContext("memory", cold ? "cold: large blocks come fresh from the system"
                                               : "warm: freed memory stays with the process");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
