#include "controls/OxURLLabel.h"
#include "controls/OxURLLabelAccessible.h"

#include "platform/gui/services/Shell.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

constexpr const char* URLCursorResource = ":/cursors/URLCURSOR.xpm";

// The hot spot from an XPM's values line: "width height colours chars [x_hot y_hot]".
QPoint XpmHotSpot(const QByteArray& Xpm)
{
    static const QRegularExpression values(QStringLiteral("\"\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)"
                                                          "(?:\\s+(\\d+)\\s+(\\d+))?\\s*\""));
    const QRegularExpressionMatch match = values.match(QString::fromLatin1(Xpm));
    if (!match.hasMatch() || match.captured(5).isEmpty())
        return {-1, -1};
    return {match.captured(5).toInt(), match.captured(6).toInt()};
}

} // namespace

QCursor TOxURLLabel::LoadURLCursor()
{
    QFile file(QString::fromLatin1(URLCursorResource));
    if (!file.open(QIODevice::ReadOnly))
        return QCursor(Qt::PointingHandCursor);
    const QByteArray xpm = file.readAll();
    QImage image;
    if (!image.loadFromData(xpm, "XPM"))
        return QCursor(Qt::PointingHandCursor);
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Two colours and transparency: black pixels set the bitmap, every opaque pixel the mask.
    QImage bits(image.size(), QImage::Format_MonoLSB);
    QImage mask(image.size(), QImage::Format_MonoLSB);
    bits.fill(0);
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 128)
                continue;
            mask.setPixel(x, y, 1);
            if (qGray(pixel) < 128)
                bits.setPixel(x, y, 1);
        }
    const QPoint hot = XpmHotSpot(xpm);
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), hot.x(), hot.y());
}

TOxURLLabel::TOxURLLabel(QWidget* Parent) : QLabel(Parent)
{
    InstallOxURLLabelAccessibility();
    QFont font = this->font();
    font.setUnderline(true);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(palette);
    // Registered by every label made, as the resource is loaded anew each time.
    SetCustomCursor(crURLCursor, LoadURLCursor());
    SetControlCursor(*this, crURLCursor);
    setTextFormat(Qt::PlainText);
    // Tab only: a click follows the link without taking the focus from where the user was.
    setFocusPolicy(Qt::TabFocus);
    adjustSize();
}

TOxURLLabel::TOxURLLabel(const QString& Caption, QWidget* Parent) : TOxURLLabel(Parent)
{
    SetCaption(Caption);
}

void TOxURLLabel::SetCaption(const QString& Value)
{
    setText(Value);
    adjustSize(); // automatic sizing
}

void TOxURLLabel::DoClick()
{
    if (OnClick)
        OnClick(this);
}

void TOxURLLabel::Click()
{
    DoClick();
    GotoURL();
}

void TOxURLLabel::GotoURL()
{
    if (isEnabled())
        ShellOpen(AnsiToQString(FURL));
}

void TOxURLLabel::mousePressEvent(QMouseEvent* Event)
{
    FPressed = Event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(Event);
}

void TOxURLLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    // A click is a press and a release of the left button on the label.
    const bool click =
        FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(Event);
    if (click)
        Click();
}

void TOxURLLabel::keyPressEvent(QKeyEvent* Event)
{
    const bool follow = (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter ||
                         Event->key() == Qt::Key_Space) &&
                        (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!follow) {
        QLabel::keyPressEvent(Event);
        return;
    }
    // Taken here, so that Enter does not also press the dialog's default button.
    Event->accept();
    if (!Event->isAutoRepeat())
        Click();
}

void TOxURLLabel::paintEvent(QPaintEvent* Event)
{
    QLabel::paintEvent(Event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
