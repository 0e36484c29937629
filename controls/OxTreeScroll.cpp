// A scroll by fewer rows than the page moves the pixels of the rows that stay on screen and
// repaints only the rows that appear and those whose look changed, instead of the whole page.

#include "controls/OxTree.h"

#include <QRect>

#include <cstdlib>

bool TCustomOxTree::PlanRowScroll(std::int32_t NewTop, TOxTreeItem* OldHot)
{
    FRowScroll = {};
    const std::int32_t rows = FTopIndex - NewTop;
    // Nothing on screen to keep, nothing shown yet, or an editor (a child of the viewport,
    // which the rectangle scroll leaves where it is) over the rows.
    if (rows == 0 || std::abs(rows) >= PageRows() || !viewport()->isVisible() || InplaceEditorVisible())
        return false;
    FRowScroll.Pending = true;
    FRowScroll.Rows = rows;
    FRowScroll.NewTop = NewTop;
    FRowScroll.Top = ShowColumns() ? HeaderHeight() : 0;
    FRowScroll.Width = ClientWidth();
    FRowScroll.Height = ClientHeight();
    FRowScroll.LineHeight = FLineHeight;
    FRowScroll.LeftPosition = FLeftPosition;
    FRowScroll.HotItem = OldHot;
    return true;
}

bool TCustomOxTree::ScrollRowPixels()
{
    const TRowScroll plan = FRowScroll;
    FRowScroll.Pending = false;
    if (!plan.Pending || RepaintAll)
        return false;
    // The refresh may have changed the geometry the plan was made on (a scroll bar that
    // appeared, a new line height): then the old pixels are of no use.
    const std::int32_t top = ShowColumns() ? HeaderHeight() : 0;
    const std::int32_t cw = ClientWidth();
    const std::int32_t ch = ClientHeight();
    if (plan.NewTop != FTopIndex || plan.Top != top || plan.Width != cw || plan.Height != ch ||
        plan.LineHeight != FLineHeight || plan.LeftPosition != FLeftPosition || InplaceEditorVisible())
        return false;

    // The rectangle form: the header, a child of the viewport above the rows, stays put. Qt
    // marks what the move uncovers and moves areas already waiting for a repaint with it.
    const std::int32_t dy = plan.Rows * FLineHeight;
    viewport()->scroll(0, dy, QRect(0, top, cw, ch - top));

    // SetTopIndex cleared the hot item: its row, moved, still shows the hot look.
    if (plan.HotItem)
        plan.HotItem->RedrawItem(true);
    // The focus frame's dots lie on the pixels whose x + y is even: moved by an odd distance,
    // they are one pixel off.
    if (FItemFocused && dy % 2 != 0)
        FItemFocused->RedrawItem(true);
    // Below the last row: empty space where a moved row may have been (the clamping of
    // TopIndex keeps it inside the uncovered rows; this does not rely on it).
    const std::int32_t bottom = top + FVisibleRows.Count() * FLineHeight;
    if (bottom < ch)
        InvalidateClientRect({0, bottom, cw, ch});
    return true;
}
