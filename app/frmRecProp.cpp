#include "app/frmRecProp.h"

#include "app/FormTools.h"
#include "app/LogoStrs.h"
#include "platform/core/Wipe.h"
#include "platform/gui/SecretText.h"
#include "platform/gui/TextLength.h"
#include "platform/gui/services/Dialogs.h"
#include "platform/gui/services/Shell.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>


namespace {

constexpr const char* SNotOpened = "Only web and mail addresses (http, https, ftp and mailto) are opened.";
constexpr const char* SNoProgram = "The address could not be opened: the desktop has no program for it.";
constexpr const char* SNotValid = "The address could not be opened: it is not a valid address.";

QLineEdit* PlaceEdit(QWidget* Parent, const QString& Caption, int Top, int Width, QLineEdit* Edit = nullptr)
{
    QLineEdit* edit = Edit ? Edit : new QLineEdit(Parent);
    AllowTextLength(edit);
    edit->setGeometry(104, Top, Width, 21);
    PlaceLabelRightAligned(Parent, Caption, 101, Top, 21)->setBuddy(edit);
    return edit;
}

// The memo's text with each line break as '\n'. The document's own plain text would also turn
// every non-breaking space into a plain one.
QString MemoText(const QPlainTextEdit* Memo)
{
    QString text = Memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

AnsiString MemoToEntryText(const QString& Text)
{
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QStringToAnsi(text);
}

QString EntryTextToMemo(const AnsiString& Text)
{
    QString text = AnsiToQString(Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

TRecPropsForm::TRecPropsForm(TDialogs& Dialogs, QWidget* Owner) : QDialog(Owner), FDialogs(Dialogs)
{
    setWindowTitle(QStringLiteral("Record properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(FormFont("MS Sans Serif", -11));

    Panel = new QFrame(this);
    Panel->setGeometry(8, 8, 401, 217);
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Sunken);
    Panel->setLineWidth(1);

    SiteNameEdit = PlaceEdit(Panel, QStringLiteral("Site/Program name:"), 16, 281);
    URLEdit = PlaceEdit(Panel, QStringLiteral("Location/address:"), 40, 225);
    UNameEdit = PlaceEdit(Panel, QStringLiteral("User name:"), 64, 281);
    AcctEdit = PlaceEdit(Panel, QStringLiteral("Account #:"), 88, 281);
    // The password is masked until asked for, like the view's password column.
    PswEdit = PlaceEdit(Panel, QStringLiteral("Password:"), 112, 225, new TSecretLineEdit(Panel));
    PswEdit->setEchoMode(QLineEdit::Password);
    InfoMemo = new QPlainTextEdit(Panel);
    InfoMemo->setGeometry(104, 136, 281, 65);
    InfoMemo->setTabChangesFocus(true);
    // As the edits' labels, it names its field for assistive technology.
    PlaceLabelRightAligned(Panel, QStringLiteral("Additional info:"), 101, 136, 21)->setBuddy(InfoMemo);

    GoBtn = new QPushButton(QStringLiteral("Go"), Panel);
    GoBtn->setGeometry(336, 40, 49, 21);
    // Enter presses the button that has the focus, as it does OK's and Cancel; elsewhere OK.
    GoBtn->setAutoDefault(true);
    ShowPswBtn = new QPushButton(QStringLiteral("Show"), Panel);
    ShowPswBtn->setGeometry(336, 112, 49, 21);
    ShowPswBtn->setCheckable(true);
    ShowPswBtn->setAutoDefault(true);
    connect(URLEdit, &QLineEdit::textChanged, this, &TRecPropsForm::URLEditChange);
    connect(GoBtn, &QPushButton::clicked, this, &TRecPropsForm::GoBtnClick);
    PswEdit->installEventFilter(this);
    connect(PswEdit, &QLineEdit::textEdited, this, &TRecPropsForm::PswEdited);
    connect(ShowPswBtn, &QPushButton::toggled, this,
            [this](bool Shown) { PswEdit->setEchoMode(Shown ? QLineEdit::Normal : QLineEdit::Password); });

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(134, 235, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(214, 235, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &TRecPropsForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TRecPropsForm::reject);

    QWidget* order[] = {SiteNameEdit, URLEdit, UNameEdit,  AcctEdit, PswEdit,
                        InfoMemo,     GoBtn,   ShowPswBtn, OKBtn,    CancelBtn};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    SetClientSize(this, 417, 265);
    URLEditChange();
}

TRecPropsForm::~TRecPropsForm()
{
    SecureWipe(FLoadedInfo);
    WipePswSteps(0);
}

void TRecPropsForm::LoadFromEntry()
{
    // A stored text longer than what may be typed is shown whole, so that OK does not cut it.
    const std::pair<QLineEdit*, const AnsiString*> fields[] = {{SiteNameEdit, &Entry->SiteName},
                                                               {URLEdit, &Entry->URL},
                                                               {UNameEdit, &Entry->UserName},
                                                               {AcctEdit, &Entry->Account},
                                                               {PswEdit, &Entry->Password}};
    for (const auto& [edit, text] : fields)
        AllowTextLength(edit, qsizetype(text->size()));
    SiteNameEdit->setText(AnsiToQString(Entry->SiteName));
    URLEdit->setText(AnsiToQString(Entry->URL));
    UNameEdit->setText(AnsiToQString(Entry->UserName));
    AcctEdit->setText(AnsiToQString(Entry->Account));
    SetSecretText(PswEdit, AnsiToQString(Entry->Password));
    WipePswSteps(0);
    FPswSteps = QStringList{PswEdit->text()};
    FPswStep = 0;
    InfoMemo->setPlainText(EntryTextToMemo(Entry->Info));
    AssignSecret(FLoadedInfo, Entry->Info);
    FShownInfo = MemoText(InfoMemo);
    ShowPswBtn->setChecked(false);
    URLEditChange(); // also when the address was already the text shown
}

void TRecPropsForm::SaveToEntry()
{
    AssignSecret(Entry->SiteName, QStringToAnsi(SiteNameEdit->text()));
    AssignSecret(Entry->URL, QStringToAnsi(URLEdit->text()));
    AssignSecret(Entry->UserName, QStringToAnsi(UNameEdit->text()));
    AssignSecret(Entry->Account, QStringToAnsi(AcctEdit->text()));
    AssignSecret(Entry->Password, QStringToAnsi(PswEdit->text()));
    const QString info = MemoText(InfoMemo);
    // A lone CR or LF, or CR CR LF, stays as it was stored unless the text was changed.
    AssignSecret(Entry->Info, info == FShownInfo ? FLoadedInfo : MemoToEntryText(info));
}

void TRecPropsForm::URLEditChange()
{
    GoBtn->setEnabled(!URLEdit->text().isEmpty());
}

void TRecPropsForm::GoBtnClick()
{
    // The desktop is given well-formed web and mail links only; doing nothing for any other
    // address, or when the desktop cannot open it, would look like a fault.
    const QUrl url = ShellOpenUrl(URLEdit->text());
    const char* refusal = nullptr;
    if (!url.isValid())
        refusal = SNotValid;
    else if (!IsShellOpenAllowed(url))
        refusal = SNotOpened;
    else if (!ShellOpen(URLEdit->text()))
        refusal = SNoProgram;
    if (refusal != nullptr)
        FDialogs.MessageBox({QString::fromLatin1(refusal), QString::fromLatin1(SAppCaption), TMsgIcon::Information,
                             mbOK});
}

// A masked edit's own Undo empties it whole (and Redo then brings nothing back), so one Ctrl+Z
// after a typo would lose the stored password. The masked password keeps its own steps instead;
// unmasking it even for a moment would hand the text to input methods and screen readers.
void TRecPropsForm::PswEdited(const QString& Text)
{
    WipePswSteps(FPswStep + 1); // the steps undone are gone for good
    FPswSteps.resize(FPswStep + 1);
    FPswSteps.append(Text);
    ++FPswStep;
}

void TRecPropsForm::WipePswSteps(qsizetype From)
{
    for (qsizetype i = From; i < FPswSteps.size(); ++i)
        WipeUnsharedText(FPswSteps[i]);
}

void TRecPropsForm::PswUndo()
{
    if (FPswStep > 0)
        SetSecretText(PswEdit, FPswSteps[--FPswStep]);
}

void TRecPropsForm::PswRedo()
{
    if (FPswStep + 1 < FPswSteps.size())
        SetSecretText(PswEdit, FPswSteps[++FPswStep]);
}

bool TRecPropsForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != PswEdit || PswEdit->echoMode() != QLineEdit::Password)
        return QDialog::eventFilter(Watched, Event);
    if (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const bool undo = key->matches(QKeySequence::Undo);
        if (undo || key->matches(QKeySequence::Redo)) {
            Event->accept();
            if (Event->type() == QEvent::KeyPress)
                undo ? PswUndo() : PswRedo();
            return true;
        }
    }
    // The edit's own menu, its Undo and Redo taking the same steps.
    if (Event->type() == QEvent::ContextMenu) {
        QMenu* menu = PswEdit->createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            if (disconnect(action, SIGNAL(triggered()), PswEdit, SLOT(undo()))) {
                connect(action, &QAction::triggered, this, &TRecPropsForm::PswUndo);
                action->setEnabled(FPswStep > 0);
            } else if (disconnect(action, SIGNAL(triggered()), PswEdit, SLOT(redo()))) {
                connect(action, &QAction::triggered, this, &TRecPropsForm::PswRedo);
                action->setEnabled(FPswStep + 1 < FPswSteps.size());
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        GuardSecretTextWhileAlive(menu);
        menu->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TRecPropsForm::accept()
{
    const struct
    {
        QWidget* Field;
        const char* Name;
        QString Text;
        bool Secret = false;
    } fields[] = {
        {SiteNameEdit, "The site or program name", SiteNameEdit->text()},
        {URLEdit, "The location or address", URLEdit->text()},
        {UNameEdit, "The user name", UNameEdit->text()},
        {AcctEdit, "The account number", AcctEdit->text(), true},
        {PswEdit, "The password", PswEdit->text(), true},
        {InfoMemo, "The additional info", MemoText(InfoMemo)},
    };
    for (const auto& field : fields) {
        if (RefuseUnencodable(FDialogs, windowTitle(), field.Field, QString::fromLatin1(field.Name),
                              field.Text, field.Secret))
            return;
        if (RefuseZeroCharacter(FDialogs, windowTitle(), field.Field, QString::fromLatin1(field.Name),
                                field.Text))
            return;
    }
    QDialog::accept();
}
