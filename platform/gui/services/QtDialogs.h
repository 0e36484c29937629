#pragma once
// The dialogs service shown with real Qt dialogs.

#include "platform/gui/services/Dialogs.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TQtDialogs : public TDialogs
{
public:
    // Parent (may be null) is the window the dialogs are centred on.
    explicit TQtDialogs(QWidget* Parent = nullptr) : FParent(Parent) {}
    void SetParent(QWidget* Parent) { FParent = Parent; }

    TModalResult MessageBox(const TMessageBox& Box) override;
    bool InputQuery(const QString& Caption, const QString& Prompt, AnsiString& Value) override;
    bool Execute(TFileDialog& Dialog) override;
    TModalResult ShowModal(QDialog& Form) override;

private:
    QWidget* FParent;
};

// The input box: a prompt, one edit, OK and Cancel. OK refuses text that the document's code page
// cannot hold, reporting it through Dialogs.
class TInputQueryDlg : public QDialog
{
    Q_OBJECT
public:
    TInputQueryDlg(TDialogs& Dialogs, const QString& Caption, const QString& Prompt, const AnsiString& Value,
                   QWidget* Parent = nullptr);

    AnsiString Value() const;
    void accept() override;

    QLabel* PromptLabel;
    QLineEdit* Edit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    TDialogs& FDialogs;
};

// "Pardolin files (*.pdl)|*.pdl|All Files (*.*)|*.*" as Qt name filters; "*.*" means every file.
QStringList QtNameFilters(const QString& Filter);
