#include "platform/gui/services/FormPlacement.h"

#include "platform/gui/services/Registry.h"
#include "platform/gui/services/TempSettings.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

const QString AppKey = QStringLiteral("Software\\Tavrik\\Pardolin");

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
    EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));

    StorePlacement(screen.right() + 5000, 40, 440, 301); // off every screen: centred
    ASSERT_TRUE(placement.RestoreFormPlacement());
    EXPECT_EQ(form.geometry().size(), QSize(440, 301));
    EXPECT_EQ(form.geometry().center(), screen.center());
    EXPECT_TRUE(TFormPlacement::IsVisibleOnSomeScreen(form.geometry()));

    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(AppKey + QStringLiteral("\\MainForm"), true));
        registry.WriteString(QStringLiteral("Top"), QStringLiteral("high"));
    }
    form.setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(placement.RestoreFormPlacement()); // a damaged value is no placement
    EXPECT_EQ(form.geometry(), QRect(10, 20, 300, 200));
}

} // namespace
