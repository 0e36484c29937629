/*
 * Keeps the stack in one realloc'd array that grows when Push finds it full and halves when Pop
 * leaves it under half used.
 */
#include "base/OxStack.h"

#include "base/OxList.h"

#include <cstdlib>
#include <new>

TOxStack::~TOxStack()
{
    std::free(FList);
}

void TOxStack::Grow()
{
    SetCapacity(FCapacity + OxGrowthStep(FCapacity));
}

void TOxStack::SetCapacity(std::int32_t NewCapacity)
{
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        throw EOxStackError("Invalid OxStack capacity.");
    if (NewCapacity == FCapacity)
        return;
    void** buffer = nullptr;
    // Zero is handled apart because realloc with size 0 does not portably free the buffer.
    if (NewCapacity > 0) {
        buffer = static_cast<void**>(std::realloc(FList, std::size_t(NewCapacity) * sizeof(void*)));
        if (buffer == nullptr)
            throw std::bad_alloc(); // realloc left the old buffer in place
    } else {
        std::free(FList);
    }
    FList = buffer;
    FCapacity = NewCapacity;
}

void TOxStack::Push(void* Item)
{
    if (FCount == FCapacity)
        Grow();
    FList[FCount++] = Item;
}

void* TOxStack::Pop()
{
    if (FCount == 0)
        throw EOxStackError("OxStack is empty.");
    void* item = FList[--FCount];
    // At capacity 8, popping the fourth item leaves 3, below the half of 4, so capacity becomes 4.
    const std::int32_t half = FCapacity / 2;
    if (half > FCount)
        SetCapacity(half);
    return item;
}
