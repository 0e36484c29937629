#include "controls/OxTreeScrollBar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

TOxTreeScrollBar::TOxTreeScrollBar(Qt::Orientation Orientation, QWidget* Parent)
    : QScrollBar(Orientation, Parent)
{
}

TOxTreeScrollBar::TLook TOxTreeScrollBar::CurrentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    TLook look;
    look.Thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.AtMinimum = option.sliderValue == option.minimum;
    look.AtMaximum = option.sliderValue == option.maximum;
    return look;
}

void TOxTreeScrollBar::sliderChange(SliderChange Change)
{
    // A transient bar (one that fades in when scrolled) must hear every change; a change of
    // orientation changes everything.
    const bool mayKeep = Change != SliderOrientationChange && FPaintedValid && isVisible() &&
                         !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
    if (mayKeep && CurrentLook() == FPainted)
        return;
    QScrollBar::sliderChange(Change);
}

void TOxTreeScrollBar::paintEvent(QPaintEvent* Event)
{
    // Only a paint of the whole bar shows a whole look; after a partial one of another look
    // the screen holds parts of both.
    const TLook look = CurrentLook();
    if (Event->rect().contains(rect())) {
        FPainted = look;
        FPaintedValid = true;
    } else if (look != FPainted) {
        FPaintedValid = false;
    }
    QScrollBar::paintEvent(Event);
}
