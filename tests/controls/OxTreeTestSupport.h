#pragma once
// A shown tree of a known client size, and a few shorthands for building items.

#include "controls/OxTree.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Records what the tree invalidates.
class TRecordingTree : public TOxTree
{
public:
    using TOxTree::TOxTree;
    std::vector<TRect> Invalidated;

protected:
    void InvalidateClientRect(const TRect& R) override
    {
        Invalidated.push_back(R);
        TOxTree::InvalidateClientRect(R);
    }
};

class TreeTest : public testing::Test
{
protected:
    void SetUp() override { Show(std::make_unique<TRecordingTree>()); }
    // 300 x 190 client pixels without a frame: ten rows of the default 19 pixels.
    void Show(std::unique_ptr<TRecordingTree> Shown)
    {
        Tree = std::move(Shown);
        Tree->SetBorderStyle(bsNone);
        Tree->resize(300, 190);
        Tree->show();
    }
    // The shown tree as the active window, with the keyboard focus (for tests of input).
    // A failure ends only this call: call it through ASSERT_NO_FATAL_FAILURE.
    void Activate()
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Tree.get()));
        Tree->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Tree.get()));
        Tree->setFocus();
    }
    void TearDown() override { Tree.reset(); }

    TOxTreeItem* Add(TOxTreeItem* Parent, const std::string& Text)
    {
        TOxTreeItem* item = Tree->Items()->AddItem(Parent);
        item->SetText(Text);
        return item;
    }

    // Texts of Parent's children (the top level for null), in order.
    std::vector<std::string> ChildTexts(TOxTreeItem* Parent) const
    {
        TOxTreeItem* p = Parent ? Parent : Tree->Items()->RootItem();
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < p->ChildCount(); ++i)
            texts.push_back(p->Child(i)->Text());
        return texts;
    }

    std::vector<std::string> RowTexts() const
    {
        std::vector<std::string> texts;
        for (TOxTreeItem* item : TOxListOf<TOxTreeItem>(Tree->VisibleRows()))
            texts.push_back(item->Text());
        return texts;
    }

    std::unique_ptr<TRecordingTree> Tree;
};
