#pragma once
// The tree's scroll bars. A scroll bar repaints itself on every change of its value, range
// or steps; in a long tree a line scroll moves the thumb by a fraction of a pixel, so such a
// repaint would draw the same pixels again, and on a line scroll it costs more than the
// rows. This bar repaints only when what it shows has changed.

#include <QRect>
#include <QScrollBar>

class TOxTreeScrollBar : public QScrollBar
{
public:
    TOxTreeScrollBar(Qt::Orientation Orientation, QWidget* Parent);

protected:
    void sliderChange(SliderChange Change) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    // What the value, range and steps decide in the bar's picture: where the thumb lies and
    // which arrows the style draws as disabled.
    struct TLook
    {
        QRect Thumb;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool operator==(const TLook&) const = default;
    };
    TLook CurrentLook() const;

    TLook FPainted;
    bool FPaintedValid = false;
};
