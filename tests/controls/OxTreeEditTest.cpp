// In-place editing through real events on a shown, active tree: what starts an edit, where
// the editor sits, how Enter, Escape, focus loss, scrolling, a header press and a deletion
// end it, and what the validators decide.

#include "OxTreeTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives the tree's in-place editor with synthetic clicks and keys, then compares the item texts,
// the editor's geometry and the focus with what each way of ending an edit should leave. An edit
// opens through clicks on the viewport or through EditItem and EditFocused; keys then go to
// whatever widget InplaceEditor returns at that moment. Enter, focus loss and scrolling write the
// text, while Escape, a header press, a new edit and a deletion drop it. Main-text writes arrive
// in TextChanges through OnItemChange; column texts are read from the item. Positions are valid
// only after a paint, so the point helpers settle the tree first.
class TreeEdit : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // Focus checks need an active window, so a failed activation ends the setup here.
        ASSERT_NO_FATAL_FAILURE(Activate());
        First = Add(nullptr, "First item");
        Second = Add(nullptr, "Second");
        // Attached after both items exist, so TextChanges starts empty whatever adding them
        // reports.
        Tree->OnItemChange = [this](TCustomOxTree*, TOxTreeItem* Item, TItemChangeMode Mode) {
            if (Mode == icmText)
                TextChanges.push_back(Item->Text());
        };
        Settle();
    }

    QWidget* Client() const { return Tree->viewport(); }
    // Null both when there is no editor and when the editor is a combo box, so a non-null result
    // also proves the kind of editor.
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(Tree->InplaceEditor()); }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(Tree->InplaceEditor()); }

    // Paints now, so that the items' text positions are those on screen.
    void Settle()
    {
        // Pending events go first, so that the repaint works on the final layout; repaint is
        // synchronous, unlike update.
        QApplication::processEvents();
        Client()->repaint();
    }

    std::int32_t RowTop(TOxTreeItem* Item) const
    {
        // The item must be among the visible rows: IndexOf is negative for one scrolled out of
        // view, and the row rectangle would then mean nothing.
        return Tree->GetRowRect(Tree->VisibleRows().IndexOf(Item)).Top;
    }
    QPoint TextPoint(TOxTreeItem* Item)
    {
        // TextLeft and TextRight come from painting, so they are stale until the tree has settled.
        Settle();
        // Text positions count from the left edge of the content; subtracting LeftPosition turns
        // them into viewport coordinates.
        return {(Item->TextLeft + Item->TextRight) / 2 - Tree->LeftPosition(),
                RowTop(Item) + Tree->LineHeight() / 2};
    }
    QPoint CellPoint(TOxTreeItem* Item, std::int32_t Section)
    {
        Settle();
        const TOxHeaderSection* s = Tree->HeaderSections().Item(Section);
        // The middle of the cell in viewport coordinates: for section 2 of four 60 pixel sections,
        // unscrolled, x is 120 + 30 = 150.
        return {s->Left() + s->Width() / 2 - Tree->LeftPosition(), RowTop(Item) + Tree->LineHeight() / 2};
    }

    // Sections 0..N-1 of Width pixels, columns shown; the main column is editable.
    void AddSections(int N, std::int32_t Width = 100)
    {
        for (int i = 0; i < N; ++i) {
            TOxHeaderSection* s = Tree->HeaderSections().AddSection();
            s->SetWidth(Width);
            // Type 1 opens the edit box without an OnEditRequest call, so tests about other things
            // are not affected by requests.
            s->SetFieldType(1);
        }
        Tree->HeaderSections().Item(0)->SetEditable(true);
        Tree->SetShowColumns(true);
        Settle();
    }

    // Opens the main-text editor with a slow second click.
    void SlowSecondClick(TOxTreeItem* Item)
    {
        // Both clicks use one point. The first arms the item and the second, on the same text,
        // opens the editor; they are separate clicks because a double click takes another path.
        const QPoint at = TextPoint(Item);
        QTest::mouseClick(Client(), Qt::LeftButton, {}, at);
        QTest::mouseClick(Client(), Qt::LeftButton, {}, at);
    }

    // Each character as the text of a key press, as a keyboard layout delivers it.
    void Type(const QString& Text)
    {
        // The editor is looked up again for each character. A freshly opened edit has its whole
        // text selected, so the first character typed replaces the old text unless the cursor is
        // moved before.
        for (const QChar c : Text)
            QTest::sendKeyEvent(QTest::Click, Tree->InplaceEditor(), Qt::Key_unknown, QString(c), {});
    }
    void Key(Qt::Key K, Qt::KeyboardModifiers Mods = {}) { QTest::keyClick(Tree->InplaceEditor(), K, Mods); }

    void ExpectEnded()
    {
        // Visibility is checked, not a null InplaceEditor, because a finished editor stays
        // allocated while hidden.
        EXPECT_FALSE(Tree->InplaceEditorVisible());
        EXPECT_EQ(Tree->EditedItem(), nullptr);
        EXPECT_TRUE(Tree->hasFocus());
    }

    // Both are top-level items that belong to the tree; after DeleteItem or Tree.reset the
    // pointers must not be followed.
    TOxTreeItem* First = nullptr;
    TOxTreeItem* Second = nullptr;
    // The new main texts in the order they were written, for whichever item changed. Column edits
    // leave it untouched.
    std::vector<std::string> TextChanges;
};

TEST_F(TreeEdit, EditItemNeedsAnItem)
{
    // Caught by hand instead of with EXPECT_THROW, because the message is part of what is checked.
    try {
        Tree->EditItem(nullptr, -1);
        FAIL() << "no exception";
    } catch (const EOxTreeError& e) {
        EXPECT_STREQ(e.what(), "OxTree Item not specified.");
    }
    EXPECT_EQ(Tree->InplaceEditor(), nullptr);
}

TEST_F(TreeEdit, SlowSecondClickEditsTheMainTextOverTheRow)
{
    SlowSecondClick(Second);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Tree->EditedItem(), Second);
    // Without columns there is no section to name, so the main text is reported as -1.
    EXPECT_EQ(Tree->EditedSection(), -1);
    EXPECT_EQ(Edit()->text(), "Second");
    EXPECT_EQ(Edit()->selectedText(), "Second");
    EXPECT_FALSE(Edit()->isModified());
    EXPECT_TRUE(Edit()->hasFocus());
    const QRect g = Edit()->geometry();
    EXPECT_EQ(g.left(), Second->TextLeft);
    EXPECT_EQ(g.top(), RowTop(Second));
    EXPECT_EQ(g.width(), Tree->TextWidth("Second") + 5);
    // A font height may be negative, hence the absolute value; the editor is sized from the font,
    // not from the row height.
    EXPECT_EQ(g.height(), std::abs(Tree->Font().Height()) + 2);
    EXPECT_EQ(Edit()->font().pixelSize(), Tree->Font().ToQFont().pixelSize());
}

TEST_F(TreeEdit, NoEditWithoutDoInplaceEditOrOnAnotherItem)
{
    Tree->SetDoInplaceEdit(false);
    SlowSecondClick(First);
    EXPECT_EQ(Tree->InplaceEditor(), nullptr);
    // A press on another item's text only moves the arming on.
    Tree->SetDoInplaceEdit(true);
    // The last click was on First, so this one arms Second and the next arms First again. Only the
    // click after that repeats an item and opens the editor.
    QTest::mouseClick(Client(), Qt::LeftButton, {}, TextPoint(Second));
    QTest::mouseClick(Client(), Qt::LeftButton, {}, TextPoint(First));
    EXPECT_EQ(Tree->InplaceEditor(), nullptr);
    QTest::mouseClick(Client(), Qt::LeftButton, {}, TextPoint(First));
    EXPECT_TRUE(Tree->InplaceEditorVisible());
}

TEST_F(TreeEdit, EnterKeepsTheTypedText)
{
    SlowSecondClick(First);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    // Kept to show below that ending the edit leaves the same widget in place.
    QWidget* editor = Tree->InplaceEditor();
    Type("Renamed");
    Key(Qt::Key_Return);
    EXPECT_EQ(First->Text(), "Renamed");
    EXPECT_EQ(TextChanges, (std::vector<std::string>{"Renamed"}));
    ExpectEnded();
    // Hidden, not freed, until the next edit.
    EXPECT_EQ(Tree->InplaceEditor(), editor);
}

// A text longer than an edit's usual 32767 characters is edited whole, not cut short.
TEST_F(TreeEdit, ALongTextIsEditedWhole)
{
    const AnsiString longText(40000, 't');
    First->SetText(longText);
    // Opened directly, since the middle of so long a text lies far outside the viewport and could
    // not be clicked.
    Tree->EditItem(First, -1);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    // End drops the initial selection; without it the x would replace all 40000 characters instead
    // of making 40001.
    Key(Qt::Key_End);
    Type("x");
    Key(Qt::Key_Return);
    EXPECT_EQ(First->Text(), longText + "x");
}

TEST_F(TreeEdit, EscapeDiscardsAndGivesTheFocusBack)
{
    SlowSecondClick(First);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    Type("Lost");
    Key(Qt::Key_Escape);
    EXPECT_EQ(First->Text(), "First item");
    EXPECT_TRUE(TextChanges.empty());
    ExpectEnded();
}

TEST_F(TreeEdit, ModifiedEnterAndEscapeDoNotEndTheEdit)
{
    SlowSecondClick(First);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    for (Qt::KeyboardModifier mod : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        Key(Qt::Key_Return, mod);
        Key(Qt::Key_Escape, mod);
        EXPECT_TRUE(Tree->InplaceEditorVisible()) << mod;
    }
    // The keypad's Enter carries a modifier of its own, which must not count like Shift, Ctrl or
    // Alt.
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(Tree->InplaceEditorVisible());
}

TEST_F(TreeEdit, UnchangedTextWritesNothing)
{
    int validations = 0;
    Tree->OnValidateInplaceEdit = [&](TCustomOxTree*, TOxTreeItem*, TOxHeaderSection*, const AnsiString&,
                                      bool&) { ++validations; };
    SlowSecondClick(First);
    Key(Qt::Key_Return);
    // The validator is not even asked when the text is as it was.
    EXPECT_EQ(validations, 0);
    EXPECT_TRUE(TextChanges.empty());
    ExpectEnded();
}

TEST_F(TreeEdit, FocusLossAndScrollingKeepTheText)
{
    SlowSecondClick(First);
    Type("By focus");
    // Taking the focus from the editor is enough to commit; no key is sent.
    Tree->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(First->Text(), "By focus");
    ExpectEnded();

    SlowSecondClick(Second);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    Type("By scroll");
    // A scroll commits and ends the edit, so the editor never has to follow its row.
    Tree->VScrollCommand(TCustomOxTree::SB_LINEDOWN, 0);
    EXPECT_EQ(Second->Text(), "By scroll");
    ExpectEnded();
}

TEST_F(TreeEdit, ValidationSeesTheEditAndCanVetoIt)
{
    AddSections(3);
    TOxHeaderSection* notes = Tree->HeaderSections().Item(2);
    notes->SetEditable(true);
    std::vector<std::string> seen;
    bool accept = false;
    // Accept arrives as true, so a handler that leaves it alone approves. This one copies the
    // local flag, captured by reference, which lets the test change the verdict between edits.
    Tree->OnValidateInplaceEdit = [&](TCustomOxTree* Sender, TOxTreeItem* Item, TOxHeaderSection* Section,
                                      const AnsiString& Text, bool& Accept) {
        EXPECT_EQ(Sender, Tree.get());
        EXPECT_EQ(Item, First);
        EXPECT_TRUE(Accept);
        seen.push_back((Section ? std::to_string(Section->Index()) : "none") + ":" + Text);
        Accept = accept;
    };
    Tree->EditItem(First, 2);
    Type("vetoed");
    Key(Qt::Key_Return);
    // A veto also leaves out the padding: section 2 would need two entries, and none were made.
    // The edit ends all the same.
    EXPECT_EQ(First->ColumnText().Count(), 0);
    ExpectEnded();

    Tree->EditItem(First, 0);
    Type("also vetoed");
    Key(Qt::Key_Return);
    EXPECT_EQ(First->Text(), "First item");

    accept = true;
    Tree->EditItem(First, 0);
    Type("kept");
    Key(Qt::Key_Return);
    EXPECT_EQ(First->Text(), "kept");
    EXPECT_EQ(seen, (std::vector<std::string>{"2:vetoed", "0:also vetoed", "0:kept"}));
}

TEST_F(TreeEdit, DoubleClickEditsAnEditableColumnAndPadsItsTexts)
{
    // Four sections of 60 take 240 pixels and fit the view, so the editor can be as wide as its
    // column without scrolling or clipping.
    AddSections(4, 60);
    TOxHeaderSection* column = Tree->HeaderSections().Item(2);
    // Not editable: nothing.
    QTest::mouseDClick(Client(), Qt::LeftButton, {}, CellPoint(Second, 2));
    EXPECT_EQ(Tree->InplaceEditor(), nullptr);

    column->SetEditable(true);
    QTest::mouseDClick(Client(), Qt::LeftButton, {}, CellPoint(Second, 2));
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    EXPECT_EQ(Tree->EditedSection(), 2);
    EXPECT_EQ(Edit()->text(), "");
    const QRect g = Edit()->geometry();
    EXPECT_EQ(g.left(), column->Left());
    EXPECT_EQ(g.width(), column->Width());
    EXPECT_EQ(g.top(), RowTop(Second));
    Type("two");
    Key(Qt::Key_Return);
    // Entries skip the main column. With section 0 as the main one, section 2 is entry 1, so entry
    // 0 has to be created empty before "two" can be stored.
    ASSERT_EQ(Second->ColumnText().Count(), 2);
    EXPECT_EQ(Second->ColumnText().Strings(0), "");
    EXPECT_EQ(Second->ColumnText().Strings(1), "two");
    // Only the main text is reported as icmText.
    EXPECT_TRUE(TextChanges.empty());

    // Column 3 (entry 2) is padded with an empty text; column 1 starts from its own text.
    Tree->HeaderSections().Item(3)->SetEditable(true);
    Tree->EditItem(First, 3);
    Type("three");
    Key(Qt::Key_Return);
    ASSERT_EQ(First->ColumnText().Count(), 3);
    EXPECT_EQ(First->ColumnText().Strings(0), "");
    EXPECT_EQ(First->ColumnText().Strings(1), "");
    EXPECT_EQ(First->ColumnText().Strings(2), "three");
    Second->ColumnText().SetStrings(0, "one");
    Tree->HeaderSections().Item(1)->SetEditable(true);
    Tree->EditItem(Second, 1);
    EXPECT_EQ(Edit()->text(), "one");
    EXPECT_EQ(Edit()->echoMode(), QLineEdit::Normal);

    // A masked column's text stays masked while it is edited.
    Tree->HeaderSections().Item(1)->Password = true;
    // The echo mode is chosen when an editor opens, so the column is edited anew after the flag is
    // set; the edit of section 0 below shows that the mask does not carry over.
    Tree->EditItem(Second, 1);
    EXPECT_EQ(Edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit()->text(), "one");
    Tree->EditItem(Second, 0);
    EXPECT_EQ(Edit()->echoMode(), QLineEdit::Normal);
}

TEST_F(TreeEdit, ColumnLeftOfTheMainColumnUsesItsOwnEntry)
{
    AddSections(3);
    // With section 1 as the main column, sections to its left keep their index as entry number and
    // those to its right lose one: section 0 is entry 0, section 2 is entry 1.
    Tree->SetMainTreeColumn(1);
    Tree->HeaderSections().Item(0)->SetEditable(true);
    First->ColumnText().Add("left");
    First->ColumnText().Add("right");
    Tree->EditItem(First, 0);
    EXPECT_EQ(Edit()->text(), "left");
    Tree->HeaderSections().Item(2)->SetEditable(true);
    Tree->EditItem(First, 2);
    EXPECT_EQ(Edit()->text(), "right");
    Type("changed");
    Key(Qt::Key_Return);
    EXPECT_EQ(First->ColumnText().Strings(1), "changed");
    EXPECT_EQ(First->Text(), "First item");
}

TEST_F(TreeEdit, HiddenOrNonEditableColumnsOpenNoEditor)
{
    AddSections(3);
    Tree->HeaderSections().Item(1)->SetEditable(true);
    // Editable but hidden; section 2, tried later, is visible but not editable. Either condition
    // alone must prevent the editor.
    Tree->HeaderSections().Item(1)->Visible = false;
    Tree->EditItem(First, 0);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    // The shown editor goes; the new item and section are remembered until EndEdit.
    Tree->EditItem(Second, 1);
    EXPECT_EQ(Tree->InplaceEditor(), nullptr);
    EXPECT_EQ(Tree->EditedItem(), Second);
    EXPECT_EQ(Tree->EditedSection(), 1);
    Tree->EditItem(Second, 2);
    EXPECT_EQ(Tree->InplaceEditor(), nullptr);
    // A section index the header does not have.
    Tree->EditItem(Second, 9);
    EXPECT_EQ(Tree->InplaceEditor(), nullptr);
    // With no editor on screen, no key or focus change can end the edit, so the remembered item is
    // cleared by this call.
    Tree->EndEdit(false);
    EXPECT_EQ(Tree->EditedItem(), nullptr);
    EXPECT_TRUE(TextChanges.empty());
}

TEST_F(TreeEdit, ANewEditDiscardsTheShownOne)
{
    Tree->EditItem(First, -1);
    Type("Dropped");
    // A QPointer turns null when its widget is destroyed. A new edit destroys the old editor,
    // unlike Enter or Escape, which only hide it.
    QPointer<QWidget> old = Tree->InplaceEditor();
    Tree->EditItem(Second, -1);
    EXPECT_EQ(First->Text(), "First item");
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(Tree->EditedItem(), Second);
    EXPECT_TRUE(Tree->InplaceEditorVisible());
}

TEST_F(TreeEdit, HeaderPressDiscards)
{
    AddSections(2);
    Tree->EditItem(First, 0);
    Type("Not kept");
    // x = 150 is the middle of the second section, well away from the section borders at 100 and
    // 200. Unlike a plain loss of focus, a press here drops the text.
    QTest::mouseClick(Tree->Header(), Qt::LeftButton, {}, QPoint(150, Tree->HeaderHeight() / 2));
    EXPECT_EQ(First->Text(), "First item");
    ExpectEnded();
}

TEST_F(TreeEdit, DeletingTheEditedItemDiscards)
{
    int deletions = 0;
    Tree->OnItemDeletion = [&](TCustomOxTree*, TOxTreeItem*) { ++deletions; };
    TOxTreeItem* child = Add(First, "Child");
    First->Expand(false);
    Settle();
    // Forgets whatever adding the child reported, so that only the edit could fill the list.
    TextChanges.clear();
    Tree->EditItem(child, -1);
    Type("Gone");
    Tree->Items()->DeleteItem(First);
    // Deleting First takes its child along, with one notification for each. The edited item is the
    // child, so the edit must end although another item was named.
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(TextChanges.empty());
    ExpectEnded();
    // The edit of an item that is deleted without a shown editor is forgotten too.
    Tree->EditItem(Second, 5);
    Tree->Items()->DeleteItem(Second);
    EXPECT_EQ(Tree->EditedItem(), nullptr);
}

TEST_F(TreeEdit, ValidationThatDeletesTheEditedItemEndsTheEdit)
{
    // The handler decides that the new text removes the item (its parent, in the second case).
    TOxTreeItem* child = Add(First, "Child");
    First->Expand(false);
    Settle();
    // The order matters: the first pass removes Second and leaves First with its child for the
    // second pass, which empties the tree.
    for (bool parent : {false, true}) {
        TOxTreeItem* edited = parent ? child : Second;
        TOxTreeItem* deleted = parent ? First : Second;
        Tree->OnValidateInplaceEdit = [&](TCustomOxTree*, TOxTreeItem*, TOxHeaderSection*, const AnsiString&,
                                          bool& Accept) {
            Tree->Items()->DeleteItem(deleted);
            // The answer is yes although the item is gone, so the tree has to notice the deletion
            // itself before it writes the text.
            Accept = true;
        };
        // Replaces the handler from SetUp and records changes of any mode. The pointers are only
        // counted, never followed, as the items may be freed.
        std::vector<TOxTreeItem*> changed;
        Tree->OnItemChange = [&](TCustomOxTree*, TOxTreeItem* Item, TItemChangeMode) {
            changed.push_back(Item);
        };
        Tree->EditItem(edited, -1);
        ASSERT_TRUE(Tree->InplaceEditorVisible());
        Type("Gone");
        Key(Qt::Key_Return);
        EXPECT_TRUE(changed.empty()) << parent;
        EXPECT_EQ(ChildTexts(nullptr),
                  parent ? std::vector<std::string>{} : std::vector<std::string>{"First item"});
        ExpectEnded();
    }
}

TEST_F(TreeEdit, DestroyingTheTreeWhileEditingRaisesNothing)
{
    Tree->EditItem(First, -1);
    Type("Never");
    // Shows that the editor, with a modified text in it, is destroyed together with the tree.
    QPointer<QWidget> editor = Tree->InplaceEditor();
    Tree.reset();
    EXPECT_TRUE(editor.isNull());
}

TEST_F(TreeEdit, EditFocusedOpensTheMainColumnOnlyWithDoInplaceEdit)
{
    Tree->EditFocused(First);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    EXPECT_EQ(Tree->EditedSection(), -1);
    EXPECT_EQ(Edit()->text(), "First item");
    Key(Qt::Key_Escape);
    AddSections(2);
    Tree->SetDoInplaceEdit(false);
    Tree->EditFocused(Second);
    // The editor from the first edit may still exist hidden, so visibility is what is tested.
    EXPECT_FALSE(Tree->InplaceEditorVisible());
    EXPECT_EQ(Tree->EditedItem(), nullptr);
    Tree->SetDoInplaceEdit(true);
    Tree->EditItem(First, 0);
    Type("Dropped");
    Tree->EditFocused(Second);
    EXPECT_EQ(First->Text(), "First item");
    EXPECT_EQ(Tree->EditedItem(), Second);
    // With columns shown the main column is named by its section index, 0 here, instead of the -1
    // seen above.
    EXPECT_EQ(Tree->EditedSection(), 0);
    EXPECT_EQ(Edit()->text(), "Second");
}

TEST_F(TreeEdit, EditRequestComesBeforeTheEditBoxForCustomFieldTypes)
{
    AddSections(2);
    TOxHeaderSection* s = Tree->HeaderSections().Item(1);
    s->SetEditable(true);
    // The first three types ask the application before the edit box opens, the last two do not. No
    // pass ends its edit, so each EditItem replaces an editor that is still shown.
    for (std::uint8_t type : {0, 7, 9, 1, 2}) {
        s->SetFieldType(type);
        std::vector<TOxHeaderSection*> requests;
        Tree->OnEditRequest = [&](TCustomOxTree*, TOxTreeItem* Item, TOxHeaderSection* Section) {
            EXPECT_EQ(Item, First);
            // The previous editor is already gone when the request arrives and the new one is not
            // yet made.
            EXPECT_EQ(Tree->InplaceEditor(), nullptr);
            requests.push_back(Section);
        };
        Tree->EditItem(First, 1);
        // The cast makes a failure print the number; a std::uint8_t would print as a character.
        EXPECT_EQ(requests.size(), type == 0 || type == 7 || type == 9 ? 1u : 0u) << int(type);
        EXPECT_NE(Edit(), nullptr);
        EXPECT_TRUE(Tree->InplaceEditorVisible());
    }
}

TEST_F(TreeEdit, DropDownListIsFilledAndValidatedByTheApplication)
{
    AddSections(2);
    TOxHeaderSection* s = Tree->HeaderSections().Item(1);
    s->SetEditable(true);
    // Type 8 opens a combo box instead of a line edit.
    s->SetFieldType(8);
    Tree->OnComboEditShow = [&](TCustomOxTree*, TOxTreeItem* Item, TOxHeaderSection* Section,
                                QComboBox* Box) {
        EXPECT_EQ(Item, First);
        EXPECT_EQ(Section, s);
        EXPECT_FALSE(Box->isEditable());
        // The box is handed over before it is shown, so the application can fill it and preselect
        // an entry unseen.
        EXPECT_TRUE(Box->isHidden());
        Box->addItems({"red", "green", "blue"});
        Box->setCurrentIndex(1);
    };
    std::vector<std::string> chosen;
    Tree->OnValidateCombo = [&](TCustomOxTree*, TOxTreeItem* Item, TOxHeaderSection* Section, QComboBox* Box,
                                bool& Accept) {
        EXPECT_EQ(Section, s);
        EXPECT_TRUE(Accept);
        chosen.push_back(QStringToAnsi(Box->currentText()));
        // The handler stores the choice in the item itself.
        Item->ColumnText().Add(chosen.back());
    };
    QTest::mouseDClick(Client(), Qt::LeftButton, {}, CellPoint(First, 1));
    ASSERT_NE(Combo(), nullptr);
    EXPECT_TRUE(Combo()->hasFocus());
    const QRect g = Combo()->geometry();
    EXPECT_EQ(g.left(), s->Left());
    EXPECT_EQ(g.width(), s->Width());
    // The list starts at index 1, "green", so one step down chooses "blue".
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(chosen, (std::vector<std::string>{"blue"}));
    EXPECT_EQ(First->ColumnText().Strings(0), "blue");
    ExpectEnded();

    // Escape validates nothing.
    Tree->EditItem(First, 1);
    Key(Qt::Key_Escape);
    EXPECT_EQ(chosen.size(), 1u);
    ExpectEnded();
}

TEST_F(TreeEdit, FarColumnsScrollIntoViewAndTheEditorEndsBeforeTheClientEdge)
{
    AddSections(5);
    Tree->HeaderSections().Item(2)->SetEditable(true);
    Tree->EditItem(First, 2);
    EXPECT_EQ(Tree->LeftPosition(), 0);
    EXPECT_EQ(Edit()->geometry().left(), 200);
    // Section 2 spans 200 to 300 in a client 300 wide, so the editor is cut to end at 299.
    // QRect::right is the last pixel inside, hence the + 1.
    EXPECT_EQ(Edit()->geometry().right() + 1, Tree->ClientWidth() - 1);

    TOxHeaderSection* far = Tree->HeaderSections().Item(4);
    far->SetEditable(true);
    Tree->EditItem(First, 4);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    // Columns 500 wide in 300 pixels: scrolled as far as the content allows.
    EXPECT_EQ(Tree->LeftPosition(), 201);
    const QRect g = Edit()->geometry();
    // The last section starts at 400, so the editor starts at 400 - 201 = 199 and its full 100
    // pixels end at 299, the same limit as above.
    EXPECT_EQ(g.left(), far->Left() - 201);
    EXPECT_EQ(g.width(), far->Width());
}

TEST_F(TreeEdit, TextTheCodePageCannotHoldIsRefusedAsItIsTyped)
{
    SlowSecondClick(First);
    ASSERT_TRUE(Tree->InplaceEditorVisible());
    Type(QString::fromUtf8("a\u0416b\u00e9"));
    // The Cyrillic letter is dropped when its key arrives, while the characters around it go in as
    // usual.
    EXPECT_EQ(Edit()->text(), QString::fromUtf8("ab\u00e9"));
    Key(Qt::Key_Return);
    // The accented letter is stored as the single byte E9 of the code page, not as its two UTF-8
    // bytes.
    EXPECT_EQ(First->Text(), "ab\xe9");
}

TEST_F(TreeEdit, AnItemOffScreenIsScrolledToBeforeEditing)
{
    for (int i = 0; i < 30; ++i)
        Add(nullptr, "Filler " + std::to_string(i));
    TOxTreeItem* last = Add(nullptr, "Last");
    Settle();
    // A negative index means the row is outside the view; without this the test would not prove
    // any scrolling.
    ASSERT_LT(Tree->VisibleRows().IndexOf(last), 0);
    Tree->EditItem(last, -1);
    ASSERT_GE(Tree->VisibleRows().IndexOf(last), 0);
    EXPECT_TRUE(Tree->InplaceEditorVisible());
    // The row's top is read after the scroll, so an editor placed before scrolling would fail
    // here.
    EXPECT_EQ(Edit()->geometry().top(), RowTop(last));
}

} // namespace
