// The paint pass: the rows that meet the repaint area, the empty space below and right of
// them, the grid lines, and the column-resize line. The background is never erased apart
// (the viewport paints opaquely), so every pixel of the area is filled here.

#include "controls/OxTree.h"
#include "controls/OxTreePaintText.h"
#include "platform/gui/Glyphs.h"

#include <QPaintEvent>

#include <algorithm>

std::unique_ptr<TBitmap> TCustomOxTree::LoadButtonGlyph(const char* ResourceName)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(LoadGlyph(QString::fromLatin1(ResourceName)));
    return bitmap;
}

bool TCustomOxTree::IsActiveControl() const
{
    const QWidget* form = window();
    const QWidget* focus = form ? form->focusWidget() : nullptr;
    return focus != nullptr && (focus == this || focus == viewport());
}

std::int32_t TCustomOxTree::DoGetPicture(TOxTreeItem* Item)
{
    std::int32_t index = -1;
    if (OnItemPicDraw && !FDestroying)
        OnItemPicDraw(this, Item, index);
    return index;
}

void TCustomOxTree::DoItemDraw(TOxTreeItem* Item, TCanvas& Surface, std::int32_t SectionIndex, const TRect& R)
{
    if (OnItemDraw && !FDestroying)
        OnItemDraw(this, Item, Surface, R, SectionIndex);
}

void TCustomOxTree::paintEvent(QPaintEvent* Event)
{
    TCanvas canvas(*viewport(), FromQRect(Event->rect()));
    Paint(canvas);
}

void TCustomOxTree::Paint(TCanvas& Canvas)
{
    // An emptied view (a closed document) keeps none of the texts it showed.
    if (FItems->Count() == 0)
        FTextCache.reset();
    if (!FTextCache)
        FTextCache = std::make_shared<TTreeTextCache>();
    TTreePaintText text(Canvas, *FTextCache);
    FInPaint = true;
    FPaintText = &text;
    struct Guard
    {
        TCustomOxTree& Tree;
        ~Guard()
        {
            Tree.FInPaint = false;
            Tree.FPaintText = nullptr;
        }
    } inPaint{*this};
    Canvas.Font().Assign(FFont);
    PaintRows(Canvas);
}

void TCustomOxTree::PaintRows(TCanvas& Canvas)
{
    const bool columns = ShowColumns();
    const std::int32_t cw = ClientWidth();
    const std::int32_t ch = ClientHeight();
    // The header's resize notice returns at once while InPaint is set.
    if (columns && FHeader->width() != cw + FLeftPosition + 1)
        FHeader->resize(cw + FLeftPosition + 1, FHeader->height());
    if (FMainTreeColumn >= SectionCount())
        SetMainTreeColumn(0);

    Canvas.SetBrushColor(FBkColor);
    Canvas.Font().SetColor(FTextColor);
    Canvas.SetPenColor(FTextColor);

    const TRect clip = Canvas.ClipRect();
    const std::int32_t top = columns ? HeaderHeight() : 0;
    const std::int32_t contentRight =
        columns ? FHeader->SectionsWidth() : std::max(ContentWidth, cw + FLeftPosition);
    const std::int32_t gridRow = FHorizontalLines ? 1 : 0;
    const std::int32_t rows = FVisibleRows.Count();
    for (std::int32_t k = 0; k < rows; ++k) {
        TRect rowRect = GetRowRect(k);
        rowRect.Bottom -= gridRow;
        TRect extent;
        if (!IntersectRect(extent, rowRect, clip))
            continue;
        extent.Bottom = extent.Top + FLineHeight - gridRow;
        extent.Right = contentRight;
        // The band up to its grid line, as far right as the content reaches.
        const TRect band{extent.Left, rowRect.Top, contentRight - FLeftPosition + 1,
                         top + (k + 1) * FLineHeight - gridRow};
        TRect fill;
        if (IntersectRect(fill, band, clip))
            Canvas.FillRect(fill);
        DrawItemRow(Canvas, static_cast<TOxTreeItem*>(FVisibleRows.Get(k)), rowRect, extent);
    }

    TRect client;
    if (IntersectRect(client, TRect{0, 0, cw, ch}, clip)) {
        Canvas.SetBrushColor(FBkColor);
        const TRect below{client.Left, std::max(client.Top, rows * FLineHeight + top), client.Right,
                          client.Bottom};
        if (!below.IsEmpty())
            Canvas.FillRect(below);
        if (columns) {
            const std::int32_t from = (SectionCount() > 0 ? FHeader->SectionsWidth() + 1 : 0) - FLeftPosition;
            const TRect right{std::max(client.Left, from), client.Top, client.Right, client.Bottom};
            if (!right.IsEmpty())
                Canvas.FillRect(right);
        }
    }

    Canvas.SetBrushColor(clBtnFace);
    if (FHorizontalLines) {
        for (std::int32_t k = 0; k < rows; ++k) {
            const std::int32_t y = top + (k + 1) * FLineHeight - 1;
            if (y >= ch)
                break;
            TRect line;
            if (IntersectRect(line, TRect{0, y, cw, y + 1}, clip))
                Canvas.FillRect(line);
        }
    }

    if (FVerticalLines && columns && SectionCount() > 0) {
        Canvas.SetBrushColor(clBtnShadow);
        // Display order: the right edges grow from one section to the next, so the walk can
        // stop at the first one past the client area. A hidden section repeats the line before.
        const TOxHeaderSections& sections = FHeader->Sections();
        std::int32_t pos = 0;
        while (pos < sections.Count() && sections.GetSectionByPos(pos)->Right() < FLeftPosition)
            ++pos;
        for (bool first = true; pos < sections.Count(); ++pos, first = false) {
            const TOxHeaderSection* section = sections.GetSectionByPos(pos);
            if ((first ? section->Right() : section->Left()) >= cw + FLeftPosition)
                break;
            const std::int32_t x = section->Right() - 1 - FLeftPosition;
            if (x > cw)
                break;
            TRect line;
            if (IntersectRect(line, TRect{x, top, x + 1, ch}, clip))
                Canvas.FillRect(line);
        }
    }

    // The column-resize line is state that each paint draws again over the rows.
    if (FSizingLineShown)
        Canvas.InvertRect({FSizingLineX, top, FSizingLineX + 1, ch});
}
