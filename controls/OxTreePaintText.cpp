/*
 * Draws single-line tree texts and keeps what is costly about them between paint passes. Draw and
 * Width first ask the cache for the canvas font's entry, then for the text's entry under that
 * font, which holds the shown string and its pixel width. Draw adds the glyph layout from a text's
 * second draw on. Text entries are keyed by the font entry's address, so a font entry has to
 * outlive the texts measured with it.
 */
#include "controls/OxTreePaintText.h"

#include "platform/core/AnsiString.h"

#include <QPainter>

#include <functional>

namespace {

// A few pages of six columns; past this the cache starts again.
constexpr std::size_t MaxTexts = 2048;
constexpr std::size_t MaxFonts = 32;

} // namespace

std::size_t TTreeTextCache::THash::operator()(const TKey& K) const noexcept
{
    std::size_t h = std::hash<std::string>()(K.Text);
    h ^= std::hash<const void*>()(K.Font) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<std::int32_t>()(K.Elide) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

const TTreeTextCache::TFontEntry& TTreeTextCache::Font(const TFont& Font, const QPaintDevice* Device)
{
    // Colour is not compared: Draw sets the pen each time, so one entry serves a font in every
    // colour.
    for (const auto& f : FFonts)
        if (f->Style == Font.Style() && f->Height == Font.Height() && f->Name == Font.Name())
            return *f;
    // The texts go with the fonts, since their keys would otherwise point at freed entries.
    // References returned earlier die here too.
    if (FFonts.size() >= MaxFonts) {
        FTexts.clear();
        FFonts.clear();
    }
    const QFont font = Font.ToQFont();
    // Held by pointer, so an entry's address survives the vector's growth.
    FFonts.push_back(
        std::make_unique<TFontEntry>(TFontEntry{Font.Name(), Font.Height(), Font.Style(), font,
                                                QFontMetrics(font, const_cast<QPaintDevice*>(Device))}));
    return *FFonts.back();
}

// The returned reference survives later insertions, but not the clearing of a full cache.
TTreeTextCache::TTextEntry& TTreeTextCache::Text(const TFontEntry& Font, const AnsiString& Text,
                                                 std::int32_t Elide)
{
    TKey key{&Font, Elide, Text};
    auto found = FTexts.find(key);
    if (found != FTexts.end())
        return found->second;
    if (FTexts.size() >= MaxTexts)
        FTexts.clear();
    TTextEntry entry;
    entry.Shown = OneLineText(AnsiToQString(Text));
    if (Elide >= 0)
        entry.Shown = Font.Metrics.elidedText(entry.Shown, Qt::ElideRight, Elide);
    // Measured after the cut, so alignment and clipping use the width really shown.
    entry.Width = Font.Metrics.horizontalAdvance(entry.Shown);
    return FTexts.emplace(std::move(key), std::move(entry)).first->second;
}

std::int32_t TTreePaintText::Width(const AnsiString& Text)
{
    return FCache.Text(FCache.Font(FCanvas.Font(), FCanvas.Device()), Text, -1).Width;
}

void TTreePaintText::Draw(const AnsiString& Text, const TRect& R, unsigned Flags)
{
    // Recorded before the early returns, so empty texts and boxes are recorded as well.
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
    const TTreeTextCache::TFontEntry& font = FCache.Font(FCanvas.Font(), device);
    // The full text is measured first; only one too wide gets a second entry, keyed by the box
    // width.
    TTreeTextCache::TTextEntry* text = &FCache.Text(font, Text, -1);
    if (text->Width > R.Width() && (Flags & DT_END_ELLIPSIS))
        text = &FCache.Text(font, Text, R.Width());
    // Cut at the box, as the platform's drawing does: too wide, or taller than a low row.
    const bool clip = text->Width > R.Width() || font.Metrics.height() > R.Height();
    // In a box from 10 to 110, a text 40 wide starts at 10 centred-left aside, 40 centred and 70
    // right-aligned.
    std::int32_t x = R.Left;
    if (Flags & DT_CENTER)
        x += (R.Width() - text->Width) / 2;
    else if (Flags & DT_RIGHT)
        x = R.Right - text->Width;
    const std::int32_t y = R.Top + (R.Height() - font.Metrics.height()) / 2;

    QPainter& painter = FCanvas.Painter();
    if (!painter.isActive())
        return;
    // Qt draws a static text's underline and strike-out line without the widget's offset in
    // its window, away from the glyphs: a text so decorated is drawn afresh each time.
    const bool decorated = font.Font.underline() || font.Font.strikeOut();
    if (!text->Layout && text->Drawn && !decorated) {
        text->Layout = std::make_unique<QStaticText>(text->Shown);
        text->Layout->setTextFormat(Qt::PlainText);
        text->Layout->prepare(painter.transform(), font.Font);
    }
    if (clip) {
        // Intersecting keeps the clip already set on the painter; restore brings it back.
        painter.save();
        painter.setClipRect(ToQRect(R), Qt::IntersectClip);
    }
    painter.setFont(font.Font);
    painter.setPen(ColorToQColor(FCanvas.Font().Color(), FCanvas.Palette()));
    if (text->Layout)
        painter.drawStaticText(QPoint(x, y), *text->Layout);
    else
        painter.drawText(QPoint(x, y + font.Metrics.ascent()), text->Shown);
    text->Drawn = true;
    if (clip)
        painter.restore();
}
