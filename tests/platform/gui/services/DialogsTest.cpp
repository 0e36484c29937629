/*
 * Checks two implementations of the same dialog requests. TTestDialogs answers from a script
 * filled in beforehand and records what was asked, so code that opens dialogs can run without
 * anyone at the screen. TQtDialogs shows real Qt dialogs, which block until they are closed; for
 * these the tests queue their key presses and clicks with OnNextModal before making the call. The
 * requests and results are the same for both, so button codes, filters and default values are
 * checked on either side.
 */
#include "platform/gui/services/QtDialogs.h"
#include "platform/gui/services/TestDialogs.h"
#include "platform/gui/services/TypeText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs Act on the modal dialog that the next exec() shows.
void OnNextModal(std::function<void(QWidget*)> Act)
{
    // The timer fires only once an event loop runs, which is the one of the dialog opened next.
    // Act is copied into the lambda because this function has returned by then.
    QTimer::singleShot(0, [Act] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        Act(modal);
    });
}

TEST(TestDialogs, AnswersInOrderAndRecordsWhatWasAsked)
{
    TTestDialogs dialogs;
    // Answers are taken in the order given, one for each request, and must fit its kind; an empty
    // input answer stands for Cancel.
    dialogs.AnswerMessage(mrNo);
    dialogs.AnswerInput(QStringLiteral("Mail"));
    dialogs.AnswerInput(std::nullopt);
    dialogs.AnswerFile(QStringLiteral("/tmp/a.pdl"));

    EXPECT_EQ(dialogs.MessageBox(
                  {QStringLiteral("Really?"), QStringLiteral("Pardolin"), TMsgIcon::Warning, mbYes | mbNo}),
              mrNo);
    EXPECT_EQ(dialogs.InputBox(QStringLiteral("Pardolin"), QStringLiteral("Name:"), "old"), "Mail");
    // The second input answer is empty, so the box counts as cancelled and hands back its default.
    EXPECT_EQ(dialogs.InputBox(QStringLiteral("Pardolin"), QStringLiteral("Name:"), "old"), "old");
    TFileDialog open;
    open.Filter = QStringLiteral("Pardolin files (*.pdl)|*.pdl");
    open.InitialDir = QStringLiteral("/srv/");
    ASSERT_TRUE(dialogs.Execute(open));
    EXPECT_EQ(open.FileName, QStringLiteral("/tmp/a.pdl"));

    ASSERT_EQ(dialogs.Asked.size(), 4u);
    EXPECT_EQ(dialogs.Asked[0].Message.Buttons, mbYes | mbNo);
    EXPECT_EQ(dialogs.Asked[0].Message.Icon, TMsgIcon::Warning);
    EXPECT_EQ(dialogs.Asked[1].Default, "old");
    EXPECT_EQ(dialogs.Asked[1].Prompt, QStringLiteral("Name:"));
    EXPECT_EQ(dialogs.Asked[3].File.InitialDir, QStringLiteral("/srv/"));
    EXPECT_TRUE(dialogs.Asked[3].File.FileName.isEmpty()); // recorded as asked, before the answer
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST(TestDialogs, UnscriptedOrMismatchedRequestsAreCancelledAndListed)
{
    TTestDialogs dialogs;
    // Nothing is scripted, so the request gets the answer of a cancelled box and is listed as
    // unexpected.
    EXPECT_EQ(dialogs.MessageBox({QStringLiteral("Save?"), {}, TMsgIcon::None, mbYes | mbNo | mbCancel}),
              mrCancel);
    dialogs.AnswerFile(QStringLiteral("/tmp/x"));
    AnsiString value = "keep";
    // The next answer is for a file dialog and does not fit an input request. It is not used up,
    // so one answer stays pending, while the request is cancelled and value keeps its text.
    EXPECT_FALSE(dialogs.InputQuery(QStringLiteral("Pardolin"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, "keep");
    EXPECT_EQ(dialogs.Unexpected.size(), 2);
    EXPECT_EQ(dialogs.Pending(), 1u);
}

TEST(TestDialogs, UnencodableInputAnswerIsRefused)
{
    TTestDialogs dialogs;
    // This Cyrillic letter has no place in windows-1252. The refusal brings up a message of its
    // own, which takes the second answer, so both must be scripted in this order.
    dialogs.AnswerInput(QStringLiteral("\u0416urnal"));
    dialogs.AnswerMessage(mrOk);
    AnsiString value = "x";
    EXPECT_FALSE(dialogs.InputQuery(QStringLiteral("Pardolin"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, "x");
    ASSERT_EQ(dialogs.Asked.size(), 2u);
    EXPECT_TRUE(dialogs.Asked[1].Message.Text.contains(QStringLiteral("\u0416")));
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
}

TEST(TestDialogs, FormScriptWorksOnTheShownForm)
{
    TTestDialogs dialogs;
    QDialog form;
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    // The script runs while the form is shown, and what it does to the form decides the result of
    // ShowModal.
    dialogs.AnswerForm([ok](QDialog& shown) {
        EXPECT_TRUE(shown.isVisible());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.ShowModal(form), mrOk);
    dialogs.AnswerForm([](QDialog& shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.ShowModal(form), mrCancel);
    // This script does nothing, so the form would stay open for good; it is closed as cancelled
    // and listed instead.
    dialogs.AnswerForm([](QDialog&) {});
    EXPECT_EQ(dialogs.ShowModal(form), mrCancel);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(dialogs.Unexpected.size(), 1); // the form left open
    EXPECT_EQ(dialogs.Asked[0].FormClass, QStringLiteral("QDialog"));
}

TEST(Dialogs, MessageDlgCaptionsByKind)
{
    const struct
    {
        TMsgDlgType Type;
        const char* Caption;
        TMsgIcon Icon;
    } cases[] = {
        {TMsgDlgType::mtConfirmation, "Confirm", TMsgIcon::Question},
        {TMsgDlgType::mtWarning, "Warning", TMsgIcon::Warning},
        {TMsgDlgType::mtError, "Error", TMsgIcon::Error},
        {TMsgDlgType::mtInformation, "Information", TMsgIcon::Information},
    };
    for (const auto& c : cases) {
        // A new object for each case makes Asked[0] the request of that case.
        TTestDialogs dialogs;
        dialogs.AnswerMessage(mrYes);
        EXPECT_EQ(dialogs.MessageDlg(QStringLiteral("OK to overwrite /a?"), c.Type, mbYes | mbNo | mbCancel),
                  mrYes);
        EXPECT_EQ(dialogs.Asked[0].Message.Caption, QLatin1String(c.Caption));
        EXPECT_EQ(dialogs.Asked[0].Message.Icon, c.Icon);
    }
}

TEST(Dialogs, FiltersBecomeQtNameFilters)
{
    // Filters alternate descriptions and patterns between bars. The pattern is added in brackets
    // even if the description already shows one, semicolons become spaces, and *.* becomes *,
    // since in Qt *.* would leave out names without a dot. A description with no pattern after it
    // gives no filter.
    const struct
    {
        const char* Filter;
        QStringList Expected;
    } cases[] = {
        {"Pardolin files (*.pdl)|*.pdl|All Files (*.*)|*.*",
         {QStringLiteral("Pardolin files (*.pdl) (*.pdl)"), QStringLiteral("All Files (*.*) (*)")}},
        {"Text|*.txt;*.asc", {QStringLiteral("Text (*.txt *.asc)")}},
        {"Dangling description", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilters(QString::fromLatin1(c.Filter)), c.Expected) << c.Filter;
}

TEST(QtDialogs, MessageBoxShowsTheDataAndReturnsTheButton)
{
    TQtDialogs dialogs;
    const struct
    {
        QMessageBox::StandardButton Press;
        TModalResult Expected;
    } cases[] = {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}, {QMessageBox::Cancel, mrCancel}};
    for (const auto& c : cases) {
        // The handler must be queued before MessageBox is called, as that call blocks until a
        // button is pressed. Capturing c by reference works because the call ends within the same
        // turn of the loop.
        OnNextModal([&c](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Pardolin"));
            EXPECT_EQ(box->text(), QStringLiteral("File contents were changed. Save before closing?"));
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            box->button(c.Press)->click();
        });
        EXPECT_EQ(
            dialogs.MessageBox({QStringLiteral("File contents were changed. Save before closing?"),
                                QStringLiteral("Pardolin"), TMsgIcon::Warning, mbYes | mbNo | mbCancel}),
            c.Expected);
    }
}

// A message names files as they are called: a name that looks like markup is shown as it is,
// not rendered (what the box shows is what its text reads as to assistive technology too).
TEST(QtDialogs, MessageBoxShowsItsTextAsItIs)
{
    TQtDialogs dialogs;
    const QString names[] = {QStringLiteral("Failed to load /docs/<b>Bank</b>.pdl"),
                             QStringLiteral("Failed to save /docs/a&lt;b&gt;.pdl"),
                             QStringLiteral("OK to overwrite /docs/<img src=\"x\">.pdl?")};
    for (const QString& text : names) {
        SCOPED_TRACE(text.toStdString());
        QString shown;
        OnNextModal([&shown](QWidget* modal) {
            // Qt gives the label with the message text this object name.
            auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            QAccessibleInterface* shownAs = QAccessible::queryAccessibleInterface(label);
            ASSERT_NE(shownAs, nullptr);
            // The label's own text() would return the markup as written even if it were rendered.
            // The accessible name gives the text as it reads on the screen, so a rendered <b>
            // would be missing from it.
            shown = shownAs->text(QAccessible::Name);
            static_cast<QDialog*>(modal)->reject();
        });
        dialogs.MessageBox({text, QStringLiteral("Pardolin"), TMsgIcon::None, mbOK});
        EXPECT_EQ(shown.toStdString(), text.toStdString());
    }
}

// Enter presses the default button: the one asked for, else the first of the set as the
// platform's message boxes order their buttons (OK Cancel; Yes No Cancel; Yes No; Retry Cancel;
// Abort Retry Ignore).
TEST(QtDialogs, EnterPressesTheDefaultButtonOfEverySet)
{
    TQtDialogs dialogs;
    // A Default of 0 asks for no button in particular.
    const struct
    {
        TMsgButtons Buttons;
        TMsgButtons Default;
        TModalResult Expected;
    } cases[] = {
        {mbOK, 0, mrOk},
        {mbOK | mbCancel, 0, mrOk},
        {mbYes | mbNo, 0, mrYes},
        {mbYes | mbNo | mbCancel, 0, mrYes},
        {mbRetry | mbCancel, 0, mrRetry},
        {mbAbort | mbRetry | mbIgnore, 0, mrAbort},
        // A default the box asks for; one it does not show leaves the first.
        {mbYes | mbNo, mbNo, mrNo},
        {mbAbort | mbRetry | mbIgnore, mbIgnore, mrIgnore},
        {mbYes | mbNo, mbCancel, mrYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Buttons << " " << c.Default);
        // The key goes to the widget that has the focus, as it would for a user, so the test
        // covers the focus as well as the default mark.
        OnNextModal([](QWidget* modal) { QTest::keyClick(modal->focusWidget(), Qt::Key_Return); });
        EXPECT_EQ(dialogs.MessageBox({QStringLiteral("Question?"), QStringLiteral("Pardolin"),
                                      TMsgIcon::Warning, c.Buttons, c.Default}),
                  c.Expected);
    }
}

TEST(QtDialogs, InputBoxReturnsTypedTextOrTheDefault)
{
    TQtDialogs dialogs;
    OnNextModal([](QWidget* modal) {
        auto* box = qobject_cast<TInputQueryDlg*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->PromptLabel->text(), QStringLiteral("Enter folder name, please:"));
        EXPECT_EQ(box->Edit->text(), QStringLiteral("Old"));
        TypeText(box->Edit, QStringLiteral("Caf\u00e9")); // replaces the selected text
        QTest::keyClick(box->Edit, Qt::Key_Return);
    });
    // The typed text comes back in windows-1252, where é is the single byte E9.
    EXPECT_EQ(
        dialogs.InputBox(QStringLiteral("Pardolin"), QStringLiteral("Enter folder name, please:"), "Old"),
        "Caf\xe9");
    // Escape cancels, so the default is returned and not whatever the edit holds.
    OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.InputBox(QStringLiteral("Pardolin"), QStringLiteral("Name:"), "Old"), "Old");

    // A pasted name longer than an edit's usual 32767 characters is taken whole.
    const AnsiString longName(40000, 'n');
    OnNextModal([&longName](QWidget* modal) {
        auto* box = qobject_cast<TInputQueryDlg*>(modal);
        // The clipboard puts the whole name in as one insertion, so a length limit on the edit
        // would cut it here.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(longName));
        QTest::keyClick(box->Edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box->Edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.InputBox(QStringLiteral("Pardolin"), QStringLiteral("Name:"), "Old"), longName);
}

// Text the document cannot store: characters the code page has no place for (typed), or a
// zero character (pasted), which a document would cut the text at.
TEST(QtDialogs, InputBoxRefusesTextTheDocumentCannotStore)
{
    // The second text is built with its length of 8, because without it the string would end at
    // the zero character and the case would test nothing.
    const struct
    {
        QString Text;
        const char* Reason;
    } cases[] = {
        {QStringLiteral("\u041f\u0430\u0440\u043e\u043b\u044c"), "windows-1252"},
        {QString::fromUtf16(u"Bank\0Old", 8), "zero character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        // The box reports its refusals through the dialogs object it is given, so the message can
        // be answered and read here. One answer is enough, as the second press of OK is accepted.
        TTestDialogs messages;
        messages.AnswerMessage(mrOk);
        TInputQueryDlg box(messages, QStringLiteral("Pardolin"), QStringLiteral("Name:"), "");
        bool accepted = false;
        QObject::connect(&box, &QDialog::accepted, [&accepted] { accepted = true; });
        box.show();
        QGuiApplication::clipboard()->setText(c.Text);
        QTest::keyClick(box.Edit, Qt::Key_V, Qt::ControlModifier);
        // Makes sure the paste arrived whole; if the edit had dropped a character, the refusal
        // below would prove nothing.
        ASSERT_EQ(box.Edit->text(), c.Text);
        QTest::mouseClick(box.OKBtn, Qt::LeftButton);
        // A refusal leaves the box open with one message shown, so the user can correct the text.
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(box.isVisible());
        ASSERT_EQ(messages.Asked.size(), 1u);
        EXPECT_EQ(messages.Asked[0].Message.Caption, QStringLiteral("Pardolin"));
        EXPECT_TRUE(messages.Asked[0].Message.Text.contains(QString::fromLatin1(c.Reason)));
        box.Edit->setText(QStringLiteral("Paroles \u20ac"));
        QTest::mouseClick(box.OKBtn, Qt::LeftButton);
        EXPECT_TRUE(accepted);
        // The euro sign does have a place in windows-1252, at byte 80, so this text is accepted
        // although it is not plain ASCII.
        EXPECT_EQ(box.Value(), "Paroles \x80");
    }
}

// The window's Save dialog, opening in Dir.
TFileDialog SaveDialogIn(const QTemporaryDir& Dir)
{
    TFileDialog save;
    save.Kind = TFileDialog::Save;
    save.Filter = QStringLiteral("Pardolin files (*.pdl)|*.pdl|All Files (*.*)|*.*");
    save.DefaultExt = QStringLiteral("pdl");
    save.InitialDir = Dir.path();
    // ofPathMustExist is what makes the dialog refuse a name in a folder that is not there.
    save.Options = ofHideReadOnly | ofPathMustExist | ofShareAware;
    return save;
}

TEST(QtDialogs, FileDialogUsesFilterFolderAndDefaultExtension)
{
    QTemporaryDir dir;
    TQtDialogs dialogs;
    TFileDialog save = SaveDialogIn(dir);
    OnNextModal([&dir](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Both sides are resolved first, because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        EXPECT_EQ(dialog->nameFilters().size(), 2);
        // The options ask for no overwrite prompt, so Qt's own, which is on by default, has to be
        // switched off.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        dialog->selectFile(QStringLiteral("Bank"));
        static_cast<QDialog*>(dialog)->accept(); // protected in QFileDialog
    });
    ASSERT_TRUE(dialogs.Execute(save));
    // Only "Bank" was chosen; the ending comes from DefaultExt.
    EXPECT_EQ(QFileInfo(save.FileName).fileName(), QStringLiteral("Bank.pdl"));
    // Filters are counted from 1, so this is the first one.
    EXPECT_EQ(save.FilterIndex, 1);

    // The copy keeps the folder, the filter and the chosen name; only the kind and the options
    // differ.
    TFileDialog open = save;
    open.Kind = TFileDialog::Open;
    open.Options = ofPathMustExist | ofFileMustExist | ofShareAware;
    OnNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.Execute(open));
}

// "The path must exist": a name typed into a folder that is not there is refused with a
// message and the dialog comes back, as it was, for another name.
TEST(QtDialogs, SaveDialogRefusesAFolderThatDoesNotExist)
{
    QTemporaryDir dir;
    TQtDialogs dialogs;
    TFileDialog save = SaveDialogIn(dir);
    QStringList seen;
    const auto type = [](QWidget* modal, const QString& name) {
        // The name box is found by the object name it has in Qt's own file dialog, so this works
        // only with that dialog and not with a native one.
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    OnNextModal([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr);
        seen << QStringLiteral("file dialog");
        // Each step queues the next one before pressing Return, because that key press is what
        // leads to the next dialog. The nested lambdas capture by reference, which holds since
        // seen and type live in the test body until Execute returns.
        OnNextModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            seen << message->text();
            OnNextModal([&](QWidget* again) {
                ASSERT_NE(qobject_cast<QFileDialog*>(again), nullptr);
                seen << QStringLiteral("file dialog");
                type(again, QStringLiteral("Bank"));
            });
            QTest::keyClick(message, Qt::Key_Return);
        });
        type(modal, QStringLiteral("nosuch/Bank"));
    });
    ASSERT_TRUE(dialogs.Execute(save));
    EXPECT_EQ(QFileInfo(save.FileName).fileName(), QStringLiteral("Bank.pdl"));
    // The missing folder typed first must leave no trace: the name accepted in the end lies in the
    // folder the dialog started in.
    EXPECT_EQ(QDir(QFileInfo(save.FileName).path()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // The three entries are the first file dialog, the message and the file dialog that came back;
    // a different count prints the whole sequence.
    ASSERT_EQ(seen.size(), 3) << seen.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(seen[1].contains(QStringLiteral("nosuch"))) << seen[1].toStdString();
}

} // namespace
