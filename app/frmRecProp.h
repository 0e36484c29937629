#pragma once
// The record properties dialog: the six texts of one record, and "Go" to open its address.

#include "store/EntryRec.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDialogs;

class TRecPropsForm : public QDialog
{
    Q_OBJECT
public:
    // Dialogs reports text that the document's code page cannot hold.
    explicit TRecPropsForm(TDialogs& Dialogs, QWidget* Owner = nullptr);
    // The copies of the entry's texts it keeps are wiped.
    ~TRecPropsForm() override;

    // The entry being edited; the dialog does not own it.
    TEntryRec* Entry = nullptr;

    void LoadFromEntry();
    void SaveToEntry();

    QFrame* Panel;
    QLineEdit* SiteNameEdit;
    QLineEdit* URLEdit;
    QLineEdit* UNameEdit;
    QLineEdit* AcctEdit;
    QLineEdit* PswEdit;
    QPlainTextEdit* InfoMemo;
    QPushButton* GoBtn;
    // Shows the password while it is down; the password is masked whenever the dialog is filled.
    QPushButton* ShowPswBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void URLEditChange();
    void GoBtnClick();

    // Refuses text the code page cannot hold, naming the field; the dialog then stays open.
    void accept() override;

protected:
    // Undo and Redo in the masked password work as in the other fields.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TDialogs& FDialogs;
    // The additional info as LoadFromEntry read it, and as the memo then showed it: the memo
    // turns every line break into its own, so an untouched memo gives back the stored bytes.
    AnsiString FLoadedInfo;
    QString FShownInfo;
    // The masked password's texts after each edit since it was filled, and the one shown.
    QStringList FPswSteps;
    qsizetype FPswStep = 0;
    void PswEdited(const QString& Text);
    // Wipes the steps from From on that no edit shares any more.
    void WipePswSteps(qsizetype From);
    void PswUndo();
    void PswRedo();
};

// The memo's text with line breaks as the entry stores them (CR LF), and back.
AnsiString MemoToEntryText(const QString& Text);
QString EntryTextToMemo(const AnsiString& Text);
