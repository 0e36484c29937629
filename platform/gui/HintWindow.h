#pragma once
// A borderless pop-up that shows one text over the rest of the screen without taking the focus:
// the line hints of the tree view. It measures its text for a given maximum width and is shown
// at a rectangle in screen coordinates.

#include "platform/gui/Geometry.h"

#include <QColor>
#include <QString>
#include <QWidget>

class THintWindow : public QWidget
{
public:
    // The owner destroys the window with itself; the window stays a top-level of its own.
    explicit THintWindow(QWidget* Owner = nullptr);

    // The window's size for Text, wrapped at MaxWidth pixels: (0, 0, width, height).
    TRect CalcHintRect(int MaxWidth, const QString& Text) const;
    // Shows Text in the screen rectangle R, moved back onto the screen where it sticks out.
    void ActivateHint(const TRect& R, const QString& Text);
    // Hides the window; it can be activated again.
    void ReleaseHandle();

    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);
    const QString& Caption() const { return FCaption; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QColor FColor;
    QString FCaption;
};
