// What assistive technology (a screen reader, through the platform's accessibility bridge)
// sees of the tree view: a tree whose children are the column header, when shown, and one
// tree item per visible row. The view draws its rows itself, so without this it would be
// one blank area.
//
// A row's interface stands for a row number, not an item: it reads the row's item afresh
// on every call, so an interface that outlives a change of the rows never reaches a freed
// item. The tree keeps one per row number asked for, for the bridge's ids to stay stable.

#include "controls/OxTree.h"
#include "controls/OxTreeAccessible.h"

#include "platform/gui/AccessibleElement.h"

#include <QAccessibleWidget>

#include <mutex>
#include <utility>

namespace {

TOxTreeAccessibleEventHook EventHook;

void Tell(QAccessibleEvent& Event)
{
    if (EventHook)
        EventHook(&Event);
    QAccessible::updateAccessibility(&Event);
}

QString Shown(const AnsiString& Text)
{
    return AnsiToQString(Text);
}

} // namespace

class TOxTreeAccessible : public QAccessibleWidget
{
public:
    explicit TOxTreeAccessible(TCustomOxTree* Tree) : QAccessibleWidget(Tree, QAccessible::Tree)
    {
        Tree->FAccessibleReport.Interface = this;
    }
    ~TOxTreeAccessible() override
    {
        if (TCustomOxTree* tree = static_cast<TCustomOxTree*>(widget()))
            tree->FAccessibleReport.Interface = nullptr;
    }

    TCustomOxTree* Tree() const { return static_cast<TCustomOxTree*>(widget()); }

    // The header's interface while the header is shown, else null.
    QAccessibleInterface* HeaderChild() const
    {
        TCustomOxTree* tree = Tree();
        return tree->ShowColumns() ? QAccessible::queryAccessibleInterface(tree->Header()) : nullptr;
    }
    int FirstRowChild() const { return HeaderChild() ? 1 : 0; }
    int RowCount() const { return int(Tree()->VisibleOrder().size()); }

    // The item shown in Row, null when there is none now.
    TOxTreeItem* RowItem(int Row) const
    {
        const auto& order = Tree()->VisibleOrder();
        return Row >= 0 && std::size_t(Row) < order.size() ? order[std::size_t(Row)] : nullptr;
    }

    QAccessibleInterface* RowChild(int Row) const;

    int childCount() const override { return FirstRowChild() + RowCount(); }

    QAccessibleInterface* child(int Index) const override
    {
        if (Index < 0)
            return nullptr;
        QAccessibleInterface* header = HeaderChild();
        if (header && Index == 0)
            return header;
        const int row = Index - (header ? 1 : 0);
        return row < RowCount() ? RowChild(row) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* Child) const override;

    QAccessibleInterface* childAt(int X, int Y) const override
    {
        TCustomOxTree* tree = Tree();
        const QPoint at = tree->viewport()->mapFromGlobal(QPoint(X, Y));
        if (!tree->viewport()->rect().contains(at))
            return nullptr;
        if (QAccessibleInterface* header = HeaderChild(); header && header->rect().contains(X, Y))
            return header;
        TOxTreeItem* item = tree->GetItemAtY(at.y());
        const std::int32_t row = item ? item->VisibleIndex() : -1;
        return row >= 0 ? RowChild(row) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        TOxTreeItem* item = Tree()->ItemFocused();
        const std::int32_t row = item ? item->VisibleIndex() : -1;
        return row >= 0 ? RowChild(row) : nullptr;
    }

    // The tree's change points call this; it tells the bridge what differs from its last report.
    void Report();

private:
    void Send(QAccessible::Event Type, int Row)
    {
        QAccessibleEvent event(Tree(), Type);
        event.setChild(FirstRowChild() + Row);
        Tell(event);
    }

    mutable TAccessibleElements FRows;
};

class TOxTreeRowAccessible : public TAccessibleElement
{
public:
    TOxTreeRowAccessible(TCustomOxTree* Tree, int Row) : TAccessibleElement(Tree), FRow(Row) {}

    int Row() const { return FRow; }

    bool isValid() const override { return Item() != nullptr; }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    // The name is the main column's text; the description the other shown columns, each
    // after its caption, as painted (a password column as "******").
    QString text(QAccessible::Text Kind) const override
    {
        const TOxTreeItem* item = Item();
        if (!item)
            return {};
        if (Kind == QAccessible::Name)
            return Shown(item->Text());
        if (Kind != QAccessible::Description || !Tree()->ShowColumns())
            return {};
        QStringList parts;
        for (const TOxHeaderSection* section : Tree()->HeaderSections()) {
            if (!section->Visible || section->Index() == Tree()->MainTreeColumn())
                continue;
            const AnsiString* shown = Tree()->ShownColumnText(*item, section->Index());
            if (shown && !shown->empty())
                parts << Shown(section->Text) + QStringLiteral(": ") + Shown(*shown);
        }
        return parts.join(QStringLiteral(", "));
    }

    QRect rect() const override
    {
        if (!Item())
            return {};
        const TRect r = Tree()->GetRowRect(FRow - Tree()->TopIndex());
        if (r.Right <= r.Left)
            return {}; // scrolled out of the window
        const QPoint origin = Tree()->viewport()->mapToGlobal(QPoint(0, 0));
        return QRect(origin.x() + r.Left, origin.y() + r.Top, r.Right - r.Left, r.Bottom - r.Top + 1);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const TOxTreeItem* item = Item();
        if (!item) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.multiSelectable = Tree()->MultiSelect();
        s.focused = item->Focused() && Tree()->hasFocus();
        s.selected = item->Selected();
        if (item->HasChildren()) {
            s.expandable = true;
            s.expanded = item->Expanded();
            s.collapsed = !item->Expanded();
        }
        s.offscreen = FRow < Tree()->TopIndex() || FRow >= Tree()->BottomIndex(); // the rows end before it
        s.invisible = !Tree()->isVisible();
        return s;
    }

    QStringList actionNames() const override
    {
        const TOxTreeItem* item = Item();
        if (!item)
            return {};
        QStringList names{setFocusAction()};
        if (item->HasChildren())
            names << toggleAction();
        return names;
    }

    void doAction(const QString& Name) override
    {
        TOxTreeItem* item = Item();
        if (!item)
            return;
        if (Name == setFocusAction()) {
            // Taking the focus and focusing the item run the application's handlers, which
            // may delete items: the row is asked again after each, and the action ends when
            // it no longer shows this item.
            Tree()->setFocus(Qt::OtherFocusReason);
            if (Item() != item)
                return;
            Tree()->SetItemFocused(item);
            if (Item() == item && Tree()->ItemFocused() == item)
                Tree()->EnsureVisible(item);
        } else if (Name == toggleAction() && item->HasChildren()) {
            if (item->Expanded())
                item->Collapse(false);
            else
                item->Expand(false);
        }
    }

private:
    TCustomOxTree* Tree() const { return static_cast<TCustomOxTree*>(Owner()); }

    TOxTreeItem* Item() const
    {
        if (!Tree())
            return nullptr;
        const auto& order = Tree()->VisibleOrder();
        return FRow >= 0 && std::size_t(FRow) < order.size() ? order[std::size_t(FRow)] : nullptr;
    }

    const int FRow;
};

QAccessibleInterface* TOxTreeAccessible::RowChild(int Row) const
{
    return FRows.Get(Row, [&] { return new TOxTreeRowAccessible(Tree(), Row); });
}

int TOxTreeAccessible::indexOfChild(const QAccessibleInterface* Child) const
{
    if (!Child)
        return -1;
    if (QAccessibleInterface* header = HeaderChild(); header && Child == header)
        return 0;
    if (Child->role() != QAccessible::TreeItem || Child->parent() != this)
        return -1;
    const int row = static_cast<const TOxTreeRowAccessible*>(Child)->Row();
    return row < RowCount() ? FirstRowChild() + row : -1;
}

void TOxTreeAccessible::Report()
{
    TCustomOxTree* tree = Tree();
    TCustomOxTree::TAccessibleReport& last = tree->FAccessibleReport;
    const auto& order = tree->VisibleOrder();
    if (order.size() != last.Rows || tree->FVisOrderStamp != last.OrderStamp) {
        QAccessibleEvent event(tree, QAccessible::ObjectReorder);
        Tell(event);
    }
    last.Rows = order.size();
    last.OrderStamp = tree->FVisOrderStamp;

    TOxTreeItem* item = tree->ItemFocused();
    const std::int32_t row = item ? item->VisibleIndex() : -1;
    const bool hasFocus = tree->hasFocus();
    if (row < 0) {
        last.Focus = nullptr;
        last.HadFocus = hasFocus;
        return;
    }
    QAccessibleInterface* child = RowChild(row);
    const QString name = child->text(QAccessible::Name);
    const QString description = child->text(QAccessible::Description);
    if (item != last.Focus || (hasFocus && !last.HadFocus)) {
        if (hasFocus)
            Send(QAccessible::Focus, row);
    } else {
        if (item->Expanded() != last.Expanded && item->HasChildren()) {
            QAccessible::State changed;
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent event(tree, changed);
            event.setChild(FirstRowChild() + row);
            Tell(event);
        }
        if (name != last.Name)
            Send(QAccessible::NameChanged, row);
        if (description != last.Description)
            Send(QAccessible::DescriptionChanged, row);
    }
    last.Focus = item;
    last.HadFocus = hasFocus;
    last.Expanded = item->Expanded();
    last.Name = name;
    last.Description = description;
}

void InstallOxTreeAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        QAccessible::installFactory([](const QString&, QObject* Object) -> QAccessibleInterface* {
            // The tree has no meta-object of its own: it is told from other scroll areas by type.
            if (auto* tree = dynamic_cast<TCustomOxTree*>(Object))
                return new TOxTreeAccessible(tree);
            return nullptr;
        });
    });
}

TOxTreeAccessibleEventHook SetOxTreeAccessibleEventHook(TOxTreeAccessibleEventHook Hook)
{
    std::swap(EventHook, Hook);
    return Hook;
}

void TCustomOxTree::DropAccessibility()
{
    if (QAccessibleInterface* tree = std::exchange(FAccessibleReport.Interface, nullptr))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(tree));
}

void TCustomOxTree::AccessibilityChanged()
{
    if (!(QAccessible::isActive() || EventHook) || FDestroying || FIsUpdating)
        return;
    if (auto* tree = dynamic_cast<TOxTreeAccessible*>(QAccessible::queryAccessibleInterface(this)))
        tree->Report();
}
