#pragma once
// A shown, active and focused test tree for mouse, drag and keyboard tests, driven by real
// QTest events on its viewport; hit areas come from a real paint.

#include "OxTreeTestSupport.h"

#include "platform/gui/DragManager.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The mouse state fields, readable by the tests.
class TMouseTree : public TRecordingTree
{
public:
    using TCustomOxTree::ClickedItem;
    using TCustomOxTree::ClickPos;
    using TCustomOxTree::EditArmed;
    using TCustomOxTree::LeftButtonDown;
    using TCustomOxTree::MouseDownPos;
    using TRecordingTree::TRecordingTree;

    // What the mouse asked to edit; no editor opens (editing has tests of its own).
    std::vector<std::pair<TOxTreeItem*, std::int32_t>> Edits;
    void EditItem(TOxTreeItem* Item, std::int32_t SectionIndex) override
    {
        Edits.emplace_back(Item, SectionIndex);
    }
};

class TreeInputTest : public TreeTest
{
protected:
    void SetUp() override
    {
        Show(std::make_unique<TMouseTree>());
        ASSERT_NO_FATAL_FAILURE(Activate());
        ASSERT_TRUE(Tree->hasFocus());
        // Qt drops a move to where the mouse already is: the previous test may have left it on
        // the point a test moves to first.
        QTest::mouseMove(Client(), QPoint(Tree->ClientWidth() - 1, Tree->ClientHeight() - 1));
        QApplication::processEvents();
    }

    void TearDown() override
    {
        if (TDragManager::Instance().Pending())
            TDragManager::Instance().CancelDrag();
        if (ButtonDown != Qt::NoButton)
            QTest::mouseRelease(Client(), ButtonDown, {}, QPoint(299, 189));
        TreeTest::TearDown();
    }

    TMouseTree& T() { return static_cast<TMouseTree&>(*Tree); }
    QWidget* Client() const { return Tree->viewport(); }

    // Paints now, so that the items' hit areas are those on screen.
    void Settle()
    {
        QApplication::processEvents();
        Client()->repaint();
    }

    std::int32_t RowTop(TOxTreeItem* Item) const
    {
        return Tree->GetRowRect(Tree->VisibleRows().IndexOf(Item)).Top;
    }
    // On the item's text, inside the client area.
    QPoint TextPoint(TOxTreeItem* Item)
    {
        Settle();
        const std::int32_t x = (Item->TextLeft + Item->TextRight) / 2 - Tree->LeftPosition();
        return {std::min(x, Tree->ClientWidth() - 2), RowTop(Item) + Tree->LineHeight() / 2};
    }
    // The middle of the expand button's 15 pixels (an item without a picture).
    QPoint ButtonPoint(TOxTreeItem* Item)
    {
        Settle();
        return {Item->TextLeft - 5 - 8 - Tree->LeftPosition(), RowTop(Item) + Tree->LineHeight() / 2};
    }
    // In the main column, right of the text.
    QPoint RightOfText(TOxTreeItem* Item)
    {
        Settle();
        return {Item->TextRight + 10 - Tree->LeftPosition(), RowTop(Item) + Tree->LineHeight() / 2};
    }

    void Press(QPoint At, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mousePress(Client(), Button, Mods, At);
        ButtonDown = Button;
    }
    void Release(QPoint At, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseRelease(Client(), Button, Mods, At);
        ButtonDown = Qt::NoButton;
    }
    void Click(QPoint At, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        Press(At, Mods, Button);
        Release(At, Mods, Button);
    }
    void Move(QPoint At) { QTest::mouseMove(Client(), At); }
    void Key(Qt::Key K, Qt::KeyboardModifiers Mods = {}) { QTest::keyClick(Tree.get(), K, Mods); }

    // Texts of the selected items in pre-order over all items.
    std::vector<std::string> SelectedTexts() const
    {
        std::vector<std::string> texts;
        Tree->Items()->ForEach(false, [&](TOxTreeItem* Item, std::int32_t) {
            if (Item->Selected())
                texts.push_back(Item->Text());
            return true;
        });
        return texts;
    }

    // Top-level items "Item 0" ... "Item N-1".
    std::vector<TOxTreeItem*> AddItems(int N)
    {
        std::vector<TOxTreeItem*> items;
        for (int i = 0; i < N; ++i)
            items.push_back(Add(nullptr, "Item " + std::to_string(i)));
        return items;
    }

    Qt::MouseButton ButtonDown = Qt::NoButton;
};
