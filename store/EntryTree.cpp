/*
 * Ties each entry's lifetime to its node, with entries read from a stream kept in a pool and added
 * ones on the heap.
 */
#include "store/EntryTree.h"

#include "store/RecordStream.h"

#include <new>

TEntryTree::~TEntryTree()
{
    // Must run here: in the base destructor, DoDeleteItem would no longer reach this class and
    // FEntries would be gone.
    Clear();
}

TOxMTreeItem* TEntryTree::AddEntry(TOxMTreeItem* Parent, std::unique_ptr<TEntryRec> Entry)
{
    TOxMTreeItem* item = AddItem(Parent, Entry.get());
    (void)Entry.release(); // the node owns it now
    return item;
}

void TEntryTree::DoSaveItem(TOxMTreeItem* Item, TStream& Stream)
{
    WriteEntryFields(Stream, *Entry(Item));
    TOxMTree::DoSaveItem(Item, Stream);
}

void TEntryTree::DoLoadItem(TOxMTreeItem* Item, TStream& Stream)
{
    // Owned by the node before its fields are read, so a failed read leaks nothing.
    auto* entry = new (FEntries.Take()) TEntryRec;
    Item->Data = entry;
    ReadEntryFields(Stream, *entry);
    TOxMTree::DoLoadItem(Item, Stream);
}

void TEntryTree::DoDeleteItem(TOxMTreeItem* Item, void* Data)
{
    TOxMTree::DoDeleteItem(Item, Data);
    auto* entry = static_cast<TEntryRec*>(Data);
    if (entry == nullptr || !FEntries.Owns(entry)) {
        delete entry;
    } else {
        entry->~TEntryRec();
        FEntries.Give(entry);
    }
    // DeleteItem lowers the count before this call, so the last node sees zero.
    if (Count() == 0)
        FEntries.Rewind();
}
