#include "platform/gui/SecretText.h"

#include "platform/core/Wipe.h"

#include <QAccessible>
#include <QStyle>

#include <optional>
#include <utility>

namespace {

int Depth = 0;
QAccessible::UpdateHandler Outer = nullptr;
TSecretTextForwardHook ForwardHook;

void Filter(QAccessibleEvent* Event);

void Forward(QAccessibleEvent* Event)
{
    if (ForwardHook) {
        ForwardHook(Event);
    } else if (Outer) {
        Outer(Event);
    } else if (Event->type() != QAccessible::TableModelChanged) {
        // Qt offers no way to the bridge but this call, which goes to the installed handler
        // when there is one. (It also updates a table's interface for a model change, which was
        // done before the event came here: such an event, which no line edit sends, is dropped
        // rather than applied twice.)
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(Event);
        QAccessible::installUpdateHandler(Filter);
    }
}

// What an edit that does not show its text shows of Text.
std::optional<QString> Masked(const QLineEdit& Edit, const QString& Text)
{
    if (Edit.echoMode() == QLineEdit::NoEcho)
        return std::nullopt;
    const QChar mask(Edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &Edit));
    return QString(Text.size(), mask);
}

void Filter(QAccessibleEvent* Event)
{
    const auto* edit = qobject_cast<const QLineEdit*>(Event->object());
    if (!edit || edit->echoMode() == QLineEdit::Normal) {
        Forward(Event);
        return;
    }
    switch (Event->type()) {
    case QAccessible::TextInserted: {
        const auto* e = static_cast<QAccessibleTextInsertEvent*>(Event);
        if (const auto text = Masked(*edit, e->textInserted())) {
            QAccessibleTextInsertEvent masked(Event->object(), e->changePosition(), *text);
            Forward(&masked);
        }
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* e = static_cast<QAccessibleTextRemoveEvent*>(Event);
        if (const auto text = Masked(*edit, e->textRemoved())) {
            QAccessibleTextRemoveEvent masked(Event->object(), e->changePosition(), *text);
            Forward(&masked);
        }
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* e = static_cast<QAccessibleTextUpdateEvent*>(Event);
        const auto oldText = Masked(*edit, e->textRemoved());
        const auto newText = Masked(*edit, e->textInserted());
        if (oldText && newText) {
            QAccessibleTextUpdateEvent masked(Event->object(), e->changePosition(), *oldText, *newText);
            Forward(&masked);
        }
        return;
    }
    default:
        Forward(Event);
    }
}

} // namespace

TSecretTextGuard::TSecretTextGuard()
{
    if (Depth++ == 0)
        Outer = QAccessible::installUpdateHandler(Filter);
}

TSecretTextGuard::~TSecretTextGuard()
{
    if (--Depth == 0) {
        QAccessible::installUpdateHandler(Outer);
        Outer = nullptr;
    }
}

bool TSecretLineEdit::event(QEvent* Event)
{
    if (echoMode() == QLineEdit::Normal)
        return QLineEdit::event(Event);
    TSecretTextGuard guard;
    return QLineEdit::event(Event);
}

void SetSecretText(QLineEdit* Edit, const QString& Text)
{
    TSecretTextGuard guard;
    Edit->setText(Text);
}

void WipeUnsharedText(QString& Text) noexcept
{
    // A literal's text has no holder to count and is never written.
    if (Text.isDetached() && Text.capacity() > 0) {
        QChar* start = Text.data() - Text.data_ptr().freeSpaceAtBegin();
        SecureWipe(start, std::size_t(Text.capacity()) * sizeof(QChar));
    }
}

namespace {

class TGuardObject : public QObject
{
public:
    using QObject::QObject;

private:
    TSecretTextGuard FGuard;
};

} // namespace

void GuardSecretTextWhileAlive(QObject* Owner)
{
    new TGuardObject(Owner);
}

TSecretTextForwardHook SetSecretTextForwardHook(TSecretTextForwardHook Hook)
{
    return std::exchange(ForwardHook, std::move(Hook));
}
