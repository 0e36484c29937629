#pragma once
// TOxMTree: a multi-way tree of untyped data with a stream form. The tree owns its
// nodes, never their Data: the owner frees Data in OnDeleteItem.
//
// Every walk uses an explicit stack, so a tree (or a stream) nested millions of
// levels deep is handled without deep recursion.

#include "base/OxList.h"
#include "platform/core/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>

struct TOxMTreeItem
{
    TOxMTreeItem* Parent = nullptr;
    void* Data = nullptr;
    TOxList List; // the children, in order
};

class TOxMTree
{
public:
    using TOnMTreeItemStreamEvent = std::function<void(TOxMTree* Sender, TOxMTreeItem* Item, TStream& Stream)>;
    using TOnMTreeItemDeleteEvent = std::function<void(TOxMTree* Sender, TOxMTreeItem* Item, void* Data)>;

    TOxMTree();
    TOxMTree(const TOxMTree&) = delete;
    TOxMTree& operator=(const TOxMTree&) = delete;
    // Does not walk the nodes: the owner calls Clear first.
    virtual ~TOxMTree();

    TOxMTreeItem* Root() const { return FRoot; }
    std::int32_t Count() const { return FCount; }

    TOnMTreeItemStreamEvent OnSaveItem;
    TOnMTreeItemStreamEvent OnLoadItem;
    TOnMTreeItemDeleteEvent OnDeleteItem;

    // Appends a node as the last child of Parent (of Root when null).
    TOxMTreeItem* AddItem(TOxMTreeItem* Parent, void* Data);
    // Deletes the node and its subtree, children first, first child first.
    void DeleteItem(TOxMTreeItem* Item);
    void Clear();
    // Moves Item to the end of NewParent's children (Root when null). The caller
    // guarantees that NewParent is not Item nor below it.
    void MoveTo(TOxMTreeItem* Item, TOxMTreeItem* NewParent);

    // Pre-order: each node's child count (signed 32-bit LE), then its data.
    virtual void SaveToStream(TStream& Stream);
    // Appends what the stream holds below Root. A negative count means no children.
    // A stream that ends early raises EReadError; the nodes made so far stay.
    void LoadFromStream(TStream& Stream);

protected:
    virtual void DoSaveItem(TOxMTreeItem* Item, TStream& Stream);
    virtual void DoLoadItem(TOxMTreeItem* Item, TStream& Stream);
    virtual void DoDeleteItem(TOxMTreeItem* Item, void* Data);

private:
    struct TNodePool;
    void FreeNode(TOxMTreeItem* Node) noexcept;

    TOxMTreeItem* FRoot;
    std::int32_t FCount = 0;
    // Nodes below Root come from here rather than one allocation each.
    std::unique_ptr<TNodePool> FPool;
};

// Reads and writes the counts of the stream form.
std::int32_t ReadInt32(TStream& Stream);
void WriteInt32(TStream& Stream, std::int32_t Value);
