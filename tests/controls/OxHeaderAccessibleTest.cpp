// A header as assistive technology reads it: its visible sections as column headers whose
// press action is a click.

#include "controls/OxHeader.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

TEST(HeaderAccessible, VisibleSectionsAreColumnHeadersThatPressLikeAClick)
{
    TOxHeader header;
    for (const char* caption : {"Site", "Notes", "User"})
        header.Sections().AddSection()->Text = caption;
    // The hidden section keeps index 1 in the list but gets no child, so "User", item 2, is
    // expected as child 1. Child and section indexes differ once something is hidden.
    header.Sections().Item(1)->Visible = false;
    header.Sections().Item(2)->Clickable = false;
    header.resize(300, 20);
    header.show();
    std::vector<TOxHeaderSection*> clicked;
    header.OnSectionClick = [&](TCustomOxHeader*, TOxHeaderSection* Section) { clicked.push_back(Section); };

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&header);
    ASSERT_NE(iface, nullptr);
    ASSERT_EQ(iface->childCount(), 2);
    QAccessibleInterface* site = iface->child(0);
    QAccessibleInterface* user = iface->child(1);
    EXPECT_EQ(site->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(site->text(QAccessible::Name), "Site");
    EXPECT_EQ(user->text(QAccessible::Name), "User");
    EXPECT_EQ(iface->indexOfChild(user), 1);
    EXPECT_EQ(site->parent(), iface);
    // Both childAt and rect work in screen coordinates, so the centre needs no mapping.
    EXPECT_EQ(iface->childAt(user->rect().center().x(), user->rect().center().y()), user);

    site->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked, std::vector<TOxHeaderSection*>{header.Sections().Item(0)});
    // A section that is not Clickable offers no action, and a press requested anyway must not
    // reach OnSectionClick: the count stays at the 1 left by "Site".
    EXPECT_TRUE(user->actionInterface()->actionNames().isEmpty());
    user->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.size(), 1u);

    // A section that goes leaves an interface that reads nothing.
    header.Sections().DeleteSection(header.Sections().Item(2));
    EXPECT_EQ(iface->childCount(), 1);
    // The pointer is used after its section is gone, so the interface object must outlive the
    // section and notice the loss.
    EXPECT_FALSE(user->isValid());
    EXPECT_EQ(user->text(QAccessible::Name), "");
}
