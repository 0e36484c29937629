/*
 * Drives the record, password and about dialogs the way a user would, with simulated keys, clicks
 * and pastes, and checks what ends up in the record, in the message boxes and in the list of
 * opened addresses. Each test builds its dialog on the stack. Where the dialog runs modally, the
 * test first queues a callback with AnswerForm, and ShowModal then runs it against the open form.
 * Record tests move data in a circle: LoadFromEntry fills the fields from a TEntryRec, the
 * callback edits them, and SaveToEntry writes them back. The fixtures hold the scripted dialogs
 * and the shell recorder, so both collect entries for the length of one test, and tests with
 * several cases clear them or count from a remembered size.
 */
#include "app/About.h"
#include "app/AppResources.h"
#include "app/frmPassword.h"
#include "app/frmRecProp.h"
#include "controls/OxURLLabel.h"
#include "platform/gui/services/Registry.h"
#include "platform/gui/services/Shell.h"
#include "platform/gui/services/TempSettings.h"
#include "platform/gui/services/TestDialogs.h"
#include "platform/gui/services/TypeText.h"
#include "platform/gui/SecretText.h"
#include "platform/gui/TextLength.h"
#include "support/TestAllocator.h"

#include <QAccessible>
#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records what the shell was asked to open while it lives.
class TShellRecorder
{
public:
    // Only one hook is in force at a time, so the one found here is kept and put back at the end.
    // Recorders that overlap must therefore end in the reverse order of their creation.
    TShellRecorder()
    {
        // The hook holds a pointer to this object, so a recorder must stay where it was built: a
        // copy or a moved one would leave the hook writing to the first object.
        FPrevious = SetShellOpenHook([this](const QString& Target) { Opened << Target; });
    }
    ~TShellRecorder() { SetShellOpenHook(FPrevious); }
    // The targets in the order they were opened, exactly as the hook received them.
    QStringList Opened;

private:
    TShellOpenHook FPrevious;
};

// Every label shows its whole text and lies inside its parent.
void ExpectNothingClipped(QWidget* Form)
{
    // findChildren searches the whole tree, so labels inside panels are checked too, each against
    // its direct parent and not against the form.
    for (QLabel* label : Form->findChildren<QLabel*>()) {
        // A label that shows a picture has no text to cut off, so only its place is checked.
        if (label->pixmap().isNull()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        const QWidget* parent = label->parentWidget();
        // A child's geometry is given in its parent's coordinates, so the parent's area is taken
        // as a rectangle starting at 0,0 and not as the parent's own geometry, which is relative
        // to the grandparent.
        EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(label->geometry()))
            << label->text().toStdString();
    }
}

TEntryRec SampleRecord()
{
    TEntryRec entry;
    entry.SiteName = "Bank";
    entry.URL = "https://bank.example.org/";
    entry.UserName = "jdoe";
    entry.Account = "12-345";
    entry.Password = "s3cr\xe9t";
    entry.Info = "first line\r\nsecond line";
    return entry;
}

// Fixture for the record dialog. A form keeps only a pointer to the record it edits, so in each
// test the record has to outlive the calls of LoadFromEntry and SaveToEntry.
class RecPropsForm : public testing::Test
{
protected:
    // Runs before each test body, so the resources are ready before the first form is built.
    void SetUp() override { InitAppResources(); }
    // Shows the dialog for Entry, types Typed at the end of the memo, presses OK and stores
    // the fields into Entry.
    void TypeAtTheEndOfTheInfo(TEntryRec& Entry, const QString& Typed)
    {
        // Goes through the whole cycle with a form of its own, so the caller sees only what came
        // back into Entry.
        TRecPropsForm form(Dialogs);
        form.Entry = &Entry;
        form.LoadFromEntry();
        // Queued before ShowModal, which does not return until the dialog is closed. The captured
        // references stay valid because form and Typed outlive that call.
        Dialogs.AnswerForm([&form, &Typed](QDialog&) {
            form.InfoMemo->setFocus();
            form.InfoMemo->moveCursor(QTextCursor::End);
            TypeText(form.InfoMemo, Typed);
            QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        });
        // A failed ASSERT leaves only this helper, not the test that called it. Callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE so that they stop as well and do not go on to check a
        // record that was never stored.
        ASSERT_EQ(Dialogs.ShowModal(form), mrOk);
        form.SaveToEntry();
    }
    // Its Asked list grows with every dialog or message shown during the test, so a test that
    // shows several compares with the size it had before.
    TTestDialogs Dialogs;
    TShellRecorder Shell;
};

TEST_F(RecPropsForm, LayoutCaptionsAndTabOrder)
{
    TRecPropsForm form(Dialogs);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Record properties"));
    // The outer size is only a lower bound, while the controls below must sit at exact places.
    EXPECT_GE(form.width(), 417);
    EXPECT_GE(form.height(), 265);
    EXPECT_EQ(form.Panel->geometry(), QRect(8, 8, 401, 217));
    EXPECT_EQ(form.SiteNameEdit->geometry(), QRect(104, 16, 281, 21));
    EXPECT_EQ(form.URLEdit->geometry(), QRect(104, 40, 225, 21));
    EXPECT_EQ(form.GoBtn->geometry(), QRect(336, 40, 49, 21));
    EXPECT_EQ(form.InfoMemo->geometry(), QRect(104, 136, 281, 65));
    EXPECT_EQ(form.OKBtn->geometry(), QRect(134, 235, 75, 25));
    EXPECT_EQ(form.CancelBtn->geometry(), QRect(214, 235, 75, 25));
    EXPECT_TRUE(form.OKBtn->isDefault());
    const QStringList captions = {QStringLiteral("Site/Program name:"), QStringLiteral("Location/address:"),
                                  QStringLiteral("User name:"),         QStringLiteral("Account #:"),
                                  QStringLiteral("Password:"),          QStringLiteral("Additional info:")};
    for (const QString& caption : captions) {
        // Labels are found by caption because the form gives no member for them. A caption that
        // has changed leaves the pointer null, and the ASSERT stops the test before it is used.
        QLabel* label = nullptr;
        for (QLabel* candidate : form.Panel->findChildren<QLabel*>())
            if (candidate->text() == caption)
                label = candidate;
        ASSERT_NE(label, nullptr) << caption.toStdString();
        // All captions are right-aligned to the same edge: x plus width is 101, which leaves 3
        // pixels before the fields at 104.
        EXPECT_EQ(label->x() + label->width(), 101) << caption.toStdString(); // exclusive right edge
    }
    // Assistive technology names each field by its label.
    QWidget* fields[] = {form.SiteNameEdit, form.URLEdit, form.UNameEdit, form.AcctEdit, form.PswEdit, form.InfoMemo};
    // Pairs fields[i] with captions[i], so both lists must keep the same order and length.
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(fields[i])->text(QAccessible::Name), captions[i]);
    ExpectNothingClipped(&form);

    // Focus moves by Tab only among visible widgets, so the form is shown before the walk begins.
    form.show();
    form.SiteNameEdit->setFocus();
    // The Go and Show buttons are not in this list: Tab goes from the address straight to the user
    // name, and from the password straight to the memo.
    QWidget* expected[] = {form.URLEdit, form.UNameEdit, form.AcctEdit, form.PswEdit, form.InfoMemo};
    for (QWidget* next : expected) {
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(form.focusWidget(), next);
    }
}

TEST_F(RecPropsForm, GoFollowsTheAddressFromTheMomentTheDialogIsFilled)
{
    TRecPropsForm form(Dialogs);
    TEntryRec entry;
    form.Entry = &entry;
    form.LoadFromEntry();
    form.show();
    // An empty address gives Go nothing to open, so it is disabled right after filling, before any
    // text change by the user.
    EXPECT_FALSE(form.GoBtn->isEnabled());
    // One typed character is enough to enable Go, and removing it disables Go again. The state
    // follows the text and does not check whether the address is valid.
    QTest::keyClicks(form.URLEdit, QStringLiteral("x"));
    EXPECT_TRUE(form.GoBtn->isEnabled());
    QTest::keyClick(form.URLEdit, Qt::Key_Backspace);
    EXPECT_FALSE(form.GoBtn->isEnabled());

    TEntryRec withAddress = SampleRecord();
    // The same form is pointed at another record and filled again, which must refresh the button
    // as well as the texts.
    form.Entry = &withAddress;
    form.LoadFromEntry();
    EXPECT_TRUE(form.GoBtn->isEnabled());
    // Go opens the address as it stands in the field, before OK.
    QTest::keyClicks(form.URLEdit, QStringLiteral("login"));
    QTest::mouseClick(form.GoBtn, Qt::LeftButton);
    EXPECT_EQ(Shell.Opened, QStringList{QStringLiteral("https://bank.example.org/login")});
    // Go reads the field and not the record. The record still has the old address because
    // SaveToEntry was not called.
    EXPECT_EQ(withAddress.URL, "https://bank.example.org/");
}

// An address the desktop is not given (it could make it run a program, or it is broken and would
// open some other site) is refused with a word rather than by doing nothing.
TEST_F(RecPropsForm, GoSaysSoWhenItDoesNotOpenAnAddress)
{
    const char* const notWebOrMail = "Only web and mail addresses (http, https, ftp and mailto) are opened.";
    const char* const notValid = "The address could not be opened: it is not a valid address.";
    const struct
    {
        const char* Address;
        const char* Refusal; // null when the address is opened
    } cases[] = {{"https://bank.example.org/", nullptr},
                 {"bank.example.org", nullptr},
                 {"mailto:ann@example.org", nullptr},
                 {"bank.example.org/login?name=a b", nullptr},
                 {"file:///usr/bin/xterm", notWebOrMail},
                 {"/usr/bin/xterm", notWebOrMail},
                 {"smb://server/share", notWebOrMail},
                 {"https://bank.exa mple.org/", notValid},
                 {"http://", notValid},
                 {"https://my bank@example.org/", notValid},
                 {"   ", notValid}};
    // Each case gets a new record and form, while the recorder and the dialogs belong to the
    // fixture and carry over from case to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        TEntryRec entry;
        entry.URL = c.Address;
        TRecPropsForm form(Dialogs);
        form.Entry = &entry;
        form.LoadFromEntry();
        // Drops the address opened by the previous case, so that the list can be compared as a
        // whole.
        Shell.Opened.clear();
        // Messages from earlier cases stay in Asked, so the check below is for growth: by one when
        // the address is refused, by none when it is opened.
        const std::size_t asked = Dialogs.Asked.size();
        const bool opened = c.Refusal == nullptr;
        if (!opened)
            Dialogs.AnswerMessage(mrOk);
        QTest::mouseClick(form.GoBtn, Qt::LeftButton);
        // The hook must receive the address just as it was written. For example, bank.example.org
        // arrives without a scheme added, and the space in name=a b is not encoded.
        EXPECT_EQ(Shell.Opened, opened ? QStringList{QString::fromLatin1(c.Address)} : QStringList());
        // An ASSERT, because back() below must not be called on an empty list or read the message
        // of an earlier case.
        ASSERT_EQ(Dialogs.Asked.size(), asked + (opened ? 0 : 1));
        if (!opened) {
            EXPECT_EQ(Dialogs.Asked.back().Message.Text, QString::fromLatin1(c.Refusal));
        }
    }

    // A web address the desktop has no program for (the test platform opens nothing).
    const TShellOpenHook recorder = SetShellOpenHook(nullptr);
    TEntryRec entry;
    entry.URL = "https://bank.example.org/";
    TRecPropsForm form(Dialogs);
    form.Entry = &entry;
    form.LoadFromEntry();
    Dialogs.AnswerMessage(mrOk);
    QTest::mouseClick(form.GoBtn, Qt::LeftButton);
    // Puts the fixture's recorder back before anything else can be opened. Clearing the hook was
    // needed to reach the real opening path, which the recorder otherwise replaces.
    SetShellOpenHook(recorder);
    EXPECT_EQ(Dialogs.Asked.back().Message.Text,
              QStringLiteral("The address could not be opened: the desktop has no program for it."));
}

TEST_F(RecPropsForm, EnterPressesTheFocusedButtonAndOkFromAField)
{
    // Each row tells which widget has the focus when Enter is pressed and which one of the effects
    // must follow: an address opened, the password shown, or the dialog closed with a result.
    const struct
    {
        const char* Focus;
        // A function and not a pointer to the widget, since the form of each case does not exist
        // yet when the table is built.
        QWidget* (*Field)(TRecPropsForm&);
        int Result; // the dialog's result; -1 while it stays open
        bool Opened;
        bool Shown;
    } cases[] = {
        {"Go", [](TRecPropsForm& F) -> QWidget* { return F.GoBtn; }, -1, true, false},
        {"Show", [](TRecPropsForm& F) -> QWidget* { return F.ShowPswBtn; }, -1, false, true},
        {"Cancel", [](TRecPropsForm& F) -> QWidget* { return F.CancelBtn; }, QDialog::Rejected, false, false},
        {"address", [](TRecPropsForm& F) -> QWidget* { return F.URLEdit; }, QDialog::Accepted, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Focus);
        Shell.Opened.clear();
        TEntryRec entry = SampleRecord();
        TRecPropsForm form(Dialogs);
        form.Entry = &entry;
        form.LoadFromEntry();
        // A new QDialog has the result 0, which is also the value of Rejected. Starting from -1
        // tells a dialog that is still open from one that was cancelled.
        form.setResult(-1);
        form.show();
        form.activateWindow();
        // Without an active window the focus set below might not take effect, and the key would
        // then test the wrong widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QWidget* focus = c.Field(form);
        focus->setFocus();
        ASSERT_EQ(form.focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(form.result(), c.Result);
        // The dialog must stay visible exactly in the rows whose result is still -1, here Go and
        // Show.
        EXPECT_EQ(form.isVisible(), c.Result == -1);
        EXPECT_EQ(Shell.Opened, c.Opened ? QStringList{QStringLiteral("https://bank.example.org/")} : QStringList());
        EXPECT_EQ(form.PswEdit->echoMode(), c.Shown ? QLineEdit::Normal : QLineEdit::Password);
    }
}

TEST_F(RecPropsForm, OkStoresEveryFieldAndKeepsLineBreaks)
{
    TRecPropsForm form(Dialogs);
    TEntryRec entry;
    form.Entry = &entry;
    form.LoadFromEntry();
    Dialogs.AnswerForm([&form](QDialog&) {
        // The five single-line fields share one loop. The memo is typed separately because its
        // line breaks are made with the Return key.
        const std::pair<QWidget*, QString> typed[] = {
            {form.SiteNameEdit, QStringLiteral("Mail")},
            {form.URLEdit, QStringLiteral("mail.example.org")},
            {form.UNameEdit, QStringLiteral("j.doe")},
            {form.AcctEdit, QStringLiteral("42")},
            {form.PswEdit, QStringLiteral("p\u00e4ss w\u20acrd")},
        };
        for (const auto& [field, text] : typed)
            TypeText(field, text);
        form.InfoMemo->setFocus();
        QTest::keyClicks(form.InfoMemo, QStringLiteral("one"));
        QTest::keyClick(form.InfoMemo, Qt::Key_Return);
        QTest::keyClicks(form.InfoMemo, QStringLiteral("two"));
        QTest::keyClick(form.InfoMemo, Qt::Key_Return);
        // Two Returns in a row leave an empty line, which must come back as two CR LF pairs side
        // by side.
        QTest::keyClick(form.InfoMemo, Qt::Key_Return);
        QTest::keyClicks(form.InfoMemo, QStringLiteral("four"));
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    });
    ASSERT_EQ(Dialogs.ShowModal(form), mrOk);
    form.SaveToEntry();
    EXPECT_EQ(entry.SiteName, "Mail");
    EXPECT_EQ(entry.URL, "mail.example.org");
    EXPECT_EQ(entry.UserName, "j.doe");
    EXPECT_EQ(entry.Account, "42");
    EXPECT_EQ(entry.Password, "p\xe4ss w\x80rd");
    // Every break is stored as CR LF, though the memo itself holds plain line feeds.
    EXPECT_EQ(entry.Info, "one\r\ntwo\r\n\r\nfour");
    EXPECT_TRUE(Dialogs.Unexpected.isEmpty());

    // Read back, the lines are the memo's lines again.
    TRecPropsForm again(Dialogs);
    again.Entry = &entry;
    again.LoadFromEntry();
    // Four blocks: one, two, the empty line and four. A carriage return taken for a break of its
    // own would give more.
    EXPECT_EQ(again.InfoMemo->document()->blockCount(), 4);
    EXPECT_EQ(again.InfoMemo->toPlainText(), QStringLiteral("one\ntwo\n\nfour"));
}

TEST_F(RecPropsForm, OkKeepsEveryCharacterShownAsItWas)
{
    // Every byte of the code page but the two line-break bytes, in each of the six fields.
    AnsiString every;
    // Starts at 1 because the dialog refuses a zero character, as a later test shows. Without CR
    // and LF, 253 of the 255 remaining bytes are left.
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n')
            every += char(byte);
    TEntryRec entry;
    for (AnsiString* field : {&entry.SiteName, &entry.URL, &entry.UserName, &entry.Account, &entry.Password,
                              &entry.Info})
        *field = every;
    // A non-breaking space typed at the end of the memo is kept as one too.
    ASSERT_NO_FATAL_FAILURE(TypeAtTheEndOfTheInfo(entry, QStringLiteral("10\u00a0000")));
    // The five fields that were not edited must survive the trip through Unicode and back byte for
    // byte, control characters and unassigned bytes included.
    for (const AnsiString* field : {&entry.SiteName, &entry.URL, &entry.UserName, &entry.Account, &entry.Password})
        EXPECT_EQ(*field, every);
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the three zeros would become part of the escape.
    EXPECT_EQ(entry.Info, every + "10\xa0"
                                  "000");
    // The single entry in Asked is the dialog itself, so OK stored the record without any message.
    EXPECT_TRUE(Dialogs.Asked.size() == 1u && Dialogs.Unexpected.isEmpty());
}

TEST_F(RecPropsForm, OkKeepsLongTextsWhole)
{
    // Longer than the 32767 characters an edit takes unless told otherwise, and than what may be
    // typed or pasted into an empty field.
    static_assert(70000 > MaxTypedLength);
    TEntryRec entry;
    const struct
    {
        AnsiString* Field;
        char Fill;
    } fields[] = {{&entry.SiteName, 's'}, {&entry.URL, 'u'},      {&entry.UserName, 'n'},
                  {&entry.Account, 'a'},  {&entry.Password, 'p'}, {&entry.Info, 'i'}};
    // Each text is 70003 bytes long. A different fill letter per field shows up fields that were
    // swapped, and the ending shows up a text that was cut.
    for (const auto& f : fields)
        *f.Field = AnsiString(70000, f.Fill) + "end";
    // A copy taken before the dialog runs, used further down to tell what typing has added.
    const TEntryRec before = entry;
    TRecPropsForm form(Dialogs);
    form.Entry = &entry;
    form.LoadFromEntry();
    Dialogs.AnswerForm([&form](QDialog&) { QTest::mouseClick(form.OKBtn, Qt::LeftButton); });
    ASSERT_EQ(Dialogs.ShowModal(form), mrOk);
    form.SaveToEntry();
    // (Compared whole, but reported by length: the texts are too long to print.)
    for (const auto& f : fields)
        EXPECT_TRUE(*f.Field == AnsiString(70000, f.Fill) + "end")
            << f.Fill << ": " << f.Field->size() << " bytes";

    // Typing at the end of a long field adds to it.
    TRecPropsForm again(Dialogs);
    again.Entry = &entry;
    again.LoadFromEntry();
    again.show();
    again.URLEdit->setFocus();
    // Puts the cursor at the end without selecting anything, as typing over a selection would
    // replace the text.
    again.URLEdit->end(false);
    QTest::keyClicks(again.URLEdit, QStringLiteral("/x"));
    again.SaveToEntry();
    // The typed characters are added even though the field already holds more than MaxTypedLength,
    // so that limit must not lock a field which was filled with a longer text.
    EXPECT_TRUE(entry.URL == before.URL + "/x") << entry.URL.size() << " bytes";

    // What is pasted into a field is bounded: an edit lays its whole text out at each repaint.
    TEntryRec empty;
    TRecPropsForm fresh(Dialogs);
    fresh.Entry = &empty;
    fresh.LoadFromEntry();
    // insert puts the text in as user input would arrive, under the edit's length limit. Of three
    // times the limit, exactly the first MaxTypedLength characters are kept.
    fresh.SiteNameEdit->insert(QString(3 * MaxTypedLength, QLatin1Char('x')));
    EXPECT_EQ(fresh.SiteNameEdit->text().size(), MaxTypedLength);
}

TEST_F(RecPropsForm, OkKeepsLineBreaksOfAnUntouchedInfoAsStored)
{
    // Stored additional info whose line breaks are not all CR LF, as a file may hold them.
    const AnsiString stored[] = {"one\ntwo", "one\rtwo", "one\r\r\ntwo", "end\r", "\n\nlast", "a\n\r\nb"};
    for (const AnsiString& info : stored) {
        // PrintToString shows the control characters as escapes, so a failure tells which kind of
        // line break was lost.
        SCOPED_TRACE(testing::PrintToString(info));
        TEntryRec entry = SampleRecord();
        entry.Info = info;
        TRecPropsForm form(Dialogs);
        form.Entry = &entry;
        form.LoadFromEntry();
        Dialogs.AnswerForm([&form](QDialog&) {
            // Another field is edited; the memo only gets and loses the focus.
            form.InfoMemo->setFocus();
            // Moving the focus into the memo and out again must not count as an edit, or the line
            // breaks would be rewritten.
            form.SiteNameEdit->setFocus();
            QTest::keyClicks(form.SiteNameEdit, QStringLiteral(" 2"));
            QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        });
        ASSERT_EQ(Dialogs.ShowModal(form), mrOk);
        form.SaveToEntry();
        EXPECT_EQ(entry.SiteName, "Bank 2");
        // The memo cannot tell a lone CR or LF from CR LF once the text is shown, so equality here
        // means that the stored bytes were kept and not rebuilt from the memo.
        EXPECT_EQ(entry.Info, info);
    }

    // Once the memo is edited, its lines are stored with CR LF.
    TEntryRec entry = SampleRecord();
    entry.Info = "one\ntwo";
    // One character typed at the end counts as an edit of the whole text, so the break between the
    // first two lines changes from LF to CR LF as well.
    ASSERT_NO_FATAL_FAILURE(TypeAtTheEndOfTheInfo(entry, QStringLiteral("!")));
    EXPECT_EQ(entry.Info, "one\r\ntwo!");
}

TEST_F(RecPropsForm, CancelAndEscLeaveTheRecordUnchanged)
{
    TEntryRec entry = SampleRecord();
    const TEntryRec before = entry;
    // Both rounds use the same record, so a change made by either way of closing would be seen at
    // the end.
    for (const bool useEsc : {false, true}) {
        TRecPropsForm form(Dialogs);
        form.Entry = &entry;
        form.LoadFromEntry();
        Dialogs.AnswerForm([&form, useEsc](QDialog& shown) {
            form.SiteNameEdit->setFocus();
            QTest::keyClicks(form.SiteNameEdit, QStringLiteral(" changed"));
            form.InfoMemo->setPlainText(QStringLiteral("other"));
            if (useEsc)
                QTest::keyClick(&shown, Qt::Key_Escape);
            else
                QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
        });
        EXPECT_EQ(Dialogs.ShowModal(form), mrCancel);
    }
    // SaveToEntry is not called after a cancel. These checks therefore show that editing and
    // closing the dialog do not write to the record by themselves.
    EXPECT_EQ(entry.SiteName, before.SiteName);
    EXPECT_EQ(entry.Info, before.Info);
    EXPECT_EQ(entry.Password, before.Password);
}

// Text the document cannot store is refused, the first field's first, naming the field and
// never showing a secret; the dialog stays open with the focus on that field. Characters the
// code page cannot hold are typed; a zero character comes pasted (a document keeps a text only
// up to one, so the rest would be gone once the file is opened again).
TEST_F(RecPropsForm, TextTheDocumentCannotStoreIsRefusedAndTheDialogStaysOpen)
{
    struct TField
    {
        QWidget* (*Field)(TRecPropsForm&);
        QString Text;
        const char* Name;
        QString Shown; // what the message repeats of the text; empty: nothing (a secret, a zero)
    };
    // The length is given because the text has a zero inside: without it, reading would stop after
    // SEC. The three letters, the zero and three more letters make 7.
    const QString zeroSecret = QString::fromUtf16(u"SEC\0RET", 7);
    const struct
    {
        const char* Case;
        bool Paste;
        TField First, Second;
    } cases[] = {
        {"code page",
         false,
         {[](TRecPropsForm& F) -> QWidget* { return F.UNameEdit; },
          QStringLiteral("\u0418\u0432\u0430\u043d"), "The user name", QStringLiteral("\u0418")},
         {[](TRecPropsForm& F) -> QWidget* { return F.PswEdit; }, QStringLiteral("\u5bc6"), "The password",
          QString()}},
        {"zero character",
         true,
         {[](TRecPropsForm& F) -> QWidget* { return F.PswEdit; }, zeroSecret, "The password", QString()},
         {[](TRecPropsForm& F) -> QWidget* { return F.InfoMemo; }, QString::fromUtf16(u"line\0rest", 9),
          "The additional info", QString()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A fresh set of dialogs for each case hides the fixture's own, so messages and unexpected
        // dialogs are counted per case.
        TTestDialogs dialogs;
        TRecPropsForm form(dialogs);
        TEntryRec entry;
        form.Entry = &entry;
        form.LoadFromEntry();
        form.show();
        // Both fields get their bad text before the first OK. Only then does the order of the
        // refusals show that the first field is reported first.
        for (const TField* f : {&c.First, &c.Second}) {
            QWidget* field = f->Field(form);
            field->setFocus();
            if (c.Paste) {
                // The zero character goes through the clipboard and Ctrl+V, the way such a text
                // can reach a field in practice.
                QGuiApplication::clipboard()->setText(f->Text);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            } else {
                TypeText(field, f->Text);
            }
        }
        bool accepted = false;
        // The signal tells acceptance apart from other ways of closing the form, which is shown
        // without ShowModal here and so returns no result.
        QObject::connect(&form, &QDialog::accepted, [&accepted] { accepted = true; });
        for (const TField* f : {&c.First, &c.Second}) {
            // The answer has to be queued before the click, because the message comes up while the
            // click is being handled.
            dialogs.AnswerMessage(mrOk);
            const std::size_t asked = dialogs.Asked.size();
            QTest::mouseClick(form.OKBtn, Qt::LeftButton);
            EXPECT_FALSE(accepted);
            EXPECT_TRUE(form.isVisible());
            ASSERT_EQ(dialogs.Asked.size(), asked + 1);
            const QString message = dialogs.Asked.back().Message.Text;
            EXPECT_TRUE(message.startsWith(QString::fromLatin1(f->Name))) << message.toStdString();
            // For a text that must stay hidden, the part before its zero is looked for, SEC for
            // example. Without a zero, indexOf gives -1 and left then returns the whole text.
            if (f->Shown.isEmpty())
                EXPECT_FALSE(message.contains(f->Text.left(f->Text.indexOf(QChar(0)))))
                    << "the text is not repeated";
            else
                EXPECT_TRUE(message.contains(f->Shown));
            // The focus must be on the refused field so that the user can mend it at once. The
            // lines below do that, so the next click gets as far as the second field.
            EXPECT_EQ(form.focusWidget(), f->Field(form));
            // Mended, the next one is refused (or, after the last, OK closes the dialog).
            if (auto* line = qobject_cast<QLineEdit*>(f->Field(form)))
                line->setText(QStringLiteral("mended"));
            else
                form.InfoMemo->setPlainText(QStringLiteral("mended"));
        }
        // With both fields mended no answer is queued, so this click has to close the dialog
        // without a message.
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_TRUE(accepted);
        form.SaveToEntry();
        // The password is one of the two bad fields in both cases, so the mended text shows that
        // SaveToEntry took the field's last content.
        EXPECT_EQ(entry.Password, "mended");
        EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    }
}

// Undo and Redo in the masked password take back and bring back the last edit, as in the
// other fields; undo right after filling changes nothing.
TEST_F(RecPropsForm, UndoInTheMaskedPasswordTakesBackTheLastEditOnly)
{
    TEntryRec entry = SampleRecord();
    const AnsiString stored = entry.Password;
    TRecPropsForm form(Dialogs);
    form.Entry = &entry;
    form.LoadFromEntry();
    Dialogs.AnswerForm([&form](QDialog&) {
        form.PswEdit->setFocus();
        ASSERT_EQ(form.PswEdit->echoMode(), QLineEdit::Password);
        // Filling the field must not be left as a step to undo. If it were, this key would empty
        // the password, and OK would then store the empty one.
        QTest::keyClick(form.PswEdit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(form.PswEdit->text(), QStringLiteral("s3cr\u00e9t"));
        form.PswEdit->end(false);
        QTest::keyClicks(form.PswEdit, QStringLiteral("x"));
        QTest::keyClick(form.PswEdit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(form.PswEdit->text(), QStringLiteral("s3cr\u00e9t"));
        // Redo brings back only the typed x, so the text is again one character longer than the
        // stored password.
        QTest::keyClick(form.PswEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(form.PswEdit->text(), QStringLiteral("s3cr\u00e9tx"));
        // Takes the x back once more, so that OK has to store the password unchanged. The field
        // must still be masked after all these steps.
        QTest::keyClick(form.PswEdit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(form.PswEdit->echoMode(), QLineEdit::Password);
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    });
    ASSERT_EQ(Dialogs.ShowModal(form), mrOk);
    form.SaveToEntry();
    EXPECT_EQ(entry.Password, stored);
}

TEST_F(RecPropsForm, UndoFromTheMaskedPasswordsMenuTakesBackTheLastEditOnly)
{
    TEntryRec entry = SampleRecord();
    TRecPropsForm form(Dialogs);
    form.Entry = &entry;
    form.LoadFromEntry();
    form.show();
    form.PswEdit->setFocus();
    form.PswEdit->end(false);
    QTest::keyClicks(form.PswEdit, QStringLiteral("x"));
    // The event carries both the position within the edit and the same point on the screen, since
    // the menu is placed by the latter.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), form.PswEdit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form.PswEdit, &event);
    // The menu is open but does not block, so the test can fetch it as the active popup and work
    // its actions directly.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // value(0) gives null for an empty menu, where indexing would read past the end. The ASSERT
    // below then reports it.
    QAction* undo = menu->actions().value(0);
    ASSERT_NE(undo, nullptr);
    // The text is copied while the menu is open, so nothing of the menu is used after it closes.
    const QString chosen = undo->text();
    undo->trigger();
    menu->close();
    // Only the beginning is compared because the menu text may go on with the shortcut.
    EXPECT_TRUE(chosen.startsWith(QStringLiteral("&Undo"))) << chosen.toStdString();
    EXPECT_EQ(form.PswEdit->text(), QStringLiteral("s3cr\u00e9t"));
    EXPECT_EQ(form.PswEdit->echoMode(), QLineEdit::Password);
}

TEST_F(RecPropsForm, PasswordIsMaskedUntilShown)
{
    TRecPropsForm form(Dialogs);
    TEntryRec entry = SampleRecord();
    form.Entry = &entry;
    form.LoadFromEntry();
    form.show();
    EXPECT_EQ(form.PswEdit->echoMode(), QLineEdit::Password);
    QTest::mouseClick(form.ShowPswBtn, Qt::LeftButton);
    EXPECT_EQ(form.PswEdit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form.PswEdit->text(), QStringLiteral("s3cr\u00e9t"));
    // Masking on each filling keeps a password that was shown for one record from leaving the next
    // one readable. The button's checked state has to go back too, or its next click would do the
    // opposite of what it shows.
    form.LoadFromEntry(); // a new filling masks it again
    EXPECT_EQ(form.PswEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.ShowPswBtn->isChecked());
}

// The texts OK replaces, and the dialog's own copy of the notes, are wiped before they are freed.
TEST_F(RecPropsForm, TextsItReplacesOrKeepsAreWipedBeforeTheyAreFreed)
{
    TEntryRec entry = SampleRecord();
    entry.Password = "old-SECRET-MARK-password";
    entry.Info = "notes with a SECRET-MARK-of their own";
    {
        // The watch is declared outside the block of the form, so what the form's destructor frees
        // is still watched.
        const TFreedSecretWatch watch("SECRET-MARK-");
        {
            TRecPropsForm form(Dialogs);
            form.Entry = &entry;
            form.LoadFromEntry();
            // The new password does not contain the mark. A marked text freed from here on comes
            // from the old password or from a copy of the notes.
            SetSecretText(form.PswEdit, QStringLiteral("a new password, longer than the old one"));
            form.SaveToEntry(); // the notes untouched: stored again as they were
        }
        // Asked after the form is gone but while the record lives: the record still holds the
        // marked notes, and they are not counted because they have not been freed.
        EXPECT_FALSE(watch.FreedUnwiped());
    }
    EXPECT_EQ(entry.Password, "a new password, longer than the old one");
    EXPECT_EQ(entry.Info, "notes with a SECRET-MARK-of their own");
}

// Whether assistive technology's notices pass through a handler (the secret-text guard's)
// each time Edit's text changes.
class TGuardWatch
{
public:
    // The connection holds a pointer to this object and lasts as long as Edit does, so the watch
    // must not be moved, and Edit's text must not change after the watch is gone.
    explicit TGuardWatch(QLineEdit* Edit)
    {
        QObject::connect(Edit, &QLineEdit::textChanged, [this] {
            // Qt gives the current handler only as the return value of installing another one.
            // Null is installed for a moment to read it, and the handler is put back at once so
            // that the notices go on as before.
            const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
            QAccessible::installUpdateHandler(handler);
            Guarded.push_back(handler != nullptr);
        });
    }
    // One entry for each change of the text, true when a handler was installed at that moment.
    std::vector<bool> Guarded;
};

// Every change of a masked password's text (filled in, typed, undone from the keyboard or the
// menu) reaches assistive technology masked.
TEST_F(RecPropsForm, MaskedPasswordChangesOnlyUnderTheSecretTextGuard)
{
    TEntryRec entry = SampleRecord();
    TRecPropsForm form(Dialogs);
    // Set up before LoadFromEntry, so that the filling is recorded as the first change.
    TGuardWatch watch(form.PswEdit);
    form.Entry = &entry;
    form.LoadFromEntry();
    form.show();
    form.PswEdit->setFocus();
    QTest::keyClicks(form.PswEdit, QStringLiteral("x"));
    QTest::keyClick(form.PswEdit, Qt::Key_Z, Qt::ControlModifier);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), form.PswEdit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form.PswEdit, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Redo is found by the start of its text and not by its place in the menu. If it were missing,
    // the text and the count below would both be wrong.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("&Redo")))
            action->trigger();
    menu->close();
    EXPECT_EQ(form.PswEdit->text(), QStringLiteral("s3cr\u00e9tx"));
    // The four changes are the filling, the typed x, the undo by key and the redo from the menu.
    EXPECT_EQ(watch.Guarded, (std::vector<bool>{true, true, true, true}));

    TPasswordDlg dlg(Dialogs);
    TGuardWatch password(dlg.Password), confirmation(dlg.ConfPassword);
    dlg.show();
    // Each key is a change of its own, so two letters give two entries in the first field and one
    // letter gives one in the second.
    QTest::keyClicks(dlg.Password, QStringLiteral("ab"));
    QTest::keyClicks(dlg.ConfPassword, QStringLiteral("c"));
    EXPECT_EQ(password.Guarded, (std::vector<bool>{true, true}));
    EXPECT_EQ(confirmation.Guarded, (std::vector<bool>{true}));
}

// Fixture for the password dialog, which serves both for opening a file, with the confirmation
// hidden, and for saving one, with both fields shown.
class PasswordDlg : public testing::Test
{
protected:
    void SetUp() override { InitAppResources(); }
    TTestDialogs Dialogs;
};

TEST_F(PasswordDlg, MaskedFieldsLayoutAndConfirmationPair)
{
    TPasswordDlg dlg(Dialogs);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("File Password"));
    EXPECT_GE(dlg.width(), 233);
    EXPECT_GE(dlg.height(), 134);
    EXPECT_EQ(dlg.Password->geometry(), QRect(8, 27, 217, 21));
    EXPECT_EQ(dlg.ConfPassword->geometry(), QRect(8, 75, 217, 21));
    EXPECT_EQ(dlg.OKBtn->geometry(), QRect(70, 107, 75, 25));
    EXPECT_EQ(dlg.CancelBtn->geometry(), QRect(150, 107, 75, 25));
    EXPECT_EQ(dlg.ConfLabel->text(), QStringLiteral("Confirm password:"));
    // Assistive technology names the two fields by their labels.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.Password)->text(QAccessible::Name), "Enter password:");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.ConfPassword)->text(QAccessible::Name), "Confirm password:");
    ExpectNothingClipped(&dlg);
    // A pasted password longer than an edit's usual 32767 characters is taken whole: cut
    // short, it would not open the document it enciphered.
    const QString longPassword(40000, QLatin1Char('p'));
    // Both fields need the same treatment: were only one of them to cut a long password, the two
    // could never match.
    for (QLineEdit* edit : {dlg.Password, dlg.ConfPassword}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '*');
        QGuiApplication::clipboard()->setText(longPassword);
        // Pasting goes through the edit's length limit, which setText would not show in the same
        // way for input by a user.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text().size(), longPassword.size());
        // Empties the field for the parts below, which type into it and compare the whole text.
        edit->clear();
    }

    // Opening: the confirmation is hidden, the password has the focus, OK takes it.
    dlg.ConfLabel->hide();
    // Without the confirmation, Tab goes from the password straight to OK, and OK accepts the
    // password although the hidden field is empty.
    dlg.ConfPassword->hide();
    Dialogs.AnswerForm([&dlg](QDialog&) {
        EXPECT_EQ(dlg.focusWidget(), dlg.Password);
        QTest::keyClicks(dlg.Password, QStringLiteral("open sesame"));
        QTest::keyClick(dlg.Password, Qt::Key_Tab);
        EXPECT_EQ(dlg.focusWidget(), dlg.OKBtn);
        // The key is sent to the password field, not to the focused OK button, so this checks that
        // Enter in the field accepts the dialog.
        QTest::keyClick(dlg.Password, Qt::Key_Return);
    });
    EXPECT_EQ(Dialogs.ShowModal(dlg), mrOk);
    EXPECT_EQ(dlg.Password->text(), QStringLiteral("open sesame"));

    // Saving: both fields in tab order, Cancel closes with Cancel.
    dlg.Password->clear();
    // The same dialog object is used again, so showing the two widgets must be enough to bring the
    // confirmation back into the tab order.
    dlg.ConfLabel->show();
    dlg.ConfPassword->show();
    Dialogs.AnswerForm([&dlg](QDialog&) {
        QTest::keyClicks(dlg.Password, QStringLiteral("a"));
        QTest::keyClick(dlg.Password, Qt::Key_Tab);
        EXPECT_EQ(dlg.focusWidget(), dlg.ConfPassword);
        QTest::keyClicks(dlg.ConfPassword, QStringLiteral("b"));
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    });
    // The two texts differ, yet Cancel closes the dialog with no message, and the fields can still
    // be read afterwards.
    EXPECT_EQ(Dialogs.ShowModal(dlg), mrCancel);
    EXPECT_EQ(dlg.ConfPassword->text(), QStringLiteral("b"));
    EXPECT_TRUE(Dialogs.Unexpected.isEmpty());
}

TEST_F(PasswordDlg, PasswordTheCodePageCannotHoldIsRefused)
{
    TPasswordDlg dlg(Dialogs);
    dlg.show();
    // Cyrillic letters, none of which the code page has. TypeText enters them as typed input and
    // not through setText.
    TypeText(dlg.Password, QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"));
    bool accepted = false;
    QObject::connect(&dlg, &QDialog::accepted, [&accepted] { accepted = true; });
    Dialogs.AnswerMessage(mrOk);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].Message.Caption, QStringLiteral("File Password"));
    // The password's first letter must not appear in the message, so that no part of the secret is
    // shown on the screen.
    EXPECT_FALSE(Dialogs.Asked[0].Message.Text.contains(QStringLiteral("\u043f")));
    // The sharp s is outside ASCII but within the code page, so the refusal depends on the code
    // page and not on plain ASCII. Both fields now hold the same text, and OK accepts it.
    dlg.Password->setText(QStringLiteral("pa\u00df"));
    TypeText(dlg.ConfPassword, QStringLiteral("pa\u00df"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(accepted);
}

// A confirmation the code page cannot hold, under a password it can, is refused as the
// confirmation: the message names that field, where the focus goes, and shows none of it.
TEST_F(PasswordDlg, ConfirmationTheCodePageCannotHoldIsRefusedAsTheConfirmation)
{
    TPasswordDlg dlg(Dialogs);
    dlg.show();
    TypeText(dlg.Password, QStringLiteral("pass"));
    // Only the first two letters are outside the code page, so a single bad character is enough
    // for a refusal.
    TypeText(dlg.ConfPassword, QStringLiteral("\u043f\u0430ss"));
    Dialogs.AnswerMessage(mrOk);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    const QString message = Dialogs.Asked[0].Message.Text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("The confirmation "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("\u043f")));
    EXPECT_EQ(dlg.focusWidget(), dlg.ConfPassword);
}

class AboutBox : public testing::Test
{
protected:
    void SetUp() override { InitAppResources(); }
    TTempSettings Settings;
    TShellRecorder Shell;
};

TEST_F(AboutBox, ContentsAndLinks)
{
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    // The title bar has no close button, which leaves OK and Esc as the ways out that the next
    // test checks.
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_GE(box.width(), 298);
    EXPECT_GE(box.height(), 213);
    EXPECT_EQ(box.Panel->geometry(), QRect(8, 8, 281, 169));
    EXPECT_EQ(box.ProgramIcon->geometry(), QRect(16, 16, 32, 32));
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Pardolin 1.0"));
    EXPECT_TRUE(box.ProductName->font().bold());
    EXPECT_EQ(box.ProductName->font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(box.HomePageLabel->text(), QStringLiteral("Visit Pardolin's Homepage"));
    EXPECT_EQ(box.HomePageLabel->pos(), QPoint(88, 88));
    EXPECT_EQ(box.MailLabel->text(), QStringLiteral("Write a letter to the author"));
    EXPECT_EQ(box.MailLabel->pos(), QPoint(88, 120));
    EXPECT_EQ(box.OrLabel->text(), QStringLiteral("or"));
    EXPECT_EQ(box.BuiltWithLabel->text(), QStringLiteral("Built with OxPack"));
    EXPECT_EQ(box.BuiltWithLabel->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // The label's width depends on its text and font, so its centre is compared with the middle of
    // the panel: 281 / 2 gives 140.
    EXPECT_EQ(box.BuiltWithLabel->geometry().center().x(), box.Panel->width() / 2);
    EXPECT_EQ(box.OKButton->geometry(), QRect(118, 186, 65, 26));
    ExpectNothingClipped(&box);
    EXPECT_EQ(box.HomePageLabel->URL(), DefaultHomePageURL);
    EXPECT_TRUE(std::string_view(box.MailLabel->URL()).starts_with("mailto:"));

    box.show();
    // OK has the focus at first, so Enter closes the box and does not follow a link.
    EXPECT_EQ(box.focusWidget(), box.OKButton);
    QTest::mouseClick(box.HomePageLabel, Qt::LeftButton);
    QTest::mouseClick(box.MailLabel, Qt::LeftButton);
    // The two targets must come in the order of the clicks, so links that were exchanged would be
    // noticed.
    EXPECT_EQ(Shell.Opened, (QStringList{QString::fromLatin1(DefaultHomePageURL),
                                         QString::fromLatin1(DefaultAuthorMailURL)}));
}

TEST_F(AboutBox, OkAndEscCloseTheBox)
{
    for (const bool useEsc : {false, true}) {
        TAboutBox box;
        TTestDialogs dialogs;
        // Esc goes to the dialog, while Space goes to the OK button, so the two rounds take
        // different paths to the same end.
        dialogs.AnswerForm([&box, useEsc](QDialog& shown) {
            if (useEsc)
                QTest::keyClick(&shown, Qt::Key_Escape);
            else
                QTest::keyClick(box.OKButton, Qt::Key_Space);
        });
        dialogs.ShowModal(box);
        EXPECT_FALSE(box.isVisible());
        EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    }
}

// Tab reaches each link after OK; Enter or Space follows it and leaves the box open, where
// Enter on OK closes it.
TEST_F(AboutBox, KeyboardFollowsTheLinks)
{
    TAboutBox box;
    TTestDialogs dialogs;
    QStringList focused;
    // The callback captures by reference and runs only inside ShowModal, so the object names given
    // after this statement are already in place when it reads them.
    dialogs.AnswerForm([&](QDialog& shown) {
        // The walk starts at OK, which has the focus when the box opens, so the first Tab lands on
        // the home page link.
        QTest::keyClick(&shown, Qt::Key_Tab);
        focused << shown.focusWidget()->objectName();
        QTest::keyClick(shown.focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible());
        QTest::keyClick(&shown, Qt::Key_Tab);
        focused << shown.focusWidget()->objectName();
        QTest::keyClick(shown.focusWidget(), Qt::Key_Space);
        QTest::keyClick(&shown, Qt::Key_Tab);
        focused << shown.focusWidget()->objectName();
        // The third Tab has come back round to OK, so this same key now closes the box, where on
        // the first link it opened an address.
        QTest::keyClick(shown.focusWidget(), Qt::Key_Return);
    });
    box.HomePageLabel->setObjectName(QStringLiteral("home"));
    box.MailLabel->setObjectName(QStringLiteral("mail"));
    box.OKButton->setObjectName(QStringLiteral("ok"));
    dialogs.ShowModal(box);
    EXPECT_EQ(focused, (QStringList{QStringLiteral("home"), QStringLiteral("mail"), QStringLiteral("ok")}));
    EXPECT_EQ(Shell.Opened, (QStringList{QString::fromLatin1(DefaultHomePageURL),
                                         QString::fromLatin1(DefaultAuthorMailURL)}));
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
}

TEST_F(AboutBox, LinksComeFromTheSettingsWhenSet)
{
    {
        // The inner block ends the registry object before the box is built, so the box reads the
        // values from the settings and not through an object that is still open.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Software\\Tavrik\\Pardolin"), true));
        registry.WriteString(QStringLiteral("HomePageURL"),
                             QStringLiteral("https://mirror.example.net/pardolin"));
        // Two spaces stand for a value that is set but blank, which must count the same as no
        // value.
        registry.WriteString(QStringLiteral("AuthorMailURL"), QStringLiteral("  "));
    }
    TAboutBox box;
    EXPECT_EQ(box.HomePageLabel->URL(), "https://mirror.example.net/pardolin");
    EXPECT_EQ(box.MailLabel->URL(), DefaultAuthorMailURL); // blank: the default
}

TEST(URLCursor, HandWithItsHotSpotRegisteredAs1458)
{
    InitAppResources();
    TOxURLLabel label(QStringLiteral("link"));
    // The cursor is fetched by its number after InitAppResources, which the tests call before
    // using it.
    const QCursor cursor = CursorFor(crURLCursor);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(13, 9));
    ASSERT_FALSE(cursor.bitmap().isNull());
    EXPECT_EQ(cursor.bitmap().size(), QSize(32, 32));
    // The hot spot is the finger tip: opaque there, nothing opaque above it.
    const QImage mask = cursor.mask().toImage();
    // The mask has only two pixel values. Comparing with the corner, which lies outside the hand,
    // avoids relying on which of the two means opaque.
    EXPECT_EQ(mask.pixelIndex(13, 9) != mask.pixelIndex(0, 0), true);
    // Checks the nine full rows above the hot spot, y from 0 to 8, or 288 pixels. One of them
    // differing from the corner would mean that the tip lies higher than the point that clicks.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(mask.pixelIndex(x, y), mask.pixelIndex(0, 0)) << x << "," << y;
    // The label must use the same cursor on its own, without the form setting it.
    EXPECT_EQ(label.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(label.cursor().hotSpot(), QPoint(13, 9));
}

} // namespace
