#pragma once
// Building the dialogs from their designs at 96 dpi: fonts, fixed client sizes, and labels that
// grow with their text rather than clip it.

#include "platform/core/AnsiString.h"

#include <QFont>
#include <QString>

class QDialog;
class QLabel;
class QWidget;

// "MS Sans Serif" and the other face names of the designs, as the platform maps them.
QFont FormFont(const AnsiString& Name, int Height, bool Bold = false);

// A label at (Left, Top) sized to its text.
QLabel* PlaceLabel(QWidget* Parent, const QString& Caption, int Left, int Top);
// A label whose right edge is at Right, its text right-aligned; it grows to the left.
QLabel* PlaceLabelRightAligned(QWidget* Parent, const QString& Caption, int Right, int Top, int Height);

// The client area of the design, grown to hold every child that a font made wider than designed.
void SetClientSize(QDialog* Form, int Width, int Height);
