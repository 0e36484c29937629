#pragma once
// The dialogs service for tests: answers each request from a script, in order, and records
// what was asked. A request the script does not expect is answered with Cancel and listed in
// Unexpected, so that a test can fail on it after the event that caused it has returned.

#include "platform/gui/services/Dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class TTestDialogs : public TDialogs
{
public:
    enum TKind {
        kMessage,
        kInput,
        kFile,
        kForm,
    };

    struct TAsked
    {
        TKind Kind = kMessage;
        TMessageBox Message;     // kMessage
        QString Caption, Prompt; // kInput
        AnsiString Default;      // kInput
        TFileDialog File;        // kFile, as it was when asked
        QString FormClass;       // kForm
    };

    // Acts on the form shown (non-modally) in place of the user: types, clicks, closes it.
    using TFormScript = std::function<void(QDialog& Form)>;

    void AnswerMessage(TModalResult Result);
    // nullopt cancels the box; the text answers as typed and goes through the same code-page test
    // as the real box (so an unencodable answer is refused and the box cancelled).
    void AnswerInput(std::optional<QString> Text);
    // nullopt cancels the dialog; a name is returned as the chosen file.
    void AnswerFile(std::optional<QString> FileName);
    void AnswerForm(TFormScript Script);

    TModalResult MessageBox(const TMessageBox& Box) override;
    bool InputQuery(const QString& Caption, const QString& Prompt, AnsiString& Value) override;
    bool Execute(TFileDialog& Dialog) override;
    TModalResult ShowModal(QDialog& Form) override;

    std::vector<TAsked> Asked;
    QStringList Unexpected;
    std::size_t Pending() const { return FScript.size(); }

private:
    struct TAnswer
    {
        TKind Kind;
        TModalResult Result = mrCancel;
        std::optional<QString> Text;
        TFormScript Script;
    };
    std::optional<TAnswer> Next(TKind Kind, const QString& What);

    std::deque<TAnswer> FScript;
};
