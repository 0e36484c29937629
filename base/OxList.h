#pragma once
// TOxList: a growable list of untyped pointers with bounds-checked access. It owns
// only its buffer, never what the pointers refer to.
//
// The buffer is a ring: removing the first entry is as cheap as removing the last,
// which keeps emptying a long child list front to back linear. Lists of up to four
// entries keep them inside the object, so the many short child lists of a tree cost
// no allocation of their own. Count, Capacity and the growth and shrink sequences
// are those of a plain array.

#include <cstdint>
#include <iterator>

constexpr std::int32_t MaxListSize = 134217727;

class TOxList
{
public:
    TOxList() = default;
    TOxList(const TOxList&) = delete;
    TOxList& operator=(const TOxList&) = delete;
    virtual ~TOxList();

    std::int32_t Add(void* Item);
    void Insert(std::int32_t Index, void* Item);
    void Delete(std::int32_t Index);
    std::int32_t Remove(void* Item);
    std::int32_t IndexOf(void* Item) const;
    void* Get(std::int32_t Index) const
    {
        if (Index < 0 || Index >= FCount)
            IndexError();
        return FList[Slot(Index)];
    }
    void Put(std::int32_t Index, void* Item);
    void* operator[](std::int32_t Index) const { return Get(Index); }
    void Clear();
    void SetCount(std::int32_t NewCount);
    void SetCapacity(std::int32_t NewCapacity);

    std::int32_t Count() const { return FCount; }
    std::int32_t Capacity() const { return FCapacity; }
    // The entries as one contiguous array of Count pointers (null while Capacity is 0).
    void** List();

    // The last entry; the list must not be empty.
    void* Last() const { return Get(FCount - 1); }

protected:
    virtual void Grow();

private:
    [[noreturn]] static void IndexError();
    std::int32_t Slot(std::int32_t Index) const
    {
        const std::int32_t slot = FHead + Index;
        return slot >= FCapacity ? slot - FCapacity : slot;
    }
    void Shrink();
    void Reallocate(std::int32_t NewCapacity);

    static constexpr std::int32_t InlineCapacity = 4;
    void* FInline[InlineCapacity];
    void** FList = nullptr;
    std::int32_t FHead = 0;
    std::int32_t FCount = 0;
    std::int32_t FCapacity = 0;
};

// The growth step of both containers: how much a full container of Capacity grows by.
std::int32_t OxGrowthStep(std::int32_t Capacity);

// A typed view over a TOxList whose entries all point to T.
template <class T>
class TOxListOf
{
public:
    explicit TOxListOf(const TOxList& List) : FList(List) {}

    std::int32_t Count() const { return FList.Count(); }
    T* operator[](std::int32_t Index) const { return static_cast<T*>(FList.Get(Index)); }

    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;
        iterator(const TOxList& List, std::int32_t Index) : FList(&List), FIndex(Index) {}
        T* operator*() const { return static_cast<T*>(FList->Get(FIndex)); }
        iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        bool operator==(const iterator& Other) const { return FIndex == Other.FIndex; }

    private:
        const TOxList* FList;
        std::int32_t FIndex;
    };
    iterator begin() const { return iterator(FList, 0); }
    iterator end() const { return iterator(FList, FList.Count()); }

private:
    const TOxList& FList;
};
