#pragma once
// Filling the caches with other data before a timed step, as they are when the program
// opens, expands or clears a large tree after other work. Without it a small case stays in
// the last-level cache from one repetition to the next while a large one does not, and the
// growth measured from one to the other is the cache's size rather than the code's.
// "--warm-cache" on a benchmark's command line leaves the caches alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace benchsupport {

inline bool& WarmCache()
{
    static bool warm = false;
    return warm;
}

// Reads a buffer larger than any last-level cache here. Only reads: the lines left behind
// are clean, so the step timed next pays no write-back for making room.
inline void EvictCaches()
{
    if (WarmCache())
        return;
    static const std::vector<std::uint64_t> other(std::size_t(64) << 20 >> 3, 1);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < other.size(); i += 8)
        sum += other[i];
    benchmark::DoNotOptimize(sum);
}

// Takes "--warm-cache" out of the arguments and says in the report how the caches were.
inline void TakeCacheOption(int& Argc, char** Argv)
{
    int kept = 1;
    for (int i = 1; i < Argc; ++i) {
        if (std::strcmp(Argv[i], "--warm-cache") == 0)
            WarmCache() = true;
        else
            Argv[kept++] = Argv[i];
    }
    Argc = kept;
    benchmark::AddCustomContext("caches", WarmCache() ? "warm: left as the last step left them"
                                                      : "evicted before each step");
}

} // namespace benchsupport
