#pragma once
// The column header control: a row of raised captions, one per visible section, pressed,
// clicked, resized by their right edge, reordered by dragging and hot-tracked with the mouse.
// Sections keep a stable logical Index apart from their display position.

#include "base/OxList.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/DragObject.h"
#include "platform/gui/Filer.h"
#include "platform/gui/Font.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Input.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class TCustomOxHeader;
class TOxHeaderSections;
class QAccessibleInterface;
class TOxImageList;

class EOxError : public Exception
{
    using Exception::Exception;
};

// What changed in a section, as OnSectionChange reports it.
enum TSectionChangeMode : std::uint8_t {
    scmUserText = 1,
    scmFieldType = 2,
    scmEditable = 5,
};

enum TOxHResizingStates { hrsBegin = 0, hrsMove = 1, hrsEnd = 2 };

class TOxHeaderSection : public TPersistent
{
public:
    explicit TOxHeaderSection(TCustomOxHeader* AOwner);
    ~TOxHeaderSection() override = default;

    bool Password = false;
    std::uint8_t FieldType() const { return FFieldType; }
    virtual void SetFieldType(std::uint8_t Value);
    const AnsiString& UserText() const { return FUserText; }
    virtual void SetUserText(const AnsiString& Value);
    bool Editable() const { return FEditable; }
    virtual void SetEditable(bool Value);
    // -1: OnPictureNeeded supplies the index.
    std::int32_t ImageIndex = 0;
    // 0 image before the caption, 2 right after it, anything else no image.
    std::uint8_t PictureAlign = 0;
    std::int32_t Index() const { return FIndex; }
    bool Visible = true;
    // 1 owner drawn through OnSectionDraw; anything else drawn by the header.
    std::uint8_t Style = 0;
    std::int32_t Width() const { return FWidth; }
    // Ignored outside MinWidth..MaxWidth; repaints from this section on.
    void SetWidth(std::int32_t Value);
    std::int32_t MinWidth = 0;
    std::int32_t MaxWidth = 10000;
    // 0 none, 1 ascending, any other value descending. At most one section carries one.
    std::uint8_t SortMark() const { return FSortMark; }
    void SetSortMark(std::uint8_t Value);
    bool Clickable = true;
    // 0 left, 1 centred, 2 right; other values act as left.
    std::uint8_t Alignment = 0;
    AnsiString Text;

    TCustomOxHeader* Owner() const { return FOwner; }
    // Header client x of the section's left edge: the widths of the visible sections before it.
    std::int32_t Left() const;
    // Left + Width when visible, else Left.
    std::int32_t Right() const;
    // The display position in the owner's collection; -1 when it is in none.
    std::int32_t Position() const;
    void InvalidateSection() const;

    // Copies Visible, Style, Text, Width, MinWidth, MaxWidth, SortMark, Clickable, Alignment.
    void Assign(const TPersistent& Source) override;
    std::string ClassName() const override { return "TOxHeaderSection"; }

private:
    friend class TOxHeaderSections;
    void Changed(TSectionChangeMode Change);

    AnsiString FUserText;
    std::uint8_t FFieldType = 0;
    bool FEditable = false;
    std::int32_t FIndex = 0;
    std::int32_t FWidth = 80;
    std::uint8_t FSortMark = 0;
    TCustomOxHeader* FOwner;
    TOxHeaderSections* FCollection = nullptr;
};

// The sections in display order. Owner may be null: a detached collection raises no events.
class TOxHeaderSections : public TPersistent
{
public:
    explicit TOxHeaderSections(TCustomOxHeader* AOwner);
    ~TOxHeaderSections() override;
    TOxHeaderSections(const TOxHeaderSections&) = delete;
    TOxHeaderSections& operator=(const TOxHeaderSections&) = delete;

    std::int32_t Count() const { return FList.Count(); }
    // The section with this logical Index; null when none has it.
    TOxHeaderSection* Item(std::int32_t Index) const { return GetSection(Index); }
    TOxHeaderSection* operator[](std::int32_t Index) const { return GetSection(Index); }

    virtual TOxHeaderSection* GetSection(std::int32_t Index) const;
    // The section at a display position; EListError outside 0..Count - 1.
    virtual TOxHeaderSection* GetSectionByPos(std::int32_t Position) const;
    virtual TOxHeaderSection* CreateSection();
    virtual void WriteData(TStream& Stream) const;
    // Replaces the sections by those stored; EReadError on truncated or impossible data,
    // keeping the sections read so far.
    virtual void ReadData(TStream& Stream);
    virtual TOxHeaderSection* FindSection(std::int32_t Index) const;

    TOxHeaderSection* AddSection();
    TOxHeaderSection* InsertSection(std::int32_t Position);
    void DeleteSection(TOxHeaderSection* Section);
    void MoveSection(TOxHeaderSection* Section, std::int32_t NewPos);
    // Frees every section without events or repaint.
    void Clear();
    std::int32_t PositionOf(const TOxHeaderSection* Section) const;
    TOxHeaderSection* LastVisibleSection() const;
    TOxHeaderSection* PrevVisibleSection(const TOxHeaderSection* Section) const;

    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;
    std::string ClassName() const override { return "TOxHeaderSections"; }

    TCustomOxHeader* Owner() const { return FOwner; }

    // Display order.
    TOxListOf<TOxHeaderSection>::iterator begin() const { return TOxListOf<TOxHeaderSection>(FList).begin(); }
    TOxListOf<TOxHeaderSection>::iterator end() const { return TOxListOf<TOxHeaderSection>(FList).end(); }

private:
    TOxHeaderSection* InsertSectionAt(std::int32_t Position, std::int32_t Index, bool Invalidate);

    TOxList FList;
    TCustomOxHeader* FOwner;
};

using TOxHeaderSectionEvent = std::function<void(TCustomOxHeader* Sender, TOxHeaderSection* Section)>;
using TOxSectionRedrawEvent =
    std::function<void(TCustomOxHeader* Sender, TOxHeaderSection* Section, const TRect& R, bool Pressed)>;
using TOxSectionResizingEvent = std::function<void(TCustomOxHeader* Sender, TOxHeaderSection* Section,
                                                   TOxHResizingStates State, std::int32_t Width)>;
using TOxSectionMoveEvent = std::function<void(TCustomOxHeader* Sender, TOxHeaderSection* Section,
                                               std::int32_t OldPos, std::int32_t NewPos)>;
using TPictureNeededEvent =
    std::function<void(TCustomOxHeader* Sender, TOxHeaderSection* Section, std::int32_t& ImageIndex)>;
using TSectionChangeEvent =
    std::function<void(TCustomOxHeader* Sender, TOxHeaderSection* Section, TSectionChangeMode Change)>;
using TOxHeaderNotifyEvent = std::function<void(TCustomOxHeader* Sender)>;
using TOxHeaderMouseEvent = std::function<void(TCustomOxHeader* Sender, TMouseButton Button,
                                               TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TOxHeaderMouseMoveEvent =
    std::function<void(TCustomOxHeader* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;

// A drag target too: another control's drag passing over it clears its drop section. It accepts
// no drops itself.
class TCustomOxHeader : public QWidget, public TDragControl
{
    Q_OBJECT

public:
    explicit TCustomOxHeader(QWidget* Parent = nullptr);
    ~TCustomOxHeader() override;

    TOxHeaderSections& Sections() { return *FSections; }
    const TOxHeaderSections& Sections() const { return *FSections; }
    // Copies Value's sections (events included).
    void SetSections(const TOxHeaderSections& Value);

    TOxImageList* Images() const { return FImages; }
    void SetImages(TOxImageList* Value);
    bool Tracking() const { return FTracking; }
    void SetTracking(bool Value);
    bool AllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value) { FAllowDrag = Value; }
    bool ResizeOnDrag() const { return FResizeOnDrag; }
    void SetResizeOnDrag(bool Value) { FResizeOnDrag = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Every change of the font adjusts the height and repaints.
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    bool IsNT() const { return FIsNT; }

    std::int32_t ClientWidth() const { return width(); }
    std::int32_t ClientHeight() const { return height(); }
    void SetClientHeight(std::int32_t Value);

    std::int32_t SectionsWidth() const;
    TOxHeaderSection* SectionAtX(std::int32_t X) const;
    // The section with logical Index, from its Left over its Width and the client height.
    TRect SectionRect(std::int32_t Index) const;
    // Repaints from the section at display Position to the right edge; EOxError
    // "Index out of bounds" outside 0..Count - 1.
    void InvalidateFrom(std::int32_t Position);
    // Whether X is in a resize zone; Section becomes the section that zone resizes.
    virtual bool InResizeArea(std::int32_t X, TOxHeaderSection*& Section) const;

    void Invalidate() { update(); }
    void InvalidateRect(const TRect& R);
    // Repaints are coalesced: pending invalidations are painted on the next event-loop pass.
    void Update() {}
    void Repaint() { update(); }

    // Mouse state, for the tree and for tests.
    bool InPaint() const { return FInPaint; }
    bool Pressed() const { return FPressed; }
    TOxHeaderSection* PressedSection() const { return FPressedSection; }
    TOxHeaderSection* HotSection() const { return FHotSection; }
    bool Resizing() const { return FResizing; }
    TOxHeaderSection* ResizeSection() const { return FResizeSection; }
    TOxHeaderSection* DragSection() const { return FDragSection; }
    TOxHeaderSection* DropSection() const { return FDropSection; }
    TRect DragRect() const { return FDragRect; }
    TPoint DownPos() const { return FDownPos; }
    bool ResizeLineShown() const { return FResizeLineShown; }
    std::int32_t ResizeLineX() const { return FResizeLineX; }
    const TBitmap& AscBitmap() const { return FAscBitmap; }
    const TBitmap& DescBitmap() const { return FDescBitmap; }

    // Notices from another control's in-process drag passing over the header.
    void DragLeaveNotify();
    void DragDropNotify();
    void DragCancelNotify();
    QWidget* DragClientWidget() override { return this; }
    void DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept) override;

    TOxHeaderSectionEvent OnSectionClick;
    TOxHeaderSectionEvent OnSectionResize;
    TOxSectionRedrawEvent OnSectionDraw;
    TOxHeaderNotifyEvent OnResize;
    TOxSectionResizingEvent OnSectionResizing;
    TOxHeaderSectionEvent OnSectionDelete;
    TOxSectionMoveEvent OnSectionMove;
    TOxHeaderSectionEvent OnSectionShowHide;
    TPictureNeededEvent OnPictureNeeded;
    TSectionChangeEvent OnSectionChange;
    TOxHeaderSectionEvent OnSectionCreate;
    TOxHeaderMouseEvent OnMouseDown;
    TOxHeaderMouseMoveEvent OnMouseMove;
    TOxHeaderMouseEvent OnMouseUp;

    virtual std::int32_t DoPictureNeeded(TOxHeaderSection* Section);
    virtual void DoSectionShowHide(TOxHeaderSection* Section);
    virtual void DoSectionDelete(TOxHeaderSection* Section);
    virtual void DoSectionMove(TOxHeaderSection* Section, std::int32_t OldPos, std::int32_t NewPos);
    virtual void DoSectionResizing(TOxHeaderSection* Section, TOxHResizingStates State, std::int32_t Width);
    virtual void DoSectionResize(TOxHeaderSection* Section);
    virtual void DoSectionClick(TOxHeaderSection* Section);
    // Its press action is a click (OxHeaderAccessible.cpp).
    friend class TOxHeaderSectionAccessible;
    // The header's interface goes while the header still exists: past its destructor it
    // would read destroyed sections.
    friend class TOxHeaderAccessible;
    QAccessibleInterface* FAccessible = nullptr; // found through the header: not from its destructor
    void DropAccessibility();
    virtual void DoSectionDraw(TOxHeaderSection* Section, const TRect& R, bool Pressed);
    virtual void DoSectionChange(TOxHeaderSection* Section, TSectionChangeMode Change);
    virtual void DoSectionCreate(TOxHeaderSection* Section);

    // Draws Section into R as the header shows it (also used for the drag image).
    void DrawSection(TCanvas& Canvas, TOxHeaderSection* Section, TRect R);

protected:
    // Called from the constructor, so an override in a derived class is not reached from there.
    virtual std::unique_ptr<TOxHeaderSections> CreateSections();

    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // A modal window that blocks the header's window ends the gesture the left button holds.
    bool event(QEvent* Event) override;

    virtual void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
    virtual void MouseEnter();
    virtual void MouseLeave();

private:
    friend class TOxHeaderSections;
    // The collection lets go of Section: no state of the header may point to it afterwards.
    void ForgetSection(TOxHeaderSection* Section);
    void FontChanged();
    void ImageListChange();
    std::int32_t RequiredClientHeight() const;
    void ApplyFont();
    void InvalidateSectionOf(TOxHeaderSection* Section);
    void SetPressedSection(TOxHeaderSection* Section);
    void ClearHotSection();
    // What a left button release does; a press ends with a click only when MayClick.
    void LeftButtonUp(std::int32_t X, bool MayClick);
    // A press, a section drag or a resize that the left button holds.
    bool InLeftButtonGesture() const;
    void ToggleResizeLine();
    void BuildDragImage(TOxHeaderSection* Section);
    void FreeDragImage();
    void DrawSectionImage(TCanvas& Canvas, TOxHeaderSection* Section, TRect& T);
    void RestoreControlCursor();

    std::unique_ptr<TOxHeaderSections> FSections;
    TOxImageList* FImages = nullptr;
    TChangeLink FImageChangeLink;
    bool FIsNT;
    bool FTracking = true;
    bool FAllowDrag = true;
    bool FInPaint = false;
    TBitmap FAscBitmap;
    TBitmap FDescBitmap;
    std::unique_ptr<TBitmap> FDragImage;
    std::unique_ptr<TBitmap> FDragMask;
    TRect FDragRect;
    std::int32_t FDragLastX = 0;
    TPoint FDownPos;
    bool FPressed = false;
    TOxHeaderSection* FPressedSection = nullptr;
    TOxHeaderSection* FHotSection = nullptr;
    bool FResizing = false;
    TOxHeaderSection* FResizeSection = nullptr;
    TOxHeaderSection* FDragSection = nullptr;
    TOxHeaderSection* FDropSection = nullptr;
    std::int32_t FResizeLineX = 0;
    std::int32_t FResizeOffset = 0;
    bool FResizeOnDrag = false;
    bool FResizeLineShown = false;
    TColor FColor = clBtnFace;
    TFont FFont;
    bool FAdjustingHeight = false;
    // The mouse, kept by a held button, is outside the header.
    bool FOutsideWhileHeld = false;
};

// The header with its properties published; adds nothing.
class TOxHeader : public TCustomOxHeader
{
    Q_OBJECT

public:
    using TCustomOxHeader::TCustomOxHeader;
};
