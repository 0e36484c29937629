#pragma once
// What assistive technology sees of a part of a widget that is no widget itself (a row of a
// tree view, a column header's section), and the list a widget's interface keeps of those it
// has handed out.

#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <utility>

// An element without an object or children of its own, drawn in its owner's window; the
// owner's interface is its parent. A subclass says what it is, where, and what it does.
class TAccessibleElement : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit TAccessibleElement(QWidget* Owner) : FOwner(Owner) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FOwner ? FOwner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return FOwner ? QAccessible::queryAccessibleInterface(FOwner.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        return Type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // Null once the owner is gone.
    QWidget* Owner() const { return FOwner.data(); }

private:
    QPointer<QWidget> FOwner;
};

// One element per index, registered with Qt so that the bridge's ids for them stay the same,
// and all deleted with the list.
class TAccessibleElements
{
public:
    TAccessibleElements() = default;
    TAccessibleElements(const TAccessibleElements&) = delete;
    TAccessibleElements& operator=(const TAccessibleElements&) = delete;
    ~TAccessibleElements()
    {
        for (const auto& [index, id] : FIds)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The element of Index, made by Make (an interface taken over by Qt) the first time.
    template <class TMake> QAccessibleInterface* Get(int Index, TMake&& Make)
    {
        if (auto it = FIds.find(Index); it != FIds.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second))
                return known;
        QAccessibleInterface* made = std::forward<TMake>(Make)();
        FIds[Index] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

private:
    std::map<int, QAccessible::Id> FIds;
};
