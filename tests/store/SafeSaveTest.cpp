/*
 * Makes document saves fail in different ways and checks what is left on disk. The fixture saves a
 * small document in a folder of its own and remembers its bytes; after a failed save,
 * ExpectOldFileIntact demands the same bytes and no second file beside it. The failures come from
 * a file size limit, throwing callbacks, an exclusive open, permissions and a missing folder, and
 * a failed save must surface as EWriteError. Tests that give up the user id or die by a signal do
 * so in a forked child, which the parent judges by its wait status.
 */
#include "StoreTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/FileStream.h"
#include "store/DocumentFile.h"
#include "store/SafeSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storetest;

namespace {

// Makes writes past Limit bytes of any file fail with EFBIG, as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t Limit)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        // A write beyond the limit also raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns the error instead.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        // Just the soft limit is lowered. An ordinary process may raise it again up to the hard
        // limit, which the destructor relies on; a lowered hard limit could not be restored.
        limit.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int);
};

class SafeSave : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep simultaneous runs apart, and remove_all clears
        // what an interrupted run with the same id may have left.
        dir = std::filesystem::temp_directory_path() /
              ("pardolin-safesave-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        name = (dir / "doc.pdl").string();
        FillSample(old, 2);
        SaveDocumentFile(name, old, "pw");
        oldBytes = ReadFile(name);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void ExpectOldFileIntact()
    {
        EXPECT_EQ(ReadFile(name), oldBytes);
        // The document must be the only entry, so a test that creates another file has to remove
        // it before calling this.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "temporary file left";
    }

    std::filesystem::path dir;
    std::string name;
    TEntryTree old;
    std::string oldBytes;
};

TEST_F(SafeSave, WriteErrorHalfWayLeavesTheOldFileByteForByte)
{
    TEntryTree big;
    FillSample(big, 3000); // about 180 KB
    {
        // The limit of 65536 bytes falls inside the new content, so the error comes after part of
        // it has been written. The braces end the limit before the checks below.
        FileSizeLimit limit(64 * 1024);
        try {
            SaveDocumentFile(name, big, "pw");
            FAIL() << "the save reported success";
        } catch (const EWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    ExpectOldFileIntact();
    TEntryTree back;
    LoadDocumentFile(name, back, "pw");
    EXPECT_EQ(SaveTree(back), SaveTree(old));
}

TEST_F(SafeSave, FailureWhileBuildingTheContentLeavesTheOldFile)
{
    TEntryTree tree;
    FillSample(tree, 5);
    int saved = 0;
    // Three calls return and the fourth throws. The plain Exception must reach the caller as
    // EWriteError.
    tree.OnSaveItem = [&](TOxMTree*, TOxMTreeItem*, TStream&) {
        if (++saved == 4)
            throw Exception("entry cannot be written");
    };
    EXPECT_THROW(SaveDocumentFile(name, tree, "pw"), EWriteError);
    ExpectOldFileIntact();

    EXPECT_THROW(SafeReplaceFile(name,
                                 [](TStream& out) {
                                     // Here some output has already been handed over when the
                                     // writer throws, and none of it may show up in the old file.
                                     out.WriteBuffer("partial", 7);
                                     throw Exception("writer failed");
                                 }),
                 EWriteError);
    ExpectOldFileIntact();
}

TEST_F(SafeSave, FileHeldByAnotherWriterIsNeitherSavedNorRead)
{
    {
        // The inner braces close this exclusive handle before the file is read back and saved
        // again.
        TFileStream writer(name, fmOpenReadWrite | fmShareExclusive);
        TEntryTree tree;
        EXPECT_THROW(SaveDocumentFile(name, tree, "pw"), EWriteError);
        EXPECT_THROW(LoadDocumentFile(name, tree, "pw"), EFOpenError);
    }
    ExpectOldFileIntact();
    // A reader that lets others read does not stop a save.
    TFileStream reader(name, fmOpenRead | fmShareDenyNone);
    // reader stays open during this save; the new size shows that the empty tree has taken the
    // place of the sample.
    TEntryTree tree;
    SaveDocumentFile(name, tree, "pw");
    EXPECT_EQ(std::filesystem::file_size(name), 8u);
}

TEST_F(SafeSave, CreateOnlyNeverReplacesAFile)
{
    TEntryTree tree;
    // The last argument, true, allows creating a file but not replacing one.
    EXPECT_THROW(SaveDocumentFile(name, tree, "pw", true), EWriteError);
    ExpectOldFileIntact();

    // A file that appears while the new one is written is not replaced either.
    const std::string fresh = (dir / "fresh.pdl").string();
    EXPECT_THROW(SafeReplaceFile(
                     fresh,
                     [&](TStream& out) {
                         // The callback itself creates the file, so the name is free when the save
                         // starts and taken when the new content is ready.
                         WriteFile(fresh, "theirs");
                         out.WriteBuffer("mine", 4);
                     },
                     true),
                 EWriteError);
    EXPECT_EQ(ReadFile(fresh), "theirs");
    std::filesystem::remove(fresh);
    ExpectOldFileIntact();
}

TEST_F(SafeSave, FileTheUserMayNotWriteIsNotReplaced)
{
    // As an ordinary user who owns the file and may write in its folder: root may
    // write any file, so a test run as root does it as "nobody" in a child.
    const pid_t child = fork();
    // The child ends through _exit, which skips TearDown and leaves the folder to the parent.
    // Status 0 means refused with the file named, 1 replaced, 2 refused without the name, 90 no
    // change of user, 91 chmod failed.
    if (child == 0) {
        // The order matters: after setuid the process may no longer change owners or its group, so
        // chown and setgid come first.
        if (::geteuid() == 0 &&
            (::chown(dir.c_str(), 65534, 65534) != 0 || ::chown(name.c_str(), 65534, 65534) != 0 ||
             ::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(90);
        if (::chmod(name.c_str(), 0400) != 0)
            _exit(91);
        TEntryTree tree;
        try {
            SaveDocumentFile(name, tree, "pw");
        } catch (const EWriteError& e) {
            _exit(std::string(e.what()).find(name) != std::string::npos ? 0 : 2);
        }
        _exit(1); // replaced
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 90)
        GTEST_SKIP() << "this machine has no ordinary user to become";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read-only file was replaced";
    EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read);
    ExpectOldFileIntact();
}

TEST_F(SafeSave, SignalThatEndsTheProgramWaitsForTheSaveToFinish)
{
    // Ctrl-C, a terminal closed or a kill while the file is written: the program ends
    // only once the new file has replaced the old one, leaving no temporary file.
    const std::string content = "the new content";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        if (child == 0) {
            // A forked child inherits ignored signals, and an ignored one would never end it; the
            // default action does.
            std::signal(signal, SIG_DFL);
            const rlimit noCore{0, 0}; // SIGQUIT would write one
            setrlimit(RLIMIT_CORE, &noCore);
            SafeReplaceFile(name, [&](TStream& out) {
                // Four bytes go out before the signal and eleven after it. A signal acting at once
                // would leave the content incomplete.
                out.WriteBuffer(content.data(), 4);
                ::kill(::getpid(), signal);
                out.WriteBuffer(content.data() + 4, std::int32_t(content.size() - 4));
            });
            _exit(0); // the signal did not come
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Death by the signal, not a normal exit, shows that it was held back and then delivered
        // rather than swallowed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the signal was lost";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(ReadFile(name), content);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "temporary file left";
    }
}

TEST_F(SafeSave, NamesAsLongAsTheFolderAllowsSaveAndReplace)
{
    // 251 + 4 = 255 bytes, the usual limit for one file name, so a temporary name made by
    // lengthening this one would not fit. The first pass creates the file, the second replaces it.
    const std::string longName = (dir / (std::string(251, 'n') + ".pdl")).string();
    for (const std::string content : {"first", "second, longer"}) {
        SafeReplaceFile(longName,
                        [&](TStream& out) { out.WriteBuffer(content.data(), std::int32_t(content.size())); });
        EXPECT_EQ(ReadFile(longName), content);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "temporary file left";
    }
}

TEST_F(SafeSave, MissingFolderFailsAndCreatesNothing)
{
    TEntryTree tree;
    // The folder "no" does not exist. Had the save created it, the entry count in the check below
    // would be 2.
    EXPECT_THROW(SaveDocumentFile((dir / "no" / "such.pdl").string(), tree, "pw"), EWriteError);
    ExpectOldFileIntact();
}

} // namespace
