/*
 * Measures, places and paints a small text window. A caller gets a size from CalcHintRect, moves
 * that rectangle to the wanted screen position and passes it to ActivateHint, which keeps the text
 * for paintEvent. Measuring and painting share the margins and text flags, so lines break as they
 * were measured.
 */
#include "platform/gui/HintWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QScreen>

namespace {

// A one-pixel frame, then two pixels of space left and right of the text.
constexpr int kFrame = 1;
constexpr int kTextLeft = kFrame + 2;

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

THintWindow::THintWindow(QWidget* Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FColor(QApplication::palette().color(QPalette::ToolTipBase))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Mouse events pass through to the widget beneath, so the hint does not get in the way of the
    // pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(QApplication::font());
}

TRect THintWindow::CalcHintRect(int MaxWidth, const QString& Text) const
{
    const QRect Bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, MaxWidth, 0), kTextFlags, Text);
    // Frame and space come on top of the text: 50x13 pixels of text need a 56x15 window.
    return Rect(0, 0, Bounds.width() + 2 * kTextLeft, Bounds.height() + 2 * kFrame);
}

void THintWindow::ActivateHint(const TRect& R, const QString& Text)
{
    FCaption = Text;
    QRect Geometry = ToQRect(R);
    // ToQRect drops the position of an empty rectangle, so it is restored here for the screen
    // lookup.
    if (Geometry.isEmpty())
        Geometry = QRect(R.Left, R.Top, 0, 0);
    const QScreen* Screen = QGuiApplication::screenAt(Geometry.topLeft());
    // screenAt returns null for a point outside all screens.
    if (Screen == nullptr)
        Screen = QGuiApplication::primaryScreen();
    if (Screen != nullptr) {
        const QRect Area = Screen->geometry();
        if (Geometry.right() > Area.right())
            Geometry.moveRight(Area.right());
        if (Geometry.bottom() > Area.bottom())
            Geometry.moveBottom(Area.bottom());
        // Left and top are corrected last, so a window larger than the screen shows the beginning
        // of its text.
        if (Geometry.left() < Area.left())
            Geometry.moveLeft(Area.left());
        if (Geometry.top() < Area.top())
            Geometry.moveTop(Area.top());
    }
    setGeometry(Geometry);
    show();
    // show() does nothing on a visible window, so a new text needs its own repaint.
    update();
}

void THintWindow::ReleaseHandle()
{
    hide();
}

void THintWindow::SetColor(const QColor& Value)
{
    FColor = Value;
    update();
}

void THintWindow::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    const QRect Client = rect();
    Painter.fillRect(Client, FColor);
    Painter.setPen(palette().color(QPalette::ToolTipText));
    // The pen draws one pixel beyond the given width and height; without the adjustment the right
    // and bottom lines would be cut off.
    Painter.drawRect(Client.adjusted(0, 0, -1, -1));
    Painter.setFont(font());
    Painter.drawText(Client.adjusted(kTextLeft, kFrame, -kTextLeft, -kFrame), kTextFlags, FCaption);
}
