#include "store/OxMTree.h"

#include "store/PlainMemory.h"
#include "base/SlotPool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

std::int32_t Int32At(const unsigned char* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// Memory: the stream when it is a plain memory stream, whose bytes are then read in
// place; the stream calls only when four bytes are not there (and raise the error).
std::int32_t ReadCount(TStream& Stream, TMemoryStream* Memory)
{
    if (Memory != nullptr) {
        const std::int64_t at = Memory->TMemoryStream::Seek(0, TSeekOrigin::soCurrent);
        if (at + 4 <= Memory->TMemoryStream::Size()) {
            Memory->TMemoryStream::Seek(at + 4, TSeekOrigin::soBeginning);
            return Int32At(static_cast<const unsigned char*>(Memory->Memory()) + at);
        }
    }
    unsigned char bytes[4];
    Stream.ReadBuffer(bytes, 4);
    return Int32At(bytes);
}

} // namespace

std::int32_t ReadInt32(TStream& Stream)
{
    return ReadCount(Stream, ReadableMemoryStream(Stream));
}

namespace {

void WriteCount(TStream& Stream, TMemoryStream* Memory, std::int32_t Value)
{
    const auto v = static_cast<std::uint32_t>(Value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    if (Memory != nullptr)
        std::memcpy(Memory->WritePointer(4), bytes, 4);
    else
        Stream.WriteBuffer(bytes, 4);
}

} // namespace

void WriteInt32(TStream& Stream, std::int32_t Value)
{
    WriteCount(Stream, PlainMemoryStream(Stream), Value);
}

// Nodes below Root come from a pool; once the tree holds no node its blocks are carved
// again from their start.
struct TOxMTree::TNodePool : TSlotPool<TOxMTreeItem>
{
};

TOxMTree::TOxMTree() : FRoot(new TOxMTreeItem), FPool(std::make_unique<TNodePool>())
{
}

TOxMTree::~TOxMTree()
{
    delete FRoot;
}

void TOxMTree::FreeNode(TOxMTreeItem* Node) noexcept
{
    Node->~TOxMTreeItem();
    if (FCount == 0)
        FPool->Rewind();
    else
        FPool->Give(Node);
}

void TOxMTree::DoSaveItem(TOxMTreeItem* Item, TStream& Stream)
{
    if (OnSaveItem)
        OnSaveItem(this, Item, Stream);
}

void TOxMTree::DoLoadItem(TOxMTreeItem* Item, TStream& Stream)
{
    if (OnLoadItem)
        OnLoadItem(this, Item, Stream);
}

void TOxMTree::DoDeleteItem(TOxMTreeItem* Item, void* Data)
{
    if (OnDeleteItem)
        OnDeleteItem(this, Item, Data);
}

TOxMTreeItem* TOxMTree::AddItem(TOxMTreeItem* Parent, void* Data)
{
    if (Parent == nullptr)
        Parent = FRoot;
    void* slot = FPool->Take();
    auto* node = new (slot) TOxMTreeItem;
    node->Parent = Parent;
    node->Data = Data;
    try {
        Parent->List.Add(node);
    } catch (...) {
        FreeNode(node);
        throw;
    }
    ++FCount;
    return node;
}

void TOxMTree::DeleteItem(TOxMTreeItem* Item)
{
    if (Item == nullptr)
        return;
    TOxMTreeItem* node = Item;
    for (;;) {
        // Descend to the first leaf: children go before their parent, first child first.
        while (node->List.Count() > 0)
            node = static_cast<TOxMTreeItem*>(node->List.Get(0));
        TOxMTreeItem* parent = node->Parent;
        const bool last = node == Item;
        node->List.Clear();
        // Below Item the node being removed is always its parent's first child.
        if (last)
            parent->List.Remove(node);
        else
            parent->List.Delete(0);
        --FCount;
        // Freed also when the handler raises.
        struct TRelease
        {
            TOxMTree* Tree;
            TOxMTreeItem* Node;
            ~TRelease() { Tree->FreeNode(Node); }
        } release{this, node};
        DoDeleteItem(node, node->Data);
        if (last)
            return;
        node = parent;
    }
}

void TOxMTree::Clear()
{
    while (FRoot->List.Count() > 0)
        DeleteItem(static_cast<TOxMTreeItem*>(FRoot->List.Get(0)));
}

void TOxMTree::MoveTo(TOxMTreeItem* Item, TOxMTreeItem* NewParent)
{
    if (Item == nullptr)
        return;
    if (NewParent == nullptr)
        NewParent = FRoot;
    Item->Parent->List.Remove(Item);
    NewParent->List.Add(Item);
    Item->Parent = NewParent;
}

void TOxMTree::SaveToStream(TStream& Stream)
{
    // next[d] is the index of the next child to write at depth d; the node at each
    // depth is reached through Parent, so the stack holds one integer per level.
    std::vector<std::int32_t> next;
    TOxMTreeItem* node = FRoot;
    TMemoryStream* memory = PlainMemoryStream(Stream);
    if (memory != nullptr) {
        // The counts alone take four bytes a node: room for them at once, rather than
        // growing (and copying and wiping) the buffer a dozen times on the way.
        const auto end = std::size_t(memory->TMemoryStream::Seek(0, TSeekOrigin::soCurrent)) +
                         4 * (std::size_t(FCount) + 1);
        if (memory->Capacity() < end)
            memory->SetCapacity(end);
    }
    WriteCount(Stream, memory, node->List.Count());
    next.push_back(0);
    while (!next.empty()) {
        std::int32_t& index = next.back();
        const TOxList& list = node->List;
        if (index < list.Count()) {
            node = static_cast<TOxMTreeItem*>(list.Get(index++));
            WriteCount(Stream, memory, node->List.Count());
            DoSaveItem(node, Stream);
            next.push_back(0);
        } else {
            next.pop_back();
            node = node->Parent;
        }
    }
}

void TOxMTree::LoadFromStream(TStream& Stream)
{
    // left[d] is the number of children still to read at depth d.
    std::vector<std::int32_t> left;
    TOxMTreeItem* node = FRoot;
    TMemoryStream* memory = ReadableMemoryStream(Stream);
    left.push_back(std::max(ReadCount(Stream, memory), 0));
    while (!left.empty()) {
        if (left.back() > 0) {
            --left.back();
            node = AddItem(node, nullptr);
            const std::int32_t count = ReadCount(Stream, memory);
            DoLoadItem(node, Stream);
            left.push_back(std::max(count, 0));
        } else {
            left.pop_back();
            node = node->Parent;
        }
    }
}
