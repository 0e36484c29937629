// Build, save, load and Clear of the record tree, flat and ten levels deep, at
// several sizes so that the growth can be read off: 10x the nodes should cost
// about 10x the time.

#include "base/OxTools.h"
#include "store/OxMTree.h"

#include <benchmark/benchmark.h>

namespace {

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

void TreeBuild(benchmark::State& state, bool nested)
{
    for (auto _ : state) {
        TOxMTree tree;
        Populate(tree, state.range(0), nested);
        state.PauseTiming();
        tree.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TreeSave(benchmark::State& state, bool nested)
{
    TOxMTree tree;
    Populate(tree, state.range(0), nested);
    for (auto _ : state) {
        TDirectMemoryStream s;
        tree.SaveToStream(s);
        benchmark::DoNotOptimize(s.Memory());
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
        TOxMTree tree;
        s.SetPosition(0);
        tree.LoadFromStream(s);
        state.PauseTiming();
        tree.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TreeClear(benchmark::State& state, bool nested)
{
    for (auto _ : state) {
        state.PauseTiming();
        TOxMTree tree;
        Populate(tree, state.range(0), nested);
        state.ResumeTiming();
        tree.Clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define PARDOLIN_TREE_BENCH(fn)                                                                          \
    BENCHMARK_CAPTURE(fn, flat, false)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(fn, nested, true)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond)

PARDOLIN_TREE_BENCH(TreeBuild);
PARDOLIN_TREE_BENCH(TreeSave);
PARDOLIN_TREE_BENCH(TreeLoad);
PARDOLIN_TREE_BENCH(TreeClear);

} // namespace
