// Documents written and read through the real window: the password dialog, the file on the
// disk, the view rebuilt from the record stream, and every failure leaving a sound state.

#include "DocumentTestSupport.h"

#include "store/DocumentFile.h"
#include "store/EntryTree.h"
#include "support/TestAllocator.h"

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace doctest;

namespace {

// Encodes a count or length as the streams store it, lowest byte first whatever the machine's own
// order: 1 gives 01 00 00 00.
QByteArray Int32(std::int32_t Value)
{
    // The cast makes the shifts well defined for negative values too: -5 becomes 0xfffffffb and is
    // written fb ff ff ff.
    const auto u = std::uint32_t(Value);
    const char bytes[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    // The length is passed because most of these bytes are zero, and a plain C string would end at
    // the first one.
    return QByteArray(bytes, 4);
}

// The prefix counts bytes and no zero byte ends the text, so Str("Web") is seven bytes: 03 00 00
// 00, then the three letters.
QByteArray Str(const QByteArray& Text)
{
    return Int32(std::int32_t(Text.size())) + Text;
}

// Makes writes past Limit bytes of any file fail, as a full disk would.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, so keep the object's scope down to the one call that
    // has to fail.
    explicit FileSizeLimit(rlim_t Limit)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error, so it
        // has to be ignored before the limit is lowered.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        // Only the soft limit moves. A lowered hard limit could not be raised again without
        // privileges, and the destructor would fail to restore it.
        limit.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // A copy would restore the limit a second time, perhaps while the original still needs it
    // lowered.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so the lowered limit is never in force while the
        // signal could end the process.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int);
};

// Makes a folder refuse new files for as long as it lives: immutable where the file system and
// the user's rights allow it (root included), otherwise without write permission.
class LockedFolder
{
public:
    // Tries the immutable flag first, because it also stops root. Failure at any step is not
    // reported here but leaves both members false, so a caller must ask Locked() before relying on
    // the lock.
    explicit LockedFolder(const QString& Folder) : FName(QFile::encodeName(Folder).toStdString())
    {
        const int fd = ::open(FName.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // The flag is added to those just read, since setting it alone would drop the folder's
            // other attributes.
            const int locked = flags | FS_IMMUTABLE_FL;
            FImmutable = ::ioctl(fd, FS_IOC_SETFLAGS, &locked) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        // Root passes over permission bits, so a chmod would only seem to lock the folder. For
        // root without the flag the object stays unlocked.
        if (!FImmutable && ::geteuid() != 0)
            FReadOnly = ::chmod(FName.c_str(), 0555) == 0;
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    // Undoes only what the constructor managed to do. A folder left immutable could not be emptied
    // or deleted afterwards, even by root.
    ~LockedFolder()
    {
        if (FImmutable) {
            const int fd = ::open(FName.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                // The flags are read afresh and one bit is cleared, which keeps the other
                // attributes.
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        // Sets a fixed mode, not the one found earlier, so use this only on folders for which 0755
        // is right.
        if (FReadOnly)
            ::chmod(FName.c_str(), 0755);
    }
    bool Locked() const { return FImmutable || FReadOnly; }

private:
    std::string FName;
    bool FImmutable = false;
    bool FReadOnly = false;
};

// Whole lines are added until there are at least 300 characters, then the excess is cut. Each line
// here has 38 characters, so eight make 304 and the last one loses its line break and two letters.
QString Info300()
{
    QString info;
    for (int line = 0; info.size() < 300; ++line)
        info += QStringLiteral("line %1 of the notes, with some words\r\n").arg(line);
    return info.left(300);
}

} // namespace

class WindowDocument : public DocumentWindow
{
protected:
    // Two top-level folders each holding a record, a nested folder, a record with long multi-line
    // notes and a top-level record after them.
    void BuildSample()
    {
        TOxTreeItem* web = AddFolder(QStringLiteral("Web"));
        // All six texts are filled. The password has a letter outside ASCII and the notes a line
        // break, so both must survive the trip through the file.
        AddRecord({QStringLiteral("Mail"), QStringLiteral("https://mail.example"), QStringLiteral("ann"),
                   QStringLiteral("4711"), QStringLiteral("s3cr\xe9t"), QStringLiteral("first\r\nsecond")},
                  web);
        TOxTreeItem* nested = AddFolder(QStringLiteral("Shops"), web);
        // Empty texts stand between filled ones, so a reader that skipped an empty text would
        // shift the later ones.
        AddRecord(
            {QStringLiteral("Books"), QString(), QStringLiteral("bob"), QString(), QStringLiteral("pw")},
            nested);
        TOxTreeItem* bank = AddFolder(QStringLiteral("Bank"));
        AddRecord({QStringLiteral("Savings"), QString(), QString(), QStringLiteral("0001"),
                   QStringLiteral("x"), Info300()},
                  bank);
        AddRecord({QStringLiteral("Router"), QStringLiteral("http://192.0.2.1")});
        // Three folders and four records make seven, which shows that each item added to the view
        // also reached the record tree.
        ASSERT_EQ(Form->RecordTree.Count(), 7);
    }
};

// Both texts are taken before the save and compared after a close and an open, so a match can only
// come from what the file holds.
TEST_F(WindowDocument, SavedTreeOpensAgainUnchangedInTheViewAndTheRecordTree)
{
    BuildSample();
    const std::string view = ViewText();
    const std::string records = RecordTreeText();
    const QString name = Path("sample.pdl");

    SaveAs(name, QStringLiteral("open sesame"));
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Form->FileName, name);
    EXPECT_EQ(Caption(), CaptionFor(name));
    ASSERT_EQ(PasswordShown.size(), 1u);
    // Saving asks for the password twice, opening only once, as the check on the second dialog
    // below shows.
    EXPECT_TRUE(PasswordShown[0].ConfirmVisible);
    EXPECT_TRUE(PasswordShown[0].Password.isEmpty() && PasswordShown[0].ConfPassword.isEmpty());
    // The password is not kept in the dialog once taken.
    EXPECT_TRUE(PasswordDlgOf().Password->text().isEmpty());
    EXPECT_TRUE(PasswordDlgOf().ConfPassword->text().isEmpty());
    const QByteArray saved = FileBytes(name);
    // The enciphered form comes in steps of eight bytes; even an empty document, four bytes as a
    // plain stream, takes eight.
    EXPECT_EQ(saved.size() % 8, 0);
    EXPECT_FALSE(saved.contains("Savings")) << "the file is enciphered";
    EXPECT_FALSE(Form->MRUMgr->Strings().contains(name)) << "saving adds no recent file";

    Form->CloseBtnClick();
    EXPECT_TRUE(IsEmpty());
    EXPECT_FALSE(Form->DocumentOpen);
    EXPECT_EQ(Caption(), CaptionFor(QStringLiteral("Untitled")));

    Open(name, QStringLiteral("open sesame"));
    ASSERT_EQ(PasswordShown.size(), 2u);
    EXPECT_FALSE(PasswordShown[1].ConfirmVisible);
    EXPECT_TRUE(PasswordDlgOf().Password->text().isEmpty());
    EXPECT_EQ(ViewText(), view);
    EXPECT_EQ(RecordTreeText(), records);
    ExpectInStep();
    EXPECT_TRUE(Form->DocumentOpen);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Caption(), CaptionFor(name));
    EXPECT_EQ(Form->MRUMgr->Strings().value(0), name);
    // Items come back collapsed, and saving again writes the same bytes.
    EXPECT_FALSE(Form->OxTree->Items()->RootItem()->Child(0)->Expanded());
    // Saving under a known name asks for the password again but for no file name, so only one
    // answer is queued. Equal bytes also mean that nothing random or time-dependent goes into the
    // file.
    AnswerPassword(QStringLiteral("open sesame"));
    Form->FileSave();
    EXPECT_EQ(FileBytes(name), saved);
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(WindowDocument, TypedPasswordIsNotKeptInTheEmptiedDialog)
{
    const QString name = Path("doc.pdl");
    AddFolder(QStringLiteral("Web"));
    // The order matters: the first case writes the file that the second one opens.
    const struct
    {
        const char* Name;
        bool Save;
        bool Ok;
    } cases[] = {
        {"save", true, true},
        {"open", false, true},
        {"cancelled save", true, false},
        {"cancelled open", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The function runs when the dialog appears, inside the save or load call below. It may
        // hold c by reference because that call ends within the same pass of the loop.
        Dialogs.AnswerForm([&c](QDialog& Dialog) {
            auto& dialog = static_cast<TPasswordDlg&>(Dialog);
            for (QLineEdit* field : {dialog.Password, dialog.ConfPassword})
                if (!field->isHidden())
                    QTest::keyClicks(field, QStringLiteral("s3cret"));
            QTest::mouseClick(c.Ok ? dialog.OKBtn : dialog.CancelBtn, Qt::LeftButton);
        });
        if (!c.Save)
            Form->CloseBtnClick();
        // A cancelled dialog makes either call return false, just as a failure would, but without
        // a message.
        EXPECT_EQ(c.Save ? Form->SaveDocument(name) : Form->LoadDocument(name), c.Ok);
        // An undo in plain view shows whatever an emptied field still holds.
        for (QLineEdit* field : {PasswordDlgOf().Password, PasswordDlgOf().ConfPassword}) {
            // QLineEdit offers no undo while it hides its text, so without the switch to Normal
            // the key press would do nothing and the check would prove nothing.
            field->setEchoMode(QLineEdit::Normal);
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(field->text(), QString());
            field->setEchoMode(QLineEdit::Password);
        }
    }
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(WindowDocument, EmptyDocumentIsEightBytesAndOpensEmpty)
{
    // Nothing is added, so the stream is just a child count of zero.
    Form->FileNew();
    const QString name = Path("empty.pdl");
    SaveAs(name, QStringLiteral("pw"));
    EXPECT_EQ(FileBytes(name).size(), 8);
    Form->CloseBtnClick();
    Open(name, QStringLiteral("pw"));
    EXPECT_TRUE(Form->DocumentOpen);
    EXPECT_TRUE(IsEmpty());
    EXPECT_EQ(Caption(), CaptionFor(name));
}

TEST_F(WindowDocument, PasswordWhoseDigestHoldsAZeroByteSavesAndOpens)
{
    QString password;
    // Tries pw0, pw1 and so on until the key text is shorter than 16 bytes, which happens when a
    // zero byte cuts it off. About 6 in 100 random 16-byte digests hold one, so the search is
    // short.
    for (int i = 0; password.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("pw%1").arg(i);
        if (DocumentKeyText(candidate.toStdString()).size() < 16)
            password = candidate;
    }
    BuildSample();
    const std::string view = ViewText();
    const QString name = Path("zero.pdl");
    SaveAs(name, password);
    Form->CloseBtnClick();
    Open(name, password);
    EXPECT_EQ(ViewText(), view);
    ExpectInStep();
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(WindowDocument, WrongPasswordFailsAndLeavesNoDocument)
{
    BuildSample();
    const QString name = Path("locked.pdl");
    SaveAs(name, QStringLiteral("right"));
    const QByteArray saved = FileBytes(name);
    Form->CloseBtnClick();

    // "Right" differs only in case. The empty password makes the enciphered bytes be read as a
    // plain stream, which has to fail with the same text as a wrong password.
    for (const QString& wrong : {QStringLiteral("wrong"), QStringLiteral("Right"), QString()}) {
        SCOPED_TRACE(wrong.toStdString());
        // The log is emptied on each pass so that the checks on messages see this failure alone.
        Dialogs.Asked.clear();
        OpenFailing(name, wrong);
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to load ") + name});
        EXPECT_EQ(Dialogs.Asked.back().Message.Caption, QStringLiteral("Pardolin"));
        EXPECT_EQ(Dialogs.Asked.back().Message.Buttons, TMsgButtons(mbOK));
        EXPECT_TRUE(Dialogs.Asked.back().Message.Detail.endsWith(
            QStringLiteral("not a Pardolin document, or the password is wrong")))
            << Dialogs.Asked.back().Message.Detail.toStdString();
        EXPECT_TRUE(IsEmpty());
        EXPECT_FALSE(Form->DocumentOpen);
        EXPECT_EQ(Form->CurrentItem, nullptr);
        EXPECT_EQ(Caption(), CaptionFor(QStringLiteral("Untitled")));
        EXPECT_FALSE(Form->MRUMgr->Strings().contains(name));
    }
    // A failed open must not touch the file.
    EXPECT_EQ(FileBytes(name), saved);
}

TEST_F(WindowDocument, MismatchedPasswordsAskAgainWithTheFieldsAsTypedThenCancelWritesNothing)
{
    AddFolder(QStringLiteral("Web"));
    const QString name = Path("never.pdl");
    // Answers are queued in the order the dialogs will appear: file name, password, message box,
    // password again. A change in that order in the window breaks the test here.
    Dialogs.AnswerFile(name);
    AnswerPassword(QStringLiteral("one"), QStringLiteral("two"));
    Dialogs.AnswerMessage(mrOk);
    CancelPassword();
    Form->FileSaveAs();

    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Passwords entered do not match. ")});
    ASSERT_EQ(PasswordShown.size(), 2u);
    EXPECT_EQ(PasswordShown[1].Password, QStringLiteral("one"));
    EXPECT_EQ(PasswordShown[1].ConfPassword, QStringLiteral("two"));
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(Form->FileName, QStringLiteral("Untitled"));
    EXPECT_TRUE(PasswordDlgOf().Password->text().isEmpty()) << "a cancelled dialog keeps no password";
}

// The try that did not match is wiped before the next one.
TEST_F(WindowDocument, MismatchThenMatchingPasswordsSaves)
{
    AddFolder(QStringLiteral("Web"));
    const QString name = Path("second-try.pdl");
    Dialogs.AnswerFile(name);
    AnswerPassword(QStringLiteral("first-SECRET-MARK-try"), QStringLiteral("typo"));
    Dialogs.AnswerMessage(mrOk);
    AnswerPassword(QStringLiteral("the second try, which matches"));
    {
        // Only the rejected password holds the mark, so a hit can come from nothing but the first
        // try. The watch spans just the save, where that try is typed and dropped.
        const TFreedSecretWatch watch("SECRET-MARK-");
        Form->FileSaveAs();
        EXPECT_FALSE(watch.FreedUnwiped());
    }
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_FALSE(Form->Modified);
    Form->CloseBtnClick();
    Open(name, QStringLiteral("the second try, which matches"));
    EXPECT_EQ(ViewText(), "0 Web|||||\n");
}

// Every text of a document, long or short (a short one is kept inside its string, wherever that
// string lies), is wiped before its memory is freed: by saving, closing and opening it again.
TEST_F(WindowDocument, ADocumentLeavesNoTextOfItsInFreedMemory)
{
    const QString name = Path("no-trace.pdl");
    {
        // The watch starts before the first text exists and ends after the last close, so copies
        // made by editing, saving and loading all fall within it.
        const TFreedSecretWatch watch("SECRET-MARK-");
        TOxTreeItem* folder = AddFolder(QStringLiteral("folder SECRET-MARK- named at length"));
        // At 13 bytes this name fits inside a std::string, which in libstdc++ holds up to 15,
        // while the folder name above needs memory of its own. Both ways of storing a text are
        // covered.
        AddFolder(QStringLiteral("fSECRET-MARK-"), folder);
        // Even numbers go into the folder and odd ones to the top level. The i % 10 below keeps
        // that text at 14 bytes, still short enough to lie inside its string.
        for (int i = 0; i < 20; ++i) // enough to grow every list a few times
            AddRecord({QStringLiteral("site SECRET-MARK-%1, long").arg(i), QStringLiteral("uSECRET-MARK-"),
                       QStringLiteral("n%1SECRET-MARK-").arg(i % 10), QStringLiteral("account SECRET-MARK- 12345"),
                       QStringLiteral("pSECRET-MARK-"), QStringLiteral("notes\nSECRET-MARK- over two lines")},
                      i % 2 == 0 ? folder : nullptr);
        SaveAs(name, QStringLiteral("a password"));
        Form->CloseBtnClick();
        Open(name, QStringLiteral("a password"));
        // Two folders and twenty records.
        EXPECT_EQ(Form->RecordTree.Count(), 22);
        // This close frees the tree that was built from the file, so the check comes after it.
        Form->CloseBtnClick();
        EXPECT_FALSE(watch.FreedUnwiped());
    }
}

TEST_F(WindowDocument, EmptyPasswordAsksBeforeSavingUnencrypted)
{
    AddFolder(QStringLiteral("Web"));
    const QString name = Path("plain.pdl");
    Dialogs.Asked.clear();
    // No goes back to the password dialog; Cancel there writes nothing.
    Dialogs.AnswerFile(name);
    AnswerPassword(QString());
    Dialogs.AnswerMessage(mrNo);
    CancelPassword();
    Form->FileSaveAs();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Save the document without a password?")));
    // Index 2 is the question: the file dialog and the password dialog were asked before it.
    EXPECT_EQ(Dialogs.Asked[2].Message.Buttons, TMsgButtons(mbYes | mbNo));
    EXPECT_EQ(Dialogs.Asked[2].Message.DefaultButton, TMsgButtons(mbNo)) << "Enter must not store it in clear";
    EXPECT_EQ(PasswordShown.size(), 2u);
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_TRUE(Form->Modified);

    // Yes stores the plain record stream, which an empty password opens.
    Dialogs.AnswerFile(name);
    AnswerPassword(QString());
    Dialogs.AnswerMessage(mrYes);
    Form->FileSaveAs();
    // The top level has one child; that child has no children of its own, is a folder and carries
    // a name only. That makes 4 + 4 + 1 + 7 = 16 bytes, with none of the further texts a record
    // has.
    EXPECT_EQ(FileBytes(name), Int32(1) + Int32(0) + QByteArray(1, '\1') + Str("Web"));
    EXPECT_FALSE(Form->Modified);
    Form->CloseBtnClick();
    Open(name, QString());
    EXPECT_EQ(ViewText(), "0 Web|||||\n");
}

// Record streams written by hand, opened with an empty password as unencrypted documents.
TEST_F(WindowDocument, UnencryptedRecordStreamsOpenAsTheyAreLaidOut)
{
    // The six texts of a record, each of length zero, 24 bytes in all. Below, mid(4) drops the
    // first so that a site name can take its place.
    const QByteArray sixEmpty = Int32(0) + Int32(0) + Int32(0) + Int32(0) + Int32(0) + Int32(0);
    // Each entry is written as its child count, its folder byte and its texts, followed by its
    // children. For two folders with a record each that gives 2, then A with count 1, its record a
    // with count 0, then B and b in the same way.
    const struct
    {
        const char* Case;
        QByteArray Bytes;
        // In the view text a folder's line starts with 0 and a record's with 2, and each level
        // below the top is indented by two spaces. A text with a zero byte is shown up to it, yet
        // all its bytes are consumed: "ab", zero, "cd" shows as ab and the next text still starts
        // in the right place.
        std::string View;
    } cases[] = {
        {"empty document", Int32(0), ""},
        {"empty document with trailing bytes", Int32(0) + QByteArray("\x07junk\0\0", 7), ""},
        {"folder holding a record",
         Int32(1) + Int32(1) + QByteArray(1, '\1') + Str("Web") + Int32(0) + QByteArray(1, '\0') + sixEmpty,
         "0 Web|||||\n  2 |||||\n"},
        {"two folders each with a record",
         Int32(2) + Int32(1) + QByteArray(1, '\1') + Str("A") + Int32(0) + QByteArray(1, '\0') + Str("a") +
             sixEmpty.mid(4) + Int32(1) + QByteArray(1, '\1') + Str("B") + Int32(0) + QByteArray(1, '\0') +
             Str("b") + sixEmpty.mid(4),
         "0 A|||||\n  2 a|||||\n0 B|||||\n  2 b|||||\n"},
        {"string cut at its zero byte",
         Int32(1) + Int32(0) + QByteArray(1, '\0') + Str(QByteArray("ab\0cd", 5)) + Str("u") + Str("n") +
             Str("c") + Str(QByteArray("p\0q", 3)) + Str("i"),
         "2 ab|u|n|c|p|i\n"},
        {"folder byte 2 is a folder", Int32(1) + Int32(0) + QByteArray(1, '\2') + Str("F"), "0 F|||||\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString name = Path("hand.pdl");
        WriteBytes(name, c.Bytes);
        Open(name, QString());
        EXPECT_EQ(Messages(), QStringList());
        EXPECT_TRUE(Form->DocumentOpen);
        EXPECT_EQ(ViewText(), c.View);
        ExpectInStep();
        Form->CloseBtnClick();
    }
}

// The byte must be kept as read: writing every folder as 1 would still show the right view but
// change the file.
TEST_F(WindowDocument, FolderByteReadFromAFileIsWrittenBack)
{
    const QString name = Path("byte2.pdl");
    const QByteArray bytes = Int32(1) + Int32(0) + QByteArray(1, '\2') + Str("F");
    WriteBytes(name, bytes);
    Open(name, QString());
    // The password is empty again, so the save asks about storing in clear and needs a Yes as
    // well.
    AnswerPassword(QString());
    Dialogs.AnswerMessage(mrYes);
    Form->FileSave();
    EXPECT_EQ(FileBytes(name), bytes);
}

TEST_F(WindowDocument, BytesThatAreNoDocumentFailToLoad)
{
    // The third stream announces ten bytes and holds three; the fourth announces 0x7fffffff and
    // holds none. An empty file lacks even the four-byte count that an empty document has.
    const struct
    {
        const char* Case;
        QByteArray Bytes;
    } cases[] = {
        {"negative child count", Int32(-1)},
        {"negative count below a folder", Int32(1) + Int32(-5) + QByteArray(1, '\1') + Str("F")},
        {"ends inside a string", Int32(1) + Int32(0) + QByteArray(1, '\1') + Int32(10) + "abc"},
        {"string longer than the file", Int32(1) + Int32(0) + QByteArray(1, '\1') + Int32(0x7fffffff)},
        {"empty file", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Dialogs.Asked.clear();
        const QString name = Path("bad.pdl");
        WriteBytes(name, c.Bytes);
        OpenFailing(name, QString());
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to load ") + name});
        EXPECT_TRUE(IsEmpty());
        EXPECT_FALSE(Form->DocumentOpen);
    }
}

TEST_F(WindowDocument, FailedSaveLeavesTheOldFileAndTheDocumentAsTheyWere)
{
    // A document large enough that a limit on the file size stops its save half-way.
    const QString name = Path("big.pdl");
    {
        TEntryTree tree;
        // AddEntry takes over the entry and returns it, so the inner call supplies the parent for
        // the record. The result is 3000 folders with one record each.
        for (int i = 0; i < 3000; ++i) {
            auto folder = std::make_unique<TEntryRec>();
            folder->IsFolder = true;
            folder->SiteName = "Folder " + std::to_string(i);
            auto record = std::make_unique<TEntryRec>();
            record->SiteName = "Site " + std::to_string(i);
            record->Password = "password " + std::to_string(i);
            tree.AddEntry(tree.AddEntry(nullptr, std::move(folder)), std::move(record));
        }
        // Written directly, without the window, as only the later save is being tested.
        SaveDocumentFile(QFile::encodeName(name).toStdString(), tree, "pw");
        tree.Clear();
    }
    const QByteArray oldBytes = FileBytes(name);
    // The old file has to be well above the 64 KiB limit set below, or the save might fit and
    // succeed.
    ASSERT_GT(oldBytes.size(), 100 * 1024);
    Open(name, QStringLiteral("pw"));
    // Makes the document differ from the file, so that old and new contents can be told apart at
    // the end.
    AddFolder(QStringLiteral("New"));
    ASSERT_TRUE(Form->Modified);
    const std::string view = ViewText();

    AnswerPassword(QStringLiteral("pw"));
    Dialogs.AnswerMessage(mrOk);
    {
        // The block lifts the limit before the checks, and the second save then runs without it.
        FileSizeLimit limit(64 * 1024);
        Form->FileSave();
    }
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to save ") + name});
    EXPECT_EQ(FileBytes(name), oldBytes);
    // Hidden files are counted too, since a temporary file may have a name starting with a dot.
    // The one file expected is the old document.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "temporary file left";
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(Form->FileName, name);
    EXPECT_EQ(ViewText(), view);

    // The same save goes through once there is room.
    AnswerPassword(QStringLiteral("pw"));
    Form->FileSave();
    EXPECT_FALSE(Form->Modified);
    EXPECT_NE(FileBytes(name), oldBytes);
}

TEST_F(WindowDocument, SaveIntoAFolderThatCannotTakeTheFileFails)
{
    // An ordinary file used as a folder in the second path gives a different system error from the
    // missing folder in the first.
    WriteBytes(Path("plain-file"), "x");
    const QStringList targets{Path("gone/doc.pdl"), Path("plain-file/doc.pdl")};
    AddFolder(QStringLiteral("Web"));
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        Dialogs.Asked.clear();
        Dialogs.AnswerFile(target);
        AnswerPassword(QStringLiteral("pw"));
        Dialogs.AnswerMessage(mrOk);
        Form->FileSaveAs();
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to save ") + target});
        // Why, below it: the folder is not there, or is a file.
        const QString detail = Dialogs.Asked.back().Message.Detail;
        EXPECT_TRUE(detail.startsWith(QStringLiteral("Cannot save \"") + target + QStringLiteral("\": ")))
            << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("No such file or directory")) ||
                    detail.contains(QStringLiteral("Not a directory")))
            << detail.toStdString();
        EXPECT_TRUE(Form->Modified);
        EXPECT_EQ(Form->FileName, QStringLiteral("Untitled"));
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(WindowDocument, MissingFileFailsToLoadAfterThePassword)
{
    const QString name = Path("missing.pdl");
    OpenFailing(name, QStringLiteral("pw"));
    // One form was shown although there is no file: the password is asked for before the file is
    // read.
    EXPECT_EQ(CountAsked(TTestDialogs::kForm), 1);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to load ") + name});
    EXPECT_TRUE(Dialogs.Asked.back().Message.Detail.contains(QStringLiteral("No such file or directory")))
        << Dialogs.Asked.back().Message.Detail.toStdString();
    EXPECT_FALSE(Form->DocumentOpen);
}

TEST_F(WindowDocument, CancelledPasswordOpensNothing)
{
    BuildSample();
    const QString name = Path("doc.pdl");
    SaveAs(name, QStringLiteral("pw"));
    Form->CloseBtnClick();
    Dialogs.AnswerFile(name);
    CancelPassword();
    Form->FileOpen();
    EXPECT_TRUE(IsEmpty());
    EXPECT_FALSE(Form->DocumentOpen);
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_FALSE(Form->MRUMgr->Strings().contains(name));
}

// Unlike the size limit, this stops the save at creating a file. The old file itself can still be
// written, so a save that fell back on overwriting it in place would show up in the bytes compared
// below.
TEST_F(WindowDocument, FailedSaveInAFolderThatTakesNoNewFileKeepsTheOldFile)
{
    const QString folder = Path("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString name = QDir(folder).filePath(QStringLiteral("doc.pdl"));
    AddFolder(QStringLiteral("Web"));
    SaveAs(name, QStringLiteral("pw"));
    const QByteArray oldBytes = FileBytes(name);
    AddFolder(QStringLiteral("More"));
    {
        LockedFolder lock(folder);
        // The skip returns from the test, and the destructor of lock still runs on the way out.
        if (!lock.Locked())
            GTEST_SKIP() << "this file system lets root write into any folder";
        AnswerPassword(QStringLiteral("pw"));
        Dialogs.AnswerMessage(mrOk);
        Form->FileSave();
    }
    // Checked after the block, when the folder is writable again.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to save ") + name});
    EXPECT_EQ(FileBytes(name), oldBytes);
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(Form->FileName, name);
}
