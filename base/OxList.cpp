#include "base/OxList.h"

#include "platform/core/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

void TOxList::IndexError()
{
    throw EListError("List index out of bounds.");
}

std::int32_t OxGrowthStep(std::int32_t Capacity)
{
    if (Capacity > 64)
        return Capacity / 4;
    if (Capacity > 8)
        return 16;
    return 4;
}

TOxList::~TOxList()
{
    if (FList != FInline)
        std::free(FList);
}

void TOxList::Grow()
{
    SetCapacity(FCapacity + OxGrowthStep(FCapacity));
}

void TOxList::SetCapacity(std::int32_t NewCapacity)
{
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        IndexError();
    if (NewCapacity == FCapacity)
        return;
    // The common cases of a tree's many short child lists, without moving anything.
    if (NewCapacity == 0) {
        if (FList != FInline)
            std::free(FList);
        FList = nullptr;
        FHead = 0;
        FCapacity = 0;
        return;
    }
    // Only a ring that does not wrap: one that does would find its entries past the old end.
    if (NewCapacity <= InlineCapacity && FList == FInline &&
        FHead + FCount <= std::min(NewCapacity, FCapacity)) {
        FCapacity = NewCapacity;
        return;
    }
    if (NewCapacity > InlineCapacity && FCapacity > InlineCapacity) {
        Reallocate(NewCapacity);
        return;
    }
    void** buffer = nullptr;
    if (NewCapacity > InlineCapacity) {
        buffer = static_cast<void**>(std::malloc(std::size_t(NewCapacity) * sizeof(void*)));
        if (buffer == nullptr)
            throw std::bad_alloc(); // the old buffer and fields stay as they were
    } else if (NewCapacity > 0) {
        buffer = FList == FInline ? nullptr : FInline;
    }
    if (buffer != nullptr) {
        for (std::int32_t i = 0; i < FCount; ++i)
            buffer[i] = FList[Slot(i)];
    } else if (NewCapacity > 0) {
        // Staying inline with a smaller capacity: line the entries up at the start.
        List();
        buffer = FInline;
    }
    if (FList != FInline)
        std::free(FList);
    FList = buffer;
    FHead = 0;
    FCapacity = NewCapacity;
}

// From one allocated buffer to another. realloc resizes in place where it can, and a
// large buffer is moved by remapping its pages, so a list grown to a million entries
// is not copied into fresh memory (and faulted in) at every growth step.
void TOxList::Reallocate(std::int32_t NewCapacity)
{
    const std::int32_t tail = FCapacity - FHead; // entries from FHead to the buffer's end
    const bool wraps = FCount > tail;
    if (NewCapacity < FCapacity && (wraps || FHead + FCount > NewCapacity)) {
        // Shrinking: the entries first move into the part that is kept.
        if (wraps)
            std::rotate(FList, FList + FHead, FList + FCapacity);
        else
            std::memmove(FList, FList + FHead, std::size_t(FCount) * sizeof(void*));
        FHead = 0;
    }
    auto* buffer = static_cast<void**>(std::realloc(FList, std::size_t(NewCapacity) * sizeof(void*)));
    if (buffer == nullptr)
        throw std::bad_alloc(); // the old buffer is kept; its entries are only lined up
    if (NewCapacity > FCapacity && wraps) {
        // Growing a ring that wraps: the entries up to the old end go to the new end.
        const std::int32_t head = NewCapacity - tail;
        std::memmove(buffer + head, buffer + FHead, std::size_t(tail) * sizeof(void*));
        FHead = head;
    }
    FList = buffer;
    FCapacity = NewCapacity;
}

void TOxList::SetCount(std::int32_t NewCount)
{
    if (NewCount < 0 || NewCount > MaxListSize)
        IndexError();
    if (NewCount > FCapacity)
        SetCapacity(NewCount);
    for (std::int32_t i = FCount; i < NewCount; ++i)
        FList[Slot(i)] = nullptr;
    FCount = NewCount;
}

void TOxList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

std::int32_t TOxList::Add(void* Item)
{
    if (FCount == FCapacity)
        Grow();
    FList[Slot(FCount)] = Item;
    return FCount++;
}

void TOxList::Insert(std::int32_t Index, void* Item)
{
    if (Index < 0 || Index > FCount)
        IndexError();
    if (FCount == FCapacity)
        Grow();
    if (Index < FCount / 2) {
        // Move the entries before Index one slot towards the front.
        FHead = FHead == 0 ? FCapacity - 1 : FHead - 1;
        for (std::int32_t i = 0; i < Index; ++i)
            FList[Slot(i)] = FList[Slot(i + 1)];
    } else {
        for (std::int32_t i = FCount; i > Index; --i)
            FList[Slot(i)] = FList[Slot(i - 1)];
    }
    FList[Slot(Index)] = Item;
    ++FCount;
}

void TOxList::Delete(std::int32_t Index)
{
    if (Index < 0 || Index >= FCount)
        IndexError();
    if (Index < FCount / 2) {
        for (std::int32_t i = Index; i > 0; --i)
            FList[Slot(i)] = FList[Slot(i - 1)];
        FHead = Slot(1);
    } else {
        for (std::int32_t i = Index; i < FCount - 1; ++i)
            FList[Slot(i)] = FList[Slot(i + 1)];
    }
    --FCount;
    Shrink();
}

void TOxList::Shrink()
{
    const std::int32_t half = FCapacity / 2;
    if (half <= FCount)
        return;
    // Giving memory back may fail too; the entry is gone already, and the larger buffer serves.
    try {
        SetCapacity(half);
    } catch (const std::bad_alloc&) {
    }
}

std::int32_t TOxList::IndexOf(void* Item) const
{
    for (std::int32_t i = 0; i < FCount; ++i)
        if (FList[Slot(i)] == Item)
            return i;
    return -1;
}

std::int32_t TOxList::Remove(void* Item)
{
    const std::int32_t index = IndexOf(Item);
    if (index >= 0)
        Delete(index);
    return index;
}

void TOxList::Put(std::int32_t Index, void* Item)
{
    if (Index < 0 || Index >= FCount)
        IndexError();
    FList[Slot(Index)] = Item;
}

void** TOxList::List()
{
    if (FHead != 0 && FList != nullptr) {
        std::rotate(FList, FList + FHead, FList + FCapacity);
        FHead = 0;
    }
    return FList;
}
