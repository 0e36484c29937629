/*
 * Checks a list of recently used file names that is kept newest first, written to the settings
 * store and shown as a menu. The tests change the list through Add, Remove and Clear, then compare
 * Strings, the OnChange and OnClick callbacks and the menu's actions with what they expect. A new
 * manager starts out empty: names stored earlier appear only after LoadFromRegistry. Each test
 * begins with a TTempSettings, ahead of the manager that uses the store.
 */
#include "platform/gui/services/MRUManager.h"

#include "platform/gui/services/Registry.h"
#include "platform/gui/services/TempSettings.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

const QString AppKey = QStringLiteral("Software\\Tavrik\\Pardolin");

// Builds an expected list in the order given, newest first: Files({3, 2}) is /docs/f3.pdl followed
// by /docs/f2.pdl.
QStringList Files(std::initializer_list<int> Numbers)
{
    QStringList result;
    for (int n : Numbers)
        result << QStringLiteral("/docs/f%1.pdl").arg(n);
    return result;
}

TEST(MRUManager, MostRecentFirstNoDuplicatesAtMostEight)
{
    TTempSettings settings;
    TMRUManager mru(AppKey);
    // Nine names for eight places: f1, the oldest, drops out and 9 down to 2 remain.
    for (int n = 1; n <= 9; ++n)
        mru.Add(QStringLiteral("/docs/f%1.pdl").arg(n));
    EXPECT_EQ(mru.Strings(), Files({9, 8, 7, 6, 5, 4, 3, 2}));
    // A name already in the list moves to the front and is not added again, so the list stays at
    // eight and f2 at the end is not pushed out.
    mru.Add(QStringLiteral("/docs/f5.pdl"));
    EXPECT_EQ(mru.Strings(), Files({5, 9, 8, 7, 6, 4, 3, 2}));
    // The list must hold the cleaned path, since the comparison below expects plain /docs/f9.pdl
    // in first place.
    mru.Add(QStringLiteral("/docs/../docs/f9.pdl")); // the same file spelled another way
    EXPECT_EQ(mru.Strings(), Files({9, 5, 8, 7, 6, 4, 3, 2}));
    mru.Add(QString());
    EXPECT_EQ(mru.Count(), 8);
}

TEST(MRUManager, ReopeningTheMostRecentFileWritesNothing)
{
    TTempSettings settings;
    TMRUManager mru(AppKey);
    int changes = 0;
    mru.OnChange = [&](TMRUManager*) { ++changes; };
    mru.Add(QStringLiteral("/docs/f1.pdl"));
    mru.Add(QStringLiteral("/docs/f2.pdl"));
    // f2 is already at the top, so this call must not reach OnChange and the count stays at 2.
    mru.Add(QStringLiteral("/docs/f2.pdl"));
    EXPECT_EQ(changes, 2);
    mru.Add(QStringLiteral("/docs/f1.pdl")); // second place moves to the top: a change
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(mru.Strings(), Files({1, 2}));
}

TEST(MRUManager, ListSurvivesIntoANewManager)
{
    TTempSettings settings;
    {
        TMRUManager mru(AppKey);
        // Nothing in this block calls SaveToRegistry, so the manager has to store these changes by
        // itself.
        mru.Add(QStringLiteral("/docs/f1.pdl"));
        mru.Add(QStringLiteral("/docs/f2.pdl"));
        mru.Remove(QStringLiteral("/docs/f1.pdl"));
        mru.Add(QStringLiteral("/docs/f3.pdl"));
    }
    TMRUManager mru(AppKey);
    EXPECT_EQ(mru.Count(), 0);
    mru.LoadFromRegistry();
    EXPECT_EQ(mru.Strings(), Files({3, 2}));
}

TEST(MRUManager, StoredDuplicatesBlanksAndSurplusAreDropped)
{
    TTempSettings settings;
    {
        TRegistry registry;
        // File2 is blank and File3 repeats File1, so loading has to close the gaps and put File4
        // in second place.
        ASSERT_TRUE(registry.OpenKey(AppKey + QStringLiteral("\\RecentFiles"), true));
        registry.WriteString(QStringLiteral("File1"), QStringLiteral("/docs/f1.pdl"));
        registry.WriteString(QStringLiteral("File2"), QString());
        registry.WriteString(QStringLiteral("File3"), QStringLiteral("/docs/f1.pdl"));
        registry.WriteString(QStringLiteral("File4"), QStringLiteral("/docs/f4.pdl"));
        // A ninth entry is beyond the eight places and is not read, even though only two of the
        // entries before it are kept.
        registry.WriteString(QStringLiteral("File9"), QStringLiteral("/docs/f9.pdl"));
    }
    TMRUManager mru(AppKey);
    mru.LoadFromRegistry();
    EXPECT_EQ(mru.Strings(), Files({1, 4}));
}

TEST(MRUManager, MenuListsTheNamesAndReportsTheClick)
{
    TTempSettings settings;
    QMenu file;
    QMenu* recent = file.addMenu(QStringLiteral("Recent files"));
    TMRUManager mru(AppKey);
    QStringList clicked;
    mru.OnClick = [&clicked](TMRUManager*, const QString& name) { clicked << name; };
    mru.SetRecentMenu(recent);
    // The entry that opens the submenu is greyed while the list is empty: disabled here, enabled
    // by the first Add and disabled again by Clear.
    EXPECT_FALSE(recent->menuAction()->isEnabled());
    mru.Add(QStringLiteral("/docs/A&B.pdl"));
    mru.Add(QStringLiteral("/docs/f2.pdl"));
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("&1 /docs/f2.pdl"));
    // Qt takes a single & in a menu text as the mark of a mnemonic. The one before the digit is
    // meant as such; the one in the file name is doubled so that it shows as a plain character.
    EXPECT_EQ(recent->actions()[1]->text(), QStringLiteral("&2 /docs/A&&B.pdl"));
    recent->actions()[1]->trigger();
    // The callback gets the name as it was added, not the numbered and escaped menu text.
    EXPECT_EQ(clicked, QStringList{QStringLiteral("/docs/A&B.pdl")});
    mru.Clear();
    EXPECT_FALSE(recent->menuAction()->isEnabled());
    EXPECT_TRUE(recent->actions().isEmpty());
}

TEST(MRUManager, LongNamesAreShortenedInTheMiddleOfTheMenuItem)
{
    TTempSettings settings;
    QMenu recent;
    TMRUManager mru(AppKey);
    QStringList clicked;
    mru.OnClick = [&clicked](TMRUManager*, const QString& name) { clicked << name; };
    mru.SetRecentMenu(&recent);
    QString folder = QStringLiteral("/home/user");
    // Each round adds 21 characters to the first 10, so the loop stops after 19 rounds at 409, far
    // wider than a menu item may be.
    while (folder.size() < 400)
        folder += QStringLiteral("/a long folder & name");
    const QString name = folder + QStringLiteral("/Bank.pdl");
    mru.Add(name);
    mru.Add(QStringLiteral("/docs/f1.pdl"));
    ASSERT_EQ(recent.actions().size(), 2);
    QAction* item = recent.actions()[1];
    const QString shown = item->text();
    const QFontMetrics metrics(recent.font());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("&2 /home/user/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Bank.pdl"))) << shown.toStdString();
    // Skips the three characters of "&2 " to leave the caption alone.
    QString caption = shown.mid(3);
    // With the doubled pairs taken out, any & still there is unpaired, as would happen if the
    // shortening cut a pair in two.
    EXPECT_FALSE(QString(caption).remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
        << "a lone & would be taken for a mnemonic";
    // The width is measured on the text as drawn, where each doubled & shows as one.
    caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_LE(metrics.horizontalAdvance(caption), 60 * metrics.averageCharWidth());
    // The tooltip gives back what the shortening hides. QMenu doesn't show the tooltips of its
    // actions by default, so the menu must have them switched on as well.
    EXPECT_EQ(item->toolTip(), name);
    EXPECT_TRUE(recent.toolTipsVisible());
    EXPECT_EQ(recent.actions()[0]->text(), QStringLiteral("&1 /docs/f1.pdl")) << "short names stay whole";
    item->trigger();
    EXPECT_EQ(clicked, QStringList{name});
}

TEST(MRUManager, UnwritableSettingsKeepTheListInMemory)
{
    TTempSettings settings;
    // A plain file takes the name of the folder the settings belong in, so that folder can't be
    // made and saving has to fail.
    QFile blocker(settings.Folder() + QStringLiteral("/Tavrik"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TMRUManager mru(AppKey);
    // Add must swallow the failed save and keep the name for this session; only a direct
    // SaveToRegistry passes the error on.
    mru.Add(QStringLiteral("/docs/f1.pdl"));
    EXPECT_EQ(mru.Strings(), Files({1}));
    EXPECT_THROW(mru.SaveToRegistry(), ERegistryException);
}

} // namespace
