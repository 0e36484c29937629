/*
 * Checks how a window's geometry goes out to the settings store and comes back into a form. Each
 * test starts with a TTempSettings and then either lets a TFormPlacement write the MainForm key or
 * fills that key directly through a TRegistry. RestoreFormPlacement has to report whether the
 * stored numbers were used, and the form's geometry shows the outcome: left alone, applied as
 * stored, or centred on the primary screen.
 */
#include "platform/gui/services/FormPlacement.h"

#include "platform/gui/services/Registry.h"
#include "platform/gui/services/TempSettings.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString AppKey = QStringLiteral("Software\\Tavrik\\Pardolin");

// Writes the four numbers without going through TFormPlacement, so a test can store values no real
// window would have. ASSERT_TRUE leaves only this helper when the key can't be opened; the calling
// test carries on.
void StorePlacement(int Left, int Top, int Width, int Height)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(AppKey + QStringLiteral("\\MainForm"), true));
    registry.WriteInteger(QStringLiteral("Left"), Left);
    registry.WriteInteger(QStringLiteral("Top"), Top);
    registry.WriteInteger(QStringLiteral("Width"), Width);
    registry.WriteInteger(QStringLiteral("Height"), Height);
}

TEST(FormPlacement, SavedWhenTheWindowClosesAndRestoredInANewOne)
{
    TTempSettings settings;
    {
        QWidget form;
        TFormPlacement placement(&form, AppKey, QStringLiteral("MainForm"));
        EXPECT_FALSE(placement.RestoreFormPlacement()); // nothing stored yet
        form.setGeometry(100, 120, 440, 301);
        form.show();
        // Nothing in this block calls SaveFormPlacement, so the file that Exists finds below has
        // to come from showing and closing the window alone.
        form.close();
    }
    ASSERT_TRUE(settings.Exists());
    QWidget form;
    TFormPlacement placement(&form, AppKey, QStringLiteral("MainForm"));
    ASSERT_TRUE(placement.RestoreFormPlacement());
    EXPECT_EQ(form.geometry().size(), QSize(440, 301));
    EXPECT_EQ(form.geometry().topLeft(), QPoint(100, 120));
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
}

TEST(FormPlacement, MaximisedStateIsKeptWithTheNormalSize)
{
    TTempSettings settings;
    {
        QWidget form;
        TFormPlacement placement(&form, AppKey, QStringLiteral("MainForm"));
        form.setGeometry(50, 60, 440, 301);
        form.showMaximized();
        placement.SaveFormPlacement();
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(AppKey + QStringLiteral("\\MainForm"), false));
    // Read straight from the store, so a wrong flag shows up here and not only through the restore
    // below.
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("Maximized")));
    QWidget form;
    TFormPlacement placement(&form, AppKey, QStringLiteral("MainForm"));
    ASSERT_TRUE(placement.RestoreFormPlacement());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
}

TEST(FormPlacement, UnusableStoredPlacements)
{
    TTempSettings settings;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.setGeometry(10, 20, 300, 200);
    TFormPlacement placement(&form, AppKey, QStringLiteral("MainForm"));

    StorePlacement(10, 10, 0, 200); // no size: ignored
    EXPECT_FALSE(placement.RestoreFormPlacement());
    // The refusal must come before anything is applied: the form keeps even its old position,
    // though the stored Left and Top were usable.
    EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));

    // Only the position is replaced in this case; the stored size of 440 by 301 must still be
    // taken over.
    StorePlacement(screen.right() + 5000, 40, 440, 301); // off every screen: centred
    ASSERT_TRUE(placement.RestoreFormPlacement());
    EXPECT_EQ(form.geometry().size(), QSize(440, 301));
    EXPECT_EQ(form.geometry().center(), screen.center());
    EXPECT_TRUE(TFormPlacement::IsVisibleOnSomeScreen(form.geometry()));

    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(AppKey + QStringLiteral("\\MainForm"), true));
        // Left, Width and Height still hold the good numbers stored above, so the text in Top is
        // the one reason left to refuse.
        registry.WriteString(QStringLiteral("Top"), QStringLiteral("high"));
    }
    // The restore before this moved the form to the centre, so it is set back to make an unwanted
    // change visible.
    form.setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(placement.RestoreFormPlacement()); // a damaged value is no placement
    EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));
}

// Stored numbers at the ends of the integer range: a size that large is no placement, and a
// window whose far edge lies beyond the range is off every screen, so it is centred.
TEST(FormPlacement, StoredNumbersAtTheEndsOfTheRange)
{
    TTempSettings settings;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    constexpr int Big = std::numeric_limits<int>::max();
    constexpr int Small = std::numeric_limits<int>::min();
    // Applied is the expected return value, and here it also means centred. With Left at Big - 100
    // = 2147483547, adding the width 300 gives 2147483847, which is 200 more than an int can hold.
    // With Small the far edge does fit, but lies far to the left of and above any screen.
    struct Case
    {
        int Left, Top, Width, Height;
        bool Applied;
    } cases[] = {
        {10, 10, Big, 200, false},
        {10, 10, 300, Big, false},
        {Big, 10, 300, 200, true},
        {10, Big, 300, 200, true},
        {Big - 100, Big - 100, 300, 200, true},
        {Small, Small, 300, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << ", " << c.Top << ", " << c.Width << ", " << c.Height);
        // A new form for each row, so the centring done by one row can't pass for the result of
        // the next.
        QWidget form;
        form.setGeometry(10, 20, 300, 200);
        TFormPlacement placement(&form, AppKey, QStringLiteral("MainForm"));
        StorePlacement(c.Left, c.Top, c.Width, c.Height);
        EXPECT_EQ(placement.RestoreFormPlacement(), c.Applied);
        if (c.Applied) {
            EXPECT_EQ(form.geometry().size(), QSize(300, 200));
            EXPECT_EQ(form.geometry().center(), screen.center());
        } else {
            EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));
        }
    }
}

} // namespace
