#pragma once
// A record tree that owns a TEntryRec in every node's Data and reads and writes the
// entries itself: the document model of everything that has no window (the
// command-line companion, tests, fuzzing). The window keeps its own handlers, which
// also build its view.

#include "store/EntryRec.h"
#include "store/OxMTree.h"
#include "base/SlotPool.h"

#include <memory>

class TEntryTree : public TOxMTree
{
public:
    TEntryTree() = default;
    ~TEntryTree() override;

    // Appends Entry as the last child of Parent (of Root when null) and owns it.
    TOxMTreeItem* AddEntry(TOxMTreeItem* Parent, std::unique_ptr<TEntryRec> Entry);

    // The entry of a node below Root; null only for a node whose read failed.
    static TEntryRec* Entry(const TOxMTreeItem* Item) { return static_cast<TEntryRec*>(Item->Data); }

protected:
    void DoSaveItem(TOxMTreeItem* Item, TStream& Stream) override;
    void DoLoadItem(TOxMTreeItem* Item, TStream& Stream) override;
    void DoDeleteItem(TOxMTreeItem* Item, void* Data) override;

private:
    // The entries read from a stream; those handed to AddEntry stay separate allocations.
    TSlotPool<TEntryRec> FEntries;
};
