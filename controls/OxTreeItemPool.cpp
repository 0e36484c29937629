#include "controls/OxTreeItemPool.h"

#include "base/SlotPool.h"
#include "controls/OxTree.h"

#include <memory>
#include <vector>

namespace {

struct TPool
{
    // Blocks of at most 4,096 items (under 1 MB): the last block's unused part stays small.
    // No spare blocks: the heap already recycles freed blocks of this size.
    TSlotPool<TOxTreeItem, 4096, 0> Slots;
    std::size_t Live = 0;
    bool Closed = false;
};

// Index Id - 1. Never destroyed: a tree may outlive the statics at exit.
struct TRegistry
{
    std::vector<std::unique_ptr<TPool>> Pools;
    std::vector<std::uint32_t> FreeIds;
};

TRegistry& Registry()
{
    static TRegistry& registry = *new TRegistry;
    return registry;
}

TPool& PoolOf(std::uint32_t Id)
{
    return *Registry().Pools[Id - 1];
}

void Drop(std::uint32_t Id) noexcept
{
    TRegistry& r = Registry();
    r.Pools[Id - 1].reset();
    r.FreeIds.push_back(Id); // room reserved when the id was handed out
}

} // namespace

std::uint32_t TOxTreeItemPool::Open()
{
    TRegistry& r = Registry();
    auto pool = std::make_unique<TPool>();
    if (!r.FreeIds.empty()) {
        const std::uint32_t id = r.FreeIds.back();
        r.FreeIds.pop_back();
        r.Pools[id - 1] = std::move(pool);
        return id;
    }
    r.FreeIds.reserve(r.Pools.size() + 1);
    r.Pools.push_back(std::move(pool));
    return static_cast<std::uint32_t>(r.Pools.size());
}

void TOxTreeItemPool::Close(std::uint32_t Id) noexcept
{
    TPool& pool = PoolOf(Id);
    if (pool.Live == 0)
        Drop(Id);
    else
        pool.Closed = true;
}

TOxTreeItem* TOxTreeItemPool::New(std::uint32_t Id, TCustomOxTree* Tree)
{
    TPool& pool = PoolOf(Id);
    void* slot = pool.Slots.Take();
    TOxTreeItem* item;
    try {
        item = ::new (slot) TOxTreeItem(Tree);
    } catch (...) {
        pool.Slots.Give(slot);
        throw;
    }
    item->FPoolId = Id;
    ++pool.Live;
    return item;
}

void TOxTreeItemPool::Give(std::uint32_t Id, void* Slot) noexcept
{
    TPool& pool = PoolOf(Id);
    pool.Slots.Give(Slot);
    if (--pool.Live != 0)
        return;
    if (pool.Closed)
        Drop(Id);
    else
        pool.Slots.Rewind(); // the next items are carved in address order again
}

void TOxTreeItem::operator delete(TOxTreeItem* Item, std::destroying_delete_t)
{
    const std::uint32_t pool = Item->FPoolId;
    void* const whole = dynamic_cast<void*>(Item);
    Item->~TOxTreeItem();
    if (pool != 0)
        TOxTreeItemPool::Give(pool, whole);
    else
        ::operator delete(whole);
}
