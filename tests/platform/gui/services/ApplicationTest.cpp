/*
 * Checks the way from a request for help to the page shown. F1 on a widget or menu item finds a
 * help context, the application offers the request to OnHelp, and unless the handler cancels it
 * the help window loads the matching page from the folder of the help file. The fixture's handler
 * records each request and turns context 0 into a request for the contents. The remaining tests
 * cover modal dialogs and the setting that names the help file.
 */
#include "platform/gui/services/Application.h"

#include "platform/gui/services/HelpWindow.h"
#include "platform/gui/services/Registry.h"
#include "platform/gui/services/TempSettings.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct THelpRequest
{
    std::uint16_t Command;
    std::intptr_t Data;
};

// A help folder with a contents page and the page of topic 70.
class HelpRouting : public testing::Test
{
protected:
    void SetUp() override
    {
        WritePage(QStringLiteral("contents.html"), "<h1>Contents</h1>");
        WritePage(QStringLiteral("topic70.html"), "<h1>The main window</h1>");
        App.SetTitle(QStringLiteral("Pardolin"));
        App.SetHelpFile(Dir.filePath(QStringLiteral("contents.html")));
        // HelpCommand comes back into this handler, so a redirected request is recorded twice:
        // first HELP_CONTEXT with 0, then HELP_FINDER. The second does not match the condition,
        // which ends the recursion. Clearing CallHelp stops the first request from loading a page
        // of its own after the contents.
        App.OnHelp = [this](std::uint16_t Command, std::intptr_t Data, bool& CallHelp) {
            Requests.push_back({Command, Data});
            if (CancelContextZero && Command == HELP_CONTEXT && Data == 0) {
                CallHelp = false;
                App.HelpCommand(HELP_FINDER, 0);
            }
            return true;
        };
    }
    void WritePage(const QString& Name, const QByteArray& Html)
    {
        QFile file(Dir.filePath(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Html);
    }
    QString Shown() const
    {
        // The help window does not exist until help is first asked for, so no window reads as no
        // page.
        return App.HelpWindow() == nullptr ? QString() : App.HelpWindow()->Source().fileName();
    }

    QTemporaryDir Dir;
    TApplication App;
    std::vector<THelpRequest> Requests;
    bool CancelContextZero = true;
};

TEST_F(HelpRouting, F1OnAWidgetAsksForItsOrItsParentsContext)
{
    QWidget window;
    // The context is set on the window only; the edit has none, so the search must climb to its
    // parent to find 70.
    SetHelpContext(&window, 70);
    auto* edit = new QLineEdit(&window);
    window.show();
    QTest::keyClick(edit, Qt::Key_F1);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Command, HELP_CONTEXT);
    EXPECT_EQ(Requests[0].Data, 70);
    ASSERT_NE(App.HelpWindow(), nullptr);
    EXPECT_TRUE(App.HelpWindow()->isVisible());
    EXPECT_EQ(Shown(), QStringLiteral("topic70.html"));
    EXPECT_TRUE(App.HelpWindow()->Browser->toPlainText().contains(QStringLiteral("The main window")));
    EXPECT_EQ(App.HelpWindow()->windowTitle(), QStringLiteral("Pardolin Help"));
}

TEST_F(HelpRouting, ContextZeroOpensTheContentsThroughTheHelpEvent)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QTest::keyClick(edit, Qt::Key_F1);
    // Neither the edit nor its window has a context, so 0 is asked for and the handler redirects
    // it.
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0].Command, HELP_CONTEXT);
    EXPECT_EQ(Requests[0].Data, 0);
    EXPECT_EQ(Requests[1].Command, HELP_FINDER);
    EXPECT_EQ(Shown(), QStringLiteral("contents.html"));

    // Without the handler's redirection, context 0 would ask for a page that is not there.
    CancelContextZero = false;
    App.HelpContext(0);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(App.HelpWindow()->Browser->toPlainText().contains(QStringLiteral("cannot be found")));
}

TEST_F(HelpRouting, F1InAMenuAsksForTheHighlightedItemsContext)
{
    QMenu menu;
    QAction* save = menu.addAction(QStringLiteral("&Save"));
    QAction* about = menu.addAction(QStringLiteral("&About..."));
    SetHelpContext(save, 70);
    SetHelpContext(&menu, 12); // the menu's own context is not the item's
    menu.show();
    menu.setActiveAction(save);
    QTest::keyClick(&menu, Qt::Key_F1);
    menu.setActiveAction(about);
    QTest::keyClick(&menu, Qt::Key_F1);
    // The first item gives one request with 70. The second has no context, so it gives 0 and then
    // the redirected request, three in all.
    ASSERT_EQ(Requests.size(), 3u);
    EXPECT_EQ(Requests[0].Data, 70);
    EXPECT_EQ(Requests[1].Data, 0);
    EXPECT_EQ(Requests[2].Command, HELP_FINDER);
}

TEST_F(HelpRouting, HelpWithoutAHandlerGoesStraightToTheWindow)
{
    App.OnHelp = nullptr;
    EXPECT_TRUE(App.HelpCommand(HELP_FINDER, 0));
    EXPECT_EQ(Shown(), QStringLiteral("contents.html"));
    // Following a second page gives the browser a history, which is what enables the back action.
    App.HelpWindow()->Browser->setSource(QUrl::fromLocalFile(Dir.filePath(QStringLiteral("topic70.html"))));
    EXPECT_TRUE(App.HelpWindow()->BackAction->isEnabled());
    App.HelpCommand(HELP_QUIT, 0);
    // Quitting help hides the window but keeps it, so the pointer can still be used here.
    EXPECT_FALSE(App.HelpWindow()->isVisible());
}

// A modal dialog blocks the input of every other window; help asked for from inside one must
// still take clicks (here on its Contents button, through the window system).
TEST_F(HelpRouting, HelpAskedForInAModalDialogTakesInput)
{
    QDialog dialog;
    SetHelpContext(&dialog, 70);
    auto* edit = new QLineEdit(&dialog);
    QString before, after;
    // exec() does not return until the dialog closes, so the steps are queued first and run inside
    // its event loop.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(edit, Qt::Key_F1);
        THelpWindow* help = App.HelpWindow();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
        before = Shown();
        QWidget* contents = help->findChild<QToolBar*>()->widgetForAction(help->ContentsAction);
        ASSERT_NE(contents, nullptr);
        const QPoint at = contents->mapTo(help, contents->rect().center());
        // The click is sent to the native window, not to the button widget: only on that way does
        // Qt apply the modal block that this test is about. The button's centre is therefore
        // mapped to the window's coordinates first.
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        after = Shown();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(before, QStringLiteral("topic70.html"));
    EXPECT_EQ(after, QStringLiteral("contents.html")) << "the click reached the help window";

    // Asked for again with no dialog open, the help belongs to no other window.
    App.HelpContext(70);
    // A parent left over from the closed dialog would keep tying the help window to it.
    EXPECT_EQ(App.HelpWindow()->windowHandle()->transientParent(), nullptr);
}

TEST(HelpFile, SettingOverridesTheDefault)
{
    TTempSettings settings;
    const QString key = QStringLiteral("Software\\Tavrik\\Pardolin");
    // The key has no value yet, so the default comes back unchanged.
    EXPECT_EQ(HelpFileSetting(key, QStringLiteral(":/help/contents.html")),
              QStringLiteral(":/help/contents.html"));
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        registry.WriteString(QStringLiteral("HelpFile"), QStringLiteral("/opt/help/contents.html"));
    }
    EXPECT_EQ(HelpFileSetting(key, QStringLiteral(":/help/contents.html")),
              QStringLiteral("/opt/help/contents.html"));
    // Topic pages are looked for beside the contents page, named after their number.
    EXPECT_EQ(THelpWindow::TopicFile(QStringLiteral("/opt/help/contents.html"), 70),
              QStringLiteral("/opt/help/topic70.html"));
    // A resource path starting with a colon needs the qrc scheme to become a URL that the browser
    // can load.
    EXPECT_EQ(THelpWindow::PageUrl(QStringLiteral(":/help/topic70.html")).toString(),
              QStringLiteral("qrc:/help/topic70.html"));
}

} // namespace
