// A scroll by fewer rows than the page moves the pixels of the rows that stay on screen: what
// the window shows afterwards must be exactly what a full repaint draws, in every look the
// rows can have, and only the uncovered rows and the changed ones are painted.
//
// The pixels are read from the window's backing store through the offscreen screen's
// grabWindow: QWidget::grab() would paint the widget afresh and never show moved pixels.

#include "OxTreeTestSupport.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TScrollTree : public TRecordingTree
{
public:
    using TCustomOxTree::HeaderSectionResizing;
    using TRecordingTree::TRecordingTree;
};

// The region of every paint event the viewport receives.
class TPaintLog : public QObject
{
public:
    QRegion Painted;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent*>(Event)->region();
        return QObject::eventFilter(Watched, Event);
    }
};

std::string FirstDifference(const QImage& Expected, const QImage& Actual)
{
    if (Expected.size() != Actual.size())
        return "sizes differ";
    for (int y = 0; y < Expected.height(); ++y)
        for (int x = 0; x < Expected.width(); ++x)
            if (Expected.pixel(x, y) != Actual.pixel(x, y)) {
                std::ostringstream out;
                out << "first difference at (" << x << ", " << y << "): full repaint " << std::hex
                    << Expected.pixel(x, y) << ", after the scroll " << Actual.pixel(x, y);
                return out.str();
            }
    return {};
}

class TreeScroll : public TreeTest
{
public:
    using TreeTest::Tree;

    void SetUp() override
    {
        Show(std::make_unique<TScrollTree>());
        ASSERT_NO_FATAL_FAILURE(Activate());
        Tree->viewport()->installEventFilter(&Log);
        TBitmap strip(32, 16);
        strip.Canvas().SetBrushColor(clOlive);
        strip.Canvas().FillRect({2, 2, 14, 14});
        strip.Canvas().SetBrushColor(clTeal);
        strip.Canvas().FillRect({18, 2, 30, 14});
        Images->AddMasked(strip, clWhite);
        Tree->SetIsUpdating(true);
        for (int f = 0; f < 8; ++f) {
            TOxTreeItem* folder = Add(nullptr, "Folder " + std::to_string(f));
            folder->ColumnText().Add("folder column " + std::to_string(f));
            for (int r = 0; r < 5; ++r) {
                TOxTreeItem* record = Add(folder, "Record " + std::to_string(f) + "." + std::to_string(r));
                record->ColumnText().Add("location " + std::to_string(r));
                record->ColumnText().Add("secret");
                record->SetImageIndex(r % 2);
            }
        }
        Tree->SetIsUpdating(false);
        Tree->ExpandAll();
        Settle();
    }

    void TearDown() override
    {
        Tree->viewport()->removeEventFilter(&Log);
        TreeTest::TearDown();
    }

    TScrollTree& Scroll() { return static_cast<TScrollTree&>(*Tree); }
    TOxTreeItem* Visible(std::int32_t Index) const { return Tree->Items()->GetVisItem(Index); }
    std::int32_t RowsTop() const { return Tree->ShowColumns() ? Tree->HeaderHeight() : 0; }

    void Columns()
    {
        for (std::int32_t w : {120, 90, 70}) {
            TOxHeaderSection* section = Tree->HeaderSections().AddSection();
            section->SetWidth(w);
        }
        Tree->HeaderSections().Item(2)->Password = true;
        Tree->SetShowColumns(true);
    }

    // Everything asked for is painted; the log starts empty.
    void Settle()
    {
        QApplication::processEvents();
        Tree->viewport()->repaint();
        Log.Painted = {};
    }

    // The viewport's pixels as the window shows them.
    QImage OnScreen() const
    {
        QWidget* client = Tree->viewport();
        const QPoint at = client->mapTo(client->window(), QPoint(0, 0));
        return client->screen()
            ->grabWindow(client->window()->winId(), at.x(), at.y(), client->width(), client->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Runs Step, lets the tree paint what it asked for, and compares the window with a full
    // repaint of the viewport. Returns the region the step painted.
    QRegion ExpectFullRepaintLook(const std::function<void()>& Step, const std::string& What)
    {
        Settle();
        Step();
        QApplication::processEvents();
        const QRegion painted = Log.Painted;
        const QImage moved = OnScreen();
        Tree->viewport()->repaint();
        const QImage fresh = OnScreen();
        EXPECT_FALSE(moved.isNull());
        const std::string difference = FirstDifference(fresh, moved);
        EXPECT_TRUE(difference.empty()) << What << ": " << difference;
        Log.Painted = {};
        return painted;
    }

    void LineDown() { Tree->VScrollCommand(TCustomOxTree::SB_LINEDOWN, 0); }
    void LineUp() { Tree->VScrollCommand(TCustomOxTree::SB_LINEUP, 0); }

    TPaintLog Log;
    std::unique_ptr<TOxImageList> Images = std::make_unique<TOxImageList>(16, 16);
};

TEST_F(TreeScroll, OnlyTheUncoveredRowIsPainted)
{
    Tree->SetTopIndex(5);
    const std::int32_t lh = Tree->LineHeight();
    const std::int32_t cw = Tree->ClientWidth();
    const std::int32_t ch = Tree->ClientHeight();
    ASSERT_EQ(0, ch % lh) << "the page holds whole rows";

    EXPECT_EQ(QRegion(0, ch - lh, cw, lh), ExpectFullRepaintLook([this] { LineDown(); }, "one row down"));
    EXPECT_EQ(6, Tree->TopIndex());
    EXPECT_EQ(QRegion(0, 0, cw, lh), ExpectFullRepaintLook([this] { LineUp(); }, "one row up"));
    EXPECT_EQ(QRegion(0, ch - 3 * lh, cw, 3 * lh),
              ExpectFullRepaintLook([this] { Tree->SetTopIndex(8); }, "three rows down"));

    // A move by a page or more keeps nothing: all rows are painted.
    const QRegion page = ExpectFullRepaintLook([this] { Tree->SetTopIndex(8 + Tree->PageRows()); }, "a page");
    EXPECT_EQ(QRect(0, 0, cw, ch), page.boundingRect());
}

TEST_F(TreeScroll, ChangedRowsArePaintedAsWell)
{
    const std::int32_t lh = Tree->LineHeight();
    const std::int32_t cw = Tree->ClientWidth();
    ASSERT_EQ(1, lh % 2) << "the default line height is odd";
    Tree->SetTopIndex(5);

    // The hot item loses its look with the scroll; its row has moved down by one.
    Tree->SetHotItem(Visible(7));
    QRegion painted = ExpectFullRepaintLook([this] { LineUp(); }, "hot item");
    EXPECT_EQ(nullptr, Tree->HotItem());
    EXPECT_TRUE(painted.contains(QRect(0, 3 * lh, cw, lh))) << "the row the hot item moved to";
    EXPECT_FALSE(painted.intersects(QRect(0, 5 * lh, cw, lh))) << "a row that only moved";

    // The focus frame's dots do not survive a move by an odd number of pixels.
    Tree->SetItemFocused(Visible(8));
    painted = ExpectFullRepaintLook([this] { LineDown(); }, "focused item, odd distance");
    EXPECT_TRUE(painted.contains(QRect(0, 3 * lh, cw, lh)));
    Tree->SetAutoLineHeight(false);
    Tree->SetLineHeight(20);
    painted = ExpectFullRepaintLook([this] { LineDown(); }, "focused item, even distance");
    EXPECT_FALSE(painted.intersects(QRect(0, 2 * 20, cw, 20))) << "the focused row only moved";
}

// A scroll that leaves the rows where they are (the wheel turned up at the top, a line down at
// the bottom, the same position again) still ends the hot look: the row shows it no more.
TEST_F(TreeScroll, AScrollThatMovesNothingTakesTheHotLookAway)
{
    const struct
    {
        const char* Name;
        bool AtBottom;
        void (*Scroll)(TreeScroll& Test);
    } cases[] = {
        {"the wheel up at the top", false,
         [](TreeScroll& Test) {
             QWidget* client = Test.Tree->viewport();
             const QPointF at(20, 20);
             QWheelEvent wheel(at, client->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(client, &wheel);
         }},
        {"a line down at the bottom", true, [](TreeScroll& Test) { Test.LineDown(); }},
        {"the same position again", false,
         [](TreeScroll& Test) { Test.Tree->SetTopIndex(Test.Tree->TopIndex()); }},
    };
    for (const auto& c : cases) {
        Tree->SetTopIndex(c.AtBottom ? Tree->TotalVisCount() : 0);
        const std::int32_t top = Tree->TopIndex();
        Tree->SetHotItem(Visible(top + 2));
        ExpectFullRepaintLook([&] { c.Scroll(*this); }, c.Name);
        EXPECT_EQ(top, Tree->TopIndex()) << c.Name;
        EXPECT_EQ(nullptr, Tree->HotItem()) << c.Name;
    }
}

// An item brought to the top row near the end of the order leaves fewer rows than the page:
// the rows below them show the empty space, not the items drawn there before.
TEST_F(TreeScroll, AnItemBroughtIntoViewNearTheEndLeavesNoStaleRows)
{
    const std::int32_t index = Tree->TotalVisCount() - 2;
    TOxTreeItem* item = Visible(index);
    ASSERT_LT(Tree->VisibleRows().IndexOf(item), 0);
    ExpectFullRepaintLook([&] { Tree->EnsureVisible(item); }, "the next to last item brought into view");
    EXPECT_EQ(index, Tree->TopIndex());
    EXPECT_EQ(2, Tree->VisibleRows().Count());
}

// Each look a row or the client area can have, through a series of scrolls that includes the
// last position (a partly shown last row, and empty space below the rows).
struct TLook
{
    const char* Name;
    void (*Setup)(TreeScroll& Test);
};

void PrintTo(const TLook& Look, std::ostream* Out)
{
    *Out << Look.Name;
}

class TreeScrollLooks : public TreeScroll, public testing::WithParamInterface<TLook>
{
};

TEST_P(TreeScrollLooks, AfterAScrollTheWindowShowsAFullRepaint)
{
    Tree->SetTopIndex(10);
    GetParam().Setup(*this);
    Settle();
    Tree->SetItemFocused(Visible(13));
    Visible(12)->SetSelected(true);
    Visible(16)->SetSelected(true);
    const std::int32_t last = Tree->TotalVisCount() - Tree->PageRows() + 1;
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"down", [this] { LineDown(); }},
        {"down", [this] { LineDown(); }},
        {"up with a hot item",
         [this] {
             Tree->SetHotItem(Visible(Tree->TopIndex() + 4));
             Tree->viewport()->repaint();
             LineUp();
         }},
        {"three down", [this] { Tree->SetTopIndex(Tree->TopIndex() + 3); }},
        {"a drag at the bottom edge, accepted",
         [this] {
             const std::int32_t top = Tree->TopIndex();
             Tree->DragOverScroll(nullptr, 10, Tree->ClientHeight() - 2, true);
             EXPECT_EQ(top + 1, Tree->TopIndex());
             EXPECT_EQ(Tree->GetItemAtY(Tree->ClientHeight() - 2), Tree->DropTarget());
         }},
        {"a drag at the top edge, refused",
         [this] {
             const std::int32_t top = Tree->TopIndex();
             Tree->DragOverScroll(nullptr, 10, RowsTop() + 1, false);
             EXPECT_EQ(top - 1, Tree->TopIndex());
             EXPECT_EQ(Tree->VisibleRows().Get(0), Tree->DropTarget());
         }},
        {"two rows before the last position, unpainted",
         [this, last] {
             Tree->SetTopIndex(last - 2);
             QApplication::processEvents();
             LineDown();
             LineDown();
         }},
        {"up from the last position", [this] { LineUp(); }},
        {"down to the last position", [this] { LineDown(); }},
    };
    for (const auto& [name, step] : steps)
        ExpectFullRepaintLook(step, name);
    EXPECT_EQ(last, Tree->TopIndex());
    EXPECT_GT(Tree->ClientHeight(), RowsTop() + Tree->VisibleRows().Count() * Tree->LineHeight())
        << "the last position leaves space below the rows";
}

const TLook Looks[] = {
    {"NoColumnsPartialLastRow", [](TreeScroll& T) { T.Tree->resize(300, 200); }},
    {"ColumnsGridLinesPictures",
     [](TreeScroll& T) {
         T.Columns();
         T.Tree->SetVerticalLines(true);
         T.Tree->SetImages(T.Images.get());
     }},
    {"ColumnsNoHorizontalLinesShowRoot",
     [](TreeScroll& T) {
         T.Columns();
         T.Tree->SetHorizontalLines(false);
         T.Tree->SetShowRoot(true);
     }},
    {"NoRowSelectSelectionShownWithoutFocus",
     [](TreeScroll& T) {
         T.Tree->SetRowSelect(false);
         T.Tree->SetHideSelection(false);
         T.Tree->clearFocus();
     }},
    {"DropTargetFrame",
     [](TreeScroll& T) {
         T.Tree->SetDragTrgDrawMode(ColorFrame);
         T.Tree->DropAccepted = true;
         T.Tree->SetDropTarget(T.Visible(14));
     }},
    {"DropTargetFillColumnsScrolledSideways",
     [](TreeScroll& T) {
         T.Columns();
         T.Tree->resize(200, 190);
         T.Tree->SetDragTrgDrawMode(ColorRect);
         T.Tree->SetDropTarget(T.Visible(15));
         T.Tree->SetLeftPosition(40);
         ASSERT_EQ(40, T.Tree->LeftPosition());
     }},
    {"ColumnResizeLine",
     [](TreeScroll& T) {
         T.Columns();
         T.Tree->SetVerticalLines(true);
         T.Scroll().HeaderSectionResizing(T.Tree->HeaderSections().Item(0), hrsBegin, 150);
         ASSERT_TRUE(T.Tree->SizingLineShown());
     }},
};

INSTANTIATE_TEST_SUITE_P(Looks, TreeScrollLooks, testing::ValuesIn(Looks),
                         [](const testing::TestParamInfo<TLook>& Info) {
                             return std::string(Info.param.Name);
                         });

// Anything else in the same refresh, or an editor over the rows, repaints the rows instead.
TEST_F(TreeScroll, OtherChangesInTheSameRefreshRepaintTheRows)
{
    Tree->SetTopIndex(5);
    const QRect rows(0, 0, Tree->ClientWidth(), Tree->ClientHeight());
    QRegion painted = ExpectFullRepaintLook(
        [this] {
            TOxTreeLock lock(Tree.get());
            Tree->SetTopIndex(6);
            Visible(9)->SetText("Renamed while scrolling");
            Tree->SetItemFocused(Visible(10));
            lock.Release();
        },
        "scroll with a rename and a focus change");
    EXPECT_EQ(rows, painted.boundingRect());

    // A row waiting for its repaint moves with the pixels: the item is repainted where it is now.
    painted = ExpectFullRepaintLook(
        [this] {
            Visible(10)->SetText("Renamed before scrolling");
            Tree->SetTopIndex(7);
        },
        "a row waiting for its repaint");
    EXPECT_TRUE(painted.contains(QRect(0, 3 * Tree->LineHeight(), Tree->ClientWidth(), Tree->LineHeight())));

    Tree->EditItem(Visible(9), -1);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    const QRect editor = Tree->InplaceEditor()->geometry();
    painted = ExpectFullRepaintLook([this] { Tree->SetTopIndex(8); }, "scroll with an editor shown");
    EXPECT_EQ(rows, painted.boundingRect()) << "the editor does not move with the pixels";
    EXPECT_EQ(editor, Tree->InplaceEditor()->geometry());
    Tree->EndEdit(true);
}

} // namespace
