/*
 * Holds the font description, reports changes to it and converts it for Qt. The setters and Assign
 * first compare with the current values, so the listener runs only on a real difference. SetSize
 * goes through SetHeight, which makes the height the one stored measure. ToQFont maps the face
 * name and turns the height into pixels.
 */
#include "platform/gui/Font.h"

#include <cmath>

TFont::TFont(const TFont& Other)
    : FName(Other.FName), FHeight(Other.FHeight), FStyle(Other.FStyle), FColor(Other.FColor)
{
}

void TFont::Changed()
{
    // Callers store the new value first, so the listener already reads it from the font.
    if (OnChange)
        OnChange(*this);
}

void TFont::SetName(const AnsiString& Value)
{
    if (Value == FName)
        return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(std::int32_t Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

std::int32_t TFont::Size() const
{
    // The default height -11 gives 8.25, hence 8 points; a positive height gives a negative size.
    return static_cast<std::int32_t>(std::lround(-FHeight * 72.0 / 96.0));
}

void TFont::SetSize(std::int32_t Value)
{
    // 8 points give 10.67, rounded to 11 and stored as -11.
    SetHeight(static_cast<std::int32_t>(-std::lround(Value * 96.0 / 72.0)));
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

bool TFont::SameAs(const TFont& Other) const
{
    return FName == Other.FName && FHeight == Other.FHeight && FStyle == Other.FStyle &&
           FColor == Other.FColor;
}

void TFont::Assign(const TFont& Source)
{
    if (&Source == this || SameAs(Source))
        return;
    FName = Source.FName;
    FHeight = Source.FHeight;
    FStyle = Source.FStyle;
    FColor = Source.FColor;
    Changed();
}

QString MapFontFamily(const AnsiString& WindowsName)
{
    QString Name = AnsiToQString(WindowsName);
    // Only the comparison ignores case; an unmapped name is returned as it was spelled.
    const QString Lower = Name.toLower();
    if (Lower == u"ms sans serif" || Lower == u"arial" || Lower == u"tahoma" || Lower == u"verdana" ||
        Lower == u"ms shell dlg" || Lower == u"ms shell dlg 2" || Lower == u"microsoft sans serif")
        return QStringLiteral("Liberation Sans");
    if (Lower == u"courier new" || Lower == u"courier" || Lower == u"fixedsys")
        return QStringLiteral("Liberation Mono");
    if (Lower == u"times new roman" || Lower == u"ms serif")
        return QStringLiteral("Liberation Serif");
    return Name;
}

QFont TFont::ToQFont() const
{
    QFont F(MapFontFamily(FName));
    // A positive height counts the whole cell; Liberation's cell is about 1.15 em.
    const int Pixels = FHeight < 0 ? -FHeight : static_cast<int>(std::lround(FHeight / 1.15));
    // Height 16 gives 13.9, so 14 pixels; height 0 would give no valid pixel size and falls back
    // to 11.
    F.setPixelSize(Pixels > 0 ? Pixels : 11);
    F.setBold((FStyle & fsBold) != 0);
    F.setItalic((FStyle & fsItalic) != 0);
    F.setUnderline((FStyle & fsUnderline) != 0);
    F.setStrikeOut((FStyle & fsStrikeOut) != 0);
    F.setStyleStrategy(QFont::PreferAntialias);
    return F;
}
