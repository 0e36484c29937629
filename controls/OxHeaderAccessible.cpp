// A column header as assistive technology sees it. A section's interface stands for a
// place among the visible sections, read afresh on every call, so that one outliving a
// change of the sections never reaches a freed section.

#include "controls/OxHeader.h"
#include "controls/OxHeaderAccessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>
#include <utility>
#include <mutex>

namespace {

// The visible sections in display order.
std::vector<TOxHeaderSection*> VisibleSections(const TCustomOxHeader& Header)
{
    std::vector<TOxHeaderSection*> shown;
    for (TOxHeaderSection* section : Header.Sections())
        if (section->Visible)
            shown.push_back(section);
    return shown;
}

} // namespace

class TOxHeaderSectionAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TOxHeaderSectionAccessible(TCustomOxHeader* Header, int Place) : FHeader(Header), FPlace(Place) {}

    int Place() const { return FPlace; }

    bool isValid() const override { return Section() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FHeader ? FHeader->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return FHeader ? QAccessible::queryAccessibleInterface(FHeader.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QString text(QAccessible::Text Kind) const override
    {
        const TOxHeaderSection* section = Section();
        return section && Kind == QAccessible::Name ? AnsiToQString(section->Text) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const TOxHeaderSection* section = Section();
        if (!section)
            return {};
        const TRect r = FHeader->SectionRect(section->Index());
        const QPoint origin = FHeader->mapToGlobal(QPoint(r.Left, r.Top));
        return QRect(origin, QSize(r.Right - r.Left, r.Bottom - r.Top));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!Section())
            s.invalid = true;
        else
            s.invisible = !FHeader->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        return Type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const TOxHeaderSection* section = Section();
        return section && section->Clickable ? QStringList{pressAction()} : QStringList{};
    }

    // What a click on the section does (the tree sorts by it, say).
    void doAction(const QString& Name) override
    {
        if (TOxHeaderSection* section = Section(); section && section->Clickable && Name == pressAction())
            FHeader->DoSectionClick(section);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TOxHeaderSection* Section() const
    {
        if (!FHeader)
            return nullptr;
        const auto shown = VisibleSections(*FHeader);
        return FPlace >= 0 && std::size_t(FPlace) < shown.size() ? shown[std::size_t(FPlace)] : nullptr;
    }

    QPointer<TCustomOxHeader> FHeader;
    const int FPlace;
};

class TOxHeaderAccessible : public QAccessibleWidget
{
public:
    explicit TOxHeaderAccessible(TCustomOxHeader* Header) : QAccessibleWidget(Header, QAccessible::Grouping)
    {
        Header->FAccessible = this;
    }
    ~TOxHeaderAccessible() override
    {
        if (TCustomOxHeader* header = static_cast<TCustomOxHeader*>(widget()))
            header->FAccessible = nullptr;
        for (const auto& [place, id] : FIds)
            QAccessible::deleteAccessibleInterface(id);
    }

    TCustomOxHeader* Header() const { return static_cast<TCustomOxHeader*>(widget()); }

    // Inside a scroll area's client (a tree view's columns), the header belongs to the
    // scroll area, which lists it among its children.
    QAccessibleInterface* parent() const override
    {
        QWidget* client = Header()->parentWidget();
        auto* area = client ? qobject_cast<QAbstractScrollArea*>(client->parentWidget()) : nullptr;
        if (area && area->viewport() == client)
            return QAccessible::queryAccessibleInterface(area);
        return QAccessibleWidget::parent();
    }

    int childCount() const override { return int(VisibleSections(*Header()).size()); }

    QAccessibleInterface* child(int Index) const override
    {
        if (Index < 0 || Index >= childCount())
            return nullptr;
        if (auto it = FIds.find(Index); it != FIds.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second))
                return known;
        auto* section = new TOxHeaderSectionAccessible(Header(), Index);
        FIds[Index] = QAccessible::registerAccessibleInterface(section);
        return section;
    }

    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        if (!Child || Child->role() != QAccessible::ColumnHeader || Child->parent() != this)
            return -1;
        const int place = static_cast<const TOxHeaderSectionAccessible*>(Child)->Place();
        return place < childCount() ? place : -1;
    }

    QAccessibleInterface* childAt(int X, int Y) const override
    {
        const QPoint at = Header()->mapFromGlobal(QPoint(X, Y));
        if (!Header()->rect().contains(at))
            return nullptr;
        const TOxHeaderSection* section = Header()->SectionAtX(at.x());
        const auto shown = VisibleSections(*Header());
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i] == section)
                return child(int(i));
        return nullptr;
    }

private:
    mutable std::map<int, QAccessible::Id> FIds;
};

void TCustomOxHeader::DropAccessibility()
{
    if (QAccessibleInterface* header = std::exchange(FAccessible, nullptr))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
}

void InstallOxHeaderAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        QAccessible::installFactory([](const QString&, QObject* Object) -> QAccessibleInterface* {
            if (auto* header = qobject_cast<TCustomOxHeader*>(Object))
                return new TOxHeaderAccessible(header);
            return nullptr;
        });
    });
}
