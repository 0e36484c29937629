#pragma once
// Text drawing for the tree's paint pass. A repaint mostly draws the texts of the pass
// before (a scroll by a line keeps all rows but one), so each text keeps its measured width
// and its laid-out glyphs between passes, per font; the cache is emptied whenever it grows
// past a few pages' worth. Draws what TCanvas::DrawText draws for single-line, vertically
// centred text and records it the same way.

#include "platform/gui/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QStaticText>

#include <memory>
#include <unordered_map>
#include <vector>

class TTreeTextCache
{
public:
    struct TFontEntry
    {
        AnsiString Name;
        std::int32_t Height;
        TFontStyles Style;
        QFont Font;
        QFontMetrics Metrics;
    };
    struct TTextEntry
    {
        QString Shown;
        std::int32_t Width = 0;
        // Laid out for the second draw: a text drawn once only is not worth the layout.
        std::unique_ptr<QStaticText> Layout;
        bool Drawn = false;
    };

    // The canvas font's entry (colour aside).
    const TFontEntry& Font(const TFont& Font, const QPaintDevice* Device);
    // Text in Font; with Elide >= 0, the text cut with an ellipsis to fit Elide pixels.
    TTextEntry& Text(const TFontEntry& Font, const AnsiString& Text, std::int32_t Elide);

private:
    struct TKey
    {
        const TFontEntry* Font;
        std::int32_t Elide;
        AnsiString Text;
        friend bool operator==(const TKey&, const TKey&) = default;
    };
    struct THash
    {
        std::size_t operator()(const TKey& K) const noexcept;
    };

    std::vector<std::unique_ptr<TFontEntry>> FFonts;
    std::unordered_map<TKey, TTextEntry, THash> FTexts;
};

class TTreePaintText
{
public:
    TTreePaintText(TCanvas& Canvas, TTreeTextCache& Cache) : FCanvas(Canvas), FCache(Cache) {}
    TTreePaintText(const TTreePaintText&) = delete;
    TTreePaintText& operator=(const TTreePaintText&) = delete;

    // Text in R in the canvas's font and font colour; Flags as TCanvas::DrawText takes them
    // (single line and vertical centring are implied).
    void Draw(const AnsiString& Text, const TRect& R, unsigned Flags);
    // The width of Text in the canvas's current font.
    std::int32_t Width(const AnsiString& Text);

private:
    TCanvas& FCanvas;
    TTreeTextCache& FCache;
};
