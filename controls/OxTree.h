#pragma once
// TOxTree: the component pack's multi-column tree view. A scroll area whose viewport is the
// client area, holding its items (TOxTreeItem, owned through TOxTreeItems) and an embedded
// column header. Layout work is batched by the nesting update lock IsUpdating.
//
// The class spans several files by concern: OxTreeItem.cpp (items), OxTreeItems.cpp
// (collection and walks), OxTreeStream.cpp (the "Data" format and the text export),
// OxTreeCore.cpp (properties, lock, focus and selection), OxTreeRows.cpp (rows, scrolling,
// hit tests), OxTreeScroll.cpp (a line scroll that moves pixels), OxTreeHeader.cpp (header
// coupling), OxTreePaint.cpp (the paint pass), OxTreePaintRow.cpp (a row's cells, the main
// cell), OxTreeMouse.cpp (mouse and selection), OxTreeMouseHints.cpp (line hints),
// OxTreeDrag.cpp (drag and drop) and OxTreeKeys.cpp (keys).

#include "base/OxList.h"
#include "controls/OxHeader.h"
#include "controls/OxImgLst.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"
#include "platform/gui/DragObject.h"
#include "platform/gui/Filer.h"
#include "platform/gui/Font.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/HintWindow.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Input.h"
#include "platform/gui/Timer.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

class TStream;
class QAccessibleInterface;
class QComboBox;
class QScrollBar;
class TCustomOxTree;
class TOxTreeItem;
class TOxTreeItems;
class TTreePaintText;
class TTreeTextCache;

class EOxTreeError : public Exception
{
    using Exception::Exception;
};

// Bit numbers of TOxTreeItem::State.
enum TItemState : std::uint8_t {
    isFocused = 1,
    isSelected = 2,
    isMarked = 3,
    isUnderlined = 4,
    isBold = 5,
    isItalic = 6,
    isExpanded = 7,
    isStrikeOut = 9,
};
using TItemStates = std::uint16_t;

constexpr TItemStates StateBit(int Bit)
{
    return static_cast<TItemStates>(1u << Bit);
}

enum TItemChangeMode { icmText, icmState };
enum TItemPart { ipButton, ipText, ipColumn, ipOther, ipPicture };
enum TSTSelModes { smSimple, smUsual };
enum TSortDirs { sdAscend, sdDescend };
enum TSortModes { smNone, smAdd, smClick, smAddClick };
enum TSortTypes { stCustom, stText, stNumber, stFloating, stDateTime, stDate, stTime };
enum THintModes { shmNone, shmLong, shmAll };
enum TDragTargetDraw { ColorFrame, ColorRect, SelColorRect };
enum TBorderStyle { bsNone, bsSingle };

using TNotifyEvent = std::function<void(TCustomOxTree* Sender)>;
using TColumnNotifyEvent = std::function<void(TCustomOxTree* Sender, std::int32_t SectionIndex)>;
using TOnValidateEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, TOxHeaderSection* Section,
                                            const AnsiString& Text, bool& Accept)>;
using TOnItemDrawEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, TCanvas& Surface, const TRect& R,
                                            std::int32_t SectionIndex)>;
using TOnShowHintEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, AnsiString& Text,
                                            THintWindow* HintWindow, TPoint MousePos, bool& DoShowHint)>;
using TOnItemExpandEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item)>;
using TOnItemChangeEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, TItemChangeMode ItemChangeMode)>;
using TOnCompareItems = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item1, TOxTreeItem* Item2, std::int32_t& res)>;
using TOnItemExpanding = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, bool& CanProcess)>;
using TOnPicDrawEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, std::int32_t& ImageIndex)>;
using THotTrackEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* OldItem, TOxTreeItem* NewItem)>;
using TEditRequestEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, TOxHeaderSection* Section)>;
using TComboEditShowEvent =
    std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, TOxHeaderSection* Section, QComboBox* Combobox)>;
using TValidateComboEvent = std::function<void(TCustomOxTree* Sender, TOxTreeItem* Item, TOxHeaderSection* Section,
                                               QComboBox* Combo, bool& Accept)>;

// The platform's mouse, key and drag events.
using TMouseEvent =
    std::function<void(TCustomOxTree* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TMouseMoveEvent = std::function<void(TCustomOxTree* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TKeyEvent = std::function<void(TCustomOxTree* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TCustomOxTree* Sender, char& Key)>;
using TStartDragEvent = std::function<void(TCustomOxTree* Sender, std::unique_ptr<TDragObject>& DragObject)>;
using TDragOverEvent = std::function<void(TCustomOxTree* Sender, TDragObject* Source, std::int32_t X, std::int32_t Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TCustomOxTree* Sender, TDragObject* Source, std::int32_t X, std::int32_t Y)>;
using TEndDragEvent = std::function<void(TCustomOxTree* Sender, TDragControl* Target, std::int32_t X, std::int32_t Y)>;

// Virtual-key codes as the key events report them (the platform's numbering); 0 for keys
// without one.
enum : std::uint16_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_F1 = 0x70,
};
std::uint16_t VirtualKeyFromQt(int Key, Qt::KeyboardModifiers Modifiers);

// Walk callback: clear ContinueIterate to end the walk.
using TIterateProc = void (*)(TOxTreeItem* Item, std::int32_t Index, bool& ContinueIterate, void* IterateData,
                              TCustomOxTree* Tree);

// The visible order as ExpandAll's own walk lists it: when every item ends expanded and
// nothing else touched the order meanwhile, it is the tree's order and no second pass over
// the items is needed.
struct TOxTreeOrderWalk
{
    TCustomOxTree* Tree;
    std::vector<TOxTreeItem*> Order;
    std::vector<std::int32_t> Levels;
    // Cleared by a veto or an item of another tree: the order is then built afresh.
    bool Complete = true;
};

// One node of the tree view. Items never draw themselves; a change either invalidates the
// item's row or, under the tree's update lock, only marks the deferred refresh.
class TOxTreeItem : public TPersistent
{
    // What the walks, expansion and deletion touch comes first, within one cache line: a
    // large tree's items do not fit in the cache, and every pass over them pays per line.
    TItemStates FState = 0;
    // Position in the tree's cached visible order; checked against it before use.
    std::int32_t FVisPos = -1;
    std::unique_ptr<TOxList> FChildList;
    TOxTreeItem* FParentItem = nullptr;
    TCustomOxTree* FTree = nullptr;
    TOxTreeItems* FCollection = nullptr;

public:
    explicit TOxTreeItem(TCustomOxTree* Tree);
    TOxTreeItem(const TOxTreeItem&) = delete;
    TOxTreeItem& operator=(const TOxTreeItem&) = delete;
    ~TOxTreeItem() override;
    // An item the collection made lies in its slot pool (OxTreeItemPool.cpp) and goes back
    // there; one made with new (a subclass's CreateItem, the hidden root) goes back to the
    // heap. A subclass with an operator new of its own needs its own destroying delete.
    void operator delete(TOxTreeItem* Item, std::destroying_delete_t);

    // Copies another item with its subtree; any other source raises the assignment error.
    void Assign(const TPersistent& Source) override;
    std::string ClassName() const override { return "TOxTreeItem"; }
    virtual void SetText(const AnsiString& Value);
    virtual void ReadData(TStream& Stream);
    virtual void WriteData(TStream& Stream);

    TItemStates State() const { return FState; }
    const AnsiString& Text() const { return FText; }
    TStringList& ColumnText() { return FColumnText; }
    const TStringList& ColumnText() const { return FColumnText; }
    const TOxList& Children() const;
    TCustomOxTree* Tree() const { return FTree; }
    TOxTreeItems* Collection() const { return FCollection; }
    TOxTreeItem* ParentItem() const { return FParentItem; }
    // The collection's hidden root (the root is its own); null until the item is inserted.
    TOxTreeItem* RootItem() const;

    TOxTreeItem* Parent() const;
    std::int32_t Level() const;
    std::int32_t Index() const;
    std::int32_t IndexOfChild(const TOxTreeItem* Child) const;
    std::int32_t VisibleIndex() const;
    bool HasChildren() const { return ChildCount() > 0; }
    std::int32_t ChildCount() const { return FChildList ? FChildList->Count() : 0; }
    TOxTreeItem* Child(std::int32_t Index) const { return static_cast<TOxTreeItem*>(Children().Get(Index)); }
    TOxTreeItem* GetFirstChild() const;
    TOxTreeItem* GetNextChild(const TOxTreeItem* Child) const;
    TOxTreeItem* GetPrevChild(const TOxTreeItem* Child) const;
    bool ParentsExpanded() const;
    bool IsUnder(const TOxTreeItem* Item) const;

    std::int32_t ImageIndex() const { return FImageIndex; }
    void SetImageIndex(std::int32_t Value);
    std::int32_t StateImageIndex() const { return FStateImageIndex; }
    void SetStateImageIndex(std::int32_t Value);

    bool Expanded() const { return IsState(isExpanded); }
    void SetExpanded(bool Value);
    bool IsState(std::int32_t Index) const { return Index <= 15 && Index >= 0 && (FState & StateBit(Index)) != 0; }
    void SetState(std::int32_t Index, bool Value);
    bool Focused() const { return IsState(isFocused); }
    void SetFocused(bool Value) { SetState(isFocused, Value); }
    bool Selected() const { return IsState(isSelected); }
    void SetSelected(bool Value) { SetState(isSelected, Value); }
    bool Marked() const { return IsState(isMarked); }
    void SetMarked(bool Value) { SetState(isMarked, Value); }
    bool Underlined() const { return IsState(isUnderlined); }
    void SetUnderlined(bool Value) { SetState(isUnderlined, Value); }
    bool Bold() const { return IsState(isBold); }
    void SetBold(bool Value) { SetState(isBold, Value); }
    bool Italic() const { return IsState(isItalic); }
    void SetItalic(bool Value) { SetState(isItalic, Value); }

    // Adds or removes state bits without events or refresh (selection and focus bookkeeping
    // of the tree); the visible order follows a change of isExpanded.
    void IncludeState(std::int32_t Bit);
    void ExcludeState(std::int32_t Bit);

    std::int32_t AddChild(TOxTreeItem* Child);
    void RemoveChild(TOxTreeItem* Child);
    void DeleteChild(TOxTreeItem* Child);
    void DeleteChildren();
    void MoveTo(TOxTreeItem* NewParent);
    void MoveToIns(TOxTreeItem* NewParent, std::int32_t Index);
    // Swaps two children in place (the sorting uses it); no events, no refresh.
    void ExchangeChildren(std::int32_t Index1, std::int32_t Index2);
    // Orders the children by the tree's CompareItems (not stable); with Recursive every level
    // below too. Raises no item events.
    void Sort(bool Recursive);

    void Expand(bool Recursive);
    void Collapse(bool Recursive);
    void MakeVisible();
    void RedrawItem(bool DoCheck);

    // Grouped by size: a tree holds many items.
    void* Data = nullptr;
    TColor Color = clBlack;
    TColor RowBkColor = clBlack;
    std::int32_t TextLeft = 0;
    std::int32_t TextRight = 0;
    bool ParentColors = true;
    bool ParentStyle = true;
    bool ImageDrawn = false;
    bool ForceButtons = false;

protected:
    void ColumnTextChanged();

private:
    friend class TOxTreeItems;
    friend class TCustomOxTree;
    friend class TOxTreeItemPool;

    void RowRefresh();
    void SetStateBits(TItemStates Value);
    void ExpandOne(bool Expanding, bool& Proceed, TOxTreeOrderWalk* Walk = nullptr, std::int32_t Level = 0);
    void ExpandFinish(bool Expanding);
    void ExpandCollapse(bool Expanding, bool Recursive, TOxTreeOrderWalk* Walk = nullptr);
    void DeleteOne(TOxTreeItem* Child);
    std::int32_t ReadRecordFields(TStream& Stream);
    void WriteRecord(TStream& Stream) const;
    void CopyFields(const TOxTreeItem& Source);
    TOxList& ChildList();
    void ReserveColumnTexts(std::int32_t Count);
    // Starts loading the hot fields of Parent's child Index, when Index < Count, while a walk
    // is still busy with an earlier child: a large tree's items are not in the cache, and a
    // walk that waits for each in turn pays the full memory latency per item.
    // How far ahead: enough children to cover the latency with the work on those between.
    static constexpr std::int32_t PrefetchAhead = 8;
    static void PrefetchForDeletion(const TOxTreeItem* Parent, std::int32_t Index);
    static void PrefetchChild(const TOxTreeItem* Parent, std::int32_t Index, std::int32_t Count)
    {
        if (Index >= Count)
            return;
        const auto* item = static_cast<const TOxTreeItem*>(Parent->FChildList->Get(Index));
        __builtin_prefetch(item);
        __builtin_prefetch(&item->FCollection);
    }
    // The same for the children a walk entering Parent reaches before its look-ahead does.
    static void PrefetchFirstChildren(const TOxTreeItem* Parent, std::int32_t Count)
    {
        for (std::int32_t i = 0; i < PrefetchAhead && i < Count; ++i)
            PrefetchChild(Parent, i, Count);
    }

    std::int32_t FImageIndex = -1;
    std::int32_t FStateImageIndex = -1;
    // The slot pool holding the item, 0 for the heap; fills what would be padding.
    std::uint32_t FPoolId = 0;
    AnsiString FText;
    TStringList FColumnText;
};

// All items of one tree: the hidden root whose children are the top-level items, the item
// count, the walks in display order and the "Data" form-file property.
class TOxTreeItems : public TPersistent
{
public:
    explicit TOxTreeItems(TCustomOxTree* Owner);
    TOxTreeItems(const TOxTreeItems&) = delete;
    TOxTreeItems& operator=(const TOxTreeItems&) = delete;
    ~TOxTreeItems() override;

    // "Data", stored only when there are items.
    void DefineProperties(TFiler& Filer) override;
    void Assign(const TPersistent& Source) override;
    std::string ClassName() const override { return "TOxTreeItems"; }
    virtual void ReadData(TStream& Stream);
    virtual void WriteData(TStream& Stream);
    virtual TOxTreeItem* CreateItem(TCustomOxTree* Owner);

    TCustomOxTree* Owner() const { return FOwner; }
    std::int32_t Count() const { return FCount; }
    TOxTreeItem* RootItem() const { return FRootItem.get(); }

    TOxTreeItem* AddItem(TOxTreeItem* Parent);
    void DeleteItem(TOxTreeItem* Item);
    void Clear();

    TOxTreeItem* GetVisItem(std::int32_t Index) const;
    std::int32_t GetVisIndex(const TOxTreeItem* Item) const;
    void Iterate(bool VisibleOnly, TIterateProc IterateProc, void* IterateData) const;
    void IterateBackward(bool VisibleOnly, TIterateProc IterateProc, void* IterateData) const;

    // The same walks for callers that want a closure; return false to stop.
    void ForEach(bool VisibleOnly, const std::function<bool(TOxTreeItem* Item, std::int32_t Index)>& Proc) const;
    void ForEachBackward(bool VisibleOnly,
                         const std::function<bool(TOxTreeItem* Item, std::int32_t Index)>& Proc) const;

    // The forward walk with each item's Level, without climbing to the root per item.
    void ForEachWithLevel(bool VisibleOnly,
                          const std::function<bool(TOxTreeItem* Item, std::int32_t Index, std::int32_t Level)>& Proc) const;

    // Whether the form file stores "Data": only when there are items.
    bool HasData() const { return FCount > 0; }

private:
    friend class TOxTreeItem;
    friend class TCustomOxTree;

    std::int32_t VisibleTotal() const;
    // After the whole collection changed: the owner recounts, rebuilds and repaints all.
    void OwnerRefreshAll();

    TCustomOxTree* FOwner;
    // The items CreateItem makes lie side by side in this pool, in the order they were
    // made: a walk over a large tree then streams through memory.
    std::uint32_t FPoolId;
    std::unique_ptr<TOxTreeItem> FRootItem;
    std::int32_t FCount = 0;
};

class TCustomOxTree : public QAbstractScrollArea, public TDragControl
{
public:
    explicit TCustomOxTree(QWidget* AOwner = nullptr);
    TCustomOxTree(const TCustomOxTree&) = delete;
    TCustomOxTree& operator=(const TCustomOxTree&) = delete;
    ~TCustomOxTree() override;

    // Update lock.
    bool IsUpdating() const { return FIsUpdating; }
    void SetIsUpdating(bool Value);
    bool InEndUpdate() const { return FInEndUpdate; }
    std::int32_t UpdateCount() const { return FUpdateCount; }

    // Deferred-refresh flags: set by the operations, cleared by the refresh.
    bool RowsDirty = false;
    bool RepaintAll = false;
    bool CountDirty = false;
    bool UpdatePending = false;

    // Items, focus and selection.
    TOxTreeItems* Items() const { return FItems.get(); }
    void SetItems(const TOxTreeItems& Value);
    TOxTreeItem* ItemFocused() const { return FItemFocused; }
    void SetItemFocused(TOxTreeItem* Item);
    TOxTreeItem* SelectedItem() const { return FSelectedItem; }
    void SetSelectedItem(TOxTreeItem* Item) { FSelectedItem = Item; }
    TOxTreeItem* HotItem() const { return FHotItem; }
    void SetHotItem(TOxTreeItem* Item) { FHotItem = Item; }
    TOxTreeItem* DropTarget() const { return FDropTarget; }
    void SetDropTarget(TOxTreeItem* Item) { FDropTarget = Item; }
    bool DropAccepted = false;
    virtual TOxTreeItem* GetNextSelected(TOxTreeItem* Prev);
    virtual void GetSelected(TOxList& List);
    void UpdateSelection(TOxTreeItem* Item);
    // The focus widget of the tree's window, whether or not that window is active (the
    // selection shows while this holds or HideSelection is off).
    bool IsActiveControl() const;

    // Published properties.
    bool AutoLineHeight() const { return FAutoLineHeight; }
    void SetAutoLineHeight(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool ChangeStateImage() const { return FChangeStateImage; }
    void SetChangeStateImage(bool Value);
    bool DoInplaceEdit() const { return FDoInplaceEdit; }
    virtual void SetDoInplaceEdit(bool Value);
    // Kept by the drag side, whose drag object shows it.
    std::int32_t DragCursor() const override { return TDragControl::DragCursor(); }
    void SetDragCursor(std::int32_t Value) { TDragControl::SetDragCursor(Value); }
    bool DraggableSections() const;
    void SetDraggableSections(bool Value);
    bool DragAllowed() const { return FDragAllowed; }
    void SetDragAllowed(bool Value) { FDragAllowed = Value; }
    TDragTargetDraw DragTrgDrawMode() const { return FDragTrgDrawMode; }
    void SetDragTrgDrawMode(TDragTargetDraw Value) { FDragTrgDrawMode = Value; }
    bool ExpandOnDblClick() const { return FExpandOnDblClick; }
    void SetExpandOnDblClick(bool Value) { FExpandOnDblClick = Value; }
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value) { FParentFont = Value; }
    bool HeaderHotTrack() const { return FHeaderHotTrack; }
    void SetHeaderHotTrack(bool Value);
    TOxHeaderSections& HeaderSections() const;
    void SetHeaderSections(const TOxHeaderSections& Value);
    bool HideHintOnTimer() const { return FHideHintOnTimer; }
    void SetHideHintOnTimer(bool Value) { FHideHintOnTimer = Value; }
    bool HideHintOnMove() const { return FHideHintOnMove; }
    void SetHideHintOnMove(bool Value) { FHideHintOnMove = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool HorizontalLines() const { return FHorizontalLines; }
    void SetHorizontalLines(bool Value);
    TOxImageList* Images() const { return FImages; }
    void SetImages(TOxImageList* Value);
    std::int32_t LineHeight() const { return FLineHeight; }
    void SetLineHeight(std::int32_t Value);
    THintModes LineHintMode() const { return FLineHintMode; }
    void SetLineHintMode(THintModes Value) { FLineHintMode = Value; }
    std::int32_t MainTreeColumn() const { return FMainTreeColumn; }
    void SetMainTreeColumn(std::int32_t Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool OwnerDrawByColumn() const { return FOwnerDrawByColumn; }
    void SetOwnerDrawByColumn(bool Value) { FOwnerDrawByColumn = Value; }
    const AnsiString& OwnerDrawMask() const { return FOwnerDrawMask; }
    void SetOwnerDrawMask(const AnsiString& Value) { FOwnerDrawMask = Value; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);
    bool ScrollTracking() const { return FScrollTracking; }
    void SetScrollTracking(bool Value) { FScrollTracking = Value; }
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    bool ShowColumns() const;
    virtual void SetShowColumns(bool Value);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool Value);
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool Value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    TSTSelModes SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(TSTSelModes Value) { FSelectionMode = Value; }
    TSortDirs SortDir() const { return FSortDir; }
    void SetSortDir(TSortDirs Value) { FSortDir = Value; }
    TSortModes SortMode() const { return FSortMode; }
    void SetSortMode(TSortModes Value) { FSortMode = Value; }
    std::int32_t SortSection() const { return FSortSection; }
    void SetSortSection(std::int32_t Value) { FSortSection = Value; }
    TSortTypes SortType() const { return FSortType; }
    void SetSortType(TSortTypes Value) { FSortType = Value; }
    bool Tracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    bool VerticalLines() const { return FVerticalLines; }
    void SetVerticalLines(bool Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);

    // Rows, scrolling and hit testing.
    std::int32_t TotalVisCount() const { return FTotalVisCount; }
    const TOxList& VisibleRows() const { return FVisibleRows; }
    std::int32_t TopIndex() const { return FTopIndex; }
    void SetTopIndex(std::int32_t Value);
    std::int32_t BottomIndex() const { return FBottomIndex; }
    std::int32_t LeftPosition() const { return FLeftPosition; }
    void SetLeftPosition(std::int32_t Value);
    // -1: measure again.
    std::int32_t ContentWidth = -1;
    bool VScrollShown() const { return FVScrollShown; }
    bool HScrollShown() const { return FHScrollShown; }
    bool UpdatingScrollBars() const { return FUpdatingScrollBars; }
    std::int32_t CountVisible() const;
    std::int32_t HeaderHeight() const;
    std::int32_t PageRows() const;
    void RebuildRows(std::int32_t NewTop);
    void EnsureVisible(TOxTreeItem* Item);
    void RecalcContentWidth();
    void UpdateScrollBars();
    void InvalidateTree();
    virtual void GetRowRect(std::int32_t Row, TRect& R) const;
    TRect GetRowRect(std::int32_t Row) const
    {
        TRect r;
        GetRowRect(Row, r);
        return r;
    }
    virtual TOxTreeItem* GetItemAtY(std::int32_t Y) const;
    virtual TOxTreeItem* GetItemAt(std::int32_t X, std::int32_t Y, std::int32_t& SectionIndex, TItemPart& ItemPart) const;
    virtual void CollapseAll();
    virtual void ExpandAll();
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;
    // The width of Text drawn in the tree's font.
    std::int32_t TextWidth(const AnsiString& Text) const;

    // Header coupling.
    TOxHeader* Header() const { return FHeader; }
    // The text section SectionIndex (not the main column) shows for Item: "******" in a
    // password section, null where the item has no text for it. Painting and assistive
    // technology read it here, so that neither shows a password.
    const AnsiString* ShownColumnText(const TOxTreeItem& Item, std::int32_t SectionIndex) const;
    std::int32_t SizingLineX() const { return FSizingLineX; }
    bool SizingLineShown() const { return FSizingLineShown; }

    virtual std::int32_t DefaultLineHeight();
    // Both run from the constructor, where an override in a derived class is not reached yet.
    virtual TOxTreeItems* CreateItems();
    virtual TOxHeader* CreateHeader();
    // The platform's immediate update. Qt paints what was invalidated on the next pass of the
    // event loop, so nothing is painted from here.
    void Update() {}
    virtual void SaveAsText(TStream& Stream);
    // The form file is being read: positions are stored unclamped, columns may be shown
    // before their sections arrive.
    bool Reading() const { return FReading; }
    void SetReading(bool Value) { FReading = Value; }
    bool Destroying() const { return FDestroying; }
    bool InPaint() const { return FInPaint; }
    // The 9x9 expand-button glyphs: plus for a collapsed item, minus for an expanded one.
    const TBitmap& PlusBitmap() const { return *FPlusBitmap; }
    const TBitmap& MinusBitmap() const { return *FMinusBitmap; }

    // Sorting (OxTreeSort.cpp): SortSection -1 compares whole items through OnCompareItems,
    // otherwise the texts of that column by SortType, in the direction of its mark or SortDir.
    virtual std::int32_t CompareItems(TOxTreeItem* Item1, TOxTreeItem* Item2);
    // res is 0 without a handler.
    virtual void DoCompareItems(TOxTreeItem* Item1, TOxTreeItem* Item2, std::int32_t& res);
    virtual void SortAll(bool Recursive);

    // In-place editing (OxTreeEdit.cpp). The mouse starts it with EditItem: a slow second
    // click on the main text with MainTreeColumn (-1 while the columns are hidden), a double
    // click on a cell of an Editable column with that column's index. While
    // InplaceEditorVisible() the mouse-leave handling is skipped. Scrolling ends an edit with
    // EndEdit(false), a header press, a deletion and the destructor with EndEdit(true).
    virtual void EditItem(TOxTreeItem* Item, std::int32_t SectionIndex);
    virtual void EditFocused(TOxTreeItem* Item);
    void EndEdit(bool Cancel);
    TOxTreeItem* EditedItem() const { return FEditedItem; }
    std::int32_t EditedSection() const { return FEditedSection; }
    // A QLineEdit or a QComboBox, child of the viewport; hidden, not freed, when an edit ends.
    QWidget* InplaceEditor() const { return FInplaceEditor; }
    bool InplaceEditorVisible() const;
    virtual void DoEditRequest(TOxTreeItem* Item, TOxHeaderSection* Section);
    virtual void DoComboEditShow(TOxTreeItem* Item, TOxHeaderSection* Section, QComboBox* Combobox);
    virtual void DoValidateCombo(TOxTreeItem* Item, TOxHeaderSection* Section, QComboBox* Combo, bool& Accept);
    virtual void DoValidate(TOxTreeItem* Item, TOxHeaderSection* Section, const AnsiString& Text, bool& Accept);

    // Copies another tree's look settings (OxTreeAssign.cpp); items, images, selection,
    // sorting, MainTreeColumn and handlers stay. Any other source raises EConvertAssignError.
    virtual void Assign(const QObject& Source);
    void Assign(const TPersistent& Source);

    // Events.
    TColumnNotifyEvent OnHeaderColumnResize;
    TColumnNotifyEvent OnHeaderColumnClick;
    TOxSectionRedrawEvent OnHeaderColumnDraw;
    TNotifyEvent OnResize;
    TOnValidateEvent OnValidateInplaceEdit;
    TOnItemChangeEvent OnItemChange;
    TOnItemDrawEvent OnItemDraw;
    TOnItemExpandEvent OnItemExpand;
    TOnItemExpandEvent OnItemCollapse;
    TOnItemExpanding OnItemExpanding;
    TOnItemExpanding OnItemCollapsing;
    TOnItemExpandEvent OnItemDeletion;
    TNotifyEvent OnItemFocused;
    TOnShowHintEvent OnShowLineHint;
    TOnCompareItems OnCompareItems;
    TOnPicDrawEvent OnItemPicDraw;
    THotTrackEvent OnHotTrack;
    TComboEditShowEvent OnComboEditShow;
    TEditRequestEvent OnEditRequest;
    TValidateComboEvent OnValidateCombo;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // Event dispatch.
    virtual void DoHeaderColumnResize(std::int32_t SectionIndex);
    virtual void DoHeaderColumnClick(std::int32_t SectionIndex);
    virtual void DoItemFocused();
    virtual void DoItemChange(TOxTreeItem* Item, TItemChangeMode ItemChangeMode);
    virtual void DoItemExpanding(TOxTreeItem* Item, bool& CanProcess);
    virtual void DoItemCollapsing(TOxTreeItem* Item, bool& CanProcess);
    virtual void DoItemExpand(TOxTreeItem* Item);
    virtual void DoItemCollapse(TOxTreeItem* Item);
    virtual void DoItemDeletion(TOxTreeItem* Item);
    virtual void DoHeaderColumnDraw(TCustomOxHeader* Sender, TOxHeaderSection* Section, const TRect& R, bool Pressed);

    // The visible order as one array, rebuilt by one walk after any change to it; the rows,
    // visible-index lookups and width measurement read it instead of walking the tree.
    void VisibleOrderChanged()
    {
        FVisOrderValid = false;
        ++FVisOrderStamp;
    }
    const std::vector<TOxTreeItem*>& VisibleOrder() const;

protected:
    // Invalidates R of the client area (without erasing: painting covers every pixel).
    virtual void InvalidateClientRect(const TRect& R);
    void InvalidateClient();
    virtual void FontChanged();
    virtual void ImagesChanged();
    virtual void Resizing();

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void scrollContentsBy(int, int) override {}

public:
    // Scroll-bar commands with the platform's codes; Pos is the thumb position.
    enum { SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_TOP, SB_BOTTOM };
    void VScrollCommand(int Code, int Pos);
    void HScrollCommand(int Code, int Pos);

    // Selection by mouse and keyboard.
    virtual void DeselectAll();
    // Selects the visible items strictly between Item1 and Item2 (no events).
    virtual void SelectRange(TOxTreeItem* Item1, TOxTreeItem* Item2);

    // Line hints: one timer and one hint window at a time, both owned by the tree.
    void ShowLineHint(TOxTreeItem* Item);
    void HideLineHint();
    void HintTimerTick();
    TTimer* HintTimer() const { return FHintTimer.get(); }
    THintWindow* HintWindow() const { return FHintWindow.get(); }
    TPoint HintPos() const { return FHintPos; }
    virtual void DoHotTrack(TOxTreeItem* OldItem, TOxTreeItem* NewItem);
    virtual void DoShowHint(TOxTreeItem* Item, AnsiString& Text, THintWindow* HintWindow, TPoint MousePos,
                            bool& DoShowHint);

    // Dragging from and onto the tree through the platform's drag manager.
    virtual void DragOverScroll(TDragObject* Source, std::int32_t X, std::int32_t Y, bool Accepted);
    void BuildDragImage();
    // The picture of the selected rows while a drag runs, else null.
    TOxImageList* DragImages() const { return FDragImages.get(); }
    QWidget* DragClientWidget() override { return viewport(); }
    void DoStartDrag(std::unique_ptr<TDragObject>& DragObject) override;
    void DoEndDrag(TDragControl* Target, int X, int Y) override;
    bool GetDragImage(QImage& Image, TPoint& HotSpot) override;
    void DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept) override;
    void DragOver(TDragObject& Source, int X, int Y, TDragState State, bool& Accept) override;
    void DragDrop(TDragObject& Source, int X, int Y) override;

    // Navigation, expansion and selection by key, then OnKeyDown; an arrow that expands or
    // collapses, or that finds no item at all, ends without it.
    virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);

protected:
    void ScrollBarAction(QScrollBar* Bar, int Action, bool Vertical);
    void CreateHeaderControl();
    void ToggleSizingLine();

    // Header handlers.
    void HeaderSectionClick(TOxHeaderSection* Section);
    void HeaderSectionResize(TOxHeaderSection* Section);
    void HeaderResized();
    void HeaderSectionResizing(TOxHeaderSection* Section, int State, std::int32_t Width);
    void HeaderSectionDelete(TOxHeaderSection* Section);
    void HeaderMouseDown();
    // The sort of a click on Section while SortMode sorts on clicks.
    void HeaderClickSort(TOxHeaderSection* Section);
    void HeaderSectionsChanged();
    void PlaceHeader();
    // Right edge of the columns: the section with the highest logical index.
    std::int32_t ColumnsExtent() const;
    std::int32_t SectionCount() const;

    // The paint pass over the viewport's canvas: Paint frames PaintRows with InPaint.
    virtual void Paint(TCanvas& Canvas);
    virtual void PaintRows(TCanvas& Canvas);
    virtual void DrawItemRow(TCanvas& Canvas, TOxTreeItem* Item, const TRect& RowRect, const TRect& ExtentRect);
    virtual void DrawMainCell(TCanvas& Canvas, TOxTreeItem* Item, const TRect& RowRect, const TRect& ExtentRect);
    virtual void DoItemDraw(TOxTreeItem* Item, TCanvas& Surface, std::int32_t SectionIndex, const TRect& R);
    virtual std::int32_t DoGetPicture(TOxTreeItem* Item);

    TOxList FVisibleRows;
    QWidget* FInplaceEditor = nullptr;
    TOxTreeItem* FEditedItem = nullptr;
    std::int32_t FEditedSection = -1;
    TPoint MouseDownPos;
    bool LeftButtonDown = false;
    TPoint ClickPos;
    bool EditArmed = false;
    TOxTreeItem* ClickedItem = nullptr;
    bool InDblClick = false;
    bool FInPaint = false;
    // The text drawing of the running paint pass, and what it keeps between passes.
    TTreePaintText* FPaintText = nullptr;
    std::shared_ptr<TTreeTextCache> FTextCache;

    // The mouse as the platform's messages deliver it: each handler does the tree's part and
    // hands on to MouseDown, MouseMove or MouseUp, which raise the events.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void DoKeyDown(std::uint16_t& Key, TShiftState Shift);
    virtual void DoClick();
    virtual void DoDblClick();
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    void WMLButtonDown(TPoint P, TShiftState Shift);
    void WMLButtonUp(TPoint P, TShiftState Shift);
    void WMLButtonDblClk(TPoint P, TShiftState Shift);
    void WMRButtonDown(TPoint P, TShiftState Shift);
    void WMMouseMove(TPoint P, TShiftState Shift);
    // Whether the row under the last left press holds a selected item: where a drag may start.
    bool PressedOnASelectedRow() const;
    void CMMouseLeave();
    void PressSelect(TOxTreeItem* Item, TItemPart Part, TShiftState Shift);
    // Hides the line hint on the events that end it; called before the widget handles them.
    void HintFilter(const QEvent* Event, bool Viewport);
    void SpaceKey(TShiftState Shift);
    // False when the key ends without reaching OnKeyDown.
    bool Navigate(std::uint16_t Key, TShiftState Shift);
    void ClearDropTarget(bool DoCheck);
    void FreeDragImages();

    std::unique_ptr<TTimer> FHintTimer;
    std::unique_ptr<THintWindow> FHintWindow;
    TPoint FHintPos;
    std::unique_ptr<TOxImageList> FDragImages;
    TPoint FDragHotSpot;
    // A left press started a click that the release completes (the double click's press does not).
    bool FClickPending = false;
    // The item a key moves the focus from and the range anchor, which the key's selection
    // still uses after the move: a handler of OnItemFocused may delete them meanwhile, and the
    // deletion clears them here.
    TOxTreeItem* FKeyOldFocused = nullptr;
    TOxTreeItem* FKeyAnchor = nullptr;
    // The item whose deletion is raising its events (the focus hand-over, OnItemDeletion): a
    // handler that deletes it again is answered by that deletion.
    TOxTreeItem* FDeletingItem = nullptr;

    friend class TOxTreeItem;
    friend class TOxTreeItems;
    friend class TOxTreeLock;

    void EndUpdate();
    void LineHeightCheck();
    void ImagesDestroyed();
    void AdjustLineHeightToFont();
    void ReleaseAfterException() noexcept;
    bool UpdateHScrollBar();
    bool UpdateVScrollBar();
    // A TopIndex change that is the whole refresh: InvalidateTree moves the pixels of the rows
    // that stay on screen instead of repainting them (OxTreeScroll.cpp). The plan is made and
    // dropped within one SetTopIndex.
    struct TRowScroll
    {
        bool Pending = false;
        std::int32_t Rows = 0; // old TopIndex - new: positive moves the pixels down
        std::int32_t NewTop = 0;
        std::int32_t Top = 0;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        std::int32_t LineHeight = 0;
        std::int32_t LeftPosition = 0;
        TOxTreeItem* HotItem = nullptr;
    };
    bool PlanRowScroll(std::int32_t NewTop, TOxTreeItem* OldHot);
    bool ScrollRowPixels();
    TRowScroll FRowScroll;
    void BuildVisibleOrder() const;
    void ForgetItem(TOxTreeItem* Item);
    // Tells assistive technology, when one listens, what changed since it was last told
    // (OxTreeAccessible.cpp): the focused row, its expansion and texts, the rows.
    friend class TOxTreeAccessible;
    void AccessibilityChanged();
    // Takes back the tree's interface while the tree still exists: past its destructor the
    // interface would read a destroyed tree.
    void DropAccessibility();
    struct TAccessibleReport
    {
        TOxTreeItem* Focus = nullptr;
        bool HadFocus = false;
        bool Expanded = false;
        QString Name;
        QString Description;
        std::uint64_t OrderStamp = 0;
        std::size_t Rows = 0;
        // The tree's interface while one exists. Found through the tree, as Qt finds it, it is
        // not found from the tree's destructor, where the tree is no longer of its class.
        QAccessibleInterface* Interface = nullptr;
    };
    TAccessibleReport FAccessibleReport;
    // An item's width may have grown: measured now, or once at the release of the lock.
    void ItemWidthChanged();
    void FontMetricsChanged();

    bool FExpandOnDblClick = false;
    bool FHideHintOnMove = true;
    std::int32_t FSortSection = 0;
    TSortModes FSortMode = smNone;
    TSortTypes FSortType = stCustom;
    bool FDragAllowed = false;
    TColor FBkColor = clWindow;
    TColor FTextColor = clWindowText;
    bool FShowButtons = true;
    bool FShowLines = true;
    bool FShowImages = true;
    bool FShowRoot = false;
    THintModes FLineHintMode = shmLong;
    TBorderStyle FBorderStyle = bsSingle;
    bool FDoInplaceEdit = true;
    bool FHorizontalLines = true;
    bool FVerticalLines = false;
    bool FScrollTracking = false;
    bool FTracking = true;
    TOxTreeItem* FHotItem = nullptr;
    bool FHeaderHotTrack = false;
    std::int32_t FSizingLineX = 0;
    bool FSizingLineShown = false;
    bool FOwnerDrawByColumn = true;
    AnsiString FOwnerDrawMask = "~~@~~";
    bool FDestroying = false;
    TOxTreeItem* FItemFocused = nullptr;
    TOxTreeItem* FSelectedItem = nullptr;
    TOxTreeItem* FDropTarget = nullptr;
    TOxImageList* FImages = nullptr;
    TDragTargetDraw FDragTrgDrawMode = SelColorRect;
    std::int32_t FTopIndex = 0;
    std::int32_t FBottomIndex = 0;
    bool FChangeStateImage = false;
    std::int32_t FMainTreeColumn = 0;
    bool FMultiSelect = true;
    bool FRowSelect = true;
    bool FHideSelection = true;
    std::int32_t FLineHeight = 0;
    bool FAutoLineHeight = true;
    std::int32_t FLeftPosition = 0;
    bool FVScrollShown = false;
    bool FHScrollShown = false;
    TSTSelModes FSelectionMode = smSimple;
    TSortDirs FSortDir = sdAscend;
    bool FIsUpdating = false;
    bool FInEndUpdate = false;
    std::int32_t FUpdateCount = 0;
    bool FHideHintOnTimer = false;
    bool FUpdatingScrollBars = false;
    bool FParentFont = true;
    bool FReading = false;
    std::int32_t FTotalVisCount = 0;
    TFont FFont;
    std::optional<QFontMetrics> FMetrics;
    std::unique_ptr<TOxTreeItems> FItems;
    TOxHeader* FHeader = nullptr;
    TChangeLink FImagesLink;
    // Loaded once, as the tree is constructed.
    static std::unique_ptr<TBitmap> LoadButtonGlyph(const char* ResourceName);
    std::unique_ptr<TBitmap> FPlusBitmap = LoadButtonGlyph("PlusBmp");
    std::unique_ptr<TBitmap> FMinusBitmap = LoadButtonGlyph("MinusBmp");

    bool FWidthPending = false;
    bool FPlacingHeader = false;
    mutable std::vector<TOxTreeItem*> FVisOrder;
    mutable std::vector<std::int32_t> FVisLevels;
    mutable bool FVisOrderValid = false;
    // Counts the changes of the order and its rebuilds, so a walk can tell that nothing
    // else touched the order while it ran.
    mutable std::uint64_t FVisOrderStamp = 0;
};

// The tree view as the forms use it; all its properties are those of TCustomOxTree.
class TOxTree : public TCustomOxTree
{
public:
    using TCustomOxTree::TCustomOxTree;
};

// Holds the tree's update lock for one operation and gives it back also when an exception
// passes (the refresh then runs without letting a second exception escape).
class TOxTreeLock
{
public:
    explicit TOxTreeLock(TCustomOxTree* Tree);
    TOxTreeLock(const TOxTreeLock&) = delete;
    TOxTreeLock& operator=(const TOxTreeLock&) = delete;
    ~TOxTreeLock();
    // Releases the lock now, running the deferred refresh when it was the outermost.
    void Release();

private:
    TCustomOxTree* FTree;
};
