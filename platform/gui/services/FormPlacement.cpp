#include "platform/gui/services/FormPlacement.h"

#include "platform/gui/services/Registry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace {

constexpr int MinVisible = 48; // pixels of the title that must stay on a screen to grab it
constexpr int MaxExtent = 32767;

} // namespace

TFormPlacement::TFormPlacement(QWidget* Form, const QString& Key, const QString& Section)
    : QObject(Form), FForm(Form), FKey(Key), FSection(Section)
{
    Form->installEventFilter(this);
}

QString TFormPlacement::SubKey() const
{
    return FKey + QLatin1Char('\\') + FSection;
}

bool TFormPlacement::IsVisibleOnSomeScreen(const QRect& Rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(Rect);
        if (shown.width() >= MinVisible && shown.height() >= 1 && shown.top() <= Rect.top())
            return true;
    }
    return false;
}

bool TFormPlacement::RestoreFormPlacement()
{
    if (!FForm)
        return false;
    int left = 0, top = 0, width = 0, height = 0;
    bool maximised = false;
    try {
        TRegistry registry;
        if (!registry.OpenKey(SubKey(), false))
            return false;
        left = registry.ReadInteger(QStringLiteral("Left"));
        top = registry.ReadInteger(QStringLiteral("Top"));
        width = registry.ReadInteger(QStringLiteral("Width"));
        height = registry.ReadInteger(QStringLiteral("Height"));
        maximised = registry.ValueExists(QStringLiteral("Maximized")) &&
                    registry.ReadBool(QStringLiteral("Maximized"));
    } catch (const ERegistryException&) {
        return false; // a partial or unreadable placement is no placement
    }
    if (width <= 0 || height <= 0 || width > MaxExtent || height > MaxExtent)
        return false;
    // A far edge past the largest coordinate is on no screen; the rectangle could not even hold it.
    const bool representable = left <= std::numeric_limits<int>::max() - width + 1 &&
                               top <= std::numeric_limits<int>::max() - height + 1;
    QRect rect = representable ? QRect(left, top, width, height) : QRect(0, 0, width, height);
    if (!representable || !IsVisibleOnSomeScreen(rect)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            rect.setSize(rect.size().boundedTo(area.size()));
            rect.moveCenter(area.center());
        }
    }
    FForm->setGeometry(rect);
    if (maximised)
        FForm->setWindowState(FForm->windowState() | Qt::WindowMaximized);
    return true;
}

void TFormPlacement::SaveFormPlacement()
{
    if (!FForm)
        return;
    const bool maximised = FForm->isMaximized();
    const QRect rect = maximised || FForm->isMinimized() ? FForm->normalGeometry() : FForm->geometry();
    TRegistry registry;
    if (!registry.OpenKey(SubKey(), true))
        throw ERegistryException(QStringLiteral("Failed to open key %1").arg(SubKey()).toStdString());
    if (rect.isValid()) {
        registry.WriteInteger(QStringLiteral("Left"), rect.left());
        registry.WriteInteger(QStringLiteral("Top"), rect.top());
        registry.WriteInteger(QStringLiteral("Width"), rect.width());
        registry.WriteInteger(QStringLiteral("Height"), rect.height());
    }
    registry.WriteBool(QStringLiteral("Maximized"), maximised);
}

bool TFormPlacement::eventFilter(QObject* Watched, QEvent* Event)
{
    // A spontaneous hide is the window system's (minimising); only the program's own hide or
    // close ends the window's session.
    if (Watched == FForm && Event->type() == QEvent::Hide && !Event->spontaneous()) {
        try {
            SaveFormPlacement();
        } catch (const ERegistryException&) {
            // The placement is a convenience; failing to keep it must not stop the window closing.
        }
    }
    return QObject::eventFilter(Watched, Event);
}
