#include "base/SlotPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct TItem
{
    std::uint64_t Words[4];
};

// Takes slots until one comes from a block of the largest size, and returns it.
void* TakeUntilLargestBlock(TSlotPool<TItem>& Pool, std::vector<void*>& Taken)
{
    // Blocks hold 64, 128, ... 65536 slots: the first slot past their sum lies in a full-sized one.
    std::size_t before = 0;
    for (std::size_t size = 64; size < 65536; size *= 2)
        before += size;
    for (std::size_t i = 0; i <= before; ++i)
        Taken.push_back(Pool.Take());
    return Taken.back();
}

TEST(SlotPool, FreedSlotsAreReusedAndCarvingRestartsAfterRewind)
{
    TSlotPool<TItem> pool;
    void* a = pool.Take();
    void* b = pool.Take();
    EXPECT_NE(a, b);
    pool.Give(a);
    EXPECT_EQ(pool.Take(), a);
    pool.Rewind();
    EXPECT_EQ(pool.Take(), a); // the first slot of the first block again
    EXPECT_TRUE(pool.Owns(b));
    TItem outside{};
    EXPECT_FALSE(pool.Owns(&outside));
}

TEST(SlotPool, AFullSizedBlockOfADestroyedPoolServesTheNextPool)
{
    void* large = nullptr;
    {
        TSlotPool<TItem> first;
        std::vector<void*> taken;
        large = TakeUntilLargestBlock(first, taken);
    }
    TSlotPool<TItem> second;
    std::vector<void*> taken;
    TakeUntilLargestBlock(second, taken);
    EXPECT_TRUE(second.Owns(large));
}

// A pool with static lifetime is destroyed at exit, after anything made later, the
// spare list included; its blocks must still have somewhere to go.
TEST(SlotPoolDeathTest, APoolDestroyedAtExitAfterTheSpareListWasMade)
{
    struct TExitItem
    {
        std::uint64_t Word;
    };
    using TPool = TSlotPool<TExitItem, 64, 4>;
    EXPECT_EXIT(
        {
            static TPool late; // made before the spare list, so destroyed after it
            {
                TPool early;
                early.Take(); // makes the spare list; its block goes there
            }
            late.Take(); // takes that block back, leaving the list empty but with room
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
