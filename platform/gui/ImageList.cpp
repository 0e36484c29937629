/*
 * Stores equally sized pictures as ARGB32 images and draws them in the chosen style. Add folds the
 * mask into the alpha channel, so later steps need no separate mask. Draw applies blending and
 * greying to a copy, leaving the stored pictures alone. Modifying methods end in Change, which
 * calls the registered links; list and link point at each other, and whichever is destroyed first
 * detaches itself from the other.
 */
#include "platform/gui/ImageList.h"

#include <QPainter>

#include <algorithm>

namespace {

// Colour and alpha mixed with Blend at Percent of Blend.
QImage Blended(const QImage& Img, const QColor& Blend, int Percent)
{
    // The copy shares its pixels with Img until scanLine detaches it, so the source image stays
    // unchanged.
    QImage Out = Img;
    for (int Y = 0; Y < Out.height(); ++Y) {
        auto* L = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Out.width(); ++X) {
            const QRgb C = L[X];
            // Integer mix: A = 100 and B = 200 at 25 percent give 125.
            const auto Mix = [Percent](int A, int B) { return (A * (100 - Percent) + B * Percent) / 100; };
            L[X] = qRgba(Mix(qRed(C), Blend.red()), Mix(qGreen(C), Blend.green()),
                         Mix(qBlue(C), Blend.blue()), qAlpha(C));
        }
    }
    return Out;
}

QImage Disabled(const QImage& Img)
{
    QImage Out = Img;
    for (int Y = 0; Y < Out.height(); ++Y) {
        auto* L = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Out.width(); ++X) {
            // Moves the grey value halfway to white: black becomes 127 and white stays 255.
            const int G = (qGray(L[X]) + 255) / 2;
            L[X] = qRgba(G, G, G, qAlpha(L[X]));
        }
    }
    return Out;
}

} // namespace

TChangeLink::~TChangeLink()
{
    if (FSender != nullptr)
        FSender->UnRegisterChanges(this);
}

TImageList::TImageList(std::int32_t Width, std::int32_t Height) : FWidth(Width), FHeight(Height)
{
    if (FWidth < 1 || FHeight < 1 || FWidth > MaxBitmapDimension || FHeight > MaxBitmapDimension)
        throw EInvalidGraphic("Invalid image size");
}

TImageList::~TImageList()
{
    // The member list is emptied before the callbacks run, so an UnRegisterChanges call from one
    // of them finds nothing to erase.
    const std::vector<TChangeLink*> Links = FLinks;
    FLinks.clear();
    for (TChangeLink* L : Links) {
        // Cleared before OnDestroy, so a link destroyed later does not call into a list that is
        // gone. The callback gets the list as its argument, since Sender() is already null.
        L->FSender = nullptr;
        if (L->OnDestroy)
            L->OnDestroy(*this);
    }
}

void TImageList::SetSize(std::int32_t Width, std::int32_t Height)
{
    // Checked before anything is modified, so a refused size leaves the list and its images
    // intact.
    if (Width < 1 || Height < 1 || Width > MaxBitmapDimension || Height > MaxBitmapDimension)
        throw EInvalidGraphic("Invalid image size");
    if (Width == FWidth && Height == FHeight)
        return;
    FWidth = Width;
    FHeight = Height;
    // The stored images have the old size, and Draw and GetBitmap rely on all of them matching the
    // list.
    FImages.clear();
    Change();
}

void TImageList::SetWidth(std::int32_t Value)
{
    SetSize(Value, FHeight);
}

void TImageList::SetHeight(std::int32_t Value)
{
    SetSize(FWidth, Value);
}

void TImageList::SetDrawingStyle(TDrawingStyle Value)
{
    if (Value == FDrawingStyle)
        return;
    FDrawingStyle = Value;
    Change();
}

void TImageList::SetBkColor(TColor Value)
{
    if (Value == FBkColor)
        return;
    FBkColor = Value;
    Change();
}

void TImageList::SetBlendColor(TColor Value)
{
    if (Value == FBlendColor)
        return;
    FBlendColor = Value;
    Change();
}

std::int32_t TImageList::Add(const TBitmap& Image, const TBitmap* Mask)
{
    if (Image.Empty() || Image.Width() < FWidth)
        return -1;
    const QImage& Src = Image.Image();
    const QImage M = Mask != nullptr && !Mask->Empty() ? Mask->Image() : QImage();
    const std::int32_t First = Count();
    // Leftover columns are dropped: a strip 50 wide holds three images of 16, and the last two
    // columns are ignored.
    const int N = Image.Width() / FWidth;
    for (int I = 0; I < N; ++I) {
        QImage Part(FWidth, FHeight, QImage::Format_ARGB32);
        // Rows below a source shorter than the list's height stay transparent.
        Part.fill(Qt::transparent);
        for (int Y = 0; Y < std::min(FHeight, Src.height()); ++Y) {
            const auto* S = reinterpret_cast<const QRgb*>(Src.constScanLine(Y));
            // Without a mask row, because there is no mask or it is too short, the pixels of this
            // row become opaque.
            const auto* MS =
                !M.isNull() && Y < M.height() ? reinterpret_cast<const QRgb*>(M.constScanLine(Y)) : nullptr;
            auto* D = reinterpret_cast<QRgb*>(Part.scanLine(Y));
            for (int X = 0; X < FWidth; ++X) {
                // Column in the whole strip: pixel 3 of image 2 at width 16 is column 35.
                const int SX = I * FWidth + X;
                // Only the colour bits are compared, so the mask's own alpha has no influence.
                const bool Clear = MS != nullptr && SX < M.width() && (MS[SX] & 0xFFFFFF) == 0xFFFFFF;
                // Alpha is set to 0 or 255 by the mask alone; any alpha in the source is
                // discarded.
                D[X] = Clear ? (S[SX] & 0xFFFFFF) : (S[SX] | 0xFF000000u);
            }
        }
        FImages.push_back(std::move(Part));
    }
    // One notification covers the whole strip, after all its images are in place.
    Change();
    return First;
}

std::int32_t TImageList::AddMasked(const TBitmap& Image, TColor MaskColor)
{
    TBitmap Mask;
    // The mask is made from a copy because Image must keep its colours for Add.
    Mask.Assign(Image);
    Mask.Mask(MaskColor);
    return Add(Image, &Mask);
}

void TImageList::Delete(std::int32_t Index)
{
    if (Index < 0 || Index >= Count())
        throw EInvalidGraphic("Image index out of range");
    // Images behind the deleted one move down by one, so indices held elsewhere may now mean
    // another picture.
    FImages.erase(FImages.begin() + Index);
    Change();
}

void TImageList::Clear()
{
    if (FImages.empty())
        return;
    FImages.clear();
    Change();
}

QImage TImageList::ImageAt(std::int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        return QImage();
    return FImages[static_cast<std::size_t>(Index)];
}

void TImageList::Draw(TCanvas& Canvas, std::int32_t X, std::int32_t Y, std::int32_t Index, bool Enabled) const
{
    if (Index < 0 || Index >= Count())
        return;
    QImage Img = FImages[static_cast<std::size_t>(Index)];
    const TColor Blend = FBlendColor == clNone || FBlendColor == clDefault ? clHighlight : FBlendColor;
    // Focus mixes in a quarter of the blend colour and selection a half; the other two styles keep
    // the original colours.
    if (FDrawingStyle == dsFocus)
        Img = Blended(Img, ColorToQColor(Blend, Canvas.Palette()), 25);
    else if (FDrawingStyle == dsSelected)
        Img = Blended(Img, ColorToQColor(Blend, Canvas.Palette()), 50);
    // Greying comes after blending, so a disabled image loses the tint's hue too.
    if (!Enabled)
        Img = Disabled(Img);
    // The background must be filled before the image is drawn, to show through its transparent
    // pixels. The caller's brush is put back afterwards.
    if (FDrawingStyle == dsNormal && FBkColor != clNone && FBkColor != clDefault) {
        const TColor Saved = Canvas.BrushColor();
        const TBrushStyle SavedStyle = Canvas.BrushStyle();
        Canvas.SetBrushColor(FBkColor);
        Canvas.FillRect({X, Y, X + FWidth, Y + FHeight});
        Canvas.SetBrushColor(Saved);
        Canvas.SetBrushStyle(SavedStyle);
    }
    Canvas.DrawImage(X, Y, Img);
}

void TImageList::GetBitmap(std::int32_t Index, TBitmap& Image) const
{
    Image.SetSize(FWidth, FHeight);
    // The bitmap has been resized by now, even when the index is out of range.
    if (Index < 0 || Index >= Count())
        return;
    Image.Canvas().DrawImage(0, 0, FImages[static_cast<std::size_t>(Index)], false);
    Image.Canvas().Flush();
}

void TImageList::RegisterChanges(TChangeLink* Link)
{
    // Registering twice has no effect, which keeps each link in FLinks once and its OnChange at
    // one call per change.
    if (Link == nullptr || Link->FSender == this)
        return;
    // A link has a single Sender, so it leaves its former list first.
    if (Link->FSender != nullptr)
        Link->FSender->UnRegisterChanges(Link);
    Link->FSender = this;
    FLinks.push_back(Link);
}

void TImageList::UnRegisterChanges(TChangeLink* Link)
{
    auto It = std::find(FLinks.begin(), FLinks.end(), Link);
    if (It == FLinks.end())
        return;
    FLinks.erase(It);
    Link->FSender = nullptr;
}

void TImageList::Change()
{
    // A callback may register or unregister links, which would invalidate iteration over FLinks
    // itself. The lookup skips links removed by an earlier callback before touching them; links
    // added meanwhile wait for the next change.
    const std::vector<TChangeLink*> Links = FLinks;
    for (TChangeLink* L : Links)
        if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end() && L->OnChange)
            L->OnChange(*this);
}

void TImageList::Assign(const TPersistent& Source)
{
    const auto* Src = dynamic_cast<const TImageList*>(&Source);
    if (Src == nullptr) {
        // The base version raises the error that names both classes.
        TPersistent::Assign(Source);
        return;
    }
    if (Src == this)
        return;
    // Links are not copied: the listeners of this list stay registered and hear one change.
    FWidth = Src->FWidth;
    FHeight = Src->FHeight;
    FImages = Src->FImages;
    FDrawingStyle = Src->FDrawingStyle;
    FBkColor = Src->FBkColor;
    FBlendColor = Src->FBlendColor;
    Change();
}
