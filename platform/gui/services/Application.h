#pragma once
// The application object: its title, its help file and the help requests, with F1 routed to
// the help context of the widget or menu item it was pressed on.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

#include "platform/gui/services/HelpWindow.h"

// Help commands, numbered as the platform's help engine numbers them.
inline constexpr std::uint16_t HELP_CONTEXT = 1;
inline constexpr std::uint16_t HELP_QUIT = 2;
inline constexpr std::uint16_t HELP_FINDER = 11;

// A widget's or a menu item's (QAction's) help context; 0 when none is set.
void SetHelpContext(QObject* Target, std::int32_t Context);
std::int32_t HelpContextOf(const QObject* Target);

class TApplication : public QObject
{
    Q_OBJECT
public:
    using THelpEvent = std::function<bool(std::uint16_t Command, std::intptr_t Data, bool& CallHelp)>;

    // The application object routes F1 while it lives; the first one made is Application().
    TApplication();
    ~TApplication() override;

    QString Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }
    // The contents page of the help, a local file or a ":/" resource; topics lie beside it.
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString& Value) { FHelpFile = Value; }

    // Raised first for every help request; CallHelp (true on entry) cleared means the request is
    // not passed on to the help window.
    THelpEvent OnHelp;

    bool HelpContext(std::int32_t Context);
    bool HelpCommand(std::uint16_t Command, std::intptr_t Data);

    // The help window once a request has opened it (null before).
    THelpWindow* HelpWindow() const { return FHelpWindow; }

    // The help context F1 on Target asks for: a menu's highlighted item's own context; for a
    // widget, the first non-zero context of the widget or its parents.
    static std::int32_t HelpContextFor(QObject* Target);

protected:
    virtual bool DoHelp(std::uint16_t Command, std::intptr_t Data, bool& CallHelp);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowHelp(std::uint16_t Command, std::intptr_t Data);

    QString FTitle;
    QString FHelpFile;
    QPointer<THelpWindow> FHelpWindow;
};

TApplication* Application();

// The help file named by the setting "HelpFile" of Key, or Default when it is not set or the
// settings cannot be read.
QString HelpFileSetting(const QString& Key, const QString& Default);
