/*
 * Stands in for the user when code under test opens dialogs. The Answer calls queue replies in
 * FScript; each request is recorded in Asked and then takes its reply from the front of the queue
 * through Next. A request that gets no reply ends as cancelled.
 */
#include "platform/gui/services/TestDialogs.h"
#include "platform/core/Wipe.h"

#include <QDialog>
#include <QMetaObject>

namespace {

const char* KindName(TTestDialogs::TKind Kind)
{
    switch (Kind) {
    case TTestDialogs::kMessage:
        return "message box";
    case TTestDialogs::kInput:
        return "input box";
    case TTestDialogs::kFile:
        return "file dialog";
    case TTestDialogs::kForm:
        break;
    }
    return "form";
}

} // namespace

void TTestDialogs::AnswerMessage(TModalResult Result)
{
    FScript.push_back({kMessage, Result, std::nullopt, {}});
}

void TTestDialogs::AnswerInput(std::optional<QString> Text)
{
    FScript.push_back({kInput, Text ? mrOk : mrCancel, std::move(Text), {}});
}

void TTestDialogs::AnswerFile(std::optional<QString> FileName)
{
    FScript.push_back({kFile, FileName ? mrOk : mrCancel, std::move(FileName), {}});
}

void TTestDialogs::AnswerForm(TFormScript Script)
{
    FScript.push_back({kForm, mrNone, std::nullopt, std::move(Script)});
}

std::optional<TTestDialogs::TAnswer> TTestDialogs::Next(TKind Kind, const QString& What)
{
    // A mismatch leaves the front answer queued: with only an input answer waiting, a message box
    // gets mrCancel and Pending() stays 1.
    if (FScript.empty() || FScript.front().Kind != Kind) {
        Unexpected << QStringLiteral("%1: %2").arg(QLatin1String(KindName(Kind)), What);
        return std::nullopt;
    }
    TAnswer answer = std::move(FScript.front());
    FScript.pop_front();
    return answer;
}

TModalResult TTestDialogs::MessageBox(const TMessageBox& Box)
{
    TAsked asked;
    asked.Kind = kMessage;
    asked.Message = Box;
    Asked.push_back(asked);
    const auto answer = Next(kMessage, Box.Text);
    return answer ? answer->Result : mrCancel;
}

bool TTestDialogs::InputQuery(const QString& Caption, const QString& Prompt, AnsiString& Value)
{
    TAsked asked;
    asked.Kind = kInput;
    asked.Caption = Caption;
    asked.Prompt = Prompt;
    asked.Default = Value;
    Asked.push_back(std::move(asked)); // the copy it keeps is the only one left unwiped
    const auto answer = Next(kInput, Prompt);
    if (!answer || !answer->Text)
        return false;
    // The answer has already left the script here, so a refused text is used up and Value keeps
    // its old content.
    if (RefuseUnencodable(*this, Caption, nullptr, QStringLiteral("The text"), *answer->Text) ||
        RefuseZeroCharacter(*this, Caption, nullptr, QStringLiteral("The text"), *answer->Text))
        return false;
    AssignSecret(Value, QStringToAnsi(*answer->Text));
    return true;
}

bool TTestDialogs::Execute(TFileDialog& Dialog)
{
    TAsked asked;
    asked.Kind = kFile;
    asked.File = Dialog;
    Asked.push_back(asked);
    // An untitled dialog is named by its filter in Unexpected.
    const auto answer = Next(kFile, Dialog.Title.isEmpty() ? Dialog.Filter : Dialog.Title);
    if (!answer || !answer->Text)
        return false;
    Dialog.FileName = *answer->Text;
    return true;
}

TModalResult TTestDialogs::ShowModal(QDialog& Form)
{
    TAsked asked;
    asked.Kind = kForm;
    asked.FormClass = QString::fromLatin1(Form.metaObject()->className());
    Asked.push_back(asked);
    const auto answer = Next(kForm, asked.FormClass);
    // Clears what an earlier showing left, so that the result read at the end comes from this one.
    Form.setResult(mrNone);
    // An empty function also cancels: its answer is used up and the form is not shown.
    if (!answer || !answer->Script)
        return mrCancel;
    // show() returns at once, so the script runs inside this call and visibility afterwards tells
    // whether it closed the form.
    Form.show();
    answer->Script(Form);
    if (Form.isVisible()) {
        // The script left the form open, as a user who never answers would: treat as closed.
        Unexpected << QStringLiteral("form left open: %1").arg(asked.FormClass);
        Form.hide();
        return mrCancel;
    }
    return ModalResultOf(Form.result());
}
