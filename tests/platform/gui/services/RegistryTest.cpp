/*
 * Checks TRegistry, which offers keys and values in the style of the Windows registry on top of an
 * ini file. Values of the application key sit in the General section and a subkey has a section of
 * its own. OpenKey comes first, since reading without an open key throws; a missing key is
 * reported as false, while a file that can't be read or written raises ERegistryException.
 * TTempSettings lets a test plant raw text in the file or inspect it, and TFullDisk makes writes
 * fail for the whole process.
 */
#include "platform/gui/services/Registry.h"

#include "platform/gui/services/TempSettings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

const QString AppKey = QStringLiteral("Software\\Tavrik\\Pardolin");

// Holds every file this process writes at size zero while it lives, as a full disk would: a write
// of the settings file fails part-way, whatever the user's rights (the superuser included).
class TFullDisk
{
public:
    TFullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit full = FOld;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        full.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &full);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write return an error that the code under test can handle.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~TFullDisk()
    {
        // The limit goes back before the signal handling; the other way round, a write in between
        // could still end the process.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // A copy would put the old limit back a second time, at the end of its own life, while the
    // first object should still be holding it down.
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

TEST(Registry, MissingKeyAndMissingValues)
{
    TTempSettings settings;
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists(AppKey));
    // The second argument says whether a missing key may be created: false leaves it missing, true
    // below makes it.
    EXPECT_FALSE(registry.OpenKey(AppKey + QStringLiteral("\\Sub"), false));
    ASSERT_TRUE(registry.OpenKey(AppKey, true));
    EXPECT_EQ(registry.CurrentPath(), AppKey);
    // A missing string reads as empty, but a missing integer throws below, as no number could
    // stand for "not there".
    EXPECT_EQ(registry.ReadString(QStringLiteral("OpenDir")), QString());
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("OpenDir")));
    EXPECT_THROW(registry.ReadInteger(QStringLiteral("Width")), ERegistryException);
    EXPECT_FALSE(registry.DeleteValue(QStringLiteral("OpenDir")));
    registry.CloseKey();
    EXPECT_THROW(registry.ReadString(QStringLiteral("OpenDir")), ERegistryException);
}

TEST(Registry, ValuesSurviveIntoANewStore)
{
    TTempSettings settings;
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(AppKey, true));
        // Accented letters, a space and an & have to come back unchanged from the text file.
        registry.WriteString(QStringLiteral("OpenDir"),
                             QStringLiteral("/home/u/Documents/\u00e9t\u00e9 & co/"));
        registry.WriteInteger(QStringLiteral("Width"), -7);
        registry.WriteBool(QStringLiteral("Maximized"), true);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Placement"), true)); // relative to the open key
        EXPECT_EQ(registry.CurrentPath(), AppKey + QStringLiteral("\\Placement"));
        // Written as a string and read back further down as the integer 12: the type of the write
        // call doesn't bind the read.
        registry.WriteString(QStringLiteral("Left"), QStringLiteral("12"));
    }
    EXPECT_TRUE(settings.Exists());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(AppKey, false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("OpenDir")),
              QStringLiteral("/home/u/Documents/\u00e9t\u00e9 & co/"));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Width")), -7);
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("Maximized")));
    EXPECT_EQ(registry.GetKeyNames(), QStringList{QStringLiteral("Placement")});
    // OpenDir, Width and Maximized; Left belongs to the Placement subkey and is not counted.
    EXPECT_EQ(registry.GetValueNames().size(), 3);
    // With a key open, a name without a leading separator is relative to it.
    const QString placement = QStringLiteral("\\") + AppKey + QStringLiteral("\\Placement");
    ASSERT_TRUE(registry.OpenKey(placement, false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Left")), 12);
    // False although the key exists: Placement is open, so the path without a leading separator is
    // looked up beneath it. The last check finds the same key by adding the separator.
    EXPECT_FALSE(registry.KeyExists(AppKey));
    EXPECT_TRUE(registry.DeleteKey(placement));
    EXPECT_FALSE(registry.KeyExists(placement));
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("\\") + AppKey));
}

TEST(Registry, KeySpellingsNameTheSameStore)
{
    TTempSettings settings;
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(AppKey, true));
        registry.WriteString(QStringLiteral("SaveDir"), QStringLiteral("/x/"));
    }
    // The letter case of the first part, separators at the ends, forward slashes and doubled
    // separators make no difference to which key is opened.
    const char* spellings[] = {"SOFTWARE\\Tavrik\\Pardolin", "\\Software\\Tavrik\\Pardolin\\",
                               "software/Tavrik/Pardolin", "Software\\\\Tavrik\\Pardolin"};
    for (const char* key : spellings) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(QString::fromLatin1(key), false)) << key;
        EXPECT_EQ(registry.ReadString(QStringLiteral("SaveDir")), QStringLiteral("/x/")) << key;
    }
    // A path has to start with Software and go on with two more names. Anything shorter or under
    // another root is refused, even when creating is allowed.
    const char* outside[] = {"", "Software", "Software\\Tavrik", "Hardware\\Tavrik\\Pardolin"};
    for (const char* key : outside) {
        TRegistry registry;
        EXPECT_FALSE(registry.OpenKey(QString::fromLatin1(key), true)) << key;
    }
}

// Integers as a damaged or hand-edited file may hold them: one that a 32-bit value cannot hold is
// refused, never read back as another number.
TEST(Registry, IntegersOutsideTheRangeAreRefused)
{
    TTempSettings settings;
    // Above and Below are one past each end of the range. Wrapped is 2^32 + 300, which would read
    // as a believable 300 if it were cut to 32 bits, and Huge doesn't fit into 64 bits either.
    settings.Write("[General]\nMax=2147483647\nMin=-2147483648\nAbove=2147483648\nWrapped=4294967596\n"
                   "Below=-2147483649\nHuge=99999999999999999999\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(AppKey, false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Max")), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Min")), std::numeric_limits<std::int32_t>::min());
    for (const char* name : {"Above", "Wrapped", "Below", "Huge"}) {
        EXPECT_THROW(registry.ReadInteger(QString::fromLatin1(name)), ERegistryException) << name;
        // ReadBool keeps to the same range and must not take an oversized number for true.
        EXPECT_THROW(registry.ReadBool(QString::fromLatin1(name)), ERegistryException) << name;
    }
}

TEST(Registry, UnreadableStoreRaisesOnOpen)
{
    TTempSettings settings;
    QDir().mkpath(settings.File()); // a folder where the file should be
    TRegistry registry;
    EXPECT_THROW(registry.OpenKey(AppKey, true), ERegistryException);
}

TEST(Registry, CorruptStoreRaisesOnOpen)
{
    TTempSettings settings;
    // Broken ini text, with a section header that isn't closed and a quote that never ends.
    // Opening must throw even though creating is allowed, and not pass the file off as an empty
    // store.
    settings.Write("[General\n\x01=\n=zz\nb=\"unterminated\n");
    TRegistry registry;
    EXPECT_THROW(registry.OpenKey(AppKey, true), ERegistryException);
}

TEST(Registry, UnwritableStoreRaisesOnWrite)
{
    TTempSettings settings;
    QFile blocker(settings.Folder() + QStringLiteral("/Tavrik")); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TRegistry registry;
    // Opening succeeds, as nothing has to be written yet; the blocked folder shows only at the
    // first write.
    ASSERT_TRUE(registry.OpenKey(AppKey, true));
    EXPECT_THROW(registry.WriteString(QStringLiteral("OpenDir"), QStringLiteral("/")), ERegistryException);
}

// A change the file refused leaves the store as the file holds it: the store does not read it back,
// later opens read the file while it still refuses writes, and once it takes them again a write
// stores itself and not the refused change.
TEST(Registry, RefusedChangeLeavesTheStoreAsStored)
{
    // One case for each kind of change: replacing a value, adding one, deleting one and deleting a
    // subkey. Each runs with the application key open, so Placement is relative to it.
    const std::function<void(TRegistry&)> refusals[] = {
        [](TRegistry& r) { r.WriteString(QStringLiteral("OpenDir"), QStringLiteral("/refused/")); },
        [](TRegistry& r) { r.WriteString(QStringLiteral("SaveDir"), QStringLiteral("/refused/")); },
        [](TRegistry& r) { r.DeleteValue(QStringLiteral("OpenDir")); },
        [](TRegistry& r) { r.DeleteKey(QStringLiteral("Placement")); },
    };
    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        TTempSettings settings;
        settings.Write("[General]\nOpenDir=/docs/\n\n[Placement]\nLeft=12\n");
        QString openDir, saveDir, reopenedDir, left;
        bool refused = false, reopened = false, written = false;
        {
            // Declared before the registry and so destroyed after it: a write from the registry's
            // destructor is refused as well and can't slip the change into the file.
            TFullDisk full; // until the store is gone
            TRegistry registry;
            try {
                if (registry.OpenKey(AppKey, false))
                    refusals[i](registry);
            } catch (const ERegistryException&) {
                // Stays false if the key didn't open or the change went through, and either one
                // fails the test.
                refused = true;
            }
            // Read from the same object while writes still fail: it must give the file's /docs/
            // and an empty SaveDir, not the refused values.
            openDir = registry.ReadString(QStringLiteral("OpenDir"));
            saveDir = registry.ReadString(QStringLiteral("SaveDir"));
        }
        {
            TRegistry registry;
            {
                // This limit covers the opens and reads only. It ends before the write below,
                // which uses the same registry object and must succeed.
                TFullDisk full;
                try {
                    reopened = registry.OpenKey(AppKey + QStringLiteral("\\Placement"), false);
                    left = registry.ReadString(QStringLiteral("Left"));
                    // Placement is open at this point, so the leading separator is needed to get
                    // back to the application key.
                    reopened = reopened && registry.OpenKey(QStringLiteral("\\") + AppKey, false);
                    reopenedDir = registry.ReadString(QStringLiteral("OpenDir"));
                } catch (const ERegistryException&) {
                    reopened = false;
                }
            }
            try {
                registry.WriteString(QStringLiteral("Other"), QStringLiteral("x"));
                written = true;
            } catch (const ERegistryException&) {
            }
        }
        // Results are collected above and judged here, with both limits lifted, because a failure
        // report going to a log file would be refused too.
        EXPECT_TRUE(refused) << i;
        EXPECT_EQ(openDir, QStringLiteral("/docs/")) << i;
        EXPECT_EQ(saveDir, QString()) << i;
        EXPECT_TRUE(reopened) << i;
        EXPECT_EQ(reopenedDir, QStringLiteral("/docs/")) << i;
        EXPECT_EQ(left, QStringLiteral("12")) << i;
        EXPECT_TRUE(written) << i;
        // The raw text is checked so that no reading code can hide a leftover: the old values and
        // the new Other must be there, and no trace of the refused change.
        const QByteArray stored = settings.Contents();
        EXPECT_TRUE(stored.contains("OpenDir=/docs/\n")) << i << stored.constData();
        EXPECT_TRUE(stored.contains("Other=x\n")) << i << stored.constData();
        EXPECT_TRUE(stored.contains("Left=12\n")) << i << stored.constData();
        EXPECT_FALSE(stored.contains("refused")) << i << stored.constData();
    }
}

} // namespace
