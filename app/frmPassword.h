#pragma once
// The file password dialog: the password, and its confirmation when a document is saved.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TDialogs;

class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    // Dialogs reports text that the document's code page cannot hold.
    explicit TPasswordDlg(TDialogs& Dialogs, QWidget* Parent = nullptr);

    QLineEdit* Password;
    QLabel* ConfLabel;
    QLineEdit* ConfPassword;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Refuses a password the code page cannot hold; the dialog then stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TDialogs& FDialogs;
};

// The one password dialog, made at start-up and reused for every save and open.
extern TPasswordDlg* PasswordDlg;
