/*
 * Sets up and tears down a column header widget, settles its height, finds the section at an x
 * position and raises its events. Font changes and Qt resizes both go through
 * RequiredClientHeight, so the header stays tall enough for its captions and images. The state
 * fields for pressing, dragging and resizing are plain pointers to sections that FSections owns,
 * so ForgetSection has to clear them when a section goes.
 */
#include "controls/OxHeader.h"
#include "controls/OxHeaderAccessible.h"

#include "base/OxTools.h"
#include "controls/OxImgLst.h"

#include <QResizeEvent>

#include <cstdlib>

// The glyph resources live in this static library; Qt needs them registered by name.
static void InitHeaderResources()
{
    // The macro has to be used outside any namespace, hence this global function.
    Q_INIT_RESOURCE(OxHeader);
}

TCustomOxHeader::TCustomOxHeader(QWidget* Parent) : QWidget(Parent), FIsNT(IsWinNT())
{
    InitHeaderResources();
    InstallOxHeaderAccessibility();
    // Qt no longer clears the background, so painting must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this, Qt sends mouse moves only while a button is held, and hot-tracking would not
    // work.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    FSections = TCustomOxHeader::CreateSections();
    FFont.OnChange = [this](TFont&) { FontChanged(); };
    resize(width(), std::abs(FFont.Height()) + 7);
    SetDragCursor(crDefault);
    FImageChangeLink.OnChange = [this](TImageList&) { ImageListChange(); };
    FImageChangeLink.OnDestroy = [this](TImageList&) {
        FImages = nullptr;
        update();
    };
    FAscBitmap.LoadFromResourceName("ASCBMP");
    FDescBitmap.LoadFromResourceName("DESCBMP");
    FColor = clBtnFace;
}

TCustomOxHeader::~TCustomOxHeader()
{
    DropAccessibility();
    if (FResizing)
        RestoreControlCursor();
    // The sections go first: freeing them clears state fields that must still exist.
    FSections.reset();
    // The list would otherwise keep a pointer to a link that dies with this header.
    if (FImages != nullptr)
        FImages->UnRegisterChanges(&FImageChangeLink);
}

std::unique_ptr<TOxHeaderSections> TCustomOxHeader::CreateSections()
{
    return std::make_unique<TOxHeaderSections>(this);
}

void TCustomOxHeader::SetSections(const TOxHeaderSections& Value)
{
    FSections->Assign(Value);
}

void TCustomOxHeader::SetImages(TOxImageList* Value)
{
    if (Value == FImages)
        return;
    if (FImages != nullptr)
        FImages->UnRegisterChanges(&FImageChangeLink);
    FImages = Value;
    if (FImages != nullptr) {
        FImages->RegisterChanges(&FImageChangeLink);
        // The current height is among the candidates, so a new list never shrinks the header:
        // 16-pixel images, height 19 and font height -11 give max(20, 19, 17) = 20.
        SetClientHeight(std::max({FImages->Height() + 4, ClientHeight(), std::abs(FFont.Height()) + 6}));
    }
    if (!FInPaint)
        update();
}

void TCustomOxHeader::SetTracking(bool Value)
{
    FTracking = Value;
}

void TCustomOxHeader::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    update();
}

void TCustomOxHeader::SetClientHeight(std::int32_t Value)
{
    if (Value != height())
        resize(width(), Value);
}

// The current height is the lower bound, so a smaller font or image list leaves the header as tall
// as it was. At height 20, font height -11 asks for only 17 and 20 stays.
std::int32_t TCustomOxHeader::RequiredClientHeight() const
{
    std::int32_t H = std::max(ClientHeight(), std::abs(FFont.Height()) + 6);
    if (FImages != nullptr)
        H = std::max(H, FImages->Height());
    return H;
}

void TCustomOxHeader::FontChanged()
{
    SetClientHeight(RequiredClientHeight());
    update();
}

void TCustomOxHeader::ImageListChange()
{
    if (!FInPaint)
        update();
}

void TCustomOxHeader::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    const std::int32_t H = RequiredClientHeight();
    // resize() can re-enter this method. The flag makes the inner call skip both the adjustment
    // and OnResize, so the handler runs once, with the final height.
    if (H != height() && !FAdjustingHeight) {
        FAdjustingHeight = true;
        resize(width(), H);
        FAdjustingHeight = false;
    }
    // The outer call reports the size once it is settled.
    if (FAdjustingHeight)
        return;
    if (OnResize)
        OnResize(this);
}

std::int32_t TCustomOxHeader::SectionsWidth() const
{
    const TOxHeaderSection* Last = FSections->LastVisibleSection();
    return Last != nullptr ? Last->Right() : 0;
}

// Sum is the right edge of the visible sections so far. With widths 80, a hidden section and 50, X
// = 79 gives the first, 80 the third and 130 null. A negative X gives the first section in display
// order, even a hidden one.
TOxHeaderSection* TCustomOxHeader::SectionAtX(std::int32_t X) const
{
    std::int32_t Sum = 0;
    for (TOxHeaderSection* S : *FSections) {
        if (S->Visible)
            Sum += S->Width();
        if (X < Sum)
            return S;
    }
    return nullptr;
}

TRect TCustomOxHeader::SectionRect(std::int32_t Index) const
{
    const TOxHeaderSection* S = FSections->Item(Index);
    if (S == nullptr)
        return {};
    // The width counts here even for a hidden section, unlike in Right().
    const std::int32_t L = S->Left();
    return {L, 0, L + S->Width(), ClientHeight()};
}

void TCustomOxHeader::InvalidateFrom(std::int32_t Position)
{
    // Checked here so that callers get EOxError, not the EListError of GetSectionByPos.
    if (Position < 0 || Position >= FSections->Count())
        throw EOxError("Index out of bounds");
    const std::int32_t L = FSections->GetSectionByPos(Position)->Left();
    InvalidateRect({L, 0, ClientWidth(), ClientHeight()});
    Update();
}

void TCustomOxHeader::InvalidateRect(const TRect& R)
{
    if (!R.IsEmpty())
        update(ToQRect(R));
}

// A border can be grabbed from 5 pixels on either side and resizes the section on its left. With
// two sections of width 80, X = 75 to 84 resizes the first and 155 to 164 the second. On false,
// Section is still the section under X, or null past the last one.
bool TCustomOxHeader::InResizeArea(std::int32_t X, TOxHeaderSection*& Section) const
{
    TOxHeaderSection* S = SectionAtX(X);
    Section = S;
    if (S == nullptr) {
        TOxHeaderSection* Last = FSections->LastVisibleSection();
        if (Last != nullptr && X < Last->Right() + 5) {
            Section = Last;
            return true;
        }
        Section = nullptr;
        return false;
    }
    // In a section this narrow the two zones would leave under 5 pixels for clicking, so it has
    // none.
    if (S->Width() < 15)
        return false;
    if (X < S->Left() + 5) {
        if (TOxHeaderSection* Prev = FSections->PrevVisibleSection(S)) {
            Section = Prev;
            return true;
        }
        // The left edge of the first visible section has nothing before it to resize.
        return false;
    }
    return X >= S->Left() + S->Width() - 5;
}

// The checks are independent because one section may stand in several of these fields at once. A
// field that points to another section keeps its state.
void TCustomOxHeader::ForgetSection(TOxHeaderSection* Section)
{
    if (FPressedSection == Section) {
        FPressedSection = nullptr;
        FPressed = false;
    }
    if (FHotSection == Section)
        FHotSection = nullptr;
    if (FResizeSection == Section) {
        // A running resize is dropped: the line goes if it is shown and the cursor is restored,
        // but no resize event is raised here.
        if (FResizing) {
            FResizing = false;
            if (FResizeLineShown)
                ToggleResizeLine();
            RestoreControlCursor();
        }
        FResizeSection = nullptr;
    }
    if (FDragSection == Section) {
        FDragSection = nullptr;
        FreeDragImage();
    }
    if (FDropSection == Section)
        FDropSection = nullptr;
}

std::int32_t TCustomOxHeader::DoPictureNeeded(TOxHeaderSection* Section)
{
    // Stays -1 when there is no handler or the handler leaves it alone.
    std::int32_t Index = -1;
    if (OnPictureNeeded)
        OnPictureNeeded(this, Section, Index);
    return Index;
}

// Like the Do methods below, this is the overridable step between the header and its handler. The
// test is needed because calling an empty std::function throws.
void TCustomOxHeader::DoSectionShowHide(TOxHeaderSection* Section)
{
    if (OnSectionShowHide)
        OnSectionShowHide(this, Section);
}

void TCustomOxHeader::DoSectionDelete(TOxHeaderSection* Section)
{
    if (OnSectionDelete)
        OnSectionDelete(this, Section);
}

void TCustomOxHeader::DoSectionMove(TOxHeaderSection* Section, std::int32_t OldPos, std::int32_t NewPos)
{
    if (OnSectionMove)
        OnSectionMove(this, Section, OldPos, NewPos);
}

void TCustomOxHeader::DoSectionResizing(TOxHeaderSection* Section, TOxHResizingStates State,
                                        std::int32_t Width)
{
    if (OnSectionResizing)
        OnSectionResizing(this, Section, State, Width);
}

void TCustomOxHeader::DoSectionResize(TOxHeaderSection* Section)
{
    if (OnSectionResize)
        OnSectionResize(this, Section);
}

void TCustomOxHeader::DoSectionClick(TOxHeaderSection* Section)
{
    if (OnSectionClick)
        OnSectionClick(this, Section);
}

void TCustomOxHeader::DoSectionDraw(TOxHeaderSection* Section, const TRect& R, bool IsPressed)
{
    if (OnSectionDraw)
        OnSectionDraw(this, Section, R, IsPressed);
}

void TCustomOxHeader::DoSectionChange(TOxHeaderSection* Section, TSectionChangeMode Change)
{
    if (OnSectionChange)
        OnSectionChange(this, Section, Change);
}

void TCustomOxHeader::DoSectionCreate(TOxHeaderSection* Section)
{
    if (OnSectionCreate)
        OnSectionCreate(this, Section);
}
