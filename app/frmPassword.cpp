/*
 * Builds the password dialog at fixed pixel positions and checks its text before it may close. The
 * constructor makes the widgets once; showEvent then prepares the window at each showing, and
 * accept, reached from OK, closes it only when the text can be encoded. The two fields are not
 * compared here, so an accepted dialog does not mean that they match.
 */
#include "app/frmPassword.h"

#include "app/FormTools.h"
#include "platform/gui/SecretText.h"
#include "platform/gui/TextLength.h"
#include "platform/gui/services/Dialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>


TPasswordDlg* PasswordDlg = nullptr;

TPasswordDlg::TPasswordDlg(TDialogs& Dialogs, QWidget* Parent) : QDialog(Parent), FDialogs(Dialogs)
{
    setWindowTitle(QStringLiteral("File Password"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(FormFont("MS Sans Serif", -11));

    QLabel* passwordLabel = PlaceLabel(this, QStringLiteral("Enter password:"), 8, 9);
    Password = new TSecretLineEdit(this);
    Password->setGeometry(8, 27, 217, 21);
    Password->setEchoMode(QLineEdit::Password);
    ConfLabel = PlaceLabel(this, QStringLiteral("Confirm password:"), 8, 57);
    ConfPassword = new TSecretLineEdit(this);
    ConfPassword->setGeometry(8, 75, 217, 21);
    ConfPassword->setEchoMode(QLineEdit::Password);
    // The labels name their fields for assistive technology.
    passwordLabel->setBuddy(Password);
    ConfLabel->setBuddy(ConfPassword);
    for (QLineEdit* edit : {Password, ConfPassword}) {
        // Not cut at Qt's 32767 characters: a longer password (pasted, or set by the command-line
        // companion) must open the document it enciphered.
        AllowTextLength(edit);
        // The desktop must not keep what is typed here.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    }

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(70, 107, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(150, 107, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TPasswordDlg::reject);

    setTabOrder(Password, ConfPassword);
    setTabOrder(ConfPassword, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    SetClientSize(this, 233, 134);
}

void TPasswordDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Centres the frame, title bar included, in the area that panels leave free: a 240x160 frame
    // in 1920x1040 at the origin goes to (840, 440). With no screen the position stays as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The dialog is reused, so the focus may still be on the button that closed it last time.
    Password->setFocus(Qt::OtherFocusReason);
}

void TPasswordDlg::accept()
{
    if (RefuseUnencodable(FDialogs, windowTitle(), Password, QStringLiteral("The password"), Password->text(),
                          true))
        return;
    // Text left in a hidden confirmation must not block OK, since the user could not see or
    // correct it. isHidden tells only whether the field itself was hidden, whatever the state of
    // the dialog.
    if (!ConfPassword->isHidden() &&
        RefuseUnencodable(FDialogs, windowTitle(), ConfPassword, QStringLiteral("The confirmation"),
                          ConfPassword->text(), true))
        return;
    QDialog::accept();
}
