/*
 * Gives hyperlink labels an accessibility object through a factory registered with Qt. Name, state
 * and press action are taken from the live label, and pressing goes through Click, so OnClick runs
 * as for the mouse.
 */
#include "controls/OxURLLabel.h"
#include "controls/OxURLLabelAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

namespace {

class TURLLabelAccessible : public QAccessibleWidget
{
public:
    explicit TURLLabelAccessible(TOxURLLabel* Label) : QAccessibleWidget(Label, QAccessible::Link) {}

    TOxURLLabel* Label() const { return static_cast<TOxURLLabel*>(widget()); }

    QString text(QAccessible::Text Kind) const override
    {
        // An accessible name set on the label takes precedence over the caption.
        if (Kind == QAccessible::Name && Label()->accessibleName().isEmpty())
            return Label()->text();
        return QAccessibleWidget::text(Kind);
    }

    QStringList actionNames() const override
    {
        return Label()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString& Name) override
    {
        if (Name == pressAction() && Label()->isEnabled())
            Label()->Click();
    }
};

} // namespace

void InstallOxURLLabelAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        QAccessible::installFactory([](const QString&, QObject* Object) -> QAccessibleInterface* {
            if (auto* label = qobject_cast<TOxURLLabel*>(Object))
                return new TURLLabelAccessible(label);
            // Null tells Qt that this factory does not handle the object, so others can be tried.
            return nullptr;
        });
    });
}
