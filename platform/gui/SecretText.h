#pragma once
// Keeps a password field's text away from assistive technology.
//
// Qt's line edit tells the accessibility bridge every change of its text with the text itself,
// in password mode too: each character typed, and the whole old and new text when the program
// sets or empties the field; the bridge passes that on to every listener on the desktop's
// accessibility bus. While a TSecretTextGuard exists, such notices of an edit that does not
// show its text go out with each character as the edit's password character (and not at all
// for an edit that shows nothing); everything else goes out as it came.

#include <QLineEdit>

#include <functional>

class QAccessibleEvent;

class TSecretTextGuard
{
public:
    TSecretTextGuard();
    ~TSecretTextGuard();
    TSecretTextGuard(const TSecretTextGuard&) = delete;
    TSecretTextGuard& operator=(const TSecretTextGuard&) = delete;
};

// A line edit whose own handling of input (typing, pasting, undo) runs under the guard when it
// does not show its text.
class TSecretLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* Event) override;
};

// Edit->setText(Text) under the guard.
void SetSecretText(QLineEdit* Edit, const QString& Text);

// Zeroes Text's buffer when no other string shares it (a shared text belongs to its other
// holders too, an edit's own text for one); Text keeps its length.
void WipeUnsharedText(QString& Text) noexcept;

// A guard that lasts as long as Owner: for an edit's pop-up menu, whose actions change the
// text after the menu has closed.
void GuardSecretTextWhileAlive(QObject* Owner);

// Tests: the events the guard hands on go to Hook instead of the bridge. Returns the
// previous hook.
using TSecretTextForwardHook = std::function<void(QAccessibleEvent* Event)>;
TSecretTextForwardHook SetSecretTextForwardHook(TSecretTextForwardHook Hook);
