// Drag and drop through the platform's drag manager: the picture of the selected rows that
// follows the cursor, the drop target under it with its accept answer, the scrolling at the top
// and bottom edges, and the end of the drag.

#include "controls/OxTree.h"

#include <algorithm>

namespace {

// Hides the drag picture around a repaint that it would cover.
class TDragImageHidden
{
public:
    explicit TDragImageHidden(TDragObject* Source) : FSource(Source)
    {
        if (FSource)
            FSource->HideDragImage();
    }
    ~TDragImageHidden()
    {
        if (FSource)
            FSource->ShowDragImage();
    }
    TDragImageHidden(const TDragImageHidden&) = delete;
    TDragImageHidden& operator=(const TDragImageHidden&) = delete;

private:
    TDragObject* FSource;
};

} // namespace

void TCustomOxTree::DoStartDrag(std::unique_ptr<TDragObject>& DragObject)
{
    FDropTarget = nullptr;
    FDragImages.reset();
    // A drag that the application starts without a selection shows only the cursor.
    if (FSelectedItem)
        BuildDragImage();
    if (FDragImages) {
        std::int32_t left = 0;
        if (ShowColumns() && FMainTreeColumn >= 0 && FMainTreeColumn < SectionCount())
            if (const TOxHeaderSection* main = FHeader->Sections().Item(FMainTreeColumn))
                left = main->Left();
        FDragHotSpot = {MouseDownPos.X + FLeftPosition - left, MouseDownPos.Y};
    }
    if (OnStartDrag && !FDestroying)
        OnStartDrag(this, DragObject);
}

void TCustomOxTree::BuildDragImage()
{
    FDragImages.reset();
    if (FMainTreeColumn < 0 || FMainTreeColumn >= SectionCount())
        FMainTreeColumn = 0;
    const TOxHeaderSection* main = ShowColumns() ? FHeader->Sections().Item(FMainTreeColumn) : nullptr;
    // A bitmap cannot be larger than the platform allows: the picture of wider content is cut.
    const std::int32_t width = std::min(
        main ? main->Width() : std::max(ContentWidth, ClientWidth() + FLeftPosition), MaxBitmapDimension);
    const std::int32_t height = std::min(ClientHeight(), MaxBitmapDimension);
    if (width <= 0 || height <= 0)
        return;

    // The background colour is the picture's transparent colour: only the rows' pictures and
    // texts follow the cursor.
    const TColor background = QColorToColor(ColorToQColor(FBkColor, palette()));
    TBitmap bitmap(width, height);
    TCanvas& canvas = bitmap.Canvas();
    canvas.SetBrushColor(background);
    canvas.FillRect({0, 0, width, height});

    // Owner drawing of the main cell, by the same rule as the paint.
    const TOxHeaderSection* mainSection = FHeader->Sections().Item(FMainTreeColumn);
    const bool ownerDrawnByColumn = FOwnerDrawByColumn && mainSection && mainSection->Style == 1;
    for (std::int32_t k = 0; k < FVisibleRows.Count(); ++k) {
        auto* item = static_cast<TOxTreeItem*>(FVisibleRows.Get(k));
        if (!item->Selected())
            continue;
        canvas.Font().Assign(FFont);
        canvas.Font().SetColor(FTextColor);
        canvas.SetPenColor(FTextColor);
        const TRect r = GetRowRect(k);
        std::int32_t x = (item->Level() - 1) * 15;
        if (FShowImages && FImages) {
            const TDrawingStyle style = FImages->DrawingStyle();
            FImages->SetDrawingStyle(dsFocus);
            std::int32_t index = item->State() == 0 ? item->ImageIndex() : item->StateImageIndex();
            if (index == -1)
                index = DoGetPicture(item);
            if (index >= 0 && index < FImages->Count()) {
                const std::int32_t mid = (r.Bottom - r.Top + 1) / 2 + r.Top;
                FImages->Draw(canvas, x, mid - FImages->Height() / 2, index);
                x += FImages->Width();
            }
            FImages->SetDrawingStyle(style);
        }
        x += 5;
        if (ownerDrawnByColumn || (!FOwnerDrawByColumn && item->Text() == FOwnerDrawMask)) {
            DoItemDraw(item, canvas, FMainTreeColumn, TRect{x, r.Top, r.Right, r.Bottom});
            continue;
        }
        TFontStyles style = 0;
        if (item->IsState(isBold))
            style |= fsBold;
        if (item->IsState(isItalic))
            style |= fsItalic;
        if (item->IsState(isUnderlined))
            style |= fsUnderline;
        if (item->IsState(isStrikeOut))
            style |= fsStrikeOut;
        canvas.Font().SetStyle(style);
        TRect text{x, r.Top, x + canvas.TextWidth(item->Text()), r.Bottom};
        canvas.DrawText(item->Text(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    auto images = std::make_unique<TOxImageList>(width, height);
    if (images->AddMasked(bitmap, background) >= 0)
        FDragImages = std::move(images);
}

bool TCustomOxTree::GetDragImage(QImage& Image, TPoint& HotSpot)
{
    if (!FDragImages || FDragImages->Count() < 1)
        return false;
    Image = FDragImages->ImageAt(0);
    HotSpot = FDragHotSpot;
    return true;
}

void TCustomOxTree::DragOver(TDragObject& Source, int X, int Y, TDragState State, bool& Accept)
{
    // Without a handler nothing may be dropped here.
    Accept = false;
    if (OnDragOver && !FDestroying) {
        Accept = true;
        OnDragOver(this, &Source, X, Y, State, Accept);
    }
}

void TCustomOxTree::DragDrop(TDragObject& Source, int X, int Y)
{
    if (OnDragDrop && !FDestroying)
        OnDragDrop(this, &Source, X, Y);
}

void TCustomOxTree::DragMsg(TDragMessage Msg, TDragObject& Source, TPoint Pos, bool& Accept)
{
    TDragControl::DragMsg(Msg, Source, Pos, Accept);
    if (FDestroying)
        return;
    switch (Msg) {
    case dmDragEnter:
        break;
    case dmDragLeave: {
        TDragImageHidden hidden(&Source);
        ClearDropTarget(false);
        Update();
        break;
    }
    case dmDragMove:
        DragOverScroll(&Source, Pos.X, Pos.Y, Accept);
        break;
    case dmDragDrop:
    case dmDragCancel:
        ClearDropTarget(false);
        break;
    }
}

void TCustomOxTree::DragOverScroll(TDragObject* Source, std::int32_t X, std::int32_t Y, bool Accepted)
{
    (void)X;
    HideLineHint();
    // One row per drag step inside a zone: a cursor resting there does not keep scrolling.
    const std::int32_t top = ShowColumns() ? HeaderHeight() : 0;
    if (Y < top + FLineHeight / 2 && FTopIndex > 0) {
        TDragImageHidden hidden(Source);
        SetTopIndex(FTopIndex - 1);
    }
    if (Y > ClientHeight() - FLineHeight / 2 && FBottomIndex < FTotalVisCount) {
        TDragImageHidden hidden(Source);
        SetTopIndex(FTopIndex + 1);
    }
    const bool answerChanged = DropAccepted != Accepted;
    DropAccepted = Accepted;
    TOxTreeItem* now = GetItemAtY(Y);
    if (now != FDropTarget) {
        TOxTreeItem* old = FDropTarget;
        FDropTarget = now;
        TDragImageHidden hidden(Source);
        if (old)
            old->RedrawItem(false);
        if (now)
            now->RedrawItem(false);
        Update();
    } else if (now && answerChanged) {
        // The same target with another answer (after an edge scroll the step before answered for
        // the row that was under the cursor): its row is drawn in the colour of the new answer.
        TDragImageHidden hidden(Source);
        now->RedrawItem(false);
        Update();
    }
}

void TCustomOxTree::DoEndDrag(TDragControl* Target, int X, int Y)
{
    if (OnEndDrag && !FDestroying)
        OnEndDrag(this, Target, X, Y);
    FreeDragImages();
    ClearDropTarget(true);
}

void TCustomOxTree::FreeDragImages()
{
    FDragImages.reset();
}

void TCustomOxTree::ClearDropTarget(bool DoCheck)
{
    TOxTreeItem* old = FDropTarget;
    FDropTarget = nullptr;
    if (old)
        old->RedrawItem(DoCheck);
}
