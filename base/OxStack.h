#pragma once
// TOxStack: a growable last-in-first-out stack of untyped pointers. It owns only
// its buffer; it grows and shrinks by the same rules as TOxList.

#include "platform/core/Exception.h"

#include <cstdint>

class EOxStackError : public Exception
{
    using Exception::Exception;
};

class TOxStack
{
public:
    TOxStack() = default;
    TOxStack(const TOxStack&) = delete;
    TOxStack& operator=(const TOxStack&) = delete;
    ~TOxStack();

    void Push(void* Item);
    void* Pop();
    bool Empty() const { return FCount == 0; }
    void Grow();
    void SetCapacity(std::int32_t NewCapacity);

    std::int32_t Count() const { return FCount; }
    std::int32_t Capacity() const { return FCapacity; }
    void** List() const { return FList; }

private:
    void** FList = nullptr;
    std::int32_t FCount = 0;
    std::int32_t FCapacity = 0;
};
