#include "platform/gui/Canvas.h"

#include "platform/gui/Bitmap.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

TCanvasRecorder* CurrentRecorder = nullptr;

} // namespace

QString OneLineText(const QString& Text)
{
    if (!Text.contains(u'\n') && !Text.contains(u'\r'))
        return Text;
    QString out = Text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

namespace {

// Without DT_NOPREFIX a single '&' marks a mnemonic and is not shown; "&&" shows one '&'.
QString StripPrefix(const QString& Text)
{
    QString Out;
    Out.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&') {
            if (I + 1 < Text.size() && Text[I + 1] == u'&')
                Out += u'&';
            ++I;
            if (I < Text.size() && Text[I] != u'&')
                Out += Text[I];
            continue;
        }
        Out += Text[I];
    }
    return Out;
}

} // namespace

TCanvasRecorder::TCanvasRecorder() : FPrevious(CurrentRecorder)
{
    CurrentRecorder = this;
}

TCanvasRecorder::~TCanvasRecorder()
{
    CurrentRecorder = FPrevious;
}

TCanvasRecorder* TCanvasRecorder::Current()
{
    return CurrentRecorder;
}

std::vector<TDrawRecord> TCanvasRecorder::OfKind(TDrawKind Kind, const QPaintDevice* Device) const
{
    std::vector<TDrawRecord> Out;
    for (const TDrawRecord& R : Records)
        if (R.Kind == Kind && (Device == nullptr || R.Device == Device))
            Out.push_back(R);
    return Out;
}

TCanvas::TCanvas(QPaintDevice& Device, const TRect& Clip) : FDevice(&Device), FClip(Clip), FBaseClip(Clip)
{
    if (auto* W = dynamic_cast<QWidget*>(&Device))
        FPalette = W->palette();
    else
        FPalette = QGuiApplication::palette();
}

TCanvas::TCanvas(TBitmap& Bitmap)
    : FDevice(&Bitmap.FImage), FBitmap(&Bitmap), FClip{0, 0, Bitmap.Width(), Bitmap.Height()},
      FBaseClip(FClip), FPalette(QGuiApplication::palette())
{
}

TCanvas::~TCanvas()
{
    Flush();
}

bool TCanvas::Ready()
{
    if (FPainter)
        return true;
    if (FDevice->width() <= 0 || FDevice->height() <= 0)
        return false;
    FPainter = std::make_unique<QPainter>(FDevice);
    ApplyClip();
    return FPainter->isActive();
}

QPainter& TCanvas::Painter()
{
    Ready();
    return *FPainter;
}

void TCanvas::Flush()
{
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    }
}

void TCanvas::ApplyClip()
{
    if (!FPainter)
        return;
    if (FClip.IsEmpty())
        FPainter->setClipRect(QRect(0, 0, 0, 0));
    else
        FPainter->setClipRect(ToQRect(FClip));
}

void TCanvas::SetClipRect(const TRect& R)
{
    IntersectRect(FClip, FBaseClip, R);
    ApplyClip();
}

void TCanvas::RestoreClip()
{
    FClip = FBaseClip;
    ApplyClip();
}

const QPalette& TCanvas::Palette() const
{
    return FPalette;
}

QColor TCanvas::Q(TColor Color) const
{
    return ColorToQColor(Color, FPalette);
}

void TCanvas::Record(TDrawRecord Rec) const
{
    if (CurrentRecorder == nullptr)
        return;
    Rec.Device = FDevice;
    CurrentRecorder->Records.push_back(std::move(Rec));
}

void TCanvas::FillRect(const TRect& R)
{
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::FillRect;
    Rec.R = R;
    Rec.Color = FBrushColor;
    Record(Rec);
    if (FBrushStyle == bsClear || R.IsEmpty() || !Ready())
        return;
    FPainter->fillRect(ToQRect(R), Q(FBrushColor));
}

void TCanvas::FrameRect(const TRect& R)
{
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::FrameRect;
    Rec.R = R;
    Rec.Color = FBrushColor;
    Record(Rec);
    if (FBrushStyle == bsClear || R.IsEmpty() || !Ready())
        return;
    const QColor C = Q(FBrushColor);
    FPainter->fillRect(QRect(R.Left, R.Top, R.Width(), 1), C);
    FPainter->fillRect(QRect(R.Left, R.Bottom - 1, R.Width(), 1), C);
    FPainter->fillRect(QRect(R.Left, R.Top, 1, R.Height()), C);
    FPainter->fillRect(QRect(R.Right - 1, R.Top, 1, R.Height()), C);
}

void TCanvas::DrawFocusRect(const TRect& R)
{
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::FocusRect;
    Rec.R = R;
    Record(Rec);
    if (R.IsEmpty() || !Ready())
        return;
    // Every pixel of the frame exactly once, so that a second call restores the surface.
    QPolygon Points;
    auto Add = [&Points](int X, int Y) {
        if (((X + Y) & 1) == 0)
            Points << QPoint(X, Y);
    };
    for (int X = R.Left; X < R.Right; ++X) {
        Add(X, R.Top);
        if (R.Bottom - 1 != R.Top)
            Add(X, R.Bottom - 1);
    }
    for (int Y = R.Top + 1; Y < R.Bottom - 1; ++Y) {
        Add(R.Left, Y);
        if (R.Right - 1 != R.Left)
            Add(R.Right - 1, Y);
    }
    FPainter->save();
    FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    FPainter->setPen(QPen(QColor(255, 255, 255), 0));
    FPainter->drawPoints(Points);
    FPainter->restore();
}

void TCanvas::InvertRect(const TRect& R)
{
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::Invert;
    Rec.R = R;
    Record(Rec);
    if (R.IsEmpty() || !Ready())
        return;
    FPainter->save();
    FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
    FPainter->fillRect(ToQRect(R), QColor(0, 0, 0));
    FPainter->restore();
}

void TCanvas::DrawEdge(const TRect& R, unsigned Edge, unsigned Flags)
{
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::Edge;
    Rec.R = R;
    Rec.Edge = Edge;
    Rec.Flags = Flags;
    Record(Rec);
    if (R.IsEmpty() || !Ready())
        return;
    TRect A = R;
    auto Layer = [&](TColor TopLeft, TColor BottomRight) {
        if (A.IsEmpty())
            return;
        const QColor TL = Q(TopLeft);
        const QColor BR = Q(BottomRight);
        if (Flags & BF_LEFT)
            FPainter->fillRect(QRect(A.Left, A.Top, 1, A.Height()), TL);
        if (Flags & BF_TOP)
            FPainter->fillRect(QRect(A.Left, A.Top, A.Width(), 1), TL);
        if (Flags & BF_RIGHT)
            FPainter->fillRect(QRect(A.Right - 1, A.Top, 1, A.Height()), BR);
        if (Flags & BF_BOTTOM)
            FPainter->fillRect(QRect(A.Left, A.Bottom - 1, A.Width(), 1), BR);
        if (Flags & BF_LEFT)
            ++A.Left;
        if (Flags & BF_TOP)
            ++A.Top;
        if (Flags & BF_RIGHT)
            --A.Right;
        if (Flags & BF_BOTTOM)
            --A.Bottom;
    };
    if (Edge & BDR_RAISEDOUTER)
        Layer(cl3DLight, cl3DDkShadow);
    else if (Edge & BDR_SUNKENOUTER)
        Layer(clBtnShadow, clBtnHighlight);
    if (Edge & BDR_RAISEDINNER)
        Layer(clBtnHighlight, clBtnShadow);
    else if (Edge & BDR_SUNKENINNER)
        Layer(cl3DDkShadow, cl3DLight);
    if ((Flags & BF_MIDDLE) && !A.IsEmpty())
        FPainter->fillRect(ToQRect(A), Q(clBtnFace));
}

void TCanvas::MoveTo(std::int32_t X, std::int32_t Y)
{
    FPenPos = {X, Y};
}

void TCanvas::LineTo(std::int32_t X, std::int32_t Y)
{
    const TPoint From = FPenPos;
    FPenPos = {X, Y};
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::Line;
    Rec.From = From;
    Rec.To = {X, Y};
    Rec.Color = FPenColor;
    Record(Rec);
    if (FPenStyle == psClear || From == FPenPos || !Ready())
        return;
    const QColor C = Q(FPenColor);
    // Bresenham from the start up to, not including, the end point.
    int X0 = From.X, Y0 = From.Y;
    const int DX = std::abs(X - X0), SX = X0 < X ? 1 : -1;
    const int DY = -std::abs(Y - Y0), SY = Y0 < Y ? 1 : -1;
    if (FPenStyle == psSolid && DY == 0) {
        FPainter->fillRect(QRect(X > X0 ? X0 : X + 1, Y0, DX, 1), C);
        return;
    }
    if (FPenStyle == psSolid && DX == 0) {
        FPainter->fillRect(QRect(X0, Y > Y0 ? Y0 : Y + 1, 1, -DY), C);
        return;
    }
    QPolygon Points;
    int Err = DX + DY;
    int N = 0;
    while (!(X0 == X && Y0 == Y)) {
        if (FPenStyle == psSolid || (N & 1) == 0)
            Points << QPoint(X0, Y0);
        ++N;
        const int E2 = 2 * Err;
        if (E2 >= DY) {
            Err += DY;
            X0 += SX;
        }
        if (E2 <= DX) {
            Err += DX;
            Y0 += SY;
        }
    }
    FPainter->save();
    FPainter->setPen(QPen(C, 0));
    FPainter->drawPoints(Points);
    FPainter->restore();
}

std::int32_t TCanvas::TextWidth(const AnsiString& Text) const
{
    return QFontMetrics(FFont.ToQFont(), FDevice).horizontalAdvance(OneLineText(AnsiToQString(Text)));
}

std::int32_t TCanvas::TextHeight(const AnsiString& Text) const
{
    return QFontMetrics(FFont.ToQFont(), FDevice).height();
}

void TCanvas::TextOut(std::int32_t X, std::int32_t Y, const AnsiString& Text)
{
    TRect R{X, Y, X + TextWidth(Text), Y + TextHeight(Text)};
    if (FBrushStyle == bsSolid) {
        // Opaque text: the cell behind it takes the brush, as a solid-brush canvas draws it.
        if (Ready())
            FPainter->fillRect(ToQRect(R), Q(FBrushColor));
    }
    DrawText(Text, R, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

void TCanvas::DrawText(const AnsiString& Text, TRect& R, unsigned Flags)
{
    const QFont Font = FFont.ToQFont();
    const QFontMetrics FM(Font, FDevice);
    // Always drawn on one line (Qt::TextSingleLine below).
    QString S = OneLineText(AnsiToQString(Text));
    if (!(Flags & DT_NOPREFIX))
        S = StripPrefix(S);
    if (Flags & DT_CALCRECT) {
        R.Right = R.Left + FM.horizontalAdvance(S);
        R.Bottom = R.Top + FM.height();
        return;
    }
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::Text;
    Rec.R = R;
    Rec.Text = Text;
    Rec.Color = FFont.Color();
    Rec.Style = FFont.Style();
    Rec.Flags = Flags;
    Record(Rec);
    if (R.IsEmpty() || !Ready())
        return;
    if ((Flags & DT_END_ELLIPSIS) && FM.horizontalAdvance(S) > R.Width())
        S = FM.elidedText(S, Qt::ElideRight, R.Width());
    int Align = Qt::TextSingleLine;
    if (Flags & DT_CENTER)
        Align |= Qt::AlignHCenter;
    else if (Flags & DT_RIGHT)
        Align |= Qt::AlignRight;
    else
        Align |= Qt::AlignLeft;
    if ((Flags & DT_SINGLELINE) && (Flags & DT_VCENTER))
        Align |= Qt::AlignVCenter;
    else if ((Flags & DT_SINGLELINE) && (Flags & DT_BOTTOM))
        Align |= Qt::AlignBottom;
    else
        Align |= Qt::AlignTop;
    FPainter->save();
    if (!(Flags & DT_NOCLIP))
        FPainter->setClipRect(ToQRect(R), Qt::IntersectClip);
    FPainter->setFont(Font);
    FPainter->setPen(Q(FFont.Color()));
    FPainter->drawText(ToQRect(R), Align, S);
    FPainter->restore();
}

void TCanvas::Draw(std::int32_t X, std::int32_t Y, const TBitmap& Bitmap)
{
    if (Bitmap.Empty())
        return;
    if (!Bitmap.Transparent()) {
        DrawImage(X, Y, Bitmap.Image());
        return;
    }
    QImage Img = Bitmap.Image().convertToFormat(QImage::Format_ARGB32);
    const QRgb Key = ColorToQColor(ColorToRGB(Bitmap.TransparentColor())).rgb() & 0xFFFFFF;
    for (int YY = 0; YY < Img.height(); ++YY) {
        auto* Line = reinterpret_cast<QRgb*>(Img.scanLine(YY));
        for (int XX = 0; XX < Img.width(); ++XX)
            if ((Line[XX] & 0xFFFFFF) == Key)
                Line[XX] = 0;
    }
    DrawImage(X, Y, Img);
}

void TCanvas::CopyRect(const TRect& Dest, const TBitmap& Bitmap, const TRect& SourceRect)
{
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::Bitmap;
    Rec.R = Dest;
    Record(Rec);
    if (Dest.IsEmpty() || SourceRect.IsEmpty() || Bitmap.Empty() || !Ready())
        return;
    FPainter->drawImage(ToQRect(Dest), Bitmap.Image(), ToQRect(SourceRect));
}

void TCanvas::DrawImage(std::int32_t X, std::int32_t Y, const QImage& Image, bool DoRecord)
{
    if (DoRecord) {
        TDrawRecord Rec;
        Rec.Kind = TDrawKind::Bitmap;
        Rec.R = {X, Y, X + Image.width(), Y + Image.height()};
        Record(Rec);
    }
    if (Image.isNull() || !Ready())
        return;
    FPainter->drawImage(QPoint(X, Y), Image);
}

void TCanvas::DrawAndMasked(std::int32_t X, std::int32_t Y, const QImage& Image, const QImage& Mask)
{
    TDrawRecord Rec;
    Rec.Kind = TDrawKind::Bitmap;
    Rec.R = {X, Y, X + Image.width(), Y + Image.height()};
    Record(Rec);
    if (Image.isNull() || !Ready())
        return;
    QImage Copied = Image.convertToFormat(QImage::Format_ARGB32);
    QImage Anded(Copied.size(), QImage::Format_RGB32);
    Anded.fill(Qt::white);
    const QImage M = Mask.convertToFormat(QImage::Format_RGB32);
    for (int YY = 0; YY < Copied.height(); ++YY) {
        auto* C = reinterpret_cast<QRgb*>(Copied.scanLine(YY));
        auto* A = reinterpret_cast<QRgb*>(Anded.scanLine(YY));
        const auto* MM = YY < M.height() ? reinterpret_cast<const QRgb*>(M.constScanLine(YY)) : nullptr;
        for (int XX = 0; XX < Copied.width(); ++XX) {
            const bool And = MM != nullptr && XX < M.width() && (MM[XX] & 0xFFFFFF) == 0xFFFFFF;
            if (And) {
                A[XX] = C[XX] | 0xFF000000u;
                C[XX] = 0;
            }
        }
    }
    FPainter->drawImage(QPoint(X, Y), Copied);
    FPainter->save();
    FPainter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    FPainter->drawImage(QPoint(X, Y), Anded);
    FPainter->restore();
}
