/*
 * Draws the header and the picture of a section being dragged. A paint walks the visible sections,
 * draws those that meet the clip, fills what is left on the right, then lays the drag image and
 * the resize line on top from state the mouse handlers keep. Drawing a section narrows one content
 * rectangle step by step, for the arrow, the picture and the caption, so the order of those steps
 * decides the layout. The drag image is made by the same section drawing into a bitmap, which must
 * be built before a paint can show it and lasts until it is freed.
 */
#include "controls/OxHeader.h"

#include "controls/OxImgLst.h"

#include <QPaintEvent>

#include <algorithm>

namespace {

// The top-left 8 x 5 pixels of a sort arrow with its transparent colour turned into Back.
QImage ArrowImage(const TBitmap& Arrow, const QColor& Back)
{
    // In RGB32 each pixel is one QRgb, which the cast of the scan line below relies on.
    QImage Img = Arrow.Image().copy(0, 0, 8, 5).convertToFormat(QImage::Format_RGB32);
    // The top byte is masked off here and in the comparison, so that only the colour counts.
    const QRgb Key = ColorToQColor(ColorToRGB(Arrow.TransparentColor())).rgb() & 0xFFFFFF;
    for (int Y = 0; Y < Img.height(); ++Y) {
        auto* L = reinterpret_cast<QRgb*>(Img.scanLine(Y));
        for (int X = 0; X < Img.width(); ++X)
            if ((L[X] & 0xFFFFFF) == Key)
                L[X] = Back.rgb();
    }
    return Img;
}

} // namespace

void TCustomOxHeader::paintEvent(QPaintEvent* Event)
{
    TCanvas Canvas(*this, FromQRect(Event->rect()));
    Canvas.Font().Assign(FFont);
    FInPaint = true;
    const TRect Clip = Canvas.ClipRect();
    // Sections never overlap, so they are drawn in one walk of the display order with a running
    // left edge rather than looked up one logical index at a time.
    std::int32_t Left = 0;
    for (TOxHeaderSection* S : *FSections) {
        if (!S->Visible)
            continue;
        const TRect R{Left, 0, Left + S->Width(), ClientHeight()};
        // Moved on before the clip test, so that sections outside the clip still take up their
        // width. Widths 50 and 40 with a hidden section between them give 0 to 50 and 50 to 90.
        Left = R.Right;
        TRect Common;
        if (IntersectRect(Common, R, Clip))
            DrawSection(Canvas, S, R);
    }
    const TRect Rest{SectionsWidth(), 0, ClientWidth(), ClientHeight()};
    if (!Rest.IsEmpty()) {
        Canvas.SetBrushColor(FColor);
        Canvas.FillRect(Rest);
        Canvas.DrawEdge(Rest, BDR_RAISEDINNER, BF_RECT);
    }
    // What was once drawn straight onto the window is state painted last, over the sections.
    if (FDragSection != nullptr && FDragImage && !FDragImage->Empty()) {
        // BuildDragImage makes the bitmap one pixel larger each way than what it draws; that last
        // column and row are left out here.
        const int W = FDragImage->Width() - 1, H = FDragImage->Height() - 1;
        const QImage Img = FDragImage->Image().copy(0, 0, W, H);
        if (FIsNT && FDragMask)
            Canvas.DrawAndMasked(FDragRect.Left, FDragRect.Top, Img, FDragMask->Image().copy(0, 0, W, H));
        else
            Canvas.DrawImage(FDragRect.Left, FDragRect.Top, Img);
    }
    // ToggleResizeLine only flips the flag and invalidates this one-pixel strip; the inversion
    // itself happens here, over finished sections.
    if (FResizeLineShown)
        Canvas.InvertRect({FResizeLineX, 0, FResizeLineX + 1, ClientHeight()});
    FInPaint = false;
}

void TCustomOxHeader::DrawSectionImage(TCanvas& Canvas, TOxHeaderSection* Section, TRect& T)
{
    std::int32_t Index = Section->ImageIndex;
    // The handler's answer passes the same range check as a fixed index, so it may be -1 for no
    // picture. T then stays untouched.
    if (Index == -1)
        Index = DoPictureNeeded(Section);
    if (FImages == nullptr || Index < 0 || Index >= FImages->Count())
        return;
    const std::int32_t IW = FImages->Width(), IH = FImages->Height();
    // Centres the picture, with the odd row going above it: top 2, height 17 and a picture 16 high
    // give 2 + 9 - 8 = 3.
    const std::int32_t Top = T.Top + (T.Height() + 1) / 2 - IH / 2;
    const std::int32_t Visible = std::min(IW, T.Right - T.Left);
    if (Visible > 0) {
        // Drawn first on a bitmap filled with the current brush colour, then copied only as far as
        // T reaches, which cuts a picture that is too wide.
        TBitmap Tmp(IW, IH);
        Tmp.Canvas().SetBrushColor(Canvas.BrushColor());
        Tmp.Canvas().FillRect({0, 0, IW, IH});
        FImages->Draw(Tmp.Canvas(), 0, 0, Index);
        Canvas.CopyRect({T.Left, Top, T.Left + Visible, Top + IH}, Tmp, {0, 0, Visible, IH});
    }
    // Moves by the full width even when the picture was cut. From 10 to 20 with a picture 16 wide,
    // Left becomes 26, past Right, and that tells DrawSection no room is left.
    T.Left += IW;
}

void TCustomOxHeader::DrawSection(TCanvas& Canvas, TOxHeaderSection* Section, TRect R)
{
    Canvas.SetBrushColor(FColor);
    Canvas.FillRect(R);
    Canvas.SetBrushColor(clBtnFace);
    // FPressed drops when the mouse leaves or a drag starts while FPressedSection stays, so the
    // section is then drawn raised. The drag image is raised for the same reason.
    const bool PressedLook = Section == FPressedSection && FPressed;
    if (PressedLook) {
        Canvas.DrawEdge(R, BDR_SUNKENINNER, BF_TOPLEFT);
        Canvas.DrawEdge(R, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
    } else {
        Canvas.DrawEdge(R, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        --R.Bottom;
        --R.Right;
        Canvas.DrawEdge(R, BDR_RAISEDINNER, BF_TOPLEFT);
        ++R.Top;
        ++R.Left;
        Canvas.DrawEdge(R, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_MIDDLE);
    }
    // R has shrunk by one pixel on each side only in the raised look. For a section from 0 to 100,
    // T starts at 2 when raised and, with the shift below, at 3 when pressed.
    TRect T{R.Left + 1, R.Top + 1, R.Right - 4, R.Bottom - 1};
    if (PressedLook)
        T.Left += 2;

    if (Section->SortMark() != 0) {
        // Without room for the arrow it is left out, and the left margin added below then makes
        // the content exactly empty, not inverted.
        if (T.Right - 8 < T.Left + 5) {
            T.Right = T.Left + 5;
        } else {
            // Eight pixels for the arrow and one free to its right; the caption ends where the
            // arrow begins.
            T.Right -= 9;
            const TBitmap& Arrow = Section->SortMark() == 1 ? FAscBitmap : FDescBitmap;
            if (!Arrow.Empty()) {
                const QImage Img = ArrowImage(Arrow, ColorToQColor(FColor, Canvas.Palette()));
                Canvas.DrawImage(T.Right, T.Bottom / 2 - 2, Img);
            }
        }
    } else {
        T.Right -= 5;
    }
    T.Left += 5;
    if (T.Right < T.Left)
        return;

    AnsiString Caption;
    if (Section->Style == 1) {
        // The handler draws the content in place of picture and caption, but a picture with
        // PictureAlign 2 can still follow below.
        DoSectionDraw(Section, T, PressedLook);
    } else {
        if (FImages != nullptr && Section->PictureAlign == 0) {
            DrawSectionImage(Canvas, Section, T);
            if (T.Right < T.Left)
                return;
        }
        Caption = Section->Text;
        unsigned Flags = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_TOP;
        if (Section->Alignment == 1)
            Flags |= DT_CENTER;
        else if (Section->Alignment == 2)
            Flags |= DT_RIGHT;
        const bool Hot = Section == FHotSection;
        // The canvas goes on to the next section, so the hot look must be undone after the
        // caption.
        const TColor SavedColor = Canvas.Font().Color();
        const TFontStyles SavedStyle = Canvas.Font().Style();
        if (Hot) {
            Canvas.Font().SetColor(clBlue);
            Canvas.Font().SetStyle(SavedStyle | fsUnderline);
        }
        TRect TextRect = T;
        Canvas.DrawText(Caption, TextRect, Flags);
        if (Hot) {
            Canvas.Font().SetColor(SavedColor);
            Canvas.Font().SetStyle(SavedStyle);
        }
    }
    // A caption too long for the section pushes Left past Right, and the picture after it is
    // skipped.
    T.Left += Canvas.TextWidth(Caption) + 3;
    if (FImages != nullptr && Section->PictureAlign == 2 && !(T.Right < T.Left))
        DrawSectionImage(Canvas, Section, T);
}

void TCustomOxHeader::BuildDragImage(TOxHeaderSection* Section)
{
    FDragRect = SectionRect(Section->Index());
    FDragImage = std::make_unique<TBitmap>();
    FDragImage->Canvas().SetBrushColor(FColor);
    // No larger than a bitmap may be: the image of a wider section is cut.
    FDragImage->SetSize(std::clamp(FDragRect.Width() + 1, 0, MaxBitmapDimension),
                        std::clamp(FDragRect.Height() + 1, 0, MaxBitmapDimension));
    FDragImage->Canvas().Font().Assign(FFont);
    // A section of 100 by 20 gets a bitmap of 101 by 21 and is drawn in its first 100 by 20
    // pixels.
    DrawSection(FDragImage->Canvas(), Section, {0, 0, FDragImage->Width() - 1, FDragImage->Height() - 1});
    // The mask is copied from this image, so the drawing has to be complete first.
    FDragImage->Canvas().Flush();
    FDragMask = std::make_unique<TBitmap>();
    FDragMask->Assign(*FDragImage);
    FDragMask->Mask(ColorToRGB(FColor));
}

void TCustomOxHeader::FreeDragImage()
{
    // Without an image paintEvent draws no dragged section; freeing twice does no harm.
    FDragImage.reset();
    FDragMask.reset();
}
