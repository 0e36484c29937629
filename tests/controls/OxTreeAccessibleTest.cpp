// The tree view and its header as assistive technology reads them through Qt's accessibility
// interfaces, and the events it is sent as the user moves through the rows.

#include "OxTreeTestSupport.h"

#include "controls/OxTreeAccessible.h"

#include <QAccessible>

#include <string>
#include <vector>

namespace {

struct TSentEvent
{
    QAccessible::Event Type;
    int Child;
    QString Name;
    bool Expanded = false;
};

std::vector<TSentEvent>* Recorder = nullptr;

void RecordEvent(QAccessibleEvent* Event)
{
    if (!Recorder)
        return;
    QAccessibleInterface* target = Event->accessibleInterface();
    Recorder->push_back({Event->type(), Event->child(), target ? target->text(QAccessible::Name) : QString(),
                         target && target->state().expanded});
}

// Every text of Interface and of everything below it.
void CollectTexts(QAccessibleInterface* Interface, QStringList& Texts)
{
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                   QAccessible::Help, QAccessible::Accelerator})
        Texts << Interface->text(kind);
    for (int i = 0; i < Interface->childCount(); ++i)
        if (QAccessibleInterface* child = Interface->child(i))
            CollectTexts(child, Texts);
}

} // namespace

class TreeAccessible : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        Recorder = &Events;
        Previous = SetOxTreeAccessibleEventHook(RecordEvent);
        for (const char* caption : {"Name", "User", "Password"}) {
            TOxHeaderSection* section = Tree->HeaderSections().AddSection();
            section->Text = caption;
        }
        Tree->HeaderSections().Item(2)->Password = true;
        Tree->SetShowColumns(true);
        Bank = Record(nullptr, "Bank", "ann", "s3cret-pin");
        Mail = Add(nullptr, "Mail");
        Webmail = Record(Mail, "Webmail", "ann.smith", "hunter2");
        Mail->Expand(false);
    }
    void TearDown() override
    {
        SetOxTreeAccessibleEventHook(Previous);
        Recorder = nullptr;
        TreeTest::TearDown();
    }

    TOxTreeItem* Record(TOxTreeItem* Parent, const std::string& Name, const std::string& User,
                        const std::string& Password)
    {
        TOxTreeItem* item = Add(Parent, Name);
        item->ColumnText().Add(User);
        item->ColumnText().Add(Password);
        return item;
    }

    QAccessibleInterface* TreeInterface() const { return QAccessible::queryAccessibleInterface(Tree.get()); }

    // The names of the tree's children: the header first, then the rows.
    QStringList ChildNames() const
    {
        QStringList names;
        QAccessibleInterface* tree = TreeInterface();
        for (int i = 0; i < tree->childCount(); ++i)
            names << tree->child(i)->text(QAccessible::Name);
        return names;
    }

    std::vector<TSentEvent> Sent(QAccessible::Event Type) const
    {
        std::vector<TSentEvent> found;
        for (const TSentEvent& e : Events)
            if (e.Type == Type)
                found.push_back(e);
        return found;
    }

    std::vector<TSentEvent> Events;
    TOxTreeAccessibleEventHook Previous;
    TOxTreeItem* Bank = nullptr;
    TOxTreeItem* Mail = nullptr;
    TOxTreeItem* Webmail = nullptr;
};

TEST_F(TreeAccessible, RowsAreTreeItemsWithTheirColumnsAndNoPassword)
{
    QAccessibleInterface* tree = TreeInterface();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(ChildNames(), QStringList({"", "Bank", "Mail", "Webmail"}));

    QAccessibleInterface* header = tree->child(0);
    EXPECT_EQ(header->parent(), tree);
    ASSERT_EQ(header->childCount(), 3);
    EXPECT_EQ(header->child(1)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->child(1)->text(QAccessible::Name), "User");

    QAccessibleInterface* bank = tree->child(1);
    EXPECT_EQ(bank->role(), QAccessible::TreeItem);
    EXPECT_EQ(bank->parent(), tree);
    EXPECT_EQ(tree->indexOfChild(bank), 1);
    EXPECT_EQ(bank->text(QAccessible::Description), "User: ann, Password: ******");
    EXPECT_TRUE(tree->child(1)->rect().intersects(Tree->viewport()->rect().translated(
        Tree->viewport()->mapToGlobal(QPoint(0, 0)))));
    EXPECT_EQ(tree->childAt(bank->rect().center().x(), bank->rect().center().y()), bank);

    QAccessibleInterface* mail = tree->child(2);
    EXPECT_TRUE(mail->state().expandable);
    EXPECT_TRUE(mail->state().expanded);
    EXPECT_FALSE(bank->state().expandable);

    // Nothing the bridge can read holds a password: not a row, not the header.
    QStringList texts;
    CollectTexts(tree, texts);
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains("s3cret-pin")) << text.toStdString();
        EXPECT_FALSE(text.contains("hunter2")) << text.toStdString();
    }

    // A hidden password column is left out; a shown column follows the header's order.
    Tree->HeaderSections().Item(2)->Visible = false;
    EXPECT_EQ(bank->text(QAccessible::Description), "User: ann");
}

// Rows past the last one shown are off screen, the first of them too.
TEST_F(TreeAccessible, RowsBelowTheLastShownRowAreOffscreen)
{
    for (int i = 0; i < 40; ++i)
        Add(nullptr, "Row " + std::to_string(i));
    Tree->resize(300, 8 * Tree->LineHeight());
    QCoreApplication::processEvents();
    const std::int32_t bottom = Tree->BottomIndex();
    ASSERT_GT(bottom, Tree->TopIndex());
    QAccessibleInterface* tree = TreeInterface();
    // Child 0 is the header; rows follow in order.
    EXPECT_FALSE(tree->child(bottom)->state().offscreen) << "the last row shown";
    EXPECT_TRUE(tree->child(bottom + 1)->state().offscreen) << "the first row below it";
}

TEST_F(TreeAccessible, CollapsedRowsLeaveAndARowInterfaceNeverOutlivesItsRow)
{
    QAccessibleInterface* tree = TreeInterface();
    QAccessibleInterface* last = tree->child(3);
    ASSERT_EQ(last->text(QAccessible::Name), "Webmail");

    Mail->Collapse(false);
    EXPECT_EQ(ChildNames(), QStringList({"", "Bank", "Mail"}));
    EXPECT_TRUE(tree->child(2)->state().collapsed);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(last->text(QAccessible::Name), "");

    // The toggle action expands the folder again, as its button does.
    QAccessibleActionInterface* actions = tree->child(2)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(Mail->Expanded());
    EXPECT_TRUE(last->isValid());

    // The items go; the interface a client still holds reads nothing and frees nothing.
    Tree->Items()->Clear();
    EXPECT_EQ(ChildNames(), QStringList({""}));
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(last->text(QAccessible::Description), "");
    EXPECT_TRUE(last->rect().isNull());
}

// What a client of the bridge holds are ids: once the tree is gone, none of them leads to an
// interface that would read it.
TEST_F(TreeAccessible, InterfacesGoWithTheTree)
{
    QAccessibleInterface* tree = TreeInterface();
    const QAccessible::Id ids[] = {QAccessible::uniqueId(tree), QAccessible::uniqueId(tree->child(0)),
                                   QAccessible::uniqueId(tree->child(0)->child(1)),
                                   QAccessible::uniqueId(tree->child(3))};
    Tree.reset();
    for (QAccessible::Id id : ids)
        EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
}

TEST_F(TreeAccessible, FocusMovesAndExpansionAreAnnounced)
{
    ASSERT_NO_FATAL_FAILURE(Activate());
    Tree->SetItemFocused(Bank);
    Events.clear();

    QTest::keyClick(Tree.get(), Qt::Key_Down);
    ASSERT_EQ(Tree->ItemFocused(), Mail);
    std::vector<TSentEvent> focus = Sent(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().Child, 2);
    EXPECT_EQ(focus.back().Name, "Mail");
    EXPECT_EQ(TreeInterface()->focusChild()->text(QAccessible::Name), "Mail");
    EXPECT_TRUE(TreeInterface()->child(2)->state().focused);

    Events.clear();
    QTest::keyClick(Tree.get(), Qt::Key_Left); // collapses the focused folder
    ASSERT_FALSE(Mail->Expanded());
    std::vector<TSentEvent> states = Sent(QAccessible::StateChanged);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].Name, "Mail");
    EXPECT_FALSE(states[0].Expanded);
    EXPECT_TRUE(Sent(QAccessible::Focus).empty());

    // A new text of the focused row is told as a change of its name, a new column text as a
    // change of its description.
    Events.clear();
    Mail->SetText("Post");
    std::vector<TSentEvent> names = Sent(QAccessible::NameChanged);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].Name, "Post");
    Events.clear();
    Mail->ColumnText().Add("postmaster");
    ASSERT_EQ(Sent(QAccessible::DescriptionChanged).size(), 1u);
    EXPECT_EQ(Sent(QAccessible::DescriptionChanged)[0].Name, "Post");

    // Coming back to the tree tells the focused row again.
    Tree->clearFocus();
    Events.clear();
    Tree->setFocus();
    focus = Sent(QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().Name, "Post");
}

TEST_F(TreeAccessible, SetFocusActionFocusesTheRow)
{
    ASSERT_NO_FATAL_FAILURE(Activate());
    QAccessibleInterface* webmail = TreeInterface()->child(3);
    webmail->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(Tree->ItemFocused(), Webmail);
    EXPECT_TRUE(webmail->state().focused);
    EXPECT_TRUE(webmail->state().selected);
}

// The action's handlers (taking the focus, the item's focus) may delete the item it was for:
// the action then ends, touching nothing of it.
TEST_F(TreeAccessible, SetFocusActionEndsWhenAHandlerDeletesItsItem)
{
    ASSERT_NO_FATAL_FAILURE(Activate());
    Tree->SetItemFocused(Bank);
    Tree->OnItemFocused = [this](TCustomOxTree* Sender) {
        if (Sender->ItemFocused() == Webmail) {
            Sender->Items()->DeleteItem(Webmail);
            Webmail = nullptr;
        }
    };
    TreeInterface()->child(3)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(Webmail, nullptr);
    EXPECT_EQ(ChildNames(), QStringList({"", "Bank", "Mail"}));

    Tree->OnItemFocused = nullptr;
    Tree->clearFocus();
    Tree->OnEnter = [](TCustomOxTree* Sender) { Sender->Items()->Clear(); };
    TreeInterface()->child(2)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(Tree->Items()->Count(), 0);
    EXPECT_EQ(Tree->ItemFocused(), nullptr);
}
