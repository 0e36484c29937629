#include "store/OxMTree.h"

#include <algorithm>
#include <memory>
#include <vector>

std::int32_t ReadInt32(TStream& Stream)
{
    unsigned char bytes[4];
    Stream.ReadBuffer(bytes, 4);
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

void WriteInt32(TStream& Stream, std::int32_t Value)
{
    const auto v = static_cast<std::uint32_t>(Value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Stream.WriteBuffer(bytes, 4);
}

TOxMTree::TOxMTree() : FRoot(new TOxMTreeItem)
{
}

TOxMTree::~TOxMTree()
{
    delete FRoot;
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
    auto node = std::make_unique<TOxMTreeItem>();
    node->Parent = Parent;
    node->Data = Data;
    Parent->List.Add(node.get());
    ++FCount;
    return node.release();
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
        std::unique_ptr<TOxMTreeItem> release(node); // freed also when the handler raises
        --FCount;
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
    WriteInt32(Stream, node->List.Count());
    next.push_back(0);
    while (!next.empty()) {
        std::int32_t& index = next.back();
        if (index < node->List.Count()) {
            node = static_cast<TOxMTreeItem*>(node->List.Get(index++));
            WriteInt32(Stream, node->List.Count());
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
    left.push_back(std::max(ReadInt32(Stream), 0));
    while (!left.empty()) {
        if (left.back() > 0) {
            --left.back();
            node = AddItem(node, nullptr);
            const std::int32_t count = ReadInt32(Stream);
            DoLoadItem(node, Stream);
            left.push_back(std::max(count, 0));
        } else {
            left.pop_back();
            node = node->Parent;
        }
    }
}
