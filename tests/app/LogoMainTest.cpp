/*
 * Drives the real main window with scripted answers to its dialogs and checks its start state,
 * editing, menus, dragging and stored settings. An answer is queued first and the command run
 * afterwards, because the dialog opens and is answered while the command is still running. View
 * items and record tree nodes form two parallel trees joined by the items' Data pointers, and the
 * fixture compares them after changes. New entries go by CurrentItem, which each added entry
 * becomes, so tests that build several entries set it between calls. Tests about settings close
 * and destroy the window, change what is stored and then create another one.
 */
#include "app/LogoMain.h"
#include "app/LogoStrs.h"
#include "app/OxDragObject.h"
#include "app/StartFolder.h"
#include "app/frmRecProp.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/DragManager.h"
#include "platform/gui/services/Application.h"
#include "platform/gui/services/HelpWindow.h"
#include "platform/gui/services/MRUManager.h"
#include "platform/gui/services/Registry.h"
#include "platform/gui/services/TempSettings.h"
#include "platform/gui/services/TestDialogs.h"
#include "support/TestAllocator.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <memory>

namespace {

// The same key serves the window, the registry objects and the recent file manager in these tests,
// so what a test stores is what the next window reads.
const QString AppKey = QString::fromLatin1(RegistryKey);

// The closing slash is part of the value: it is compared as a whole with the dialogs' InitialDir
// and with the stored strings.
QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// The fields are filled by position, so their order matters to the callers: {"Bank",
// "bank.example.org"} sets the name and the URL and leaves the other four as empty strings. The
// texts are read as Latin-1.
struct TRecordTexts
{
    const char* SiteName = "";
    const char* URL = "";
    const char* UserName = "";
    const char* Account = "";
    const char* Password = "";
    const char* Info = "";
};

class MainWindow : public testing::Test
{
protected:
    void SetUp() override { Create(); }
    // Kept apart from SetUp so that a test can close and reset the first window and then start a
    // second one with the same settings and dialogs.
    void Create()
    {
        Form = std::make_unique<TLogoAppForm>(Dialogs);
        // The window's own handler is kept by copy and called from the wrapper. Counting alone
        // would replace it, and the work it does for a removed entry would not be done.
        auto original = Form->RecordTree.OnDeleteItem;
        Form->RecordTree.OnDeleteItem = [this, original](TOxMTree* Sender, TOxMTreeItem* Item, void* Data) {
            ++Released;
            original(Sender, Item, Data);
        };
        Form->show();
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself, so Form can be null here.
        if (Form) {
            Form->Modified = false; // what these tests change is not to be saved
            Form->close();
        }
        EXPECT_TRUE(Dialogs.Unexpected.isEmpty()) << Dialogs.Unexpected.join(QLatin1Char('\n')).toStdString();
    }

    // The new folder goes into the current item if that is a folder, otherwise to the top level,
    // and then becomes the current item itself. Two calls in a row therefore nest: "Banks", then
    // "Savings" inside Banks. Set CurrentItem to null between calls to get neighbours.
    TOxTreeItem* AddFolder(const char* Name)
    {
        Dialogs.AnswerInput(QString::fromLatin1(Name));
        Form->NewFoldItemClick();
        return Form->CurrentItem;
    }
    TOxTreeItem* AddRecord(const TRecordTexts& Texts)
    {
        // The script runs later, when NewRecItemClick opens the dialog, so it holds its own copy
        // of the texts. The cast relies on that dialog being the record form: a queued answer must
        // match the next form shown.
        Dialogs.AnswerForm([Texts](QDialog& Dialog) {
            auto& form = static_cast<TRecPropsForm&>(Dialog);
            form.SiteNameEdit->setText(QString::fromLatin1(Texts.SiteName));
            form.URLEdit->setText(QString::fromLatin1(Texts.URL));
            form.UNameEdit->setText(QString::fromLatin1(Texts.UserName));
            form.AcctEdit->setText(QString::fromLatin1(Texts.Account));
            form.PswEdit->setText(QString::fromLatin1(Texts.Password));
            form.InfoMemo->setPlainText(QString::fromLatin1(Texts.Info));
            QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        });
        Form->NewRecItemClick();
        return Form->CurrentItem;
    }
    TOxTreeItems& Items() const { return *Form->OxTree->Items(); }
    // Two top-level folders, Banks on row 0 and Mail (given back) on row 1, in the active window.
    void BanksAndMailInTheActiveWindow(TOxTreeItem*& Mail)
    {
        AddFolder("Banks");
        // Without this Mail would be made inside Banks, which is the current item after the first
        // call.
        Form->CurrentItem = nullptr;
        Mail = AddFolder("Mail");
        Form->activateWindow();
        // A failed assertion here leaves just this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QCoreApplication::processEvents();
    }
    // The menu actions and tool buttons that follow the current item. Actions are not widgets, so
    // QObject is the base they are listed under.
    std::vector<QObject*> RecordControls() const
    {
        return {Form->DeleteItem,  Form->PropItem, Form->DeletePopItem,
                Form->PropPopItem, Form->PropBtn,  Form->DelBtn};
    }
    void ExpectRecordControls(bool Enabled) const
    {
        for (QObject* control : RecordControls()) {
            // QObject has no enabled state of its own, so the control is tried as an action first
            // and otherwise taken as a widget.
            const bool enabled = qobject_cast<QAction*>(control)
                                     ? qobject_cast<QAction*>(control)->isEnabled()
                                     : qobject_cast<QWidget*>(control)->isEnabled();
            EXPECT_EQ(enabled, Enabled) << control->metaObject()->className();
        }
    }
    // The client y of the middle of the visible row Row.
    int RowY(int Row) const
    {
        return Form->OxTree->HeaderHeight() + Row * Form->OxTree->LineHeight() +
               Form->OxTree->LineHeight() / 2;
    }
    // A view item's Data is a node of the record tree, and the entry is one step further, in the
    // node's own Data.
    TOxMTreeItem* NodeOf(const TOxTreeItem* Item) const { return static_cast<TOxMTreeItem*>(Item->Data); }
    // The record tree and the view have the same shape, item for node.
    void ExpectInStep() const
    {
        std::function<void(const TOxTreeItem*, const TOxMTreeItem*)> compare = [&](const TOxTreeItem* Item,
                                                                                   const TOxMTreeItem* Node) {
            // The counts are compared first because the loop uses one index for both lists. A
            // failed assertion ends the comparison at this level, and the levels above it continue
            // with their next child.
            ASSERT_EQ(Item->ChildCount(), Node->List.Count());
            for (std::int32_t i = 0; i < Item->ChildCount(); ++i) {
                const TOxTreeItem* child = Item->Child(i);
                ASSERT_EQ(child->Data, Node->List.Get(i));
                EXPECT_EQ(child->Text(), static_cast<TEntryRec*>(NodeOf(child)->Data)->SiteName);
                compare(child, NodeOf(child));
            }
        };
        compare(Items().RootItem(), Form->RecordTree.Root());
    }

    // Members are destroyed in reverse order, so the window goes before the dialogs service it was
    // made with and before the temporary settings.
    TTempSettings Settings;
    TTestDialogs Dialogs;
    std::unique_ptr<TLogoAppForm> Form;
    // Counts the entries removed from the record tree over the whole test. Create does not reset
    // it, so it adds up across several windows.
    int Released = 0;
};

TEST_F(MainWindow, StartState)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Pardolin - Untitled"));
    EXPECT_EQ(Form->FileName, QStringLiteral("Untitled"));
    EXPECT_FALSE(Form->DocumentOpen);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Form->CurrentItem, nullptr);
    EXPECT_EQ(Form->size(), QSize(440, 301));
    ExpectRecordControls(false);
    EXPECT_FALSE(Form->RecentMenu->menuAction()->isEnabled());
    EXPECT_EQ(HelpContextOf(Form.get()), 70);
    EXPECT_EQ(HelpContextOf(Form->OxTree), 70);
    EXPECT_EQ(Form->RecordTree.Count(), 0);

    // The buttons share a top of 3 and a size of 25 by 25, so the table gives just the left edge.
    // The last two depend on a current item and start disabled.
    const struct
    {
        QToolButton* Button;
        int Left;
        const char* Hint;
        bool Enabled;
        const char* Spoken; // the name assistive technology reads
    } buttons[] = {
        {Form->NewBtn, 8, "Create new file", true, "New"},
        {Form->OpenBtn, 42, "Open a file", true, "Open"},
        {Form->SaveBtn, 66, "Save current file", true, "Save"},
        {Form->ExitBtn, 98, "Exit Pardolin", true, "Exit"},
        {Form->PropBtn, 136, "", false, "Properties"},
        {Form->DelBtn, 168, "", false, "Delete"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.Button->geometry(), QRect(b.Left, 3, 25, 25)) << b.Hint;
        EXPECT_EQ(b.Button->toolTip(), QString::fromLatin1(b.Hint));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(b.Button)->text(QAccessible::Name), b.Spoken);
        EXPECT_EQ(b.Button->isEnabled(), b.Enabled) << b.Left;
        EXPECT_TRUE(b.Button->autoRaise());
        EXPECT_FALSE(b.Button->icon().isNull());
    }
    EXPECT_EQ(Form->ToolBar->height(), 30);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form->OxTree)->text(QAccessible::Name), "Entries");

    // Captions are compared with their ampersands, so a changed access key fails here too. The
    // keyboard tests below rely on some of these letters.
    const struct
    {
        QAction* Item;
        const char* Caption;
        const char* Hint;
        QKeySequence Shortcut;
        int HelpContext;
    } items[] = {
        {Form->NewItem, "&New", "Create a new file", {}, 70},
        {Form->OpenItem, "&Open...", "Open a file", {}, 70},
        {Form->SaveItem, "&Save", "Save current file", QKeySequence(Qt::CTRL | Qt::Key_S), 70},
        {Form->SaveAsItem, "Save &As...", "Save current file with different name", {}, 70},
        {Form->CloseItem, "Close", "Close current file", {}, 70},
        {Form->ExitItem, "E&xit", "Exit Pardolin", QKeySequence(Qt::ALT | Qt::Key_X), 70},
        {Form->NewFoldItem, "New folder", "Create new folder", {}, 70},
        {Form->NewRecItem, "New record", "Create new record", {}, 70},
        {Form->DeleteItem, "&Delete", "Delete current folder/record and it's subitems", {}, 70},
        {Form->PropItem, "&Properties", "Change folder's name or records' properties", {}, 70},
        {Form->ContentsItem, "Contents", "Invoke Help.", {}, 0},
        {Form->AboutItem, "&About...", "Display About information.", {}, 0},
        {Form->NewFoldPopItem, "New &folder", "", {}, 0},
        {Form->NewRecPopItem, "New &record", "", {}, 0},
        {Form->DeletePopItem, "&Delete", "", {}, 0},
        {Form->PropPopItem, "Properties", "", {}, 0},
    };
    for (const auto& i : items) {
        EXPECT_EQ(i.Item->text(), QString::fromLatin1(i.Caption));
        EXPECT_EQ(i.Item->statusTip(), QString::fromLatin1(i.Hint)) << i.Caption;
        EXPECT_EQ(i.Item->shortcut(), i.Shortcut) << i.Caption;
        EXPECT_EQ(HelpContextOf(i.Item), i.HelpContext) << i.Caption;
    }
    const QList<QAction*> menus = Form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("&Record"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("&Help"));
    QStringList file;
    // The menu is flattened into a list with "-" for each separator, so a single comparison covers
    // order, grouping and captions.
    for (QAction* a : Form->FileMenu->actions())
        file << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(file, (QStringList{"&New", "&Open...", "&Save", "Save &As...", "Close", "-", "Recent files",
                                 "-", "E&xit"}));
    QStringList popup;
    for (QAction* a : Form->PopupMenu->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup, (QStringList{"New &folder", "New &record", "-", "&Delete", "-", "Properties"}));

    for (const TFileDialog* dialog : {&Form->OpenDialog, &Form->SaveDialog}) {
        EXPECT_EQ(dialog->Filter, QStringLiteral("Pardolin files (*.pdl)|*.pdl|All Files (*.*)|*.*"));
        EXPECT_EQ(dialog->DefaultExt, QStringLiteral("pdl"));
    }
    EXPECT_EQ(Form->OpenDialog.Options, unsigned(ofPathMustExist | ofFileMustExist | ofShareAware));
    // Unlike the Open dialog, this one does not ask for an existing file, since a save may name a
    // new one. The folder must exist in both cases.
    EXPECT_EQ(Form->SaveDialog.Options, unsigned(ofHideReadOnly | ofPathMustExist | ofShareAware));
}

TEST_F(MainWindow, TreeViewConfiguration)
{
    TOxTree* tree = Form->OxTree;
    EXPECT_TRUE(tree->AutoLineHeight());
    EXPECT_EQ(tree->Font().Name(), "Courier New");
    EXPECT_EQ(tree->Font().Height(), -11);
    EXPECT_TRUE(tree->ShowColumns());
    EXPECT_EQ(tree->Images(), &Form->OxImgList);
    EXPECT_EQ(Form->OxImgList.Count(), 3);
    const TOxHeaderSections& sections = tree->HeaderSections();
    ASSERT_EQ(sections.Count(), 6);
    std::int32_t width = 0;
    for (const TOxHeaderSection* s : sections)
        width += s->Width();
    EXPECT_EQ(width, 680);
    // Section 0 shows the item's name and sections 1 to 5 show column texts 0 to 4. Sections 3 and
    // 4 are therefore the account and the password.
    EXPECT_TRUE(sections.Item(3)->Password);
    EXPECT_TRUE(sections.Item(4)->Password);
    EXPECT_FALSE(sections.Item(0)->Password);
    EXPECT_FALSE(sections.Item(3)->Clickable);
    // The view lies below the tool bar and fills the rest of the client area.
    EXPECT_EQ(tree->mapTo(Form.get(), QPoint(0, 0)).y(), Form->ToolBar->mapTo(Form.get(), QPoint(0, 30)).y());
}

// The test changes neither folder, so the defaults the window started with are what its close
// stores under OpenDir and SaveDir.
TEST_F(MainWindow, FirstStartUsesTheProgramsFolderAndWritesItAtExit)
{
    EXPECT_EQ(Form->OpenDialog.InitialDir, ProgramFolder());
    EXPECT_EQ(Form->SaveDialog.InitialDir, ProgramFolder());
    Form->close();
    Form.reset();
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(AppKey, false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("OpenDir")), ProgramFolder());
    EXPECT_EQ(registry.ReadString(QStringLiteral("SaveDir")), ProgramFolder());
}

// An installed program's folder belongs to the system: the dialogs start where the user keeps
// documents instead, and in the home folder when there is no documents folder.
TEST(DialogStartFolder, IsTheProgramsFolderOnlyWhenItIsTheUsersOwn)
{
    QTemporaryDir home, config, own, system;
    ASSERT_TRUE(home.isValid() && config.isValid() && own.isValid() && system.isValid());
    QString systemFolder = system.path() + QLatin1Char('/');
    // The second folder must belong to somebody else. Root can hand a temporary folder to another
    // user id; an ordinary user cannot, and takes a system folder that is there already.
    if (::getuid() == 0)
        ASSERT_EQ(::chown(system.path().toLocal8Bit().constData(), 65534, 65534), 0);
    else
        systemFolder = QStringLiteral("/usr/bin/");
    // The environment belongs to the whole process, so the old values are kept here and put back
    // at the end for the tests that follow.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); // no user-dirs.dirs: Documents below home

    EXPECT_EQ(DialogStartFolder(own.path() + QLatin1Char('/')), own.path() + QLatin1Char('/'));
    // The home folder has no Documents folder yet, so home itself is the answer. Once the next
    // line makes one, the same call returns home + "/Documents/".
    EXPECT_EQ(DialogStartFolder(systemFolder), home.path() + QLatin1Char('/'));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(DialogStartFolder(systemFolder), home.path() + QStringLiteral("/Documents/"));

    qputenv("HOME", oldHome);
    // qgetenv returns a null array for a variable that was not set. Such a variable is removed
    // again, because writing the null value back would leave it set but empty.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(MainWindow, StoredOpenFolderOnly)
{
    // Closing the window stores both folders, so it has to be gone before the settings are
    // changed, or its close would overwrite them.
    Form->close();
    Form.reset();
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(AppKey, true));
        // The first window's close has just stored this value. Removing it leaves a stored Open
        // folder without a Save folder, and each dialog then falls back on its own.
        registry.DeleteValue(QStringLiteral("SaveDir"));
        registry.WriteString(QStringLiteral("OpenDir"), QStringLiteral("/srv/vault/"));
    }
    Create();
    EXPECT_EQ(Form->OpenDialog.InitialDir, QStringLiteral("/srv/vault/"));
    EXPECT_EQ(Form->SaveDialog.InitialDir, ProgramFolder());
}

TEST_F(MainWindow, UnreadableSettingsAreIgnoredAtStartAndReportedAtExit)
{
    Form->close();
    Form.reset();
    // The folder must go first, with whatever the first window stored in it, as a file cannot be
    // created under the name of an existing folder.
    QDir(Settings.Folder() + QStringLiteral("/Tavrik")).removeRecursively();
    QFile blocker(Settings.Folder() + QStringLiteral("/Tavrik")); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Create();
    EXPECT_EQ(Form->OpenDialog.InitialDir, ProgramFolder());
    AddFolder("Kept until exit");
    // With the changed mark cleared the close asks no save question, so the one queued answer is
    // used for the error message.
    Form->Modified = false;
    Dialogs.AnswerMessage(mrOk);
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Items().Count(), 0); // emptied before the failure
    // One entry was released, the folder added above; the first window held none. The failure to
    // store the settings keeps the window neither from releasing its entries nor from closing.
    EXPECT_EQ(Released, 1);
    ASSERT_FALSE(Dialogs.Asked.empty());
    EXPECT_EQ(Dialogs.Asked.back().Message.Caption, QStringLiteral("Pardolin"));
    EXPECT_EQ(Dialogs.Asked.back().Message.Icon, TMsgIcon::Error);
}

TEST_F(MainWindow, PlacementIsRestoredAtTheNextStart)
{
    Form->setGeometry(60, 70, 500, 320);
    // The placement is stored by the close, so the window has to be moved before this and the
    // second one made after it.
    Form->close();
    Form.reset();
    Create();
    EXPECT_EQ(Form->geometry(), QRect(60, 70, 500, 320));
}

TEST_F(MainWindow, RecentFilesIsEnabledWhileTheListHoldsNames)
{
    Form->close();
    Form.reset();
    {
        // The list is prepared through a manager of its own on the window's key. The inner scope
        // ends that manager before the new window reads the list.
        TMRUManager mru(AppKey);
        mru.Add(QStringLiteral("/home/u/bank.pdl"));
    }
    Create();
    EXPECT_TRUE(Form->RecentMenu->menuAction()->isEnabled());
    ASSERT_EQ(Form->RecentMenu->actions().size(), 1);
    // Only the end of the text is compared, which leaves room for what the menu puts before the
    // file name.
    EXPECT_TRUE(Form->RecentMenu->actions()[0]->text().endsWith(QStringLiteral("/home/u/bank.pdl")));
}

TEST_F(MainWindow, HelpOnF1AndFromTheHelpMenu)
{
    TApplication app;
    app.SetHelpFile(QStringLiteral(":/help/contents.html"));
    // The window made before the application object hooks its help event when it is made.
    Form->close();
    Form.reset();
    Create();
    // The tree has help context 70, and the help window answers it with topic70.html.
    QTest::keyClick(Form->OxTree, Qt::Key_F1);
    ASSERT_NE(app.HelpWindow(), nullptr);
    EXPECT_EQ(app.HelpWindow()->Source().fileName(), QStringLiteral("topic70.html"));
    EXPECT_TRUE(app.HelpWindow()->Browser->toPlainText().contains(QStringLiteral("Record commands")));

    Form->ContentsItem->trigger();
    EXPECT_EQ(app.HelpWindow()->Source().fileName(), QStringLiteral("contents.html"));

    // F1 on a highlighted File menu item asks for the window's topic.
    app.HelpWindow()->ShowContents();
    // The help window was put back to the contents first, so topic70.html below has to come from
    // this key press and not from the earlier one.
    Form->FileMenu->popup(QPoint(0, 0));
    Form->FileMenu->setActiveAction(Form->SaveItem);
    QTest::keyClick(Form->FileMenu, Qt::Key_F1);
    EXPECT_EQ(app.HelpWindow()->Source().fileName(), QStringLiteral("topic70.html"));
    Form->FileMenu->hide();

    // F1 on the highlighted Help menu item (context 0) goes to the contents through the help event.
    app.HelpWindow()->ShowTopic(70);
    // The reverse of the case above: the help window shows topic 70 beforehand, so contents.html
    // has to come from the key.
    Form->HelpMenu->popup(QPoint(0, 0));
    Form->HelpMenu->setActiveAction(Form->AboutItem);
    QTest::keyClick(Form->HelpMenu, Qt::Key_F1);
    EXPECT_EQ(app.HelpWindow()->Source().fileName(), QStringLiteral("contents.html"));
    Form->HelpMenu->hide();
    // The window is destroyed while the application object still exists, since that one is local
    // to this test. TearDown then finds no window and skips its close.
    Form->close();
    Form.reset();
}

TEST_F(MainWindow, AboutShowsTheBox)
{
    Dialogs.AnswerForm([](QDialog& Box) {
        EXPECT_EQ(Box.windowTitle(), QStringLiteral("About"));
        Box.accept();
    });
    Form->AboutItem->trigger();
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].FormClass, QStringLiteral("TAboutBox"));
}

TEST_F(MainWindow, AltXExitsFromAnywhereAndCtrlSAsksForSave)
{
    // Counts how often the Save action fires, so the shortcut is checked apart from the dialog it
    // opens.
    QSignalSpy saves(Form->SaveItem, &QAction::triggered);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->OxTree->setFocus();
    Dialogs.AnswerFile(std::nullopt); // an untitled document is saved through the Save dialog
    QTest::keyClick(Form->OxTree, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves.count(), 1);
    // The cancelled save left no document and no changes, so Alt+X closes the window without a
    // prompt and needs no scripted answer.
    QTest::keyClick(Form->OxTree, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(MainWindow, NewFolderWithoutACurrentItem)
{
    TOxTreeItem* folder = AddFolder("Banks");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].Caption, QStringLiteral("Pardolin"));
    EXPECT_EQ(Dialogs.Asked[0].Prompt, QStringLiteral("Enter folder name, please:"));
    EXPECT_EQ(Dialogs.Asked[0].Default, "");
    // Parent() is null for a top-level item, although the items hang below Items().RootItem().
    // Tests of a top-level position use one or the other.
    EXPECT_EQ(folder->Parent(), nullptr);
    EXPECT_EQ(folder->Text(), "Banks");
    EXPECT_TRUE(folder->Expanded());
    EXPECT_EQ(folder->ImageIndex(), 0);
    // A folder has picture 0 and state picture 1, a record has picture 2 and no state picture
    // (-1).
    EXPECT_EQ(folder->StateImageIndex(), 1);
    EXPECT_TRUE(Form->Modified);
    EXPECT_TRUE(Form->DocumentOpen);
    const TEntryRec* entry = TLogoAppForm::EntryOf(folder);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsFolder);
    EXPECT_EQ(entry->SiteName, "Banks");
    ExpectInStep();
    // The controls keep the state they had: nothing was focused.
    ExpectRecordControls(false);
}

TEST_F(MainWindow, NewEntriesGoIntoTheCurrentFolderOrToTheTopLevel)
{
    TOxTreeItem* banks = AddFolder("Banks");
    TOxTreeItem* inner = AddFolder("Savings"); // current item: Banks
    EXPECT_EQ(inner->Parent(), banks);
    TOxTreeItem* record = AddRecord({"Bank", "bank.example.org"}); // current: the Savings folder
    EXPECT_EQ(record->Parent(), inner);
    EXPECT_EQ(record->ImageIndex(), 2);
    EXPECT_EQ(record->StateImageIndex(), -1);
    TOxTreeItem* top = AddRecord({"Router"}); // current: a record, so the top level
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_EQ(Items().RootItem()->ChildCount(), 2);
    TOxTreeItem* topFolder = AddFolder("Mail"); // current: a record
    EXPECT_EQ(topFolder->Parent(), nullptr);
    // Banks is child 0, Router child 1 and Mail child 2. Top-level entries are appended at the
    // end.
    EXPECT_EQ(Items().RootItem()->Child(2), topFolder); // the last top-level entry
    ExpectInStep();
}

TEST_F(MainWindow, NewRecordInACollapsedFolderLeavesItCollapsed)
{
    TOxTreeItem* folder = AddFolder("Banks");
    folder->SetExpanded(false);
    // The target is set directly, so the test does not depend on what collapsing a folder does to
    // the current item.
    Form->CurrentItem = folder;
    TOxTreeItem* record = AddRecord({"Bank", "https://bank.example.org/", "jdoe", "12-3", "pw", "note"});
    EXPECT_EQ(record->Parent(), folder);
    EXPECT_FALSE(folder->Expanded());
    EXPECT_TRUE(record->Expanded());
    const TEntryRec* entry = TLogoAppForm::EntryOf(record);
    EXPECT_FALSE(entry->IsFolder);
    EXPECT_EQ(entry->Password, "pw");
    ExpectInStep();
}

TEST_F(MainWindow, CancelledOrEmptyNamesAddNoFolder)
{
    Dialogs.AnswerInput(std::nullopt);
    Form->NewFoldItemClick();
    Dialogs.AnswerInput(QString());
    Form->NewFoldItemClick();
    Dialogs.AnswerForm([](QDialog& Dialog) { Dialog.reject(); });
    Form->NewRecItemClick();
    EXPECT_EQ(Items().Count(), 0);
    EXPECT_EQ(Form->RecordTree.Count(), 0);
    // Each of the three attempts has its entry made before the dialog is answered and released
    // again afterwards: a cancelled name, an empty name and a cancelled record form give 1 + 1 + 1
    // = 3, while the tree ends up empty.
    EXPECT_EQ(Released, 3);
    EXPECT_EQ(Form->CurrentItem, nullptr);
    EXPECT_FALSE(Form->Modified);
    EXPECT_FALSE(Form->DocumentOpen);
}

// A rename counts as a change when the returned name differs from the old one. The same name and
// Cancel leave the document unmodified, while an empty name is accepted here, unlike for a new
// folder.
TEST_F(MainWindow, RenamingAFolder)
{
    TOxTreeItem* folder = AddFolder("Banks");
    Form->Modified = false;
    Dialogs.AnswerInput(QStringLiteral("Banks"));
    Form->PropItemClick();
    EXPECT_FALSE(Form->Modified);
    Dialogs.AnswerInput(std::nullopt); // Cancel returns the name it was given
    Form->PropItemClick();
    EXPECT_FALSE(Form->Modified);
    Dialogs.AnswerInput(QString());
    Form->PropItemClick();
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(folder->Text(), "");
    EXPECT_EQ(TLogoAppForm::EntryOf(folder)->SiteName, "");
    EXPECT_EQ(Dialogs.Asked.back().Default, "Banks");
}

TEST_F(MainWindow, RenamingAFolderWipesItsOldName)
{
    TOxTreeItem* folder = AddFolder("old-SECRET-MARK-name");
    {
        // The watch starts after the folder was made and ends with its scope, so it covers the
        // rename alone. The marker is part of the old name and not of the new one, which means
        // that a hit has to come from the old text.
        const TFreedSecretWatch watch("SECRET-MARK-");
        Dialogs.AnswerInput(QStringLiteral("a new name, longer than the old one was"));
        Form->PropItemClick();
        EXPECT_FALSE(watch.FreedUnwiped());
    }
    EXPECT_EQ(TLogoAppForm::EntryOf(folder)->SiteName, "a new name, longer than the old one was");
}

TEST_F(MainWindow, EditingARecordShowsItsColumnsAndCancelChangesNothing)
{
    TOxTreeItem* record =
        AddRecord({"Bank", "https://bank.example.org/", "jdoe", "12-345", "s3cret", "one\ntwo"});
    EXPECT_EQ(record->Text(), "Bank");
    const TStringList& columns = record->ColumnText();
    ASSERT_EQ(columns.Count(), 5);
    // The memo was given a bare line feed, and the entry holds a carriage return with it:
    // "one\ntwo" comes back as "one\r\ntwo".
    const char* expected[] = {"https://bank.example.org/", "jdoe", "12-345", "s3cret", "one\r\ntwo"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(columns.Strings(i), expected[i]) << i; // unmasked; the view masks columns 3 and 4

    Form->Modified = false;
    Dialogs.AnswerForm([](QDialog& Dialog) {
        auto& form = static_cast<TRecPropsForm&>(Dialog);
        EXPECT_EQ(form.PswEdit->text(), QStringLiteral("s3cret"));
        form.PswEdit->setText(QStringLiteral("changed"));
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    // The Properties button works on the focused item and is enabled by the focus, so the record
    // is focused before the click.
    Form->OxTree->SetItemFocused(record);
    QTest::mouseClick(Form->PropBtn, Qt::LeftButton);
    EXPECT_EQ(TLogoAppForm::EntryOf(record)->Password, "s3cret");
    EXPECT_EQ(columns.Strings(3), "s3cret");
    EXPECT_FALSE(Form->Modified);

    // OK without a change still counts as a change.
    Dialogs.AnswerForm([](QDialog& Dialog) { static_cast<TRecPropsForm&>(Dialog).accept(); });
    Form->PropItemClick();
    EXPECT_TRUE(Form->Modified);

    // A folder shows five empty column texts.
    Form->CurrentItem = nullptr;
    TOxTreeItem* folder = AddFolder("Mail");
    // A folder made in the window has no column texts until ShowEntry fills them in. A folder read
    // from a file already has its five.
    Form->ShowEntry(folder);
    ASSERT_EQ(folder->ColumnText().Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(folder->ColumnText().Strings(i), "");
}

TEST_F(MainWindow, AccountAndPasswordColumnsAreDrawnMasked)
{
    AddRecord({"Bank", "bank.example.org", "jdoe", "12-345", "s3cret", "note"});
    Form->CurrentItem = nullptr;
    AddFolder("Mail");
    // The sections are 680 wide together, so 800 leaves no column cut off. A text that is not
    // painted would be missing from the recorded draws.
    Form->resize(800, 301); // every column on screen
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QCoreApplication::processEvents();
    // The recorder has to exist before the repaint, since it collects the draw calls made while it
    // is alive.
    TCanvasRecorder recorder;
    Form->OxTree->viewport()->repaint();
    std::vector<std::string> texts;
    for (const TDrawRecord& r : recorder.OfKind(TDrawKind::Text, Form->OxTree->viewport()))
        texts.push_back(r.Text);
    auto count = [&texts](const char* Text) {
        return std::count(texts.begin(), texts.end(), std::string(Text));
    };
    for (const char* shown : {"Bank", "bank.example.org", "jdoe", "note", "Mail"})
        EXPECT_EQ(count(shown), 1) << shown;
    // The plain account and password must not reach the canvas at all, not even in a cell that is
    // painted over later.
    EXPECT_EQ(count("12-345"), 0);
    EXPECT_EQ(count("s3cret"), 0);
    // The record's two masked cells; a folder made here has no column texts to mask.
    EXPECT_EQ(count("******"), 2);
    // Shown as a document read back shows it, a folder has five empty texts, masked like any.
    Form->ShowEntry(Items().RootItem()->Child(1));
    // Cleared so that the second count covers one repaint and not the sum of both.
    recorder.Clear();
    Form->OxTree->viewport()->repaint();
    texts.clear();
    for (const TDrawRecord& r : recorder.OfKind(TDrawKind::Text, Form->OxTree->viewport()))
        texts.push_back(r.Text);
    // Two masked cells for the record and two for the folder. The folder's texts are empty and
    // still give six asterisks, so the mask does not tell how long a text is.
    EXPECT_EQ(count("******"), 4);
}

TEST_F(MainWindow, NoTextIsEditedInPlace)
{
    TOxTreeItem* record = AddRecord({"Bank", "bank.example.org", "jdoe"});
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QCoreApplication::processEvents();
    QWidget* viewport = Form->OxTree->viewport();
    // A double click on a column cell and a direct request, on every column: no editor opens.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(200, RowY(0)));
    // Section 0 is the name and 1 to 5 are the column texts, so the loop tries each cell of the
    // record.
    for (std::int32_t section = 0; section < 6; ++section)
        Form->OxTree->EditItem(record, section);
    EXPECT_EQ(Form->OxTree->InplaceEditor(), nullptr);
    EXPECT_FALSE(Form->OxTree->InplaceEditorVisible());
    EXPECT_EQ(record->ColumnText().Strings(0), "bank.example.org");
}

TEST_F(MainWindow, DeletingAFolderReleasesEveryEntryInIt)
{
    TOxTreeItem* folder = AddFolder("Banks");
    for (const char* name : {"One", "Two", "Three"}) {
        // Each new record becomes the current item, and an entry made from a record goes to the
        // top level. Without this line the second and third records would land beside the folder.
        Form->CurrentItem = folder;
        AddRecord({name});
    }
    TOxTreeItem* other = AddRecord({"Other"}); // the current item is a record: the top level
    // The folder, its three records and the one at the top level: 1 + 3 + 1 = 5.
    ASSERT_EQ(Form->RecordTree.Count(), 5);

    Form->CurrentItem = folder;
    Form->Modified = false;
    Dialogs.AnswerMessage(mrNo);
    Form->DeleteItemClick();
    EXPECT_EQ(Form->RecordTree.Count(), 5);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Form->CurrentItem, folder);

    Dialogs.AnswerMessage(mrYes);
    Form->DeleteItemClick();
    // The folder and its three records. The refused deletion before it released nothing, or the
    // count would be higher.
    EXPECT_EQ(Released, 4);
    EXPECT_EQ(Form->RecordTree.Count(), 1);
    EXPECT_EQ(Items().Count(), 1);
    EXPECT_EQ(Items().RootItem()->Child(0), other);
    EXPECT_EQ(Form->CurrentItem, nullptr);
    EXPECT_TRUE(Form->Modified);
    const TMessageBox& asked = Dialogs.Asked.back().Message;
    EXPECT_EQ(asked.Text, QStringLiteral("Really delete the selected record(s)?"));
    EXPECT_EQ(asked.Caption, QStringLiteral("Pardolin"));
    EXPECT_EQ(asked.Icon, TMsgIcon::Warning);
    EXPECT_EQ(asked.Buttons, unsigned(mbYes | mbNo));
    ExpectInStep();

    // Without a current item the commands do nothing.
    Form->DeleteItemClick();
    Form->PropItemClick();
    EXPECT_EQ(Form->RecordTree.Count(), 1);
}

TEST_F(MainWindow, FocusAndTheRecordMenuPickTheCurrentItem)
{
    TOxTreeItem* folder = AddFolder("Banks");
    Form->OxTree->SetItemFocused(folder);
    EXPECT_EQ(Form->CurrentItem, folder);
    ExpectRecordControls(true);
    // The current item is cleared by hand while the focus stays on the folder, so opening the
    // Record menu has to pick it up again from the view.
    Form->CurrentItem = nullptr;
    Form->Record1Click();
    EXPECT_EQ(Form->CurrentItem, folder);
    Form->OxTree->SetItemFocused(nullptr);
    EXPECT_EQ(Form->CurrentItem, nullptr);
    ExpectRecordControls(false);
}

// The tool buttons act on the entry the view shows focused, as the Record menu does, also when
// the current item is another one: a record just made inside the focused folder.
TEST_F(MainWindow, ToolButtonsActOnTheFocusedItem)
{
    TOxTreeItem* banks = AddFolder("Banks");
    Form->CurrentItem = nullptr;
    TOxTreeItem* mail = AddFolder("Mail");
    Form->OxTree->SetItemFocused(banks);
    // Focusing Banks also made it the current item, which is why the record lands there. The
    // record is now current while the focus stays on Banks, and that difference is what this test
    // is about.
    AddRecord({"Savings"}); // into Banks, which keeps the focus
    ASSERT_NE(Form->CurrentItem, banks);

    // The same name is typed back, so nothing changes. The default the dialog was given shows
    // which item the button worked on.
    Dialogs.AnswerInput(QStringLiteral("Banks"));
    QTest::mouseClick(Form->PropBtn, Qt::LeftButton);
    EXPECT_EQ(Dialogs.Asked.back().Default, "Banks");

    Form->CurrentItem = mail;
    Dialogs.AnswerMessage(mrYes);
    QTest::mouseClick(Form->DelBtn, Qt::LeftButton);
    ASSERT_EQ(Items().Count(), 1);
    // Mail was the current item and is still there. Banks, which had the focus, went together with
    // its record, so one node is left.
    EXPECT_EQ(Items().RootItem()->Child(0), mail);
    EXPECT_EQ(Form->RecordTree.Count(), 1);
}

// The entry a deletion hands the focus to is brought into sight, and an entry the view does not
// show (inside a collapsed folder) is acted on by no tool button: either would be taken unseen.
TEST_F(MainWindow, ToolButtonsNeverActOnAnEntryOutOfSight)
{
    // Forty records come first, so Folder is visible item 40 and the record inside it 41, with
    // forty more below. The view can then be scrolled so that Folder lies just above it.
    for (int i = 0; i < 40; ++i) {
        Form->CurrentItem = nullptr;
        AddRecord({"Record"});
    }
    Form->CurrentItem = nullptr;
    TOxTreeItem* folder = AddFolder("Folder");
    TOxTreeItem* inside = AddRecord({"Inside"}); // into Folder, which is expanded
    for (int i = 0; i < 40; ++i) {
        Form->CurrentItem = nullptr;
        AddRecord({"After"});
    }
    Form->OxTree->SetItemFocused(inside);
    Form->OxTree->SetTopIndex(inside->VisibleIndex()); // Folder's row is just above the view
    ASSERT_GT(Form->OxTree->TopIndex(), folder->VisibleIndex());

    Dialogs.AnswerMessage(mrYes);
    QTest::mouseClick(Form->DelBtn, Qt::LeftButton);
    ASSERT_EQ(Form->OxTree->ItemFocused(), folder);
    // Together the two checks place the folder's row between the first row shown and the end of
    // the view.
    EXPECT_LE(Form->OxTree->TopIndex(), folder->VisibleIndex());
    EXPECT_LT(folder->VisibleIndex(), Form->OxTree->BottomIndex());

    Form->CurrentItem = folder;
    inside = AddRecord({"Inside again"});
    ASSERT_EQ(inside->ParentItem(), folder);
    folder->SetExpanded(true);
    Form->OxTree->SetItemFocused(inside);
    folder->SetExpanded(false); // the focus stays on the record, now hidden
    // Delete and Properties both open a dialog when they act, so a log that has not grown shows
    // that neither click did anything.
    const std::size_t asked = Dialogs.Asked.size();
    QTest::mouseClick(Form->DelBtn, Qt::LeftButton);
    QTest::mouseClick(Form->PropBtn, Qt::LeftButton);
    EXPECT_EQ(Dialogs.Asked.size(), asked);
    EXPECT_EQ(folder->ChildCount(), 1);
    ExpectRecordControls(false);
}

TEST_F(MainWindow, RightButtonReleaseChoosesTheItemThenOpensThePopupMenu)
{
    TOxTreeItem* folder = AddFolder("Banks");
    TOxTreeItem* record = AddRecord({"Bank"});
    // Window activation settles first: the platform closes pop-ups when the active window changes.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QWidget* viewport = Form->OxTree->viewport();
    QMenu* menu = Form->PopupMenu;
    int shows = 0;
    // Starts as the record so that a menu opened before the choice is made, or not opened at all,
    // cannot pass for the folder expected below.
    TOxTreeItem* currentAtShow = record;
    // Qt emits aboutToShow just before the menu appears, so the current item is captured at the
    // moment the menu opens and not after it.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        ++shows;
        currentAtShow = Form->CurrentItem;
    });

    // Pressed on the record, released on the folder: the release chooses, and only then the menu
    // opens, where the pointer is.
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(30, RowY(1)));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Form->CurrentItem, record);
    const QPoint release(40, RowY(0));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, release);
    EXPECT_EQ(Form->CurrentItem, folder);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(currentAtShow, folder);
    ExpectRecordControls(true);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), viewport->mapToGlobal(release));
    menu->hide();

    // Empty space: no current item, the menu still offers the new entries.
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(30, RowY(5)));
    EXPECT_EQ(Form->CurrentItem, nullptr);
    EXPECT_EQ(currentAtShow, nullptr);
    ExpectRecordControls(false);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(Form->NewFoldPopItem->isEnabled());
    menu->hide();

    // A release dragged off the view chooses as usual but opens no menu.
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(30, RowY(1)));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(30, viewport->height() + 20));
    EXPECT_EQ(Form->CurrentItem, nullptr);
    EXPECT_FALSE(menu->isVisible());
    // One opening for the release on the folder and one for the click on empty space. The release
    // outside the view added none.
    EXPECT_EQ(shows, 2);

    // Other buttons leave the current item alone and open nothing.
    Form->CurrentItem = record;
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(30, RowY(5)));
    EXPECT_EQ(Form->CurrentItem, record);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(MainWindow, MenuKeyAndShiftF10OpenThePopupMenuForTheFocusedItem)
{
    TOxTreeItem* folder = AddFolder("Banks");
    Form->CurrentItem = nullptr;
    std::vector<TOxTreeItem*> records;
    // The current item is null for the first record, and after that it is a record, so all thirty
    // go to the top level. The folder is then visible item 0 and the records are items 1 to 30.
    for (int i = 0; i < 30; ++i) // top-level records, more than one page
        records.push_back(AddRecord({"Bank"}));
    TOxTree* tree = Form->OxTree;
    QWidget* viewport = tree->viewport();
    QMenu* menu = Form->PopupMenu;
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));

    const struct
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        TOxTreeItem* Focused;
    } cases[] = {
        {Qt::Key_Menu, Qt::NoModifier, records.back()}, // scrolled out of sight first
        {Qt::Key_F10, Qt::ShiftModifier, folder},
        {Qt::Key_Menu, Qt::NoModifier, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.Key | c.Modifiers).toString().toStdString());
        tree->SetItemFocused(c.Focused);
        // The focused item out of sight: the key brings it back.
        tree->VScrollCommand(c.Focused == folder ? TCustomOxTree::SB_BOTTOM : TCustomOxTree::SB_TOP, 0);
        // Checks that scrolling did hide the focused item, as the key could not be seen to bring
        // it back otherwise. The case without a focused item has no row to look for.
        if (c.Focused != nullptr) {
            ASSERT_EQ(tree->VisibleRows().IndexOf(c.Focused), -1);
        }
        // None of the three cases focuses this record, so the key has to replace it as the current
        // item each time, in the last case by null.
        Form->CurrentItem = records[3];
        tree->setFocus();
        QTest::keyClick(tree, c.Key, c.Modifiers);
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(Form->CurrentItem, c.Focused);
        ExpectRecordControls(c.Focused != nullptr);
        TRect row{0, tree->HeaderHeight(), viewport->width(), tree->HeaderHeight()};
        if (c.Focused != nullptr) {
            // GetRowRect counts from the first row shown. The last record is visible item 30, so
            // with TopIndex 20 its row would be 10, which must lie within the page.
            const int index = c.Focused->VisibleIndex() - tree->TopIndex();
            ASSERT_GE(index, 0);
            ASSERT_LT(index, tree->PageRows());
            row = tree->GetRowRect(index);
        }
        // The menu's corner lies on the item's row (the top of the rows without an item).
        const QRect rowOnScreen(viewport->mapToGlobal(QPoint(row.Left, row.Top)),
                                viewport->mapToGlobal(QPoint(row.Right, row.Bottom)));
        EXPECT_TRUE(rowOnScreen.contains(menu->pos())) << menu->pos().x() << "," << menu->pos().y();
        menu->hide();
    }

    // F10 without Shift is not the menu's key.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F10);
    EXPECT_FALSE(menu->isVisible());

    // The menu opened from the keyboard is worked from the keyboard: New folder goes into the
    // focused folder.
    tree->SetItemFocused(folder);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Menu);
    ASSERT_TRUE(menu->isVisible());
    Dialogs.AnswerInput(QStringLiteral("Savings"));
    // F is the access key of "New &folder" in the pop-up menu.
    QTest::keyClick(menu, Qt::Key_F);
    EXPECT_FALSE(menu->isVisible());
    ASSERT_EQ(folder->ChildCount(), 1);
    EXPECT_EQ(folder->Child(0)->Text(), AnsiString("Savings"));
    ExpectInStep();
}

TEST_F(MainWindow, DropsOntoFoldersAndEmptySpace)
{
    TOxTreeItem* banks = AddFolder("Banks");     // row 0
    TOxTreeItem* savings = AddFolder("Savings"); // row 1, inside Banks
    TOxTreeItem* record = AddRecord({"Bank"});   // row 2, inside Savings
    Form->CurrentItem = nullptr;
    TOxTreeItem* mail = AddFolder("Mail"); // row 3
    TOxTree* tree = Form->OxTree;
    ASSERT_EQ(tree->GetItemAtY(RowY(1)), savings);

    // Calls the window's handler directly, without a mouse. The item is focused first because the
    // handler takes the dragged item from the view. The returned pointer owns the drag object, so
    // the caller keeps it until the drop.
    auto startDrag = [&](TOxTreeItem* Item) {
        tree->SetItemFocused(Item);
        std::unique_ptr<TDragObject> object;
        Form->OxTreeStartDrag(tree, object);
        EXPECT_EQ(Form->DraggedItem, Item);
        EXPECT_NE(dynamic_cast<TOxDragObject*>(object.get()), nullptr);
        return object;
    };
    auto accepts = [&](TDragObject* Source, int Y) {
        // Starts as true, so a refusal has to come from the handler.
        bool accept = true;
        Form->OxTreeDragOver(tree, Source, 10, Y, dsDragMove, accept);
        return accept;
    };

    auto object = startDrag(banks);
    EXPECT_FALSE(accepts(object.get(), RowY(1))); // its own subfolder
    EXPECT_FALSE(accepts(object.get(), RowY(0))); // itself
    EXPECT_FALSE(accepts(object.get(), RowY(2))); // a record
    EXPECT_TRUE(accepts(object.get(), RowY(3)));  // another folder
    EXPECT_TRUE(accepts(object.get(), RowY(9)));  // empty space: the top level
    QWidget stranger;
    // A drag source that has nothing to do with the tree view. The plain TDragObject made from it
    // is not a TOxDragObject, and it is refused even over Mail, which accepted Banks a moment ago.
    struct TStranger : TDragControl
    {
        QWidget* Widget;
        QWidget* DragClientWidget() override { return Widget; }
    } other;
    other.Widget = &stranger;
    TDragObject foreign(other);
    EXPECT_FALSE(accepts(&foreign, RowY(3))); // only entries of this view
    Form->Modified = false;
    // The drop is sent although the handler for dragging over refused this row, so the drop has to
    // check the target itself. It moves nothing, leaves the document unmodified and still clears
    // the dragged item.
    Form->OxTreeDragDrop(tree, object.get(), 10, RowY(1));
    EXPECT_EQ(banks->Parent(), nullptr);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Form->DraggedItem, nullptr);

    object = startDrag(savings);
    Form->OxTreeDragDrop(tree, object.get(), 10, RowY(9));
    EXPECT_EQ(savings->Parent(), nullptr);
    EXPECT_EQ(Items().RootItem()->Child(2), savings); // the last top-level entry
    EXPECT_EQ(record->Parent(), savings);
    EXPECT_TRUE(Form->Modified);
    ExpectInStep();

    object = startDrag(record);
    // Moving Savings changed the rows: Mail was on row 3 and now follows Banks on row 1, so its
    // row is worked out again.
    const int mailRow = mail->VisibleIndex() - tree->TopIndex();
    Form->OxTreeDragDrop(tree, object.get(), 10, RowY(mailRow));
    EXPECT_EQ(record->Parent(), mail);
    // The view item and its node have to move together; the line above checks the view and this
    // one the record tree.
    EXPECT_EQ(NodeOf(record)->Parent, NodeOf(mail));
    ExpectInStep();
}

TEST_F(MainWindow, DraggingWithTheMouse)
{
    TOxTreeItem* banks = AddFolder("Banks");     // row 0
    TOxTreeItem* savings = AddFolder("Savings"); // row 1, inside Banks
    TOxTreeItem* record = AddRecord({"Bank"});   // row 2, inside Savings
    Form->CurrentItem = nullptr;
    AddFolder("Mail"); // row 3
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QCoreApplication::processEvents();
    QWidget* viewport = Form->OxTree->viewport();
    TDragManager& drags = TDragManager::Instance();
    auto textPoint = [&](TOxTreeItem* Item, int Row) {
        // The middle of the item's text, less the horizontal scroll position. With a text from 40
        // to 80 and the view scrolled by 10, x is 60 - 10 = 50.
        return QPoint((Item->TextLeft + Item->TextRight) / 2 - Form->OxTree->LeftPosition(), RowY(Row));
    };

    // Banks onto its own subfolder: refused, nothing moves.
    QPoint at = textPoint(banks, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    // A move of 3 across and 4 down, 5 pixels in all, is enough to turn the press into a drag, as
    // the next check shows.
    QTest::mouseMove(viewport, at + QPoint(3, 4));
    ASSERT_TRUE(drags.Active());
    EXPECT_EQ(Form->DraggedItem, banks);
    QTest::mouseMove(viewport, QPoint(at.x(), RowY(1)));
    EXPECT_EQ(drags.CursorId(), crDrag); // over a row: the drag cursor even where refused
    QTest::mouseMove(viewport, QPoint(at.x(), RowY(2)));
    EXPECT_EQ(drags.CursorId(), crDrag);
    // The pointer passed Savings on row 1 and is released over the record on row 2. Banks may go
    // to neither.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(at.x(), RowY(2)));
    EXPECT_FALSE(drags.Pending());
    EXPECT_EQ(banks->Parent(), nullptr);
    EXPECT_EQ(savings->Parent(), banks);
    EXPECT_EQ(Form->DraggedItem, nullptr);

    // Savings onto the empty space below the last row: the last top-level entry.
    Form->Modified = false;
    at = textPoint(savings, 1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseMove(viewport, at + QPoint(3, 4));
    ASSERT_TRUE(drags.Active());
    QTest::mouseMove(viewport, QPoint(at.x(), RowY(8)));
    EXPECT_EQ(drags.CursorId(), crDrag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(at.x(), RowY(8)));
    EXPECT_EQ(savings->Parent(), nullptr);
    EXPECT_EQ(Items().RootItem()->Child(Items().RootItem()->ChildCount() - 1), savings);
    EXPECT_EQ(record->Parent(), savings);
    EXPECT_TRUE(Form->Modified);
    ExpectInStep();

    // The record over a folder that would take it, then Escape: nothing moves, the dragged item
    // is forgotten.
    Form->Modified = false;
    // The earlier drop placed Savings with its record after Mail, so the record's row is taken
    // from the view instead of being written as a number.
    const int recordRow = record->VisibleIndex() - Form->OxTree->TopIndex();
    at = textPoint(record, recordRow);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseMove(viewport, at + QPoint(3, 4));
    ASSERT_TRUE(drags.Active());
    EXPECT_EQ(Form->DraggedItem, record);
    QTest::mouseMove(viewport, QPoint(at.x(), RowY(0)));
    QTest::keyClick(viewport, Qt::Key_Escape);
    EXPECT_FALSE(drags.Active());
    EXPECT_EQ(Form->DraggedItem, nullptr);
    // The button is still down after Escape. Its release now belongs to no drag and must not drop
    // the record on the folder under the pointer.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(at.x(), RowY(0)));
    EXPECT_EQ(record->Parent(), savings);
    EXPECT_FALSE(Form->Modified);
    ExpectInStep();
}

TEST_F(MainWindow, KeysThatRemoveTheDraggedEntryWhileTheButtonIsHeldEndTheDragWithoutAMove)
{
    // The keyboard still works while the mouse button holds a drag: the pop-up menu's Delete, or
    // New from the File menu, can remove the entry being dragged before the button is released.
    const struct
    {
        const char* Name;
        bool Delete; // else New
    } cases[] = {
        {"Delete from the pop-up menu", true},
        {"New from the File menu", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOxTreeItem* mail = nullptr;
        ASSERT_NO_FATAL_FAILURE(BanksAndMailInTheActiveWindow(mail));
        QWidget* viewport = Form->OxTree->viewport();
        const QPoint at((mail->TextLeft + mail->TextRight) / 2 - Form->OxTree->LeftPosition(), RowY(1));
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseMove(viewport, at + QPoint(3, 4));
        ASSERT_TRUE(TDragManager::Instance().Active());
        ASSERT_EQ(Form->DraggedItem, mail);
        Form->OxTree->setFocus();
        if (c.Delete) {
            QTest::keyClick(Form->OxTree, Qt::Key_Menu);
            ASSERT_TRUE(Form->PopupMenu->isVisible());
            Dialogs.AnswerMessage(mrYes);
            // D is the access key of "&Delete" in the pop-up menu. Mail was focused by the press,
            // so it is the entry that goes.
            QTest::keyClick(Form->PopupMenu, Qt::Key_D);
        } else {
            // Building the two folders marked the document as changed. Cleared here, New asks no
            // save question, for which no answer is queued.
            Form->Modified = false;
            // Alt+F opens "&File", and N then runs "&New".
            QTest::keyClick(Form->OxTree, Qt::Key_F, Qt::AltModifier);
            ASSERT_TRUE(Form->FileMenu->isVisible());
            QTest::keyClick(Form->FileMenu, Qt::Key_N);
        }
        // Delete leaves Banks alone in the view, while New leaves nothing.
        ASSERT_EQ(Items().RootItem()->ChildCount(), c.Delete ? 1 : 0);
        // Released over Banks (or, once New emptied the view, empty space): the gone entry moves nowhere.
        QTest::mouseMove(viewport, QPoint(at.x(), RowY(0)));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(at.x(), RowY(0)));
        EXPECT_FALSE(TDragManager::Instance().Pending());
        EXPECT_EQ(Form->DraggedItem, nullptr);
        ExpectInStep();
        for (std::int32_t i = 0; i < Items().RootItem()->ChildCount(); ++i)
            EXPECT_EQ(Items().RootItem()->Child(i)->ChildCount(), 0);
        // Each round starts from an empty document again, so that Banks is back on row 0 and Mail
        // on row 1 as the helper promises.
        Form->Modified = false;
        Form->FileNew();
    }
}

TEST_F(MainWindow, ADialogOpenedDuringADragEndsTheDrag)
{
    // The keyboard works while the mouse button holds a drag, and some keys open a modal dialog
    // (the pop-up menu's New record here). The window takes no mouse input while the dialog is
    // open, so the button's release is never seen there: the drag must not wait for it and
    // drop the entry at the next click.
    TOxTreeItem* mail = nullptr;
    ASSERT_NO_FATAL_FAILURE(BanksAndMailInTheActiveWindow(mail));
    TOxTreeItem* banks = Items().RootItem()->Child(0);
    QWidget* viewport = Form->OxTree->viewport();
    // Through the window, where the platform keeps a modal dialog's blocked windows from input.
    QWindow* window = Form->windowHandle();
    // The events go to the top-level window, so points of the viewport are converted to the form's
    // coordinates first.
    auto inWindow = [&](QPoint At) { return viewport->mapTo(Form.get(), At); };
    const QPoint at((mail->TextLeft + mail->TextRight) / 2 - Form->OxTree->LeftPosition(), RowY(1));
    const QPoint overBanks(at.x(), RowY(0));
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(at));
    QTest::mouseMove(window, inWindow(at + QPoint(3, 4)));
    ASSERT_TRUE(TDragManager::Instance().Active());
    ASSERT_EQ(Form->DraggedItem, mail);

    // The script may refer to local variables, because it runs inside the key press that chooses
    // New record, while this test is still in progress.
    Dialogs.AnswerForm([&](QDialog& Dialog) {
        // Modal, as the platform shows it.
        Dialog.hide();
        // Qt applies a new modality to a window when it is next shown, which is why the dialog is
        // hidden before this line and shown after it.
        Dialog.setWindowModality(Qt::ApplicationModal);
        Dialog.show();
        // The button goes up over Banks while the modal dialog blocks the main window, so the
        // window does not get this release.
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(overBanks));
        auto& form = static_cast<TRecPropsForm&>(Dialog);
        form.SiteNameEdit->setText(QStringLiteral("Bank"));
        QTest::keyClick(form.SiteNameEdit, Qt::Key_Return);
    });
    Form->OxTree->setFocus();
    QTest::keyClick(Form->OxTree, Qt::Key_Menu);
    ASSERT_TRUE(Form->PopupMenu->isVisible());
    // R is the access key of "New &record". The menu key made the focused Mail the current item,
    // so the record goes into Mail.
    QTest::keyClick(Form->PopupMenu, Qt::Key_R);
    ASSERT_EQ(mail->ChildCount(), 1);
    EXPECT_FALSE(TDragManager::Instance().Pending());
    EXPECT_EQ(Form->DraggedItem, nullptr);

    // A click on Banks afterwards only chooses it.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::mouseMove(window, inWindow(overBanks));
    // If the drag were still waiting for its release, this click would supply one and drop Mail
    // into Banks. The next two checks would then find Mail with a parent and Banks with a child.
    QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(overBanks));
    EXPECT_EQ(mail->Parent(), nullptr);
    EXPECT_EQ(banks->ChildCount(), 0);
    EXPECT_EQ(Form->OxTree->ItemFocused(), banks);
    ExpectInStep();
}

} // namespace
