// The paint pass. Rows are drawn plainly (background, selection, picture, main text and
// focus frame); what the pass records in the items (TextLeft, TextRight, ImageDrawn) follows
// the main cell's layout, because hit testing reads it.

#include "controls/OxTree.h"

#include <QPaintEvent>

#include <algorithm>

std::int32_t TCustomOxTree::DoGetPicture(TOxTreeItem* Item)
{
    std::int32_t index = -1;
    if (OnItemPicDraw && !FDestroying)
        OnItemPicDraw(this, Item, index);
    return index;
}

void TCustomOxTree::paintEvent(QPaintEvent* Event)
{
    FInPaint = true;
    struct Guard
    {
        bool& Flag;
        ~Guard() { Flag = false; }
    } inPaint{FInPaint};
    TCanvas canvas(*viewport(), FromQRect(Event->rect()));
    PaintRows(canvas);
}

void TCustomOxTree::PaintRows(TCanvas& Canvas)
{
    const bool columns = ShowColumns();
    const std::int32_t cw = ClientWidth();
    const std::int32_t ch = ClientHeight();
    if (columns && FHeader->width() != cw + FLeftPosition + 1)
        FHeader->resize(cw + FLeftPosition + 1, FHeader->height());
    if (FMainTreeColumn >= SectionCount())
        SetMainTreeColumn(0);
    const TRect clip = Canvas.ClipRect();
    const std::int32_t top = columns ? HeaderHeight() : 0;
    const std::int32_t contentRight =
        columns ? FHeader->SectionsWidth() : std::max(ContentWidth, cw + FLeftPosition);
    Canvas.Font().Assign(FFont);
    for (std::int32_t k = 0; k < FVisibleRows.Count(); ++k) {
        TRect row = GetRowRect(k);
        if (FHorizontalLines)
            row.Bottom -= 1;
        TRect band{0, row.Top, cw, top + (k + 1) * FLineHeight};
        TRect visible;
        if (!IntersectRect(visible, band, clip))
            continue;
        auto* item = static_cast<TOxTreeItem*>(FVisibleRows.Get(k));
        const bool active = hasFocus() || !FHideSelection;
        Canvas.SetBrushColor(FBkColor);
        Canvas.FillRect(visible);
        if (FHorizontalLines) {
            Canvas.SetBrushColor(clBtnFace);
            Canvas.FillRect({0, band.Bottom - 1, cw, band.Bottom});
        }
        const bool highlighted = item->Selected() && active;
        TRect box{-FLeftPosition, row.Top, contentRight - 1 - FLeftPosition, row.Bottom};
        if (highlighted && FRowSelect) {
            Canvas.SetBrushColor(clHighlight);
            Canvas.FillRect({box.Left + 1, box.Top, box.Right - 3, box.Bottom});
        }

        // The main cell: root/button column, indentation, picture, text.
        TRect cell{-FLeftPosition, row.Top, contentRight - FLeftPosition, row.Bottom};
        if (columns) {
            if (const TOxHeaderSection* main = FHeader->Sections().Item(FMainTreeColumn)) {
                cell.Left = main->Left() + 1 - FLeftPosition;
                cell.Right = main->Right() - 1 - FLeftPosition - (FVerticalLines ? 2 : 0);
            }
        }
        std::int32_t x = cell.Left;
        if (FShowRoot || FShowButtons)
            x += 15;
        x += 15 * (item->Level() - 2) + 15;
        item->ImageDrawn = false;
        if (FShowImages && FImages) {
            const bool alternate = item->Focused() || item->Selected() || item->Marked() || item->Expanded();
            std::int32_t index = alternate ? item->StateImageIndex() : item->ImageIndex();
            if (index == -1)
                index = DoGetPicture(item);
            if (index >= 0 && index < FImages->Count()) {
                const std::int32_t mid = (row.Bottom - row.Top + 1) / 2 + row.Top;
                if (x < cell.Right)
                    FImages->Draw(Canvas, x, mid - FImages->Height() / 2, index);
                x += FImages->Width();
                item->ImageDrawn = true;
            }
        }
        TRect text{x + 4, row.Top, std::min(x + 4 + TextWidth(item->Text()) + 1, cell.Right), row.Bottom};
        item->TextLeft = text.Left + FLeftPosition;
        item->TextRight = text.Right + FLeftPosition;
        if (text.Left < text.Right) {
            if (highlighted && !FRowSelect) {
                Canvas.SetBrushColor(clHighlight);
                Canvas.FillRect(text);
            }
            Canvas.Font().SetColor(highlighted ? clHighlightText : (item->ParentColors ? FTextColor : item->Color));
            Canvas.DrawText(item->Text(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (item->Focused()) {
            const TRect frame = FRowSelect ? TRect{box.Left, box.Top, box.Right - 2, box.Bottom}
                                           : TRect{item->TextLeft - FLeftPosition, box.Top,
                                                   item->TextRight - FLeftPosition, box.Bottom};
            Canvas.DrawFocusRect(frame);
        }
    }
    Canvas.SetBrushColor(FBkColor);
    TRect below{0, std::max(clip.Top, FVisibleRows.Count() * FLineHeight + top), cw, ch};
    TRect fill;
    if (IntersectRect(fill, below, clip))
        Canvas.FillRect(fill);
    if (columns) {
        const std::int32_t from = (SectionCount() > 0 ? FHeader->SectionsWidth() + 1 : 0) - FLeftPosition;
        if (IntersectRect(fill, TRect{from, clip.Top, cw, clip.Bottom}, clip))
            Canvas.FillRect(fill);
    }
    if (FSizingLineShown)
        Canvas.InvertRect({FSizingLineX, top, FSizingLineX + 1, ch});
}
