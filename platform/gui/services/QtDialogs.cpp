/*
 * Turns toolkit-neutral requests for message boxes, text input and file names into modal Qt
 * dialogs, and their outcome back into the caller's terms. Flags and 1-based indexes are
 * translated on the way in and again on the way out. A cancelled input box or file dialog returns
 * false before anything is written back, so the caller's value or request stays as it was. The
 * input box checks its text when OK is pressed and reports a refusal through the same dialogs
 * service that opened it.
 */
#include "platform/gui/services/QtDialogs.h"
#include "platform/core/Wipe.h"
#include "platform/gui/TextLength.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// One row is read in both directions: from the caller's flag to the Qt button when the box is
// built, and from the clicked Qt button to the result afterwards.
struct TButtonMap
{
    TMsgButton Button;
    QMessageBox::StandardButton Qt;
    TModalResult Result;
};

// In the order the platform's message boxes show them, Cancel last (OK Cancel, Retry Cancel,
// Yes No Cancel): the first button of a set is its default.
constexpr TButtonMap Buttons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

QMessageBox::Icon QtIcon(TMsgIcon Icon)
{
    switch (Icon) {
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::None:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enumeration.
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

TModalResult TQtDialogs::MessageBox(const TMessageBox& Box)
{
    QMessageBox box(QtIcon(Box.Icon), Box.Caption, QString(), QMessageBox::NoButton, FParent);
    // The texts name files and quote what was typed: shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(Box.Text);
    if (!Box.Detail.isEmpty())
        box.setInformativeText(Box.Detail);
    QPushButton* first = nullptr;
    QPushButton* chosen = nullptr;
    for (const TButtonMap& map : Buttons) {
        // Box.Buttons is a bit mask, so several rows can match.
        if ((Box.Buttons & map.Button) == 0)
            continue;
        QPushButton* button = box.addButton(map.Qt);
        if (first == nullptr)
            first = button;
        // Stays null when the requested default is not among the buttons shown. For Yes, No and
        // Cancel, a default of No selects No, while a default of OK falls back to Yes.
        if (Box.DefaultButton == map.Button)
            chosen = button;
    }
    // An empty mask would leave a box with no button to answer it, so it gets OK.
    if (first == nullptr)
        first = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(chosen != nullptr ? chosen : first);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const TButtonMap& map : Buttons)
        if (map.Qt == clicked)
            return map.Result;
    // Reached when the box reports no button from the table, which counts as a cancel.
    return mrCancel;
}

bool TQtDialogs::InputQuery(const QString& Caption, const QString& Prompt, AnsiString& Value)
{
    TInputQueryDlg dialog(*this, Caption, Prompt, Value, FParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    AssignSecret(Value, dialog.Value());
    return true;
}

QStringList QtNameFilters(const QString& Filter)
{
    QStringList result;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Descriptions and patterns alternate, so the loop takes pairs and drops an unpaired last
    // piece; an empty filter gives an empty list. "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt
    // *.log)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // Qt would match "*.*" only against names that contain a dot.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // The description keeps the text it was given; the patterns go in a last pair of
        // parentheses, which is where Qt reads them from.
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return result;
}

bool TQtDialogs::Execute(TFileDialog& Dialog)
{
    QFileDialog dialog(FParent, Dialog.Title, Dialog.InitialDir);
    const bool save = Dialog.Kind == TFileDialog::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a new name, so the must-exist option counts only when opening.
    dialog.setFileMode(!save && (Dialog.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    // Qt asks before overwriting unless told not to, so the missing flag has to be turned into an
    // option.
    if ((Dialog.Options & ofOverwritePrompt) == 0)
        options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    const QStringList filters = QtNameFilters(Dialog.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1: with three filters, 2 selects filters[1], while 0 or 4 falls
        // back to filters[0].
        const qsizetype index =
            Dialog.FilterIndex >= 1 && Dialog.FilterIndex <= filters.size() ? Dialog.FilterIndex - 1 : 0;
        dialog.selectNameFilter(filters[index]);
    }
    dialog.setDefaultSuffix(Dialog.DefaultExt);
    if (!Dialog.FileName.isEmpty())
        dialog.selectFile(Dialog.FileName);
    // The same dialog object is run again after a refusal. The loop ends only with a cancel or an
    // accepted name.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        // The dialog takes a name in a folder that is not there; with "the path must exist"
        // it is refused and the dialog comes back for another name.
        const QString name = dialog.selectedFiles().constFirst();
        // Only the folder part is tested: for "/data/new/a.pdl" it is "/data/new" that must be a
        // folder.
        if ((Dialog.Options & ofPathMustExist) == 0 || QFileInfo(QFileInfo(name).path()).isDir()) {
            Dialog.FileName = name;
            break;
        }
        MessageBox({QStringLiteral("%1\nThe folder does not exist. Check the path and try again.")
                        .arg(QDir::toNativeSeparators(name)),
                    dialog.windowTitle(), TMsgIcon::Warning, mbOK});
    }
    // The reverse of the selection above: filters[1] is stored as 2. If the dialog names no filter
    // from the list, FilterIndex keeps its old value.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0)
        Dialog.FilterIndex = static_cast<std::int32_t>(chosen + 1);
    return true;
}

TModalResult TQtDialogs::ShowModal(QDialog& Form)
{
    return ModalResultOf(Form.exec());
}

TInputQueryDlg::TInputQueryDlg(TDialogs& Dialogs, const QString& Caption, const QString& Prompt,
                               const AnsiString& Value, QWidget* Parent)
    : QDialog(Parent), FDialogs(Dialogs)
{
    setWindowTitle(Caption);
    PromptLabel = new QLabel(Prompt, this);
    Edit = new QLineEdit(AnsiToQString(Value), this);
    AllowTextLength(Edit, qsizetype(Value.size())); // a longer name is kept whole
    // Typing at once replaces the old text.
    Edit->selectAll();
    // A mnemonic marked with "&" in the prompt moves the focus to the edit.
    PromptLabel->setBuddy(Edit);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    // accept is virtual and overridden here, so the text checks run before the dialog can close
    // with OK. Enter takes the same way, as OK is the default button.
    connect(OKBtn, &QPushButton::clicked, this, &TInputQueryDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TInputQueryDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PromptLabel);
    layout->addWidget(Edit);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

AnsiString TInputQueryDlg::Value() const
{
    // Text that cannot be converted comes back as an empty string, the same as an empty edit. Only
    // after an accepted dialog can the two be told apart, because accept refuses such text.
    return TryQStringToAnsi(Edit->text()).value_or(AnsiString());
}

void TInputQueryDlg::accept()
{
    // The second check runs only if the first passes, so one press of OK is refused for one reason
    // at a time. Returning without the base call keeps the dialog open with the text still in the
    // edit.
    if (RefuseUnencodable(FDialogs, windowTitle(), Edit, QStringLiteral("The text"), Edit->text()) ||
        RefuseZeroCharacter(FDialogs, windowTitle(), Edit, QStringLiteral("The text"), Edit->text()))
        return;
    QDialog::accept();
}
