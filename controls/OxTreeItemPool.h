#pragma once
// The slot pools of the tree items. Each collection opens one; the items its CreateItem
// makes are carved from it in the order they are made, so a walk in tree order streams
// through memory instead of waiting on every item, and freeing an item is a push on a free
// list. A pool is known by a small id that each item carries: an item moved to another
// tree still finds it, and a pool whose collection is gone stays until its last item goes.

#include <cstdint>

class TCustomOxTree;
class TOxTreeItem;

class TOxTreeItemPool
{
public:
    static std::uint32_t Open();
    // The collection is done with the pool: it goes now or with its last item.
    static void Close(std::uint32_t Id) noexcept;
    // A plain TOxTreeItem in pool Id.
    static TOxTreeItem* New(std::uint32_t Id, TCustomOxTree* Tree);
    // The memory of a pooled item whose destructor has run.
    static void Give(std::uint32_t Id, void* Slot) noexcept;
};
