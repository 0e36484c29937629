#pragma once
// Slots for objects of one type, carved from blocks that double in size; a freed slot
// is kept for the next object. A document's 100,000 nodes or entries then cost a dozen
// allocations rather than one each, and lie side by side. The blocks are released with
// the pool; the objects in them are constructed and destroyed by its user.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Under AddressSanitizer a free or not yet carved slot is poisoned, so a use of a freed
// object is still reported although its memory stays in the pool.
#if defined(__SANITIZE_ADDRESS__)
#define PARDOLIN_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARDOLIN_POOL_ASAN 1
#endif
#endif
#ifdef PARDOLIN_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define PARDOLIN_POOL_POISON(Address, Size) ASAN_POISON_MEMORY_REGION(Address, Size)
#define PARDOLIN_POOL_UNPOISON(Address, Size) ASAN_UNPOISON_MEMORY_REGION(Address, Size)
#else
#define PARDOLIN_POOL_POISON(Address, Size) ((void)(Address), (void)(Size))
#define PARDOLIN_POOL_UNPOISON(Address, Size) ((void)(Address), (void)(Size))
#endif

// LargestSlots caps the block size; MaxSpare is how many full-sized blocks of destroyed
// pools are kept for the next one (none: the blocks go back to the heap with the pool).
template <class T, std::size_t LargestSlots = 65536, std::size_t MaxSpare = 64> class TSlotPool
{
public:
    TSlotPool() = default;
    // Full-sized blocks go to a spare list for the next pool of this type, up to a cap:
    // a document closed and another opened then reuses memory already paged in instead of
    // giving it to the system and faulting it back.
    ~TSlotPool()
    {
        for (TBlock& Block : FBlocks) {
            if (Block.Size == LargestBlock && Spare().size() < MaxSpareBlocks) {
                PARDOLIN_POOL_POISON(Block.Slots.get(), Block.Size * sizeof(TSlot));
                Spare().push_back(std::move(Block.Slots));
            } else {
                PARDOLIN_POOL_UNPOISON(Block.Slots.get(), Block.Size * sizeof(TSlot));
            }
        }
    }
    TSlotPool(const TSlotPool&) = delete;
    TSlotPool& operator=(const TSlotPool&) = delete;

    // Raw memory for one T.
    void* Take()
    {
        if (FFree != nullptr) {
            TSlot* slot = FFree;
            PARDOLIN_POOL_UNPOISON(slot, sizeof(TSlot));
            FFree = slot->Next;
            return slot;
        }
        if (FBlock < FBlocks.size() && FUsed == FBlocks[FBlock].Size) {
            ++FBlock;
            FUsed = 0;
        }
        if (FBlock == FBlocks.size()) {
            const std::size_t size =
                FBlocks.empty() ? FirstBlock : std::min(FBlocks.back().Size * 2, LargestBlock);
            FBlocks.reserve(FBlocks.size() + 1);
            if (size == LargestBlock && !Spare().empty()) {
                FBlocks.push_back({std::move(Spare().back()), size});
                Spare().pop_back();
            } else {
                // Not value-initialised: a slot's memory is first touched when it is taken.
                FBlocks.push_back({std::unique_ptr<TSlot[]>(new TSlot[size]), size});
            }
            PARDOLIN_POOL_POISON(FBlocks.back().Slots.get(), size * sizeof(TSlot));
        }
        TSlot* slot = &FBlocks[FBlock].Slots[FUsed++];
        PARDOLIN_POOL_UNPOISON(slot, sizeof(TSlot));
        return slot;
    }

    // Takes back the memory of a T that has been destroyed.
    void Give(void* Slot) noexcept
    {
        auto* slot = static_cast<TSlot*>(Slot);
        slot->Next = FFree;
        FFree = slot;
        PARDOLIN_POOL_POISON(slot, sizeof(TSlot));
    }

    // Every slot is free again: carving restarts at the first block, in address order.
    void Rewind() noexcept
    {
        FFree = nullptr;
        FBlock = 0;
        FUsed = 0;
        for (const TBlock& Block : FBlocks)
            PARDOLIN_POOL_POISON(Block.Slots.get(), Block.Size * sizeof(TSlot));
    }

    bool Owns(const void* Object) const noexcept
    {
        const auto* at = static_cast<const TSlot*>(Object);
        const std::less<const TSlot*> before;
        return std::any_of(FBlocks.begin(), FBlocks.end(), [&](const TBlock& Block) {
            return !before(at, Block.Slots.get()) && before(at, Block.Slots.get() + Block.Size);
        });
    }

private:
    union TSlot {
        TSlot* Next;
        alignas(T) unsigned char Bytes[sizeof(T)];
    };
    struct TBlock
    {
        std::unique_ptr<TSlot[]> Slots;
        std::size_t Size;
    };

    static constexpr std::size_t FirstBlock = LargestSlots < 64 ? LargestSlots : 64;
    static constexpr std::size_t LargestBlock = LargestSlots;
    static constexpr std::size_t MaxSpareBlocks = MaxSpare;

    // Spare blocks of LargestBlock slots. The list is made on first use and never
    // destroyed: a pool with static lifetime (a tree kept for the whole run) may be
    // destroyed at exit after the list would have been, and still hands its blocks to
    // it. Pools of one type are made and destroyed on one thread.
    using TSpare = std::vector<std::unique_ptr<TSlot[]>>;
    static TSpare& Spare()
    {
        static TSpare* spare = new TSpare;
        return *spare;
    }

    std::vector<TBlock> FBlocks;
    TSlot* FFree = nullptr;
    std::size_t FBlock = 0; // the block being carved
    std::size_t FUsed = 0;  // its slots carved so far
};
