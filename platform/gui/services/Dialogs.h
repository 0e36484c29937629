#pragma once
// The dialogs service: message boxes, the input box, the open and save file dialogs and modal
// forms, each asked for as data so that tests can answer them (TTestDialogs) and the program can
// show them (TQtDialogs).

#include "platform/core/AnsiString.h"

#include <QString>

#include <cstdint>

class QDialog;
class QWidget;

// The platform's modal results; a dialog closed by reject() (Esc, the window's close) is mrCancel.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

TModalResult ModalResultOf(int DialogResult);

enum class TMsgIcon {
    None,
    Warning,
    Error,
    Information,
    Question,
};

// Button sets. The default button is the first of the set in the order Yes, No, OK, Abort,
// Retry, Ignore, Cancel (the order the platform's message boxes show them in).
enum TMsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using TMsgButtons = unsigned;

struct TMessageBox
{
    QString Text;
    QString Caption;
    TMsgIcon Icon = TMsgIcon::None;
    TMsgButtons Buttons = mbOK;
    // The button Enter presses: one of Buttons, or 0 for the first as the platform orders them.
    TMsgButtons DefaultButton = 0;
    // Shown below Text, smaller: what went wrong, when Text says only that it did.
    QString Detail = {};
};

// The kinds of the platform's message dialog, whose caption is the kind's name.
enum class TMsgDlgType {
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
};

enum TOpenOption : unsigned {
    ofHideReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofPathMustExist = 1u << 2,
    ofFileMustExist = 1u << 3,
    ofShareAware = 1u << 4,
};
using TOpenOptions = unsigned;

struct TFileDialog
{
    enum TKind {
        Open,
        Save,
    };
    TKind Kind = Open;
    QString Title;
    // "Description|pattern[;pattern]|Description|pattern...", as the platform writes filters.
    QString Filter;
    std::int32_t FilterIndex = 1;
    QString DefaultExt;
    QString InitialDir;
    // The chosen file (a full path) after a successful Execute.
    QString FileName;
    TOpenOptions Options = 0;
};

class TDialogs
{
public:
    virtual ~TDialogs() = default;

    // The button pressed (mrCancel when the box is closed without one).
    virtual TModalResult MessageBox(const TMessageBox& Box) = 0;
    // Value holds the initial text and, after OK, the text typed; false on Cancel. Text the
    // document's code page cannot hold is refused while the box stays open.
    virtual bool InputQuery(const QString& Caption, const QString& Prompt, AnsiString& Value) = 0;
    // On OK, Dialog.FileName is the chosen file and Dialog.FilterIndex the filter in use.
    virtual bool Execute(TFileDialog& Dialog) = 0;
    virtual TModalResult ShowModal(QDialog& Form) = 0;

    // The text typed, or Default when the box is cancelled.
    AnsiString InputBox(const QString& Caption, const QString& Prompt, const AnsiString& Default);
    TModalResult MessageDlg(const QString& Text, TMsgDlgType Type, TMsgButtons Buttons);
};

QString MsgDlgCaption(TMsgDlgType Type);

// Shows why Text cannot be stored and moves the focus to Field, when the document's code page
// cannot hold Text; returns whether it did (so the caller keeps its dialog open). The message
// names the characters, except for a Secret text, of which it shows nothing.
bool RefuseUnencodable(TDialogs& Dialogs, const QString& Caption, QWidget* Field, const QString& FieldName,
                       const QString& Text, bool Secret = false);

// The same for a Text that holds a zero character (a pasted text can): a document keeps a text
// only up to its first zero byte, so the rest would be gone once the file is opened again.
bool RefuseZeroCharacter(TDialogs& Dialogs, const QString& Caption, QWidget* Field, const QString& FieldName,
                         const QString& Text);
