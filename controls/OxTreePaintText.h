#pragma once
// Text drawing for one paint pass of the tree: each font met is resolved once per pass
// instead of once per cell, and a text that fits is shaped for measuring and
// drawing only. Draws what TCanvas::DrawText draws for single-line, vertically centred text
// and records it the same way.

#include "platform/gui/Canvas.h"

#include <QFont>
#include <QFontMetrics>

#include <vector>

class TTreePaintText
{
public:
    explicit TTreePaintText(TCanvas& Canvas);
    TTreePaintText(const TTreePaintText&) = delete;
    TTreePaintText& operator=(const TTreePaintText&) = delete;

    // Text in R in the canvas's font and font colour; Flags as TCanvas::DrawText takes them
    // (single line and vertical centring are implied).
    void Draw(const AnsiString& Text, const TRect& R, unsigned Flags);
    // The width of Text in the canvas's current font.
    std::int32_t Width(const AnsiString& Text);

private:
    struct TStyleFont
    {
        AnsiString Name;
        std::int32_t Height;
        TFontStyles Style;
        QFont Font;
        QFontMetrics Metrics;
    };
    const TStyleFont& Current();

    TCanvas& FCanvas;
    std::vector<TStyleFont> FFonts;
};
