// The document lifecycle through the real window: the save prompt that guards New, Open, Close,
// a recent file and closing the window; Save and Save As; the caption and the recent files.

#include "DocumentTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace doctest;

namespace {

// The value of FileName while no file backs the document. CaptionFor turns it into the caption
// "Pardolin - Untitled", so the tests compare both against this one string.
const QString Untitled = QStringLiteral("Untitled");
const QString ChangedPrompt = QStringLiteral("File contents were changed. Save before closing?");

} // namespace

// Adds a prepared saved document and two shared checks to the window fixture. The checks use
// ASSERT macros inside void methods, so a failed one ends the helper and the calling test still
// runs on.
class Lifecycle : public DocumentWindow
{
protected:
    // A saved document "doc.pdl" with one folder, open and clean.
    QString OpenSaved()
    {
        const QString name = Path("doc.pdl");
        AddFolder(QStringLiteral("Web"));
        SaveAs(name, QStringLiteral("pw"));
        // SaveAs left the document unmodified, so this close asks nothing. Open then needs just
        // its own two answers, the file name and the password.
        Form->CloseBtnClick();
        Open(name, QStringLiteral("pw"));
        // Both logs are emptied so that the dialogs of the preparation do not count. A test can
        // then expect its own first dialog at Asked[0] and its own first password dialog at
        // PasswordShown[0].
        Dialogs.Asked.clear();
        PasswordShown.clear();
        return name;
    }
    // Index is the position of the prompt in the log of shown dialogs, counted from the last time
    // the log was cleared.
    void ExpectChangedPrompt(std::size_t Index = 0) const
    {
        // This has to come before the indexing. With an empty log and Index 0 the comparison 0 > 0
        // fails and the helper returns without reading past the end.
        ASSERT_GT(Dialogs.Asked.size(), Index);
        const auto& asked = Dialogs.Asked[Index];
        ASSERT_EQ(asked.Kind, TTestDialogs::kMessage);
        EXPECT_EQ(asked.Message.Text, ChangedPrompt);
        EXPECT_EQ(asked.Message.Caption, QStringLiteral("Pardolin"));
        EXPECT_EQ(asked.Message.Icon, TMsgIcon::Warning);
        EXPECT_EQ(asked.Message.Buttons, TMsgButtons(mbYes | mbNo | mbCancel));
    }
    // The state after a close. A document made by New is also empty, unmodified and captioned
    // Untitled, so DocumentOpen is the value that tells the two states apart.
    void ExpectNoDocument() const
    {
        EXPECT_FALSE(Form->DocumentOpen);
        EXPECT_FALSE(Form->Modified);
        EXPECT_TRUE(IsEmpty());
        EXPECT_EQ(Form->FileName, Untitled);
        EXPECT_EQ(Caption(), CaptionFor(Untitled));
        EXPECT_EQ(Form->CurrentItem, nullptr);
        EXPECT_FALSE(Form->PropBtn->isEnabled());
        EXPECT_FALSE(Form->DeleteItem->isEnabled());
    }
};

// Each command that would drop a changed document, with what it asks after the prompt.
struct TGuardedCommand
{
    const char* Name;
    std::function<void(TLogoAppForm&)> Run;
};

// The recent file entry calls the handler directly with a path that is not in the list. The tests
// that use this table cancel the command before a file is loaded, so the path need not exist.
const TGuardedCommand GuardedCommands[] = {
    {"New", [](TLogoAppForm& F) { F.FileNew(); }},
    {"Open", [](TLogoAppForm& F) { F.FileOpen(); }},
    {"Close", [](TLogoAppForm& F) { F.CloseBtnClick(); }},
    {"recent file", [](TLogoAppForm& F) { F.MRUMgrClick(F.MRUMgr, QStringLiteral("/nonexistent/x.pdl")); }},
    {"closing the window", [](TLogoAppForm& F) { F.close(); }},
};

// One changed document serves all five commands in turn. That works because a cancelled command
// has to leave it as it was; a command that dropped it would also upset the rounds after it.
TEST_F(Lifecycle, CancelAtThePromptKeepsTheChangedDocument)
{
    AddFolder(QStringLiteral("Web"));
    const std::string view = ViewText();
    for (const auto& command : GuardedCommands) {
        SCOPED_TRACE(command.Name);
        Dialogs.Asked.clear();
        Dialogs.AnswerMessage(mrCancel);
        command.Run(*Form);
        ASSERT_EQ(Dialogs.Asked.size(), 1u) << "nothing but the prompt is asked";
        ExpectChangedPrompt();
        EXPECT_TRUE(Form->DocumentOpen);
        EXPECT_TRUE(Form->Modified);
        EXPECT_EQ(ViewText(), view);
        EXPECT_TRUE(Form->isVisible());
    }
}

// An untitled document has no file to be saved in place, so Yes leads to the Save dialog.
// Cancelling that dialog counts as not saved and stops the command, before a password is asked
// for.
TEST_F(Lifecycle, YesOnAnUntitledDocumentThenCancellingSaveAsCancelsTheCommand)
{
    AddFolder(QStringLiteral("Web"));
    const std::string view = ViewText();
    for (const auto& command : GuardedCommands) {
        SCOPED_TRACE(command.Name);
        Dialogs.Asked.clear();
        Dialogs.AnswerMessage(mrYes);
        Dialogs.AnswerFile(std::nullopt);
        command.Run(*Form);
        ASSERT_EQ(Dialogs.Asked.size(), 2u);
        ExpectChangedPrompt();
        EXPECT_EQ(Dialogs.Asked[1].Kind, TTestDialogs::kFile);
        EXPECT_EQ(Dialogs.Asked[1].File.Kind, TFileDialog::Save);
        EXPECT_TRUE(Form->DocumentOpen);
        EXPECT_TRUE(Form->Modified);
        EXPECT_EQ(ViewText(), view);
        EXPECT_TRUE(Form->isVisible());
    }
}

TEST_F(Lifecycle, YesSavesThenTheCommandGoesOn)
{
    const QString name = OpenSaved();
    AddFolder(QStringLiteral("More"));
    Dialogs.Asked.clear();
    Dialogs.AnswerMessage(mrYes);
    // The answers are queued in the order the dialogs appear: the prompt first, then the password
    // for the save that Yes starts.
    AnswerPassword(QStringLiteral("pw"));
    Form->FileNew();
    EXPECT_EQ(CountAsked(TTestDialogs::kFile), 0) << "an opened file is saved in place";
    EXPECT_TRUE(Form->DocumentOpen);
    EXPECT_FALSE(Form->Modified);
    EXPECT_TRUE(IsEmpty());
    EXPECT_EQ(Caption(), CaptionFor(Untitled));
    Open(name, QStringLiteral("pw"));
    // Each line is the picture number 0 of a folder, its name and five separators with empty texts
    // between them. Neither line is indented, because AddFolder without a target puts the folder
    // at the top level.
    EXPECT_EQ(ViewText(), "0 Web|||||\n0 More|||||\n");
}

TEST_F(Lifecycle, YesWithAFailingSaveCancelsTheCommand)
{
    const QString name = OpenSaved();
    AddFolder(QStringLiteral("More"));
    Dialogs.AnswerMessage(mrYes);
    // Cancelling the password dialog makes the save fail after the user has already said Yes. The
    // close must then stop, or the added folder would be lost.
    CancelPassword();
    Form->CloseBtnClick();
    EXPECT_TRUE(Form->DocumentOpen);
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(Caption(), CaptionFor(name));
}

TEST_F(Lifecycle, NoDiscardsTheChangesAndGoesOn)
{
    AddFolder(QStringLiteral("Web"));
    Dialogs.AnswerMessage(mrNo);
    Form->FileNew();
    EXPECT_TRUE(Form->DocumentOpen);
    EXPECT_FALSE(Form->Modified);
    EXPECT_TRUE(IsEmpty());
    EXPECT_EQ(Caption(), CaptionFor(Untitled));

    // New left an open, unmodified document, so a folder is added again before each further
    // command to bring the prompt back.
    AddFolder(QStringLiteral("Web"));
    Dialogs.AnswerMessage(mrNo);
    Form->CloseBtnClick();
    ExpectNoDocument();

    AddFolder(QStringLiteral("Web"));
    Dialogs.AnswerMessage(mrNo);
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(Lifecycle, CleanDocumentClosesWithoutAQuestion)
{
    OpenSaved();
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Dialogs.Asked.empty());
    EXPECT_FALSE(Form->isVisible());
}

// The prompt depends on Modified and not on DocumentOpen: New and Close on an open but unchanged
// document ask nothing. A second Close, with no document left, asks nothing either.
TEST_F(Lifecycle, NoDocumentClosesAndNewsWithoutAQuestion)
{
    Form->FileNew();
    EXPECT_TRUE(Form->DocumentOpen);
    EXPECT_FALSE(Form->Modified);
    Form->FileNew();
    Form->CloseBtnClick();
    ExpectNoDocument();
    Form->CloseBtnClick();
    EXPECT_TRUE(Dialogs.Asked.empty());
}

TEST_F(Lifecycle, SaveAsOntoAnExistingFileAsksWithTheFullPath)
{
    const QString name = Path("taken.pdl");
    WriteBytes(name, "old bytes");
    AddFolder(QStringLiteral("Web"));

    // No and Cancel have the same effect here: Save As ends before the password dialog, and the
    // file, the changed mark and the document's name stay as they were.
    for (TModalResult answer : {mrNo, mrCancel}) {
        Dialogs.Asked.clear();
        Dialogs.AnswerFile(name);
        Dialogs.AnswerMessage(answer);
        Form->FileSaveAs();
        ASSERT_EQ(Dialogs.Asked.size(), 2u) << "no password is asked";
        const auto& asked = Dialogs.Asked[1];
        EXPECT_EQ(asked.Message.Text, QStringLiteral("OK to overwrite ") + name + QLatin1Char('?'));
        EXPECT_EQ(asked.Message.Caption, QStringLiteral("Confirm"));
        EXPECT_EQ(asked.Message.Buttons, TMsgButtons(mbYes | mbNo | mbCancel));
        EXPECT_EQ(FileBytes(name), QByteArray("old bytes"));
        EXPECT_TRUE(Form->Modified);
        EXPECT_EQ(Form->FileName, Untitled);
    }

    Dialogs.AnswerFile(name);
    Dialogs.AnswerMessage(mrYes);
    AnswerPassword(QStringLiteral("pw"));
    Form->FileSaveAs();
    // The old content had 9 bytes, so a size of 16 shows that the file was replaced. A document
    // without entries takes 8 bytes, as SaveWithNoDocumentWritesAnEmptyOne checks.
    EXPECT_EQ(FileBytes(name).size(), 16);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Caption(), CaptionFor(name));
}

TEST_F(Lifecycle, SaveOfAnOpenedFileWritesItWithoutADialog)
{
    const QString name = OpenSaved();
    const QByteArray before = FileBytes(name);
    AddFolder(QStringLiteral("More"));
    Dialogs.Asked.clear();
    AnswerPassword(QStringLiteral("pw"));
    Form->FileSave();
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].Kind, TTestDialogs::kForm);
    // A save asks for the password together with its confirmation. Index 0 is this save's dialog
    // because OpenSaved emptied the list.
    EXPECT_TRUE(PasswordShown.at(0).ConfirmVisible);
    EXPECT_NE(FileBytes(name), before);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Form->FileName, name);
}

TEST_F(Lifecycle, UntitledSaveGoesThroughTheSaveDialog)
{
    AddFolder(QStringLiteral("Web"));
    const QString name = Path("first.pdl");
    Dialogs.AnswerFile(name);
    AnswerPassword(QStringLiteral("pw"));
    Form->FileSave();
    // The log was not cleared in this test, so index 0 holds the folder name question from
    // AddFolder and the Save dialog comes second.
    EXPECT_EQ(Dialogs.Asked[1].Kind, TTestDialogs::kFile);
    EXPECT_EQ(Dialogs.Asked[1].File.Kind, TFileDialog::Save);
    EXPECT_EQ(Form->FileName, name);
    EXPECT_EQ(Caption(), CaptionFor(name));
    EXPECT_FALSE(Form->Modified);
}

// Saving without a document still writes a file, and FileName takes its name, but the save does
// not open a document: DocumentOpen stays false.
TEST_F(Lifecycle, SaveWithNoDocumentWritesAnEmptyOne)
{
    const QString name = Path("nothing.pdl");
    SaveAs(name, QStringLiteral("pw"));
    EXPECT_EQ(FileBytes(name).size(), 8);
    EXPECT_FALSE(Form->DocumentOpen);
    EXPECT_EQ(Form->FileName, name);
}

// The current document is closed before the Open dialog appears, so cancelling the dialog does not
// bring it back. No password is asked for, as no file was chosen.
TEST_F(Lifecycle, OpenThenCancelLeavesNoDocument)
{
    OpenSaved();
    Dialogs.AnswerFile(std::nullopt);
    Form->FileOpen();
    ExpectNoDocument();
    EXPECT_EQ(CountAsked(TTestDialogs::kForm), 0);
}

TEST_F(Lifecycle, OpenClosesTheCurrentDocumentBeforeTheDialog)
{
    OpenSaved();
    AddFolder(QStringLiteral("More"));
    Dialogs.Asked.clear();
    // The queue holds the prompt's answer and then the cancelled Open dialog. The order of the two
    // log entries checked below shows that the document is dropped before a file is chosen.
    Dialogs.AnswerMessage(mrNo);
    Dialogs.AnswerFile(std::nullopt);
    Form->FileOpen();
    ASSERT_EQ(Dialogs.Asked.size(), 2u);
    ExpectChangedPrompt(0);
    EXPECT_EQ(Dialogs.Asked[1].File.Kind, TFileDialog::Open);
    ExpectNoDocument();
}

TEST_F(Lifecycle, RecentFilesGainAnOpenedFileNotASavedOne)
{
    const QString saved = Path("saved.pdl");
    AddFolder(QStringLiteral("Web"));
    SaveAs(saved, QStringLiteral("pw"));
    EXPECT_EQ(Form->MRUMgr->Count(), 0);
    EXPECT_FALSE(Form->RecentMenu->menuAction()->isEnabled());

    Form->CloseBtnClick();
    Open(saved, QStringLiteral("pw"));
    EXPECT_EQ(Form->MRUMgr->Strings(), QStringList{saved});
    EXPECT_TRUE(Form->RecentMenu->menuAction()->isEnabled());

    const QString other = Path("other.pdl");
    // Save As gives the open document another name, yet the list keeps the one file that was
    // opened. Saving alone adds nothing to it.
    SaveAs(other, QStringLiteral("pw"));
    EXPECT_EQ(Form->MRUMgr->Strings(), QStringList{saved});
}

TEST_F(Lifecycle, RecentFileFromTheMenuOpensItAfterClosingTheCurrentOne)
{
    const QString name = OpenSaved();
    AddFolder(QStringLiteral("Unsaved"));
    Dialogs.Asked.clear();
    ASSERT_EQ(Form->RecentMenu->actions().size(), 1);
    Dialogs.AnswerMessage(mrNo);
    AnswerPassword(QStringLiteral("pw"));
    Form->RecentMenu->actions().at(0)->trigger();
    ExpectChangedPrompt(0);
    // The two dialogs are the prompt and the password. There is no file dialog, because the name
    // comes from the menu item.
    EXPECT_EQ(Dialogs.Asked.size(), 2u);
    EXPECT_EQ(ViewText(), "0 Web|||||\n");
    EXPECT_TRUE(Form->DocumentOpen);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Caption(), CaptionFor(name));
}

TEST_F(Lifecycle, RecentFileThatHasGoneAsksThePasswordThenFailsAndStaysListed)
{
    const QString name = OpenSaved();
    Form->CloseBtnClick();
    ASSERT_TRUE(QFile::remove(name));
    // The password is asked for before the file is read, so its answer is needed even though the
    // file is gone. The load failure message follows it.
    AnswerPassword(QStringLiteral("pw"));
    Dialogs.AnswerMessage(mrOk);
    Form->MRUMgr->Click(name);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Failed to load ") + name});
    ExpectNoDocument();
    EXPECT_EQ(Form->MRUMgr->Strings(), QStringList{name});
}

// The table runs with no document open and each file dialog is cancelled, so a round leaves
// nothing behind for the next. Without a file name, Save and Save As both end in the Save dialog.
TEST_F(Lifecycle, FileMenuItemsAndToolButtonsRunTheCommands)
{
    const struct
    {
        const char* Control;
        std::function<void()> Press;
        TFileDialog::TKind Asks;
    } controls[] = {
        {"Open item", [this] { Form->OpenItem->trigger(); }, TFileDialog::Open},
        {"Open button", [this] { QTest::mouseClick(Form->OpenBtn, Qt::LeftButton); }, TFileDialog::Open},
        {"Save item", [this] { Form->SaveItem->trigger(); }, TFileDialog::Save},
        {"Save button", [this] { QTest::mouseClick(Form->SaveBtn, Qt::LeftButton); }, TFileDialog::Save},
        {"Ctrl+S", [this] { QTest::keyClick(Form->OxTree, Qt::Key_S, Qt::ControlModifier); },
         TFileDialog::Save},
        {"Save As item", [this] { Form->SaveAsItem->trigger(); }, TFileDialog::Save},
    };
    // Ctrl+S is a shortcut of the window, and Qt delivers such shortcuts to the active window, so
    // activation has to be complete before the loop.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    for (const auto& control : controls) {
        SCOPED_TRACE(control.Control);
        Dialogs.Asked.clear();
        Dialogs.AnswerFile(std::nullopt);
        control.Press();
        ASSERT_EQ(Dialogs.Asked.size(), 1u);
        EXPECT_EQ(Dialogs.Asked[0].File.Kind, control.Asks);
    }

    QTest::mouseClick(Form->NewBtn, Qt::LeftButton);
    EXPECT_TRUE(Form->DocumentOpen);
    Form->CloseItem->trigger();
    EXPECT_FALSE(Form->DocumentOpen);
    Form->NewItem->trigger();
    EXPECT_TRUE(Form->DocumentOpen);
}

TEST_F(Lifecycle, WindowCloseWithYesSavesAndCloses)
{
    const QString name = OpenSaved();
    AddFolder(QStringLiteral("More"));
    Dialogs.AnswerMessage(mrYes);
    AnswerPassword(QStringLiteral("pw"));
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(Form->isVisible());
    // The first window is destroyed before the second one is made, so what the second one knows
    // about the file comes from what was stored.
    Form.reset();

    // A new window finds the file among the recent ones and reads it back.
    Form = std::make_unique<TLogoAppForm>(Dialogs);
    // value(0) gives an empty string for an empty list, so a missing entry fails here before the
    // menu's first action is fetched below.
    ASSERT_EQ(Form->MRUMgr->Strings().value(0), name);
    AnswerPassword(QStringLiteral("pw"));
    Form->RecentMenu->actions().at(0)->trigger();
    EXPECT_EQ(ViewText(), "0 Web|||||\n0 More|||||\n");
}
