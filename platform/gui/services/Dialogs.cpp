/*
 * Builds the simpler dialogs on the virtual MessageBox and InputQuery, so whichever TDialogs is in
 * use answers them. The two Refuse functions check a text before it is stored: false means it
 * passed, true means a warning was shown and the caller should not go on.
 */
#include "platform/gui/services/Dialogs.h"
#include "platform/core/Wipe.h"

#include <QDialog>
#include <QWidget>

TModalResult ModalResultOf(int DialogResult)
{
    // QDialog::Rejected is 0, which a plain cast would turn into mrNone. QDialog::Accepted is 1
    // and already equals mrOk; other results pass through by number.
    if (DialogResult == QDialog::Rejected)
        return mrCancel;
    return static_cast<TModalResult>(DialogResult);
}

AnsiString TDialogs::InputBox(const QString& Caption, const QString& Prompt, const AnsiString& Default)
{
    AnsiString value = Default;
    if (!InputQuery(Caption, Prompt, value)) {
        SecureWipe(value); // a copy of Default
        return Default;
    }
    return value;
}

QString MsgDlgCaption(TMsgDlgType Type)
{
    switch (Type) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enum.
        break;
    }
    return QStringLiteral("Confirm");
}

TModalResult TDialogs::MessageDlg(const QString& Text, TMsgDlgType Type, TMsgButtons Buttons)
{
    // Indexed by Type's value, so the order must follow TMsgDlgType: mtError is 1 and picks
    // Icons[1], Error. A new kind needs an entry here.
    static constexpr TMsgIcon Icons[] = {TMsgIcon::Warning, TMsgIcon::Error, TMsgIcon::Information,
                                         TMsgIcon::Question};
    return MessageBox({Text, MsgDlgCaption(Type), Icons[static_cast<int>(Type)], Buttons});
}

bool RefuseUnencodable(TDialogs& Dialogs, const QString& Caption, QWidget* Field, const QString& FieldName,
                       const QString& Text, bool Secret)
{
    const QString bad = UnencodableCharacters(Text);
    if (bad.isEmpty())
        return false;
    // The arguments go to one arg() call, which fills all places in a single pass; with chained
    // calls, a "%2" inside FieldName would itself be replaced.
    const QString text =
        Secret ? QStringLiteral("%1 cannot be stored: it holds characters that the document's code page (%2) "
                                "has no place for. Change the text and try again.")
                     .arg(FieldName, AnsiCodePage())
               : QStringLiteral("%1 cannot be stored: the document's code page (%2) has no place for "
                                "the character(s) \u201c%3\u201d. Change the text and try again.")
                     .arg(FieldName, AnsiCodePage(), bad);
    Dialogs.MessageBox({text, Caption, TMsgIcon::Warning, mbOK});
    // The focus moves only once MessageBox has returned; Field may be null when there is nothing
    // to focus.
    if (Field != nullptr)
        Field->setFocus(Qt::OtherFocusReason);
    return true;
}

bool RefuseZeroCharacter(TDialogs& Dialogs, const QString& Caption, QWidget* Field, const QString& FieldName,
                         const QString& Text)
{
    // A QString carries its length, so a zero in the middle is found; an empty text passes.
    if (!Text.contains(QChar(0)))
        return false;
    Dialogs.MessageBox({QStringLiteral("%1 cannot be stored: it holds a zero character, which the document "
                                       "cannot keep. Change the text and try again.")
                            .arg(FieldName),
                        Caption, TMsgIcon::Warning, mbOK});
    if (Field != nullptr)
        Field->setFocus(Qt::OtherFocusReason);
    return true;
}
