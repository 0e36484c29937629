#include "controls/OxTreePaintText.h"

#include "platform/core/AnsiString.h"

#include <QPainter>

TTreePaintText::TTreePaintText(TCanvas& Canvas) : FCanvas(Canvas)
{
}

const TTreePaintText::TStyleFont& TTreePaintText::Current()
{
    const TFont& current = FCanvas.Font();
    for (const TStyleFont& f : FFonts)
        if (f.Style == current.Style() && f.Height == current.Height() && f.Name == current.Name())
            return f;
    const QFont font = current.ToQFont();
    FFonts.push_back({current.Name(), current.Height(), current.Style(), font, QFontMetrics(font, FCanvas.Device())});
    return FFonts.back();
}

std::int32_t TTreePaintText::Width(const AnsiString& Text)
{
    return Current().Metrics.horizontalAdvance(AnsiToQString(Text));
}

void TTreePaintText::Draw(const AnsiString& Text, const TRect& R, unsigned Flags)
{
    if (TCanvasRecorder* recorder = TCanvasRecorder::Current()) {
        TDrawRecord rec;
        rec.Kind = TDrawKind::Text;
        rec.Device = FCanvas.Device();
        rec.R = R;
        rec.Text = Text;
        rec.Color = FCanvas.Font().Color();
        rec.Style = FCanvas.Font().Style();
        rec.Flags = Flags;
        recorder->Records.push_back(std::move(rec));
    }
    const QPaintDevice* device = FCanvas.Device();
    if (R.IsEmpty() || Text.empty() || device->width() <= 0 || device->height() <= 0)
        return;
    const TStyleFont& font = Current();
    QString s = AnsiToQString(Text);
    std::int32_t width = font.Metrics.horizontalAdvance(s);
    bool clip = false;
    if (width > R.Width()) {
        if (Flags & DT_END_ELLIPSIS) {
            s = font.Metrics.elidedText(s, Qt::ElideRight, R.Width());
            width = font.Metrics.horizontalAdvance(s);
        }
        clip = width > R.Width();
    }
    std::int32_t x = R.Left;
    if (Flags & DT_CENTER)
        x += (R.Width() - width) / 2;
    else if (Flags & DT_RIGHT)
        x = R.Right - width;
    const std::int32_t baseline = R.Top + (R.Height() - font.Metrics.height()) / 2 + font.Metrics.ascent();

    QPainter& painter = FCanvas.Painter();
    if (!painter.isActive())
        return;
    if (clip) {
        painter.save();
        painter.setClipRect(ToQRect(R), Qt::IntersectClip);
    }
    painter.setFont(font.Font);
    painter.setPen(ColorToQColor(FCanvas.Font().Color(), FCanvas.Palette()));
    painter.drawText(QPoint(x, baseline), s);
    if (clip)
        painter.restore();
}
