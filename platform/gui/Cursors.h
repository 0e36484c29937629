#pragma once
// Cursors by integer id as the platform numbers them, a table of custom cursors, and the
// screen cursor that overrides every control's own while it is not crDefault.

#include <QCursor>

#include <cstdint>

class QWidget;

using TCursor = std::int32_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// The QCursor for an id: built-in ids map to Qt's shapes, positive ids to the custom table
// (unknown ids give the arrow).
QCursor CursorFor(TCursor Id);
// Adds or replaces a custom cursor (ids above 0).
void SetCustomCursor(TCursor Id, const QCursor& Cursor);

// A control's own cursor.
void SetControlCursor(QWidget& Control, TCursor Id);

// The screen cursor: any id other than crDefault overrides every control's cursor.
class TScreen
{
public:
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);

private:
    TCursor FCursor = crDefault;
};

TScreen& Screen();
