// Assign of one tree onto another: exactly the listed settings travel, nothing else does.

#include "OxTreeTestSupport.h"

#include <QWidget>

#include <string>

namespace {

// Adds a second tree to the fixture's own: Source is set up by each test and Tree receives the
// assignment.
class TreeAssign : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        Source = std::make_unique<TOxTree>();
        Source->resize(300, 190);
    }
    void TearDown() override
    {
        Source.reset();
        TreeTest::TearDown();
    }

    void AddSections(TCustomOxTree& Target, int N)
    {
        for (int i = 0; i < N; ++i)
            Target.HeaderSections().AddSection();
    }

    std::unique_ptr<TOxTree> Source;
};

TEST_F(TreeAssign, CopiesTheListedSettingsAndNothingElse)
{
    TOxTree& s = *Source;
    s.SetBkColor(clRed);
    s.SetTextColor(clBlue);
    s.SetShowButtons(false);
    s.SetShowLines(false);
    s.SetShowImages(false);
    s.SetShowRoot(true);
    s.SetLineHintMode(shmAll);
    s.SetBorderStyle(bsSingle);
    s.SetDoInplaceEdit(false);
    s.SetHorizontalLines(false);
    s.SetVerticalLines(true);
    s.SetScrollTracking(true);
    s.SetTracking(false);
    s.SetOwnerDrawByColumn(false);
    s.SetOwnerDrawMask("##");
    s.SetDragTrgDrawMode(ColorFrame);
    // The automatic height has to go off first, because SetLineHeight is ignored while it is on.
    s.SetAutoLineHeight(false);
    s.SetLineHeight(30);
    // Settings that stay.
    TOxImageList images;
    // Three sections make index 2 an existing column for the main tree column and the sort section
    // set below.
    AddSections(s, 3);
    s.SetImages(&images);
    s.SetMultiSelect(false);
    s.SetRowSelect(false);
    s.SetHideSelection(false);
    s.SetMainTreeColumn(2);
    s.SetSortMode(smAddClick);
    s.SetSortDir(sdDescend);
    s.SetSortSection(2);
    s.SetSortType(stNumber);
    s.SetExpandOnDblClick(true);
    s.SetDragAllowed(true);
    s.SetSelectionMode(smUsual);
    s.SetChangeStateImage(true);
    s.SetHideHintOnMove(false);
    s.SetHideHintOnTimer(true);
    s.SetDraggableSections(true);
    s.SetDragCursor(-13);
    s.Font().SetHeight(-20);
    bool sourceHandler = false;
    // Serves two checks after the assignment: the handler must not be copied to Tree, and
    // assigning must not raise the event on the source.
    s.OnItemFocused = [&](TCustomOxTree*) { sourceHandler = true; };
    s.Items()->AddItem(nullptr)->SetText("source item");

    TOxTreeItem* own = Add(nullptr, "own item");
    // Gives the target an item and a focus of its own, so the test can show that both outlast the
    // assignment.
    Tree->SetItemFocused(own);
    // A fresh tree already has bsSingle, the value the source carries. The target has to start
    // from bsNone, or the border check below would pass without any copying.
    ASSERT_EQ(Tree->BorderStyle(), bsNone);
    Tree->Assign(s);

    EXPECT_EQ(Tree->BkColor(), clRed);
    EXPECT_EQ(Tree->TextColor(), clBlue);
    EXPECT_FALSE(Tree->ShowButtons());
    EXPECT_FALSE(Tree->ShowLines());
    EXPECT_FALSE(Tree->ShowImages());
    EXPECT_TRUE(Tree->ShowRoot());
    EXPECT_EQ(Tree->LineHintMode(), shmAll);
    EXPECT_EQ(Tree->BorderStyle(), bsSingle);
    // The border must reach the Qt frame as well as the property.
    EXPECT_NE(Tree->frameStyle(), int(QFrame::NoFrame));
    EXPECT_FALSE(Tree->DoInplaceEdit());
    EXPECT_FALSE(Tree->HorizontalLines());
    EXPECT_TRUE(Tree->VerticalLines());
    EXPECT_TRUE(Tree->ScrollTracking());
    EXPECT_FALSE(Tree->Tracking());
    EXPECT_FALSE(Tree->OwnerDrawByColumn());
    EXPECT_EQ(Tree->OwnerDrawMask(), "##");
    EXPECT_EQ(Tree->DragTrgDrawMode(), ColorFrame);
    EXPECT_FALSE(Tree->AutoLineHeight());
    EXPECT_EQ(Tree->LineHeight(), 30);

    // From here on the source holds other values than those expected, so a setting copied by
    // mistake shows up as a failure.
    EXPECT_EQ(Tree->Images(), nullptr);
    EXPECT_EQ(Tree->HeaderSections().Count(), 0);
    EXPECT_TRUE(Tree->MultiSelect());
    EXPECT_TRUE(Tree->RowSelect());
    EXPECT_TRUE(Tree->HideSelection());
    EXPECT_EQ(Tree->MainTreeColumn(), 0);
    EXPECT_EQ(Tree->SortMode(), smNone);
    EXPECT_EQ(Tree->SortDir(), sdAscend);
    EXPECT_EQ(Tree->SortSection(), 0);
    EXPECT_EQ(Tree->SortType(), stCustom);
    EXPECT_FALSE(Tree->ExpandOnDblClick());
    EXPECT_FALSE(Tree->DragAllowed());
    EXPECT_EQ(Tree->SelectionMode(), smSimple);
    EXPECT_FALSE(Tree->ChangeStateImage());
    EXPECT_TRUE(Tree->HideHintOnMove());
    EXPECT_FALSE(Tree->HideHintOnTimer());
    EXPECT_FALSE(Tree->DraggableSections());
    EXPECT_EQ(Tree->DragCursor(), -12);
    EXPECT_EQ(Tree->Font().Height(), -11);
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"own item"}));
    EXPECT_EQ(Tree->ItemFocused(), own);
    EXPECT_FALSE(static_cast<bool>(Tree->OnItemFocused));
    EXPECT_FALSE(sourceHandler);
    // Assign must give back any update lock it takes, or the tree would stop refreshing.
    EXPECT_FALSE(Tree->IsUpdating());
    // The rows follow the copied height: ten 19-pixel rows become seven of 30.
    EXPECT_EQ(Tree->PageRows(), 7);
}

TEST_F(TreeAssign, ColumnsHotTrackingAndTopIndexGoThroughTheirSetters)
{
    AddSections(*Source, 2);
    Source->SetShowColumns(true);
    Source->SetHeaderHotTrack(true);
    // The source needs more rows than the target, so that its top index of 20 is valid there and
    // too large for the target's 25 items.
    for (int i = 0; i < 50; ++i)
        Source->Items()->AddItem(nullptr)->SetText("Item " + std::to_string(i));
    Source->SetTopIndex(20);
    ASSERT_EQ(Source->TopIndex(), 20);
    for (int i = 0; i < 25; ++i)
        Add(nullptr, "Own " + std::to_string(i));

    // Without sections the columns cannot be shown; the top index is clamped to this tree.
    Tree->Assign(*Source);
    // The source shows columns, but its sections do not travel with the assignment, so the target
    // still has none to show.
    EXPECT_FALSE(Tree->ShowColumns());
    EXPECT_TRUE(Tree->HeaderHotTrack());
    EXPECT_TRUE(Tree->Header()->Tracking());
    // With 25 items and ten rows to a page the highest top index is 16, and the source's 20 is cut
    // down to it. Counting from 0, that row is "Own 16", and the nine rows 16 to 24 leave the last
    // place of the page empty.
    EXPECT_EQ(Tree->TopIndex(), 25 - 10 + 1);
    EXPECT_EQ(RowTexts().front(), "Own 16");

    // One section of its own is enough: the same assignment now turns the columns on, although the
    // section counts of the two trees differ.
    AddSections(*Tree, 1);
    Tree->Assign(*Source);
    EXPECT_TRUE(Tree->ShowColumns());

    // Switching off must travel too, and the hot tracking must reach the header control, not just
    // the tree's property.
    Source->SetShowColumns(false);
    Source->SetHeaderHotTrack(false);
    Tree->Assign(*Source);
    EXPECT_FALSE(Tree->ShowColumns());
    EXPECT_FALSE(Tree->Header()->Tracking());
}

// The message names the class of the source and of the target. The two sources cover a widget that
// is no tree and an object that belongs to the very tree it is assigned to.
TEST_F(TreeAssign, OtherSourcesRaiseTheAssignmentError)
{
    QWidget widget;
    try {
        Tree->Assign(widget);
        FAIL() << "no exception";
    } catch (const EConvertAssignError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a QWidget to a TOxTree.");
    }
    try {
        Tree->Assign(*Tree->Items());
        FAIL() << "no exception";
    } catch (const EConvertAssignError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TOxTreeItems to a TOxTree.");
    }
    // Assigning a tree to itself changes nothing.
    Tree->SetBkColor(clRed);
    Tree->Assign(*Tree);
    EXPECT_EQ(Tree->BkColor(), clRed);
    EXPECT_FALSE(Tree->IsUpdating());
}

} // namespace
