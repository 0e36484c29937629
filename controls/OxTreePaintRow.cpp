// One row of the tree: selection and drop-target fills, the column cells, the focus and drop
// frames; and the main cell with its tree lines, button, picture and text. The main cell
// records where its text went (TextLeft, TextRight, ImageDrawn): hit tests read it.

#include "controls/OxTree.h"
#include "controls/OxTreePaintText.h"

#include <algorithm>

namespace {

// Paints one visible row in layers, where each later layer covers the one before: row fills, then
// the cells, then the focus and drop frames. DrawItemRow takes client tops and bottoms but content
// lefts and rights, so it subtracts FLeftPosition before drawing, and DrawMainCell adds it again
// to the text edges it stores in the item. Those edges must be written before the frames are
// drawn, because without row select the frames go around them. Colours pass from step to step
// through the canvas, and each method gives back the ones it found.
constexpr std::int32_t IndentStep = 15;
constexpr std::int32_t LineOffset = 7;
constexpr std::int32_t TextGap = 4;

// The brush, pen and font colours a drawing step starts from and gives back.
struct TEntryColors
{
    // Nothing is restored on destruction: Restore is called by hand and may run more than once.
    // Pen style and font style are not held here, so DrawMainCell saves those itself.
    explicit TEntryColors(TCanvas& Canvas)
        : Canvas(Canvas), Brush(Canvas.BrushColor()), Pen(Canvas.PenColor()), Font(Canvas.Font().Color())
    {
    }
    void Restore() const
    {
        Canvas.SetBrushColor(Brush);
        Canvas.SetPenColor(Pen);
        Canvas.Font().SetColor(Font);
    }

    TCanvas& Canvas;
    TColor Brush;
    TColor Pen;
    TColor Font;
};

// False for the last child and for an item with no parent item; the tree lines use it to decide
// whether a vertical line runs on downwards.
bool HasNextSibling(const TOxTreeItem* Item)
{
    const TOxTreeItem* parent = Item->ParentItem();
    return parent && parent->Child(parent->ChildCount() - 1) != Item;
}

unsigned AlignmentFlags(std::uint8_t Alignment)
{
    return Alignment == 1 ? DT_CENTER : Alignment == 2 ? DT_RIGHT : DT_LEFT;
}

// An odd height rounds up: 20 to 39 and 20 to 40 both give 30.
std::int32_t Mid(const TRect& R)
{
    return (R.Bottom - R.Top + 1) / 2 + R.Top;
}

constexpr unsigned CellTextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// Through the pass's text drawing when a pass runs (a subclass may draw rows outside one).
void DrawCellText(TTreePaintText* PaintText, TCanvas& Canvas, const AnsiString& Text, TRect R, unsigned Flags)
{
    if (PaintText)
        PaintText->Draw(Text, R, Flags);
    else
        Canvas.DrawText(Text, R, Flags);
}

} // namespace

// ColumnText has no entry for the main column, so sections after it read one index lower: with
// FMainTreeColumn 1, section 0 reads text 0 and section 2 reads text 1. The result is null when
// there is nothing to show; otherwise it points into the item's own list or at the shared mask, so
// use it before the list changes. The mask has a fixed length and does not tell how long the
// hidden text is.
const AnsiString* TCustomOxTree::ShownColumnText(const TOxTreeItem& Item, std::int32_t SectionIndex) const
{
    const TOxHeaderSection* section = FHeader ? FHeader->Sections().Item(SectionIndex) : nullptr;
    const std::int32_t column = SectionIndex > FMainTreeColumn ? SectionIndex - 1 : SectionIndex;
    const TStringList& texts = Item.ColumnText();
    if (!section || SectionIndex == FMainTreeColumn || column < 0 || column >= texts.Count())
        return nullptr;
    static const AnsiString Masked = "******";
    return section->Password ? &Masked : &texts.Strings(column);
}

void TCustomOxTree::DrawItemRow(TCanvas& Canvas, TOxTreeItem* Item, const TRect& RowRect,
                                const TRect& ExtentRect)
{
    const TEntryColors entry(Canvas);
    const TRect box{RowRect.Left - FLeftPosition, RowRect.Top, ExtentRect.Right - 1 - FLeftPosition,
                    RowRect.Bottom};
    const bool isDropTarget = Item == FDropTarget;

    // The fill stays one pixel inside the frame drawn later on the left and right: for a box from
    // 0 to 100 it covers 1 to 97 and the frame 0 to 98. The font colour set here also serves the
    // column cells below.
    if (FRowSelect && Item->Selected() && (IsActiveControl() || !FHideSelection)) {
        Canvas.SetBrushColor(clHighlight);
        Canvas.Font().SetColor(clHighlightText);
        Canvas.FillRect({box.Left + 1, box.Top, box.Right - 3, box.Bottom});
    }
    // Painted after the selection, so a selected drop target shows the drop colours.
    if (FRowSelect && isDropTarget && FDragTrgDrawMode != ColorFrame) {
        if (FDragTrgDrawMode == ColorRect) {
            Canvas.SetBrushColor(DropAccepted ? clGreen : clRed);
            Canvas.Font().SetColor(clBtnText);
        } else {
            Canvas.SetBrushColor(clHighlight);
            Canvas.Font().SetColor(clHighlightText);
        }
        Canvas.FillRect({box.Left + 1, box.Top + 1, box.Right - 3, box.Bottom - 1});
    }

    if (!ShowColumns()) {
        DrawMainCell(Canvas, Item, RowRect, ExtentRect);
    } else {
        const TOxHeaderSections& sections = FHeader->Sections();
        const TRect clip = Canvas.ClipRect();
        // The walk goes by section index, which FMainTreeColumn and ShownColumnText also use, not
        // by display position.
        for (std::int32_t i = 0; i < sections.Count(); ++i) {
            const TOxHeaderSection* section = sections.Item(i);
            if (!section || !section->Visible)
                continue;
            if (i == FMainTreeColumn) {
                DrawMainCell(Canvas, Item, RowRect, ExtentRect);
                continue;
            }
            const AnsiString* text = ShownColumnText(*Item, i);
            // With vertical lines on and no scrolling, a section from 100 to 180 gives a cell from
            // 101 to 177, clear of the grid line that PaintRows draws at 179.
            TRect cell{section->Left() + 1 - FLeftPosition, RowRect.Top + 1,
                       section->Right() - 1 - FLeftPosition - (FVerticalLines ? 2 : 0), RowRect.Bottom - 2};
            // Either the section's style or the text itself marks an owner-drawn cell; a cell
            // without stored text compares as an empty string. The handler gets the cell before
            // the text margin is taken off.
            const bool ownerDrawn =
                FOwnerDrawByColumn ? section->Style == 1 : (text ? *text : AnsiString()) == FOwnerDrawMask;
            if (ownerDrawn) {
                DoItemDraw(Item, Canvas, i, cell);
                continue;
            }
            cell.Right -= 5;
            // Text outside the repaint area would be clipped away whole.
            TRect visible;
            if (text && !text->empty() && IntersectRect(visible, cell, clip))
                DrawCellText(FPaintText, Canvas, *text, cell,
                             CellTextFlags | AlignmentFlags(section->Alignment));
        }
    }

    // TextLeft and TextRight are the values DrawMainCell has just recorded, in content
    // coordinates.
    const TRect frame = FRowSelect ? TRect{box.Left, box.Top, box.Right - 2, box.Bottom}
                                   : TRect{Item->TextLeft - FLeftPosition, box.Top,
                                           Item->TextRight - FLeftPosition, box.Bottom};
    if (Item->Focused()) {
        entry.Restore();
        Canvas.DrawFocusRect(frame);
    }
    if (isDropTarget) {
        if (FDragTrgDrawMode == ColorFrame)
            Canvas.SetBrushColor(DropAccepted ? clGreen : clRed);
        Canvas.FrameRect(frame);
    }
    // PaintRows sets the background brush once before its loop, so a highlight colour left here
    // would fill the next row's band.
    entry.Restore();
}

// x moves from left to right past the indent, the button and the picture to the text. Each part is
// cut at cell.Right by its own arithmetic, so a narrow main column does not spill into its
// neighbour.
void TCustomOxTree::DrawMainCell(TCanvas& Canvas, TOxTreeItem* Item, const TRect& RowRect,
                                 const TRect& ExtentRect)
{
    const bool columns = ShowColumns();
    const TOxHeaderSection* mainSection =
        SectionCount() > 0 ? FHeader->Sections().Item(FMainTreeColumn) : nullptr;
    TRect cell{-FLeftPosition, RowRect.Top, ExtentRect.Right - FLeftPosition, RowRect.Bottom};
    if (columns && mainSection) {
        cell.Left = mainSection->Left() + 1 - FLeftPosition;
        cell.Right = mainSection->Right() - 1 - FLeftPosition - (FVerticalLines ? 2 : 0);
    }
    const std::int32_t mid = Mid(cell);
    const std::int32_t bottom = RowRect.Bottom;
    const std::int32_t level = Item->Level();

    std::int32_t x = cell.Left;
    if (FShowRoot || FShowButtons)
        x += IndentStep;
    const std::int32_t x0 = x;

    if (FShowLines) {
        // The pen is saved apart because the colours for the rest of the cell are only captured
        // after the lines are done.
        const TPenStyle penStyle = Canvas.PenStyle();
        const TColor penColor = Canvas.PenColor();
        Canvas.SetPenStyle(psSolid);
        Canvas.SetPenColor(clBtnFace);
        // Ancestors from the parent (level L - 1) up to level 2: a line where one continues.
        std::int32_t j = level - 1;
        // For an item at level 4 the parent's line is at x0 + 22 and the grandparent's at x0 + 7.
        // Level 1 has no vertical line, hence the stop at 2.
        for (const TOxTreeItem* a = Item->Parent(); a && j >= 2; a = a->Parent(), --j) {
            const std::int32_t cx = x0 + IndentStep * (j - 2) + LineOffset;
            if (cx < cell.Right && HasNextSibling(a)) {
                Canvas.MoveTo(cx, cell.Top);
                Canvas.LineTo(cx, bottom);
            }
        }
        if (level == 1) {
            if (FShowRoot && x0 - 12 < cell.Right) {
                Canvas.MoveTo(x0 - 12, mid);
                Canvas.LineTo(std::min(x0, cell.Right), mid);
            }
        } else {
            const std::int32_t cx = x0 + IndentStep * (level - 2) + LineOffset;
            if (cx < cell.Right) {
                Canvas.MoveTo(cx, cell.Top);
                Canvas.LineTo(cx, mid);
                // LineOffset plus 8 is one IndentStep, so the branch ends where the picture or
                // text column starts.
                Canvas.LineTo(std::min(cx + 8, cell.Right), mid);
                if (HasNextSibling(Item)) {
                    Canvas.MoveTo(cx, mid);
                    Canvas.LineTo(cx, bottom);
                }
            }
        }
        Canvas.SetPenStyle(penStyle);
        Canvas.SetPenColor(penColor);
    }

    // Left edge of the button column: level 1 gives x0 - 15, level 2 gives x0.
    x = x0 + IndentStep * (level - 2);
    if (FShowButtons && (Item->HasChildren() || Item->ForceButtons)) {
        // Nine pixels square and centred on the item's line at x + 7. It is drawn after the lines
        // to cover their crossing, and a narrow column cuts the glyph rather than squeezing it, as
        // the source shrinks too.
        const TRect button{std::min(cell.Right, x + 3), mid - 4, std::min(cell.Right, x + 12), mid + 5};
        if (!button.IsEmpty()) {
            const TBitmap& glyph = Item->Expanded() ? *FMinusBitmap : *FPlusBitmap;
            Canvas.CopyRect(button, glyph, {0, 0, button.Width(), button.Height()});
        }
    }

    x += IndentStep;
    Item->ImageDrawn = false;
    // Taken with the row's highlight colours already set, so the Restore at the end hands them on
    // to the column cells that follow.
    const TEntryColors entry(Canvas);
    const bool isDropTarget = Item == FDropTarget;

    TColor pictureBack = FBkColor;
    if (Item->Selected() && FRowSelect && (hasFocus() || !FHideSelection))
        pictureBack = clHighlight;
    if (isDropTarget && FDragTrgDrawMode == ColorRect)
        pictureBack = DropAccepted ? clGreen : clRed;
    else if (isDropTarget && FDragTrgDrawMode == SelColorRect)
        pictureBack = clHighlight;
    Canvas.SetBrushColor(pictureBack);

    if (FShowImages && FImages) {
        // The drawing style belongs to the image list, not to this row, so it is put back after
        // the picture.
        const TDrawingStyle oldStyle = FImages->DrawingStyle();
        if (FChangeStateImage)
            FImages->SetDrawingStyle(Item->Selected() ? dsSelected : Item->Focused() ? dsFocus : dsNormal);
        const bool alternate = Item->Focused() || Item->Selected() || Item->Marked() || Item->Expanded();
        std::int32_t index = alternate ? Item->StateImageIndex() : Item->ImageIndex();
        // An index of -1 asks the OnItemPicDraw handler. If the index is still out of range, no
        // room is kept and the text moves left.
        if (index == -1)
            index = DoGetPicture(Item);
        if (index >= 0 && index < FImages->Count()) {
            const std::int32_t w = FImages->Width();
            const std::int32_t h = FImages->Height();
            // The picture is composed on its own bitmap over the row's background, then copied
            // with its right side cut at the cell edge.
            TBitmap picture(w, h);
            picture.Canvas().SetBrushColor(pictureBack);
            picture.Canvas().FillRect({0, 0, w, h});
            FImages->Draw(picture.Canvas(), 0, 0, index);
            if (x < cell.Right) {
                const std::int32_t y = mid - h / 2;
                const TRect dest{x, y, std::min(x + w, cell.Right), y + h};
                Canvas.CopyRect(dest, picture, {0, 0, dest.Width(), h});
            }
            // Moves on even when the picture was cut, so the text position does not depend on the
            // column's width.
            x += w;
            Item->ImageDrawn = true;
        }
        if (FImages->DrawingStyle() != oldStyle)
            FImages->SetDrawingStyle(oldStyle);
    }

    // Later choices win: the item's or tree's colours, then selection, then drop target, and last
    // the hot item's font colour. Selection applies here without row select too, which then
    // highlights the text alone.
    if (Item->ParentColors) {
        Canvas.Font().SetColor(FTextColor);
        Canvas.SetBrushColor(FBkColor);
    } else {
        Canvas.Font().SetColor(Item->Color);
        Canvas.SetBrushColor(Item->RowBkColor);
    }
    if (Item->Selected() && (IsActiveControl() || !FHideSelection)) {
        Canvas.SetBrushColor(clHighlight);
        Canvas.Font().SetColor(clHighlightText);
    }
    if (isDropTarget && FDragTrgDrawMode == ColorRect) {
        Canvas.SetBrushColor(DropAccepted ? clGreen : clRed);
        Canvas.Font().SetColor(clBtnText);
    } else if (isDropTarget && FDragTrgDrawMode == SelColorRect) {
        Canvas.SetBrushColor(clHighlight);
        Canvas.Font().SetColor(clHighlightText);
    }
    const bool hot = FTracking && Item == FHotItem;
    if (hot)
        Canvas.Font().SetColor(Item->Selected() ? clBtnHighlight : clHighlight);

    const bool ownerDrawn = FOwnerDrawByColumn ? mainSection != nullptr && mainSection->Style == 1
                                               : Item->Text() == FOwnerDrawMask;
    if (ownerDrawn) {
        DoItemDraw(Item, Canvas, FMainTreeColumn, {x, cell.Top, cell.Right, cell.Bottom});
        // An owner-drawn cell counts as text up to its right edge for hit tests.
        Item->TextLeft = x + TextGap + FLeftPosition;
        Item->TextRight = cell.Right + FLeftPosition;
    } else {
        const TFontStyles oldStyle = Canvas.Font().Style();
        TFontStyles style = FFont.Style();
        // An item with its own style also clears bits: under a bold tree font, an item that is not
        // bold is drawn plain. The style must be set before the width is measured.
        if (!Item->ParentStyle) {
            const auto apply = [&style](bool On, TFontStyles Bit) {
                style = On ? (style | Bit) : (style & ~Bit);
            };
            apply(Item->Bold(), fsBold);
            apply(Item->Italic(), fsItalic);
            apply(Item->Underlined(), fsUnderline);
            apply(Item->IsState(isStrikeOut), fsStrikeOut);
        }
        if (hot)
            style |= fsUnderline;
        if (style != oldStyle)
            Canvas.Font().SetStyle(style);
        const std::int32_t width =
            FPaintText ? FPaintText->Width(Item->Text()) : Canvas.TextWidth(Item->Text());
        TRect text{x + TextGap, cell.Top, 0, cell.Bottom};
        // With text.Left 50 and width 30 the box ends at 81, or at 70 if the cell ends there.
        // HintTimerTick compares the full text width with this box to find cut texts.
        text.Right = std::min(text.Left + width + 1, cell.Right);
        Item->TextLeft = text.Left + FLeftPosition;
        Item->TextRight = text.Right + FLeftPosition;
        if (text.Left < text.Right) {
            Canvas.FillRect(text);
            unsigned align = DT_LEFT;
            if (columns && mainSection)
                align = AlignmentFlags(mainSection->Alignment);
            DrawCellText(FPaintText, Canvas, Item->Text(), text, CellTextFlags | align);
        }
        if (style != oldStyle)
            Canvas.Font().SetStyle(oldStyle);
    }
    entry.Restore();
}
