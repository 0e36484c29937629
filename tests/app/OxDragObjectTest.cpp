/*
 * Checks which cursor a drag object reports, over a tree and over a plain control. For a tree the
 * answer depends on what lies at the given height as well as on acceptance; for the other control
 * it must match the base drag object's.
 */
#include "app/OxDragObject.h"

#include "controls/OxTree.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TPlainControl : public QWidget, public TDragControl
{
public:
    QWidget* DragClientWidget() override { return this; }
};

TEST(OxDragObject, CursorOverTheTreesRows)
{
    TOxTree tree;
    tree.resize(300, 200);
    tree.SetShowColumns(false);
    for (int i = 0; i < 3; ++i)
        tree.Items()->AddItem(nullptr);
    tree.show();
    TOxDragObject object(tree);
    // Heights in the middle of the first row and of the empty fourth: with a line height of 20
    // they are 10 and 70.
    const int row = tree.LineHeight() / 2;
    const int below = tree.LineHeight() * 3 + row;
    ASSERT_NE(tree.GetItemAtY(row), nullptr);
    ASSERT_EQ(tree.GetItemAtY(below), nullptr);
    const struct
    {
        bool Accepted;
        int Y;
        TCursor Cursor;
    } cases[] = {
        {true, row, crDrag},   // a folder that takes the drop
        {false, row, crDrag},  // a record: refused, yet the drag cursor
        {true, below, crDrag}, // empty space: the top level
        {false, below, crNoDrop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(object.GetDragCursor(c.Accepted, 10, c.Y), c.Cursor) << c.Accepted << " " << c.Y;
    tree.SetDragCursor(crMultiDrag);
    EXPECT_EQ(object.GetDragCursor(false, 10, row), crMultiDrag);
}

TEST(OxDragObject, OtherControlsGetThePlatformsCursor)
{
    TPlainControl control;
    control.SetDragCursor(crHandPoint);
    TOxDragObject object(control);
    // The base class serves as the reference, so no cursor value is fixed here.
    TDragObject plain(control);
    for (const bool accepted : {true, false})
        EXPECT_EQ(object.GetDragCursor(accepted, 1, 1), plain.GetDragCursor(accepted, 1, 1));
}

} // namespace
