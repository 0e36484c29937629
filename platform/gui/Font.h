#pragma once
// A font as the controls and the stored forms describe it: a Windows face name (mapped to the
// metric-compatible Liberation faces), a height in pixels (negative = character height, positive
// = cell height), styles and a colour. Its owner hears every change through OnChange.

#include "platform/core/AnsiString.h"
#include "platform/gui/Color.h"

#include <QFont>

#include <cstdint>
#include <functional>

enum TFontStyle : unsigned {
    fsBold = 1u << 0,
    fsItalic = 1u << 1,
    fsUnderline = 1u << 2,
    fsStrikeOut = 1u << 3,
};
using TFontStyles = unsigned;

class TFont
{
public:
    TFont() = default;
    // A copy has no listener of its own.
    TFont(const TFont& Other);
    TFont& operator=(const TFont&) = delete;

    const AnsiString& Name() const { return FName; }
    void SetName(const AnsiString& Value);
    std::int32_t Height() const { return FHeight; }
    void SetHeight(std::int32_t Value);
    // Points at 96 pixels per inch: Height = -Size * 96 / 72, rounded.
    std::int32_t Size() const;
    void SetSize(std::int32_t Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // Copies name, height, style and colour; one notification when anything changed.
    void Assign(const TFont& Source);
    bool SameAs(const TFont& Other) const;

    QFont ToQFont() const;

    std::function<void(TFont& Sender)> OnChange;

private:
    void Changed();

    AnsiString FName = "MS Sans Serif";
    std::int32_t FHeight = -11;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
};

// The Liberation face that stands in for a Windows face name; other names are kept.
QString MapFontFamily(const AnsiString& WindowsName);
