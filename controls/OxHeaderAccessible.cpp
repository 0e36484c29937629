// A column header as assistive technology sees it. A section's interface stands for a
// place among the visible sections, read afresh on every call, so that one outliving a
// change of the sections never reaches a freed section.

#include "controls/OxHeader.h"
#include "controls/OxHeaderAccessible.h"

#include "platform/gui/AccessibleElement.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>

#include <mutex>
#include <utility>
#include <vector>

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

// It holds a place and no section pointer. Every query looks the section up again through
// Section(), and once the place is gone the answers turn empty or invalid instead of failing.
class TOxHeaderSectionAccessible : public TAccessibleElement
{
public:
    TOxHeaderSectionAccessible(TCustomOxHeader* Header, int Place) : TAccessibleElement(Header), FPlace(Place) {}

    int Place() const { return FPlace; }

    bool isValid() const override { return Section() != nullptr; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QString text(QAccessible::Text Kind) const override
    {
        const TOxHeaderSection* section = Section();
        // The caption answers for the name alone; any other kind of text is empty.
        return section && Kind == QAccessible::Name ? AnsiToQString(section->Text) : QString();
    }

    QRect rect() const override
    {
        const TOxHeaderSection* section = Section();
        if (!section)
            return {};
        // SectionRect takes the section's own index, not the place: the two differ as soon as a
        // section is hidden or moved.
        const TRect r = Header()->SectionRect(section->Index());
        const QPoint origin = Header()->mapToGlobal(QPoint(r.Left, r.Top));
        // Right and Bottom are exclusive, so Left 10 and Right 60 give a width of 50.
        return QRect(origin, QSize(r.Right - r.Left, r.Bottom - r.Top));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // A hidden section has no place here, so invisible can only mean that the header itself is
        // not showing.
        if (!Section())
            s.invalid = true;
        else
            s.invisible = !Header()->isVisible();
        return s;
    }

    QStringList actionNames() const override
    {
        const TOxHeaderSection* section = Section();
        return section && section->Clickable ? QStringList{pressAction()} : QStringList{};
    }

    // What a click on the section does (the tree sorts by it, say).
    void doAction(const QString& Name) override
    {
        // Clickable is checked again, since it may have changed after actionNames() was read.
        // DoSectionClick is also what a left button release calls, so both ways raise the same
        // click.
        if (TOxHeaderSection* section = Section(); section && section->Clickable && Name == pressAction())
            Header()->DoSectionClick(section);
    }

private:
    TCustomOxHeader* Header() const { return static_cast<TCustomOxHeader*>(Owner()); }

    TOxHeaderSection* Section() const
    {
        // A section found below thus implies a header, which is why the callers use Header()
        // without a check of their own.
        if (!Header())
            return nullptr;
        const auto shown = VisibleSections(*Header());
        // The sign is tested before the cast, which would turn a negative place into a huge one.
        // With two sections visible, place 2 gives null.
        return FPlace >= 0 && std::size_t(FPlace) < shown.size() ? shown[std::size_t(FPlace)] : nullptr;
    }

    // Never follows a section: after a reorder the same interface describes whichever section now
    // stands at this place.
    const int FPlace;
};

class TOxHeaderAccessible : public QAccessibleWidget
{
public:
    explicit TOxHeaderAccessible(TCustomOxHeader* Header) : QAccessibleWidget(Header, QAccessible::Grouping)
    {
        // Lets DropAccessibility find this interface; the destructor clears it again, so that no
        // dangling pointer stays behind.
        Header->FAccessible = this;
    }
    ~TOxHeaderAccessible() override
    {
        if (TCustomOxHeader* header = static_cast<TCustomOxHeader*>(widget()))
            header->FAccessible = nullptr;
    }

    TCustomOxHeader* Header() const { return static_cast<TCustomOxHeader*>(widget()); }

    // Inside a scroll area's client (a tree view's columns), the header belongs to the
    // scroll area, which lists it among its children.
    QAccessibleInterface* parent() const override
    {
        QWidget* client = Header()->parentWidget();
        auto* area = client ? qobject_cast<QAbstractScrollArea*>(client->parentWidget()) : nullptr;
        // Only a header lying directly on the area's viewport is handed to the area; any other
        // keeps the parent Qt gives it.
        if (area && area->viewport() == client)
            return QAccessible::queryAccessibleInterface(area);
        return QAccessibleWidget::parent();
    }

    int childCount() const override { return int(VisibleSections(*Header()).size()); }

    QAccessibleInterface* child(int Index) const override
    {
        if (Index < 0 || Index >= childCount())
            return nullptr;
        // The index is both the key in FSections and the place the new interface keeps, so the two
        // must stay the same number.
        return FSections.Get(Index, [&] { return new TOxHeaderSectionAccessible(Header(), Index); });
    }

    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        // These checks guard the downcast below: only a column header whose parent is this
        // interface is taken for one of its sections.
        if (!Child || Child->role() != QAccessible::ColumnHeader || Child->parent() != this)
            return -1;
        const int place = static_cast<const TOxHeaderSectionAccessible*>(Child)->Place();
        // An interface may outlive its place: with three sections left, place 3 is no longer a
        // child.
        return place < childCount() ? place : -1;
    }

    QAccessibleInterface* childAt(int X, int Y) const override
    {
        const QPoint at = Header()->mapFromGlobal(QPoint(X, Y));
        if (!Header()->rect().contains(at))
            return nullptr;
        // SectionAtX looks at x alone, so the rectangle test above has to rule out points above or
        // below the header. If no section lies there, nothing in the list matches and the result
        // is null.
        const TOxHeaderSection* section = Header()->SectionAtX(at.x());
        const auto shown = VisibleSections(*Header());
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i] == section)
                return child(int(i));
        return nullptr;
    }

private:
    mutable TAccessibleElements FSections;
};

void TCustomOxHeader::DropAccessibility()
{
    // The pointer is emptied before the deletion, so a second call does nothing.
    if (QAccessibleInterface* header = std::exchange(FAccessible, nullptr))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
}

void InstallOxHeaderAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        // The factory is added once however often this is called, as Qt would otherwise keep each
        // copy. Null for other objects lets Qt go on to its other factories.
        QAccessible::installFactory([](const QString&, QObject* Object) -> QAccessibleInterface* {
            if (auto* header = qobject_cast<TCustomOxHeader*>(Object))
                return new TOxHeaderAccessible(header);
            return nullptr;
        });
    });
}
