// The paint pass and the row looks: repaint area, empty areas and grid lines, selection with
// HideSelection, the focus frame, the drop target in its three modes and the hot item.

#include "OxTreePaintSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>

namespace {

// Looks at the fills of the whole paint, whatever their row or size.
bool HasFill(const std::vector<TDrawRecord>& Records, TColor Color)
{
    return std::any_of(Records.begin(), Records.end(), [Color](const TDrawRecord& r) {
        return r.Kind == TDrawKind::FillRect && r.Color == Color;
    });
}

// The tree's client area as its window shows it, without painting it afresh.
QImage ClientOnScreen(TCustomOxTree& Tree)
{
    // Pending updates are painted while events are processed; without this the grab could still
    // show the state before the last change.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QWidget* client = Tree.viewport();
    const QPoint at = client->mapTo(client->window(), QPoint(0, 0));
    return client->screen()
        ->grabWindow(client->window()->winId(), at.x(), at.y(), client->width(), client->height())
        .toImage();
}

} // namespace

// Painting a row writes its item's TextLeft. After one full paint the fields are set to -99, a
// value no painted row gets here, so whatever still holds -99 was not touched by the partial
// repaint.
TEST_F(TreePaintTest, OnlyRowsInTheRepaintAreaArePainted)
{
    std::vector<TOxTreeItem*> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(Add(nullptr, "Row" + std::to_string(i)));
    Paint();
    for (TOxTreeItem* item : items)
        item->TextLeft = -99;
    const auto records = Paint(Tree->GetRowRect(2));
    EXPECT_EQ(std::vector<std::string>{"Row2"}, Texts(records));
    EXPECT_EQ(-99, items[1]->TextLeft);
    EXPECT_EQ(-99, items[3]->TextLeft);
    EXPECT_EQ(19, items[2]->TextLeft) << "root/button column, then the text gap";
    EXPECT_FALSE(Tree->InPaint());
}

// The columns end at x 180 and the three rows at h + 57, which leaves empty space on both sides to
// probe.
TEST_F(TreePaintTest, EmptyAreasAndGridLinesCoverTheClientArea)
{
    Tree->SetBkColor(clYellow);
    Tree->SetVerticalLines(true);
    Columns({100, 80});
    for (int i = 0; i < 3; ++i)
        Add(nullptr, "R" + std::to_string(i))->ColumnText().Add("c");
    const std::int32_t h = Tree->HeaderHeight();
    ASSERT_GT(h, 0);
    const QImage image = Pixels();
    const QRgb yellow = Rgb(clYellow);
    EXPECT_EQ(yellow, image.pixel(150, h + 3 * 19 + 5)) << "below the last row";
    EXPECT_EQ(yellow, image.pixel(250, h + 5)) << "right of the last column";
    EXPECT_EQ(yellow, image.pixel(181, h + 5)) << "the first pixel after the columns";
    // Rows are 19 pixels apart and the grid line takes the last pixel of each band, so the next
    // pixel down is background again.
    EXPECT_EQ(Rgb(clBtnFace), image.pixel(250, h + 19 - 1)) << "horizontal grid line across the client width";
    EXPECT_EQ(yellow, image.pixel(250, h + 19)) << "the next row's band";
    // Each column line is the last pixel of its section: 99 for the first, 179 for the second. At
    // h + 150 there are no rows any more, so the lines must come from the painting of the empty
    // area.
    EXPECT_EQ(Rgb(clBtnShadow), image.pixel(99, h + 150)) << "column line down to the bottom";
    EXPECT_EQ(Rgb(clBtnShadow), image.pixel(179, h + 150));
    // The line is one pixel wide.
    EXPECT_EQ(yellow, image.pixel(98, h + 150));
}

// A new background colour reaches the empty space below the rows, which the refresh of the
// rows alone would leave in the old colour.
TEST_F(TreePaintTest, ANewBackgroundColourFillsTheEmptyAreasOnScreen)
{
    Columns({100, 80});
    for (int i = 0; i < 3; ++i)
        Add(nullptr, "R" + std::to_string(i));
    QApplication::processEvents();
    auto onScreen = [this] { return ClientOnScreen(*Tree); };
    const std::int32_t h = Tree->HeaderHeight();
    // Makes sure that the probed point is not yellow already; otherwise the check after the change
    // would prove nothing.
    ASSERT_NE(Rgb(clYellow), onScreen().pixel(150, h + 3 * 19 + 5));
    Tree->SetBkColor(clYellow);
    const QImage image = onScreen();
    EXPECT_EQ(Rgb(clYellow), image.pixel(150, h + 3 * 19 + 5)) << "below the last row";
    EXPECT_EQ(Rgb(clYellow), image.pixel(image.width() - 1, image.height() - 1)) << "the bottom right corner";
}

// A line sits on the last pixel of its section, at the sum of the visible widths so far less one.
// With section 1 hidden the sums are 100, 100 and 180, so the line at 99 comes twice.
TEST_F(TreePaintTest, VerticalLinesFollowTheSectionEdges)
{
    Tree->SetVerticalLines(true);
    Columns({100, 50, 80});
    Tree->HeaderSections().Item(1)->Visible = false;
    Add(nullptr, "R");
    const std::int32_t h = Tree->HeaderHeight();
    const std::int32_t ch = Tree->ClientHeight();
    // Each call paints the viewport and keeps the fills in the column line colour, in drawing
    // order.
    auto lines = [this] {
        std::vector<TRect> out;
        for (const TDrawRecord& r : OfKind(Paint(), TDrawKind::FillRect))
            if (r.Color == clBtnShadow)
                out.push_back(r.R);
        return out;
    };
    EXPECT_EQ((std::vector<TRect>{{99, h, 100, ch}, {99, h, 100, ch}, {179, h, 180, ch}}), lines())
        << "a hidden section repeats the line before it";

    Tree->HeaderSections().Item(1)->Visible = true;
    Tree->HeaderSections().Item(1)->SetWidth(300);
    Tree->HeaderSections().Item(2)->SetWidth(200);
    Tree->SetShowColumns(true); // the refresh that takes up the new widths
    // The columns are now 600 pixels wide in a client area of 300, which is what makes scrolling
    // by 150 possible.
    ASSERT_TRUE(Tree->HScrollShown());
    Tree->SetLeftPosition(150);
    ASSERT_EQ(150, Tree->LeftPosition());
    // Read again, because the horizontal scroll bar takes away part of the client height.
    const std::int32_t ch2 = Tree->ClientHeight();
    // Scrolled by 150, the edges 99, 399 and 599 move to -51, 249 and 449. Only 249 lies inside
    // the 300 pixels of the client area.
    EXPECT_EQ((std::vector<TRect>{{399 - 150, h, 400 - 150, ch2}}), lines())
        << "sections left of the scrolled view and right of the client area get none";
}

TEST_F(TreePaintTest, MainTreeColumnBeyondTheSectionsFallsBackToTheFirst)
{
    Columns({100, 100, 100});
    Tree->SetMainTreeColumn(2);
    TOxTreeItem* item = Add(nullptr, "Main");
    item->ColumnText().Add("one");
    item->ColumnText().Add("two");
    // Deleted from the end, so that index 1 still names the intended section after the first
    // deletion.
    Tree->HeaderSections().DeleteSection(Tree->HeaderSections().Item(2));
    Tree->HeaderSections().DeleteSection(Tree->HeaderSections().Item(1));
    // Deleting sections leaves the property as it was; the next paint is what finds it out of
    // range and sets it to 0.
    ASSERT_EQ(2, Tree->MainTreeColumn());
    const auto records = Paint();
    EXPECT_EQ(0, Tree->MainTreeColumn());
    EXPECT_EQ(std::vector<std::string>{"Main"}, Texts(records));
}

// Right is fixed where the frame follows the row. For a frame around the text it depends on the
// font, so -1 makes the test compute it.
struct FocusFrameCase
{
    bool RowSelect;
    bool Columns;
    std::int32_t Right; // -1: the text box's right edge
};

class TreeFocusFrame : public TreePaintTest, public testing::WithParamInterface<FocusFrameCase>
{
};

// The item is in row 1, so the frame's top is 19 below the first row. Showing columns adds the
// header height, and one pixel on the left for the cell border, which moves the text from 19 to
// 20.
TEST_P(TreeFocusFrame, Extent)
{
    const FocusFrameCase c = GetParam();
    Tree->SetRowSelect(c.RowSelect);
    if (c.Columns)
        Columns({100, 80});
    Tree->SetMultiSelect(false);
    Add(nullptr, "Other");
    TOxTreeItem* item = Add(nullptr, "Focused item");
    Tree->SetItemFocused(item);
    const auto records = Paint();
    const auto frames = OfKind(records, TDrawKind::FocusRect);
    ASSERT_EQ(1u, frames.size());
    const std::int32_t top = (c.Columns ? Tree->HeaderHeight() : 0) + 19;
    const std::int32_t textLeft = (c.Columns ? 1 : 0) + 19;
    const std::int32_t left = c.RowSelect ? 0 : textLeft;
    const std::int32_t right = c.Right >= 0 ? c.Right : textLeft + Tree->TextWidth("Focused item") + 1;
    EXPECT_EQ((TRect{left, top, right, top + 17}), frames[0].R);
    EXPECT_EQ(textLeft, item->TextLeft);
}

// A row-wide frame ends 3 pixels before the client width of 300, or before the end of the columns
// at 100 + 80 = 180. Without RowSelect the columns do not matter to the right edge.
INSTANTIATE_TEST_SUITE_P(, TreeFocusFrame,
                         testing::Values(FocusFrameCase{false, false, -1},
                                         FocusFrameCase{true, false, 300 - 3},
                                         FocusFrameCase{true, true, 180 - 3},
                                         FocusFrameCase{false, true, -1}));

struct SelectionCase
{
    bool HideSelection;
    bool Focused;
    bool Highlighted;
};

class TreeSelectionLook : public TreePaintTest, public testing::WithParamInterface<SelectionCase>
{
};

// The highlight disappears only when HideSelection is on and the tree has no focus. Fill and text
// colour have to change together, or the text could become unreadable.
TEST_P(TreeSelectionLook, HideSelectionWhenNotActive)
{
    const SelectionCase c = GetParam();
    Tree->SetMultiSelect(false);
    Tree->SetHideSelection(c.HideSelection);
    TOxTreeItem* item = Add(nullptr, "Selected");
    Tree->SetItemFocused(item);
    // With MultiSelect off, focusing an item selects it too, which the whole test builds on.
    ASSERT_TRUE(item->Selected());
    if (c.Focused)
        Tree->setFocus();
    else
        Tree->clearFocus();
    // Focus depends on the state of the window, so it is confirmed before the look is judged by
    // it.
    ASSERT_EQ(c.Focused, Tree->hasFocus());
    const auto records = Paint();
    EXPECT_EQ(c.Highlighted, HasFill(records, clHighlight));
    EXPECT_EQ(c.Highlighted ? clHighlightText : clWindowText, TextRecord(records, "Selected").Color);
    EXPECT_EQ(1u, OfKind(records, TDrawKind::FocusRect).size()) << "the focus frame shows in any case";
}

INSTANTIATE_TEST_SUITE_P(, TreeSelectionLook,
                         testing::Values(SelectionCase{true, false, false}, SelectionCase{false, false, true},
                                         SelectionCase{true, true, true}));

// The fill lies one pixel inside the row frame on the left and right: the frame runs from 0 to
// 297, the fill from 1 to 296.
TEST_F(TreePaintTest, SelectionFillsTheRowLessThreePixels)
{
    Tree->SetMultiSelect(false);
    Add(nullptr, "A");
    Tree->SetItemFocused(Add(nullptr, "B"));
    const auto fills = InRow(Paint(), TDrawKind::FillRect, 1);
    const auto row =
        std::find_if(fills.begin(), fills.end(), [](const TDrawRecord& r) { return r.Color == clHighlight; });
    // The iterator is read below, so a missing fill has to end the test here.
    ASSERT_NE(fills.end(), row);
    EXPECT_EQ((TRect{1, 19, 296, 36}), row->R);
}

// In ColorFrame and ColorRect mode the colour tells whether the drop is accepted, green for yes
// and red for no. SelColorRect uses the selection colours, even for a refused drop.
struct DropCase
{
    TDragTargetDraw Mode;
    bool Accepted;
    TColor Fill; // clNone: no fill
    TColor Frame;
    TColor Text;
};

class TreeDropTarget : public TreePaintTest, public testing::WithParamInterface<DropCase>
{
};

TEST_P(TreeDropTarget, Look)
{
    const DropCase c = GetParam();
    Add(nullptr, "Other");
    TOxTreeItem* target = Add(nullptr, "Target");
    Tree->SetDragTrgDrawMode(c.Mode);
    Tree->SetDropTarget(target);
    Tree->DropAccepted = c.Accepted;
    const auto records = Paint();
    const auto fills = InRow(records, TDrawKind::FillRect, 1);
    // All three possible colours are searched for, so a fill in the wrong one is found and
    // reported as such, and a frame-only case notices any of them.
    const auto fill = std::find_if(fills.begin(), fills.end(), [](const TDrawRecord& r) {
        return r.Color == clGreen || r.Color == clRed || r.Color == clHighlight;
    });
    if (c.Fill == clNone) {
        EXPECT_EQ(fills.end(), fill) << "a frame without a fill";
    } else {
        ASSERT_NE(fills.end(), fill);
        EXPECT_EQ(c.Fill, fill->Color);
        // The fill is the frame's rectangle, 0 to 297 by 19 to 36, drawn in by one pixel on each
        // side.
        EXPECT_EQ((TRect{1, 20, 296, 35}), fill->R);
    }
    const auto frames = OfKind(records, TDrawKind::FrameRect);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(c.Frame, frames[0].Color);
    EXPECT_EQ((TRect{0, 19, 297, 36}), frames[0].R);
    EXPECT_EQ(c.Text, TextRecord(records, "Target").Color);
    // The row next to the target must keep its normal text colour.
    EXPECT_EQ(clWindowText, TextRecord(records, "Other").Color);
}

INSTANTIATE_TEST_SUITE_P(, TreeDropTarget,
                         testing::Values(DropCase{ColorFrame, true, clNone, clGreen, clWindowText},
                                         DropCase{ColorFrame, false, clNone, clRed, clWindowText},
                                         DropCase{ColorRect, true, clGreen, clGreen, clBtnText},
                                         DropCase{ColorRect, false, clRed, clRed, clBtnText},
                                         DropCase{SelColorRect, false, clHighlight, clHighlight,
                                                  clHighlightText}));

// Without RowSelect the frame shrinks from the row to the text box, from TextLeft to TextRight, at
// the same height of 17.
TEST_F(TreePaintTest, DropFrameAroundTheTextWithoutRowSelect)
{
    Tree->SetRowSelect(false);
    Tree->SetDragTrgDrawMode(ColorFrame);
    TOxTreeItem* target = Add(nullptr, "Target");
    Tree->SetDropTarget(target);
    Tree->DropAccepted = true;
    const auto records = Paint();
    const auto frames = OfKind(records, TDrawKind::FrameRect);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ((TRect{target->TextLeft, 0, target->TextRight, 17}), frames[0].R);
    EXPECT_FALSE(HasFill(records, clGreen));
}

// The selection is filled with clHighlight, so a selected hot item needs another text colour to
// stay visible: clBtnHighlight.
struct HotCase
{
    bool Tracking;
    bool Selected;
    TColor Text;
    bool Underlined;
};

class TreeHotItem : public TreePaintTest, public testing::WithParamInterface<HotCase>
{
};

// Being the hot item changes the look only while Tracking is on; the last case sets one with
// Tracking off and expects an ordinary text.
TEST_P(TreeHotItem, UnderlinedInTheHighlightColour)
{
    const HotCase c = GetParam();
    Tree->SetMultiSelect(false);
    Tree->SetTracking(c.Tracking);
    TOxTreeItem* hot = Add(nullptr, "Hot");
    Add(nullptr, "Cold");
    if (c.Selected)
        Tree->SetItemFocused(hot);
    Tree->SetHotItem(hot);
    const auto records = Paint();
    const TDrawRecord text = TextRecord(records, "Hot");
    EXPECT_EQ(c.Text, text.Color);
    EXPECT_EQ(c.Underlined, (text.Style & fsUnderline) != 0);
    EXPECT_EQ(0u, TextRecord(records, "Cold").Style & fsUnderline);
}

INSTANTIATE_TEST_SUITE_P(, TreeHotItem,
                         testing::Values(HotCase{true, false, clHighlight, true},
                                         HotCase{true, true, clBtnHighlight, true},
                                         HotCase{false, false, clWindowText, false}));

// An item's own style and colours count only once ParentStyle or ParentColors is off. The bold
// flag on "Plain text" is stored but not drawn.
TEST_F(TreePaintTest, ItemStylesAndColours)
{
    TOxTreeItem* styled = Add(nullptr, "Styled text");
    styled->ParentStyle = false;
    styled->SetBold(true);
    styled->SetItalic(true);
    TOxTreeItem* plain = Add(nullptr, "Plain text");
    plain->SetBold(true); // ParentStyle wins
    TOxTreeItem* coloured = Add(nullptr, "Coloured");
    coloured->ParentColors = false;
    coloured->Color = clMaroon;
    coloured->RowBkColor = clAqua;
    const auto records = Paint();
    EXPECT_EQ(fsBold | fsItalic, TextRecord(records, "Styled text").Style);
    EXPECT_EQ(0u, TextRecord(records, "Plain text").Style);
    EXPECT_EQ(clMaroon, TextRecord(records, "Coloured").Color);
    const auto fills = InRow(records, TDrawKind::FillRect, 2);
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [coloured](const TDrawRecord& r) {
        // Row 2 starts at 2 * 19 = 38 and its box ends at 55. Only the text box takes RowBkColor
        // in this check, not the row's full width.
        return r.Color == clAqua && r.R == TRect{coloured->TextLeft, 38, coloured->TextRight, 55};
    })) << "the text box takes the row colour";

    TFont bold(Tree->Font());
    bold.SetStyle(fsBold | fsItalic);
    // Bold italic text has another width than the tree's plain font, so measuring with the plain
    // font would give a box that does not fit the text.
    const std::int32_t width = QFontMetrics(bold.ToQFont()).horizontalAdvance(QStringLiteral("Styled text"));
    EXPECT_EQ(width + 1, styled->TextRight - styled->TextLeft) << "measured in the style it is drawn in";
}

TEST_F(TreePaintTest, ScrolledContentKeepsContentCoordinates)
{
    TOxTreeItem* item = Add(nullptr, std::string(80, 'W'));
    Tree->SetIsUpdating(false);
    // The content must be wider than the client area's 300 pixels, or there would be nothing to
    // scroll.
    ASSERT_GT(Tree->ContentWidth, 300);
    Tree->SetLeftPosition(50);
    ASSERT_EQ(50, Tree->LeftPosition());
    const auto records = Paint();
    // TextLeft stays in content coordinates while the text is drawn at 19 - 50 = -31. Code that
    // compares TextLeft with a viewport position has to subtract LeftPosition itself.
    EXPECT_EQ(19, item->TextLeft);
    EXPECT_EQ(19 - 50, TextRecord(records, item->Text()).R.Left);
}

TEST_F(TreePaintTest, RepaintsDrawTextsTheSameWay)
{
    Columns({120, 60});
    TOxTreeItem* item = Add(nullptr, "Some main text");
    item->ColumnText().Add("a text far too long for its column");
    item->SetUnderlined(true);
    item->ParentStyle = false;
    // The first paint meets the texts for the first time, the second draws them from what was
    // kept; any shift between the two makes the images differ.
    const QImage first = Pixels();
    const QImage second = Pixels();
    EXPECT_EQ(first, second) << "a text met before is drawn from what was kept of it";

    // The cut text stays inside its cell: right of it only the row's background.
    const std::int32_t h = Tree->HeaderHeight();
    // The second column ends at 180 and its text box at 179 - 5 = 174, so from 175 on there must
    // be background only.
    for (std::int32_t x = 180 - 5; x < 200; ++x)
        for (std::int32_t y = h; y < h + 17; ++y)
            ASSERT_EQ(Rgb(clWindow), second.pixel(x, y)) << x << "," << y;
    // Without this a column that drew no text at all would pass the check above.
    bool inked = false;
    for (std::int32_t x = 121; x < 175 && !inked; ++x)
        for (std::int32_t y = h; y < h + 17 && !inked; ++y)
            inked = second.pixel(x, y) != Rgb(clWindow);
    EXPECT_TRUE(inked);
}

// A text with line breaks shows on its row with a space for each break, in a column and in
// the main cell, on the first paint and on those drawn from what was kept of it.
TEST_F(TreePaintTest, LineBreaksInATextShowAsSpaces)
{
    Columns({120, 170});
    Add(nullptr, "Bank\r\nMain")->ColumnText().Add("PIN letter\r\nCall first");
    Add(nullptr, "Bank Main")->ColumnText().Add("PIN letter Call first");
    const std::int32_t h = Tree->HeaderHeight();
    const std::int32_t line = Tree->LineHeight();
    // The first round draws the texts new, the second from what was kept of them.
    for (int paint = 0; paint < 2; ++paint) {
        const QImage shown = Pixels();
        // The width of 290 covers both columns, 120 + 170, so one comparison checks the main text
        // and the column text.
        EXPECT_EQ(shown.copy(0, h, 290, line - 1), shown.copy(0, h + line, 290, line - 1)) << "paint " << paint;
    }
}

// The same in a tree away from its window's corner, as a tree in a form is: what the window
// shows after a second paint equals the first, also for underlined and struck-out texts.
TEST_F(TreePaintTest, RepaintsInsideAWindowDrawTextsTheSameWay)
{
    QWidget window;
    window.resize(400, 260);
    // Declared after the window, so it is destroyed before it. The tree leaves the window before
    // the window deletes its children, also when an assertion ends the test early; otherwise the
    // tree would be freed twice.
    struct TGiveBack
    {
        QWidget* Child;
        ~TGiveBack() { Child->setParent(nullptr); } // the fixture frees the tree
    } giveBack{Tree.get()};
    Tree->setParent(&window);
    // An offset other than zero is the point of this test: text kept in window coordinates would
    // land in the right place only at the corner.
    Tree->move(40, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TOxTreeItem* underlined = Add(nullptr, "Underlined text");
    underlined->ParentStyle = false;
    underlined->SetUnderlined(true);
    TOxTreeItem* struck = Add(nullptr, "Struck text");
    struck->ParentStyle = false;
    struck->IncludeState(isStrikeOut);
    Tree->SetHotItem(Add(nullptr, "Hot text"));
    Add(nullptr, "Plain text");
    auto onScreen = [this] { return ClientOnScreen(*Tree); };
    const QImage first = onScreen();
    // This only schedules the paint; the event processing inside onScreen carries it out before
    // the grab.
    Tree->viewport()->update();
    const QImage second = onScreen();
    // Counted row by row, so a failure names the kind of text that moved: underlined, struck out,
    // hot or plain.
    for (std::int32_t row = 0; row < 4; ++row) {
        int differing = 0;
        for (std::int32_t y = row * 19; y < (row + 1) * 19; ++y)
            for (std::int32_t x = 0; x < first.width(); ++x)
                differing += first.pixel(x, y) != second.pixel(x, y);
        EXPECT_EQ(0, differing) << "pixels of row " << row << " that the second paint drew elsewhere";
    }
}
