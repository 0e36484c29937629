// Drag and drop inside one tree through the drag manager, as the application uses it: records
// dragged into folders or onto the empty space below the rows, the drop target's look, Escape,
// the scrolling at the edges and the picture of the selected rows.

#include "OxTreeMouseTestSupport.h"

#include <gmock/gmock.h>

#include <QScreen>

#include <set>

using testing::ElementsAre;

namespace {

class TreeDrag : public TreeInputTest
{
protected:
    void SetUp() override
    {
        TreeInputTest::SetUp();
        Tree->SetDragAllowed(true);
        Tree->SetMultiSelect(false);
        Tree->SetDragTrgDrawMode(ColorRect);
        FolderA = Add(nullptr, "Folder A");
        Record = Add(nullptr, "Record");
        FolderB = Add(nullptr, "Folder B");
        Folders = {FolderA, FolderB};
        Tree->OnStartDrag = [this](TCustomOxTree* Sender, std::unique_ptr<TDragObject>&) {
            ++Starts;
            Dragged = Sender->ItemFocused();
        };
        Tree->OnDragOver = [this](TCustomOxTree* Sender, TDragObject* Source, std::int32_t, std::int32_t Y,
                                  TDragState, bool& Accept) { Accept = Acceptable(Sender, Source, Y); };
        Tree->OnDragDrop = [this](TCustomOxTree* Sender, TDragObject* Source, std::int32_t, std::int32_t Y) {
            if (Dragged && Acceptable(Sender, Source, Y))
                Dragged->MoveTo(Sender->GetItemAtY(Y));
            ++Drops;
        };
        Tree->OnEndDrag = [this](TCustomOxTree*, TDragControl* Target, std::int32_t, std::int32_t) {
            ++Ends;
            EndTarget = Target;
            Dragged = nullptr;
        };
    }

    // The application's rule: into a folder that is not the dragged item or below it, or onto
    // the empty space (the top level).
    bool Acceptable(TCustomOxTree* Sender, TDragObject* Source, std::int32_t Y) const
    {
        if (&Source->Control() != static_cast<TDragControl*>(Sender))
            return false;
        TOxTreeItem* target = Sender->GetItemAtY(Y);
        return !target || (Folders.count(target) && !target->IsUnder(Dragged));
    }

    static TDragManager& Manager() { return TDragManager::Instance(); }

    void StartDragging(TOxTreeItem* Item)
    {
        const QPoint at = TextPoint(Item);
        Press(at);
        Move(at + QPoint(3, 4));
        ASSERT_TRUE(Manager().Active());
    }

    // The colours the last repaint filled or framed the row of Item with.
    std::set<TColor> RowColours(TOxTreeItem* Item)
    {
        const std::int32_t top = RowTop(Item);
        TCanvasRecorder recorder;
        Client()->repaint();
        std::set<TColor> colours;
        for (const TDrawRecord& r : recorder.Records)
            if ((r.Kind == TDrawKind::FillRect || r.Kind == TDrawKind::FrameRect) && r.Device == Client() &&
                r.R.Top >= top && r.R.Top < top + Tree->LineHeight())
                colours.insert(r.Color);
        return colours;
    }

    TOxTreeItem* FolderA = nullptr;
    TOxTreeItem* Record = nullptr;
    TOxTreeItem* FolderB = nullptr;
    std::set<TOxTreeItem*> Folders;
    TOxTreeItem* Dragged = nullptr;
    int Starts = 0;
    int Drops = 0;
    int Ends = 0;
    TDragControl* EndTarget = nullptr;
};

TEST_F(TreeDrag, RecordIntoAFolder)
{
    StartDragging(Record);
    EXPECT_EQ(1, Starts);
    EXPECT_EQ(Record, Dragged);
    ASSERT_NE(nullptr, Tree->DragImages());
    EXPECT_EQ(1, Tree->DragImages()->Count());
    EXPECT_EQ(Record, Tree->DropTarget()) << "the first step is over the pressed row";
    EXPECT_FALSE(Tree->DropAccepted);

    Move(TextPoint(FolderA));
    EXPECT_EQ(FolderA, Tree->DropTarget());
    EXPECT_TRUE(Tree->DropAccepted);
    EXPECT_EQ(crDrag, Manager().CursorId());
    EXPECT_TRUE(RowColours(FolderA).count(clGreen));

    Move(TextPoint(Record));
    EXPECT_EQ(Record, Tree->DropTarget());
    EXPECT_FALSE(Tree->DropAccepted) << "records are no targets";
    EXPECT_EQ(crNoDrop, Manager().CursorId());
    EXPECT_TRUE(RowColours(Record).count(clRed));
    EXPECT_FALSE(RowColours(FolderA).count(clGreen)) << "the old target looks as before";

    Move(QPoint(40, 150));
    EXPECT_EQ(nullptr, Tree->DropTarget());
    EXPECT_TRUE(Tree->DropAccepted) << "the empty space is the top level";

    Move(TextPoint(FolderB));
    Release(TextPoint(FolderB));
    EXPECT_FALSE(Manager().Pending());
    EXPECT_EQ(1, Drops);
    EXPECT_EQ(1, Ends);
    EXPECT_EQ(static_cast<TDragControl*>(Tree.get()), EndTarget);
    EXPECT_EQ(FolderB, Record->Parent());
    EXPECT_EQ(nullptr, Tree->DropTarget());
    EXPECT_EQ(nullptr, Tree->DragImages());
    EXPECT_FALSE(RowColours(FolderB).count(clGreen));
}

TEST_F(TreeDrag, FolderOntoTheEmptySpaceBecomesTheLastTopLevelItem)
{
    Record->MoveTo(FolderA);
    FolderA->SetExpanded(true);
    StartDragging(FolderA);
    Move(TextPoint(Record));
    EXPECT_FALSE(Tree->DropAccepted);
    Move(QPoint(40, 150));
    Release(QPoint(40, 150));
    EXPECT_THAT(ChildTexts(nullptr), ElementsAre("Folder B", "Folder A"));
    EXPECT_EQ(FolderA, Record->Parent());
}

// A drag takes the selected rows, so it starts only from a press on a selected row: a press on
// the empty part of another row selects nothing, and dragging from it would carry the
// selection off to wherever it is dropped.
TEST_F(TreeDrag, StartsOnlyFromAPressOnASelectedRow)
{
    Tree->SetItemFocused(Record);
    const QPoint blank(Tree->viewport()->width() - 5, TextPoint(FolderB).y());
    Press(blank);
    Move(blank + QPoint(-3, -4));
    EXPECT_FALSE(Manager().Active());
    Move(TextPoint(FolderA));
    Release(TextPoint(FolderA));
    EXPECT_EQ(0, Starts);
    EXPECT_EQ(nullptr, Record->Parent());

    const QPoint besideRecord(blank.x(), TextPoint(Record).y());
    Press(besideRecord); // the empty part of the selected row
    Move(besideRecord + QPoint(-3, -4));
    EXPECT_TRUE(Manager().Active());
    Move(TextPoint(FolderA));
    Release(TextPoint(FolderA));
    EXPECT_EQ(1, Starts);
    EXPECT_EQ(FolderA, Record->Parent());
}

// A record dropped into a collapsed folder leaves one row fewer: the row it vacates at the
// bottom shows the empty space, not the item that was drawn there before.
TEST_F(TreeDrag, DropIntoACollapsedFolderLeavesNoStaleRow)
{
    // The window's pixels as they are, without painting the viewport afresh.
    auto onScreen = [this] {
        QApplication::processEvents();
        QWidget* client = Client();
        const QPoint at = client->mapTo(client->window(), QPoint(0, 0));
        return client->screen()
            ->grabWindow(client->window()->winId(), at.x(), at.y(), client->width(), client->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    StartDragging(Record);
    Move(TextPoint(FolderA));
    Release(TextPoint(FolderA));
    ASSERT_EQ(FolderA, Record->Parent());
    ASSERT_EQ(2, Tree->VisibleRows().Count());
    const QImage shown = onScreen();
    Client()->repaint();
    const QImage fresh = onScreen();
    QRect differs;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            if (fresh.pixel(x, y) != shown.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isEmpty()) << "pixels of a full repaint differ in " << differs.x() << ", " << differs.y()
                                   << ", " << differs.width() << " x " << differs.height();
}

// A scroll at the top edge puts a new row under the cursor while the answer of that step was
// given for the row before it; the next step answers for the new row. Its colour on screen
// follows the answer, also when the target stays the same.
TEST_F(TreeDrag, TargetRowFollowsAChangedAnswerAfterAnEdgeScroll)
{
    for (int i = 0; i < 40; ++i)
        Add(nullptr, "Record " + std::to_string(i));
    Tree->SetTopIndex(1);
    TOxTreeItem* dragged = Tree->Items()->GetVisItem(6);
    Tree->SetItemFocused(dragged);
    StartDragging(dragged);
    Move(QPoint(40, 2)); // over Record, in the zone: the answer is no, then the rows move
    ASSERT_EQ(0, Tree->TopIndex());
    ASSERT_EQ(FolderA, Tree->DropTarget());
    QApplication::processEvents(); // the user pauses: the moved rows are painted
    Move(QPoint(40, Tree->LineHeight() - 2)); // below the zone, still Folder A: the answer is yes
    ASSERT_EQ(FolderA, Tree->DropTarget());
    ASSERT_TRUE(Tree->DropAccepted);

    auto onScreen = [this] {
        QApplication::processEvents();
        QWidget* client = Client();
        const QPoint at = client->mapTo(client->window(), QPoint(0, RowTop(FolderA)));
        return client->screen()
            ->grabWindow(client->window()->winId(), at.x(), at.y(), client->width(), Tree->LineHeight())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage shown = onScreen();
    Client()->repaint();
    EXPECT_TRUE(onScreen() == shown) << "the row of Folder A on screen is not what a repaint draws";
    EXPECT_TRUE(RowColours(FolderA).count(clGreen));
    QTest::keyClick(Tree.get(), Qt::Key_Escape);
    Release(QPoint(40, Tree->LineHeight() - 2));
}

TEST_F(TreeDrag, EscapeCancels)
{
    StartDragging(Record);
    Move(TextPoint(FolderA));
    ASSERT_EQ(FolderA, Tree->DropTarget());
    QTest::keyClick(Tree.get(), Qt::Key_Escape);
    EXPECT_FALSE(Manager().Pending());
    EXPECT_EQ(1, Ends);
    EXPECT_EQ(nullptr, EndTarget);
    EXPECT_EQ(0, Drops);
    EXPECT_EQ(nullptr, Record->Parent());
    EXPECT_EQ(nullptr, Tree->DropTarget());
    EXPECT_EQ(nullptr, Tree->DragImages());
    Release(TextPoint(FolderA));
}

TEST_F(TreeDrag, ScrollsOneRowPerMoveInsideTheEdgeZones)
{
    for (int i = 0; i < 40; ++i)
        Add(nullptr, "Record " + std::to_string(i));
    StartDragging(Record);
    const std::int32_t bottom = Tree->ClientHeight() - Tree->LineHeight() / 2 + 2;
    Move(QPoint(40, bottom));
    EXPECT_EQ(1, Tree->TopIndex());
    QApplication::processEvents();
    EXPECT_EQ(1, Tree->TopIndex()) << "resting in the zone does not scroll";
    Move(QPoint(41, bottom));
    Move(QPoint(42, bottom));
    EXPECT_EQ(3, Tree->TopIndex());
    Move(QPoint(42, bottom - Tree->LineHeight()));
    EXPECT_EQ(3, Tree->TopIndex()) << "above the zone";

    Move(QPoint(40, 2));
    Move(QPoint(41, 2));
    EXPECT_EQ(1, Tree->TopIndex());
    Move(QPoint(42, 2));
    Move(QPoint(43, 2));
    EXPECT_EQ(0, Tree->TopIndex());
    QTest::keyClick(Tree.get(), Qt::Key_Escape);
    Release(QPoint(43, 2));
}

TEST_F(TreeDrag, WithColumnsTheTopZoneStartsBelowTheHeader)
{
    Tree->HeaderSections().AddSection()->SetWidth(200);
    Tree->HeaderSections().AddSection()->SetWidth(150);
    Tree->SetShowColumns(true);
    for (int i = 0; i < 40; ++i)
        Add(nullptr, "Record " + std::to_string(i));
    Tree->SetTopIndex(5);
    TOxTreeItem* dragged = Tree->Items()->GetVisItem(7);
    Tree->SetItemFocused(dragged);
    StartDragging(dragged);
    const std::int32_t zone = Tree->HeaderHeight() + 2;
    Move(QPoint(40, zone));
    Move(QPoint(41, zone));
    EXPECT_EQ(3, Tree->TopIndex());

    // The header is a drop target of its own: over it the tree hears only that the drag left.
    Move(QPoint(40, 3));
    Move(QPoint(41, 3));
    EXPECT_EQ(3, Tree->TopIndex());
    EXPECT_EQ(nullptr, Tree->DropTarget());

    // The picture is the main column's width; the hot spot counts from its left edge.
    ASSERT_NE(nullptr, Tree->DragImages());
    EXPECT_EQ(200, Tree->DragImages()->Width());
    QTest::keyClick(Tree.get(), Qt::Key_Escape);
    Release(QPoint(41, 3));
}

TEST_F(TreeDrag, PictureOfTheSelectedRowsWithTheHotSpotUnderThePress)
{
    const QPoint at = TextPoint(Record);
    StartDragging(Record);
    QImage image;
    TPoint spot;
    ASSERT_TRUE(Tree->GetDragImage(image, spot));
    EXPECT_EQ(FromQPoint(at), spot);
    EXPECT_EQ(Tree->ClientHeight(), image.height());
    auto opaqueInRow = [&](TOxTreeItem* Item) {
        const std::int32_t top = RowTop(Item);
        for (int y = top; y < top + Tree->LineHeight(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return true;
        return false;
    };
    EXPECT_TRUE(opaqueInRow(Record));
    EXPECT_FALSE(opaqueInRow(FolderA)) << "only the selected rows are in the picture";
    EXPECT_NE(nullptr, Manager().DragImageWindow());
    QTest::keyClick(Tree.get(), Qt::Key_Escape);
    Release(at);
}

TEST_F(TreeDrag, ContentWiderThanABitmapDragsWithACutPicture)
{
    Record->SetText(std::string(4000, 'W'));
    ASSERT_GT(Tree->ContentWidth, MaxBitmapDimension);
    StartDragging(Record);
    ASSERT_NE(nullptr, Tree->DragImages());
    EXPECT_EQ(MaxBitmapDimension, Tree->DragImages()->Width());
    Move(TextPoint(FolderB));
    Release(TextPoint(FolderB));
    EXPECT_EQ(1, Drops);
    EXPECT_EQ(FolderB, Record->Parent());
}

TEST_F(TreeDrag, TreeDestroyedInMidDrag)
{
    StartDragging(Record);
    Move(TextPoint(FolderA));
    Tree.reset();
    EXPECT_FALSE(Manager().Pending());
    EXPECT_EQ(0, Ends) << "a source that is gone hears nothing";
    // The button comes up over another window.
    QWidget other;
    other.resize(50, 50);
    other.show();
    QTest::mouseRelease(&other, Qt::LeftButton, {}, QPoint(5, 5));
    ButtonDown = Qt::NoButton;
}

TEST_F(TreeDrag, ApplicationDragWithoutSelectionShowsOnlyTheCursor)
{
    ASSERT_EQ(nullptr, Tree->SelectedItem());
    Tree->BeginDrag(true);
    ASSERT_TRUE(Manager().Active());
    EXPECT_EQ(nullptr, Tree->DragImages());
    QImage image;
    TPoint spot;
    EXPECT_FALSE(Tree->GetDragImage(image, spot));
    EXPECT_EQ(nullptr, Manager().DragImageWindow());
    Manager().CancelDrag();
    EXPECT_EQ(1, Ends);
}

} // namespace
