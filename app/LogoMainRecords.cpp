// The record commands and the view kept in step with the record tree: every view item's Data
// is its record-tree node, whose Data is the entry.

#include "app/LogoMain.h"
#include "app/LogoStrs.h"
#include "app/OxDragObject.h"
#include "app/frmRecProp.h"
#include "platform/core/Wipe.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

TEntryRec* TLogoAppForm::EntryOf(const TOxTreeItem* Item)
{
    if (Item == nullptr || Item->Data == nullptr)
        return nullptr;
    return static_cast<TEntryRec*>(static_cast<TOxMTreeItem*>(Item->Data)->Data);
}

void TLogoAppForm::UpdateRecordControls()
{
    const bool enabled = CurrentItem != nullptr;
    for (QAction* action : {DeleteItem, PropItem, DeletePopItem, PropPopItem})
        action->setEnabled(enabled);
    PropBtn->setEnabled(enabled);
    DelBtn->setEnabled(enabled);
}

void TLogoAppForm::NewFoldItemClick()
{
    AddEntry(true);
}

void TLogoAppForm::NewRecItemClick()
{
    AddEntry(false);
}

void TLogoAppForm::PropItemClick()
{
    EditEntry();
}

void TLogoAppForm::OxTreeItemFocused(TCustomOxTree*)
{
    CurrentItem = OxTree->ItemFocused();
    UpdateRecordControls();
}

void TLogoAppForm::Record1Click()
{
    // The Record menu and the tool buttons act on the entry the view shows focused. An entry
    // inside a collapsed folder (the focus stays when its folder is collapsed, or after a drop
    // into one) is shown nowhere: Delete would take it unseen.
    TOxTreeItem* focused = OxTree->ItemFocused();
    CurrentItem = focused != nullptr && focused->ParentsExpanded() ? focused : nullptr;
    UpdateRecordControls();
}

void TLogoAppForm::OxTreeMouseUp(TCustomOxTree*, TMouseButton Button, TShiftState, std::int32_t X,
                                 std::int32_t Y)
{
    if (Button != mbRight)
        return;
    std::int32_t section = 0;
    TItemPart part = ipOther;
    CurrentItem = OxTree->GetItemAt(X, Y, section, part);
    UpdateRecordControls();
    // The menu belongs to the view: a release dragged off it opens none.
    if (FTreeViewport->rect().contains(X, Y))
        PopupMenu->popup(FTreeViewport->mapToGlobal(QPoint(X, Y)));
}

void TLogoAppForm::OxTreeMenuKey()
{
    TOxTreeItem* item = OxTree->ItemFocused();
    CurrentItem = item;
    UpdateRecordControls();
    QPoint at(0, OxTree->ShowColumns() ? OxTree->HeaderHeight() : 0);
    if (item != nullptr) {
        OxTree->EnsureVisible(item);
        const TRect row = OxTree->GetRowRect(item->VisibleIndex() - OxTree->TopIndex());
        // On the row's bottom edge, so that the item stays in sight; a last row cut off by the
        // view's bottom gets the menu inside the view.
        at = QPoint(row.Left, std::min<int>(row.Bottom, FTreeViewport->height() - 1));
    }
    PopupMenu->popup(FTreeViewport->mapToGlobal(at));
}

void TLogoAppForm::AddEntry(bool IsFolder)
{
    auto entry = std::make_unique<TEntryRec>();
    entry->IsFolder = IsFolder;
    TOxTreeItem* item;
    TOxMTreeItem* node;
    if (const TEntryRec* current = EntryOf(CurrentItem); current != nullptr && current->IsFolder) {
        item = OxTree->Items()->AddItem(CurrentItem);
        node = RecordTree.AddItem(static_cast<TOxMTreeItem*>(CurrentItem->Data), entry.release());
    } else {
        item = OxTree->Items()->AddItem(nullptr);
        node = RecordTree.AddItem(nullptr, entry.release());
    }
    item->Data = node;
    if (IsFolder) {
        item->SetImageIndex(0);
        item->SetStateImageIndex(1);
    } else {
        item->SetImageIndex(2);
    }
    CurrentItem = item;
    if (EditEntry()) {
        item->SetExpanded(true);
        Modified = true;
        DocumentOpen = true;
    } else {
        RecordTree.DeleteItem(node);
        OxTree->Items()->DeleteItem(item);
        CurrentItem = nullptr;
    }
}

bool TLogoAppForm::EditEntry()
{
    TEntryRec* entry = EntryOf(CurrentItem);
    if (entry == nullptr)
        return false;
    if (entry->IsFolder) {
        AnsiString name = FDialogs.InputBox(QString::fromLatin1(SAppCaption),
                                            QString::fromLatin1(SEnterFolderName), entry->SiteName);
        const bool changed = name != entry->SiteName;
        if (changed) {
            Modified = true;
            CurrentItem->SetText(name);
            AssignSecret(entry->SiteName, name);
        }
        SecureWipe(name);
        return changed;
    }
    TRecPropsForm form(FDialogs, this);
    form.Entry = entry;
    form.LoadFromEntry();
    if (FDialogs.ShowModal(form) != mrOk)
        return false;
    form.SaveToEntry();
    ShowEntry(CurrentItem);
    Modified = true;
    return true;
}

void TLogoAppForm::ShowEntry(TOxTreeItem* Item)
{
    const TEntryRec* entry = EntryOf(Item);
    if (entry == nullptr)
        return;
    TOxTreeLock lock(OxTree);
    Item->SetText(entry->SiteName);
    {
        TStringList& columns = Item->ColumnText();
        // The six changes of the list reach the item as one: the view is not sorted, so all
        // that each would do is invalidate the same row again.
        struct TColumnsUpdate
        {
            TStringList& List;
            explicit TColumnsUpdate(TStringList& AList) : List(AList) { List.BeginUpdate(); }
            ~TColumnsUpdate() { List.EndUpdate(); }
        } update(columns);
        columns.Clear();
        for (const AnsiString* text :
             {&entry->URL, &entry->UserName, &entry->Account, &entry->Password, &entry->Info})
            columns.Add(*text);
    }
    if (entry->IsFolder) {
        Item->SetImageIndex(0);
        Item->SetStateImageIndex(1);
    } else {
        Item->SetImageIndex(2);
    }
}

void TLogoAppForm::DeleteItemClick()
{
    if (EntryOf(CurrentItem) == nullptr)
        return;
    const TModalResult answer =
        FDialogs.MessageBox({QString::fromLatin1(SReallyDelete), QString::fromLatin1(SAppCaption),
                             TMsgIcon::Warning, mbYes | mbNo});
    if (answer == mrNo)
        return;
    TOxTreeItem* item = CurrentItem;
    // The keyboard works while the mouse button holds a drag: an entry deleted then is dropped
    // nowhere when the button comes up.
    if (DraggedItem != nullptr && DraggedItem->IsUnder(item))
        DraggedItem = nullptr;
    RecordTree.DeleteItem(static_cast<TOxMTreeItem*>(item->Data));
    item->Data = nullptr;
    OxTree->Items()->DeleteItem(item);
    CurrentItem = nullptr;
    Modified = true;
    // The focus went to a neighbour or the parent, which the commands now act on: in sight, not
    // scrolled away above the rows shown.
    OxTree->EnsureVisible(OxTree->ItemFocused());
}

bool TLogoAppForm::DropAcceptable(const TDragObject* Source, TOxTreeItem* Target) const
{
    // Only entries of this view move, into a folder that is not the entry itself or inside it,
    // or to the top level (empty space below the last row). Records take no drops.
    if (Source == nullptr || &Source->Control() != static_cast<const TDragControl*>(OxTree) ||
        DraggedItem == nullptr)
        return false;
    if (Target == nullptr)
        return true;
    const TEntryRec* entry = EntryOf(Target);
    return entry != nullptr && entry->IsFolder && !Target->IsUnder(DraggedItem);
}

void TLogoAppForm::OxTreeStartDrag(TCustomOxTree*, std::unique_ptr<TDragObject>& DragObject)
{
    DraggedItem = OxTree->ItemFocused();
    DragObject = std::make_unique<TOxDragObject>(*OxTree);
}

void TLogoAppForm::OxTreeDragOver(TCustomOxTree*, TDragObject* Source, std::int32_t, std::int32_t Y,
                                  TDragState, bool& Accept)
{
    Accept = DropAcceptable(Source, OxTree->GetItemAtY(Y));
}

void TLogoAppForm::OxTreeDragDrop(TCustomOxTree*, TDragObject* Source, std::int32_t, std::int32_t Y)
{
    TOxTreeItem* target = OxTree->GetItemAtY(Y);
    if (DropAcceptable(Source, target)) {
        DraggedItem->MoveTo(target);
        RecordTree.MoveTo(static_cast<TOxMTreeItem*>(DraggedItem->Data),
                          target == nullptr ? nullptr : static_cast<TOxMTreeItem*>(target->Data));
        Modified = true;
    }
    DraggedItem = nullptr;
}

void TLogoAppForm::OxTreeEndDrag(TCustomOxTree*, TDragControl*, std::int32_t, std::int32_t)
{
    // A refused or cancelled drag drops nothing; the dragged item is forgotten all the same, so
    // that it is never used after it may have been deleted.
    DraggedItem = nullptr;
}
