/*
 * Translates Qt's button and modifier values into the controls' own: a switch for one button, a
 * bit test per flag for a combined state.
 */
#include "platform/gui/Input.h"

TMouseButton MouseButtonFromQt(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    // Every other button, Qt::NoButton included, counts as left.
    default:
        return mbLeft;
    }
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    // Shift with the left button down gives 1 | 8 = 9; ssDouble is never set here.
    TShiftState S = 0;
    if (Modifiers & Qt::ShiftModifier)
        S |= ssShift;
    if (Modifiers & Qt::AltModifier)
        S |= ssAlt;
    if (Modifiers & Qt::ControlModifier)
        S |= ssCtrl;
    if (Buttons & Qt::LeftButton)
        S |= ssLeft;
    if (Buttons & Qt::RightButton)
        S |= ssRight;
    if (Buttons & Qt::MiddleButton)
        S |= ssMiddle;
    return S;
}
