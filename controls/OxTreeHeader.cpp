// The embedded column header: creation and hooks, showing the columns, the main column, the
// header's position over the scrolled content, and the tree's answers to the header's events.

#include "controls/OxTree.h"

TOxHeader* TCustomOxTree::CreateHeader()
{
    return new TOxHeader(viewport());
}

void TCustomOxTree::CreateHeaderControl()
{
    FHeader = CreateHeader();
    FHeader->OnSectionClick = [this](TCustomOxHeader*, TOxHeaderSection* Section) { HeaderSectionClick(Section); };
    FHeader->OnSectionResize = [this](TCustomOxHeader*, TOxHeaderSection* Section) { HeaderSectionResize(Section); };
    FHeader->OnSectionDraw = [this](TCustomOxHeader* Sender, TOxHeaderSection* Section, const TRect& R,
                                    bool Pressed) { DoHeaderColumnDraw(Sender, Section, R, Pressed); };
    FHeader->OnResize = [this](TCustomOxHeader*) { HeaderResized(); };
    FHeader->OnSectionResizing = [this](TCustomOxHeader*, TOxHeaderSection* Section, TOxHResizingStates State,
                                        std::int32_t Width) { HeaderSectionResizing(Section, State, Width); };
    FHeader->OnSectionDelete = [this](TCustomOxHeader*, TOxHeaderSection* Section) { HeaderSectionDelete(Section); };
    FHeader->OnMouseDown = [this](TCustomOxHeader*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
        HeaderMouseDown();
    };
    FHeader->OnSectionMove = [this](TCustomOxHeader*, TOxHeaderSection*, std::int32_t, std::int32_t) {
        HeaderSectionsChanged();
    };
    FHeader->OnSectionShowHide = [this](TCustomOxHeader*, TOxHeaderSection*) { HeaderSectionsChanged(); };
    FHeader->OnSectionCreate = [this](TCustomOxHeader*, TOxHeaderSection*) { HeaderSectionsChanged(); };
    // The section change kinds (user text, field type, editable) change nothing the tree shows.
    FHeader->OnSectionChange = [](TCustomOxHeader*, TOxHeaderSection*, TSectionChangeMode) {};
    FHeader->SetTracking(FHeaderHotTrack);
    if (FHeader->parentWidget() != viewport())
        FHeader->setParent(viewport());
    FHeader->SetAllowDrag(false);
    FHeader->Font().Assign(FFont);
    FHeader->hide();
}

bool TCustomOxTree::ShowColumns() const
{
    return FHeader && !FHeader->isHidden();
}

void TCustomOxTree::SetShowColumns(bool Value)
{
    if (!FHeader)
        return;
    // Columns need sections, except while the form is read: the flag may come before them.
    if (Value && !FReading && FHeader->Sections().Count() == 0)
        return;
    FHeader->setVisible(Value);
    if (Value)
        PlaceHeader();
    else
        ContentWidth = -1;
    TOxTreeLock lock(this);
    UpdatePending = true;
    CountDirty = true;
    RepaintAll = true;
    RowsDirty = true;
    lock.Release();
}

std::int32_t TCustomOxTree::SectionCount() const
{
    return FHeader ? FHeader->Sections().Count() : 0;
}

void TCustomOxTree::SetMainTreeColumn(std::int32_t Value)
{
    if (Value == FMainTreeColumn)
        return;
    // A negative column would shift every column text; it is treated as out of range.
    FMainTreeColumn = Value >= 0 && Value < SectionCount() ? Value : 0;
    TOxTreeLock lock(this);
    UpdatePending = true;
    lock.Release();
}

std::int32_t TCustomOxTree::HeaderHeight() const
{
    return FHeader ? FHeader->height() : 0;
}

// The whole width the columns take on screen, as the header lays them out; it stays right
// when sections are reordered or hidden.
std::int32_t TCustomOxTree::ColumnsExtent() const
{
    return FHeader ? FHeader->SectionsWidth() : 0;
}

TOxHeaderSections& TCustomOxTree::HeaderSections() const
{
    return FHeader->Sections();
}

void TCustomOxTree::SetHeaderSections(const TOxHeaderSections& Value)
{
    TOxTreeLock lock(this);
    FHeader->SetSections(Value);
    UpdatePending = true;
    lock.Release();
}

bool TCustomOxTree::DraggableSections() const
{
    return FHeader && FHeader->AllowDrag();
}

void TCustomOxTree::SetDraggableSections(bool Value)
{
    if (FHeader)
        FHeader->SetAllowDrag(Value);
}

void TCustomOxTree::SetHeaderHotTrack(bool Value)
{
    FHeaderHotTrack = Value;
    if (FHeader)
        FHeader->SetTracking(Value);
}

// The header scrolls with the content and always spans the visible part of it.
void TCustomOxTree::PlaceHeader()
{
    if (!FHeader || FPlacingHeader)
        return;
    FPlacingHeader = true;
    FHeader->setGeometry(-FLeftPosition, 0, ClientWidth() + FLeftPosition + 1, FHeader->height());
    FPlacingHeader = false;
}

void TCustomOxTree::HeaderResized()
{
    if (FInPaint || FPlacingHeader || FDestroying)
        return;
    TOxTreeLock lock(this);
    UpdatePending = true;
    PlaceHeader();
    RowsDirty = true;
    lock.Release();
}

void TCustomOxTree::HeaderSectionClick(TOxHeaderSection* Section)
{
    if (FSortMode == smClick || FSortMode == smAddClick)
        HeaderClickSort(Section);
    DoHeaderColumnClick(Section->Index());
}

void TCustomOxTree::HeaderSectionResize(TOxHeaderSection* Section)
{
    TOxTreeLock lock(this);
    DoHeaderColumnResize(Section->Index());
    UpdatePending = true;
    RepaintAll = true;
    lock.Release();
    if (FHeader->SectionsWidth() < ClientWidth())
        FHeader->move(0, FHeader->y());
}

void TCustomOxTree::HeaderSectionsChanged()
{
    if (FDestroying)
        return;
    TOxTreeLock lock(this);
    RepaintAll = true;
    UpdatePending = true;
    lock.Release();
}

void TCustomOxTree::HeaderSectionDelete(TOxHeaderSection*)
{
    if (FHeader->Sections().Count() == 0)
        SetShowColumns(false);
    else
        // The columns right of the deleted one move left and the content gets narrower.
        HeaderSectionsChanged();
}

void TCustomOxTree::HeaderMouseDown()
{
    if (FInplaceEditor)
        EndEdit(true);
}

// The resize line over the rows. Qt has no drawing outside the paint event: the line is
// state (its x and whether it shows) that the paint pass inverts, so toggling it twice
// restores the pixels.
void TCustomOxTree::ToggleSizingLine()
{
    FSizingLineShown = !FSizingLineShown;
    InvalidateClientRect({FSizingLineX, HeaderHeight(), FSizingLineX + 1, ClientHeight()});
}

void TCustomOxTree::HeaderSectionResizing(TOxHeaderSection* Section, int State, std::int32_t Width)
{
    switch (State) {
    case hrsBegin:
        FSizingLineX = Section->Left() + Width - FLeftPosition;
        ToggleSizingLine();
        break;
    case hrsMove:
        if (FSizingLineShown)
            ToggleSizingLine();
        FSizingLineX = Section->Left() + Width - FLeftPosition;
        ToggleSizingLine();
        break;
    case hrsEnd:
        if (FSizingLineShown)
            ToggleSizingLine();
        break;
    default:
        break;
    }
}
