/*
 * Sends mouse, key, accessibility and direct calls to a link label in a small window and checks
 * which targets it asks to open. A hook on the shell's open call appends each target to Opened,
 * and the OnClick handler logs to Events how many targets had been opened by then. Reading the two
 * lists together shows whether a click fired, whether it led to an opening and which came first.
 */
#include "controls/OxURLLabel.h"

#include "platform/gui/services/Shell.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class OxURLLabel : public testing::Test
{
protected:
    void SetUp() override
    {
        // The hook captures this fixture, so the one it replaces is kept and put back in TearDown;
        // left installed, it would point to a destroyed object.
        FPrevious = SetShellOpenHook([this](const QString& Target) { Opened << Target; });
        Window.resize(300, 100);
        Label = new TOxURLLabel(QStringLiteral("Visit Pardolin's Homepage"), &Window);
        Label->SetURL("https://pardolin.example.org/");
        Label->OnClick = [this](TOxURLLabel* Sender) {
            EXPECT_EQ(Sender, Label);
            Events << QStringLiteral("click, opened %1").arg(Opened.size());
        };
        Window.show();
    }
    void TearDown() override { SetShellOpenHook(FPrevious); }

    QWidget Window;
    // Owned by Window as its Qt parent, so nothing here deletes it.
    TOxURLLabel* Label = nullptr;
    QStringList Opened;
    QStringList Events;
    TShellOpenHook FPrevious;
};

TEST_F(OxURLLabel, LooksLikeAHyperlinkAndSizesItself)
{
    EXPECT_TRUE(Label->font().underline());
    EXPECT_EQ(Label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(Label->size(), Label->sizeHint());
    const int before = Label->width();
    // No resize follows: the new caption alone must widen the label.
    Label->SetCaption(QStringLiteral("Write a letter to the author, please"));
    EXPECT_GT(Label->width(), before);
    // Registered under its id; every label made registers it again.
    EXPECT_EQ(CursorFor(crURLCursor).shape(), Label->cursor().shape());
    TOxURLLabel second;
    EXPECT_EQ(second.cursor().shape(), CursorFor(crURLCursor).shape());
}

TEST_F(OxURLLabel, ClickFiresOnClickThenOpensTheURL)
{
    QTest::mouseClick(Label, Qt::LeftButton);
    // The count 0 proves that the handler ran before the URL was opened.
    EXPECT_EQ(Events, QStringList{QStringLiteral("click, opened 0")});
    EXPECT_EQ(Opened, QStringList{QStringLiteral("https://pardolin.example.org/")});

    // Other buttons, and a release away from the label, are no click.
    QTest::mouseClick(Label, Qt::RightButton);
    QTest::mousePress(Label, Qt::LeftButton);
    // The release lands 5 pixels past the right edge, so Opened keeps the one entry of the first
    // click.
    QTest::mouseRelease(Label, Qt::LeftButton, {}, QPoint(Label->width() + 5, 2));
    EXPECT_EQ(Opened.size(), 1);
}

TEST_F(OxURLLabel, DisabledLabelOpensNothing)
{
    Label->setEnabled(false);
    QTest::mouseClick(Label, Qt::LeftButton);
    Label->Click(); // even when clicked from code
    EXPECT_TRUE(Opened.isEmpty());
    // Of the two attempts only Click() reaches OnClick, since Qt withholds mouse events from a
    // disabled widget.
    EXPECT_EQ(Events.size(), 1);
    Label->setEnabled(true);
    Label->SetURL("mailto:author@pardolin.example.org");
    Label->GotoURL();
    EXPECT_EQ(Opened, QStringList{QStringLiteral("mailto:author@pardolin.example.org")});
}

// Enter and Space follow the link; with a modifier, or repeated by a held key, they do not.
// The focused label shows a focus frame.
TEST_F(OxURLLabel, KeysFollowTheFocusedLink)
{
    EXPECT_EQ(Label->focusPolicy(), Qt::TabFocus);
    // Taken before the label gets the focus, as the picture to compare the focus frame with.
    const QImage unfocused = Label->grab().toImage();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    QTest::keyClick(&Window, Qt::Key_Tab);
    ASSERT_TRUE(Label->hasFocus());
    EXPECT_NE(Label->grab().toImage(), unfocused);

    QTest::keyClick(Label, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(Label, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(Label, Qt::Key_A);
    // The last argument marks the event as auto-repeat, which keyClick cannot do, so it is built
    // and sent by hand.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(Label, &repeated);
    EXPECT_TRUE(repeated.isAccepted()); // taken, so a dialog's default button stays unpressed
    EXPECT_TRUE(Opened.isEmpty());

    QTest::keyClick(Label, Qt::Key_Return);
    // The numeric pad's Enter carries KeypadModifier, which must not count as a modifier that
    // blocks the link.
    QTest::keyClick(Label, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(Label, Qt::Key_Space);
    EXPECT_EQ(Opened.size(), 3);
    EXPECT_EQ(Events.size(), 3);
}

} // namespace

// Assistive technology sees a link named by the caption; its press action is a click.
TEST_F(OxURLLabel, AccessibleLinkWhosePressIsAClick)
{
    // Qt keeps ownership of the interface, so it is not deleted here.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Link);
    EXPECT_EQ(iface->text(QAccessible::Name), "Visit Pardolin's Homepage");
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Events, QStringList{QStringLiteral("click, opened 0")});
    EXPECT_EQ(Opened, QStringList{QStringLiteral("https://pardolin.example.org/")});

    Label->setEnabled(false);
    // The same interface is asked again: its action list must follow the label's current state.
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
}
