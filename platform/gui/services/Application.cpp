/*
 * Turns F1 presses and direct calls into help requests and shows them in a single help window. An
 * event filter on qApp finds the context for the widget that got the key; the request then passes
 * through HelpCommand and DoHelp, where OnHelp may answer it, before ShowHelp opens the window.
 * Contexts live as dynamic properties on the objects themselves. qApp must exist before a
 * TApplication is made, because the constructor installs the filter on it.
 */
#include "platform/gui/services/Application.h"

#include "platform/gui/services/HelpWindow.h"
#include "platform/gui/services/Registry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QVariant>
#include <QWindow>
#include <QWidget>

namespace {

constexpr const char* HelpContextProperty = "pardolinHelpContext";

TApplication*& Instance()
{
    static TApplication* instance = nullptr;
    return instance;
}

} // namespace

void SetHelpContext(QObject* Target, std::int32_t Context)
{
    Target->setProperty(HelpContextProperty, Context);
}

std::int32_t HelpContextOf(const QObject* Target)
{
    // An unset property yields an invalid QVariant, whose toInt() is 0. Null is accepted because a
    // menu with no highlighted item has no active action.
    return Target == nullptr ? 0 : Target->property(HelpContextProperty).toInt();
}

TApplication* Application()
{
    return Instance();
}

TApplication::TApplication()
{
    if (Instance() == nullptr)
        Instance() = this;
    qApp->installEventFilter(this);
}

TApplication::~TApplication()
{
    if (Instance() == this)
        Instance() = nullptr;
    // The QPointer is null when the window was never opened or is already gone, and deleting null
    // does nothing.
    delete FHelpWindow.data();
}

std::int32_t TApplication::HelpContextFor(QObject* Target)
{
    if (auto* menu = qobject_cast<QMenu*>(Target))
        return HelpContextOf(menu->activeAction());
    for (QObject* object = Target; object != nullptr; object = object->parent()) {
        if (const std::int32_t context = HelpContextOf(object))
            return context;
        // The window's own context still counts, but the walk ends there: a dialog without one
        // gives 0 rather than the context of the window that owns it.
        if (auto* widget = qobject_cast<QWidget*>(object); widget != nullptr && widget->isWindow())
            break;
    }
    return 0;
}

bool TApplication::eventFilter(QObject* Watched, QEvent* Event)
{
    // Qt delivers a key press to the native window before the widget; passing over non-widgets
    // keeps one F1 from asking twice.
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            HelpContext(HelpContextFor(Watched));
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

bool TApplication::HelpContext(std::int32_t Context)
{
    return HelpCommand(HELP_CONTEXT, Context);
}

bool TApplication::HelpCommand(std::uint16_t Command, std::intptr_t Data)
{
    // Stays true when there is no handler, so the help window opens. The handler's own result is
    // returned only if it clears this.
    bool callHelp = true;
    const bool handled = DoHelp(Command, Data, callHelp);
    if (callHelp) {
        ShowHelp(Command, Data);
        return true;
    }
    return handled;
}

bool TApplication::DoHelp(std::uint16_t Command, std::intptr_t Data, bool& CallHelp)
{
    if (!OnHelp)
        return false;
    return OnHelp(Command, Data, CallHelp);
}

void TApplication::ShowHelp(std::uint16_t Command, std::intptr_t Data)
{
    // Quitting closes an open window but never creates one.
    if (Command == HELP_QUIT) {
        if (FHelpWindow)
            FHelpWindow->close();
        return;
    }
    if (!FHelpWindow) {
        FHelpWindow = new THelpWindow;
        FHelpWindow->setWindowTitle(FTitle.isEmpty() ? QStringLiteral("Help")
                                                     : FTitle + QStringLiteral(" Help"));
    }
    // A modal dialog blocks the input of every window but its own and theirs: help asked for
    // from inside one is made that dialog's, so that it can be scrolled and followed while the
    // dialog stays open; asked for from elsewhere, it belongs to no window.
    const QWidget* modal = QApplication::activeModalWidget();
    // Forces the native window into being; before the first show windowHandle() would otherwise be
    // null and the transient parent could not be set.
    FHelpWindow->winId();
    if (QWindow* handle = FHelpWindow->windowHandle())
        handle->setTransientParent(modal != nullptr && modal != FHelpWindow ? modal->windowHandle() : nullptr);
    FHelpWindow->SetHelpFile(FHelpFile);
    // Any other command, HELP_FINDER included, opens the contents.
    if (Command == HELP_CONTEXT)
        FHelpWindow->ShowTopic(static_cast<std::int32_t>(Data));
    else
        FHelpWindow->ShowContents();
    FHelpWindow->show();
    FHelpWindow->raise();
    FHelpWindow->activateWindow();
}

QString HelpFileSetting(const QString& Key, const QString& Default)
{
    try {
        TRegistry registry;
        if (registry.OpenKey(Key, false)) {
            const QString file = registry.ReadString(QStringLiteral("HelpFile"));
            // An empty value counts as not set and falls through to Default.
            if (!file.isEmpty())
                return file;
        }
    } catch (const ERegistryException&) {
        // Unreadable settings leave the help that came with the program.
    }
    return Default;
}
