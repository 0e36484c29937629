// The tree's scroll bars repaint only when their picture changes: what the window shows must
// still be what a full repaint of the bar draws, after every kind of change.

#include "OxTreeTestSupport.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

class TPaintCount : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(Watched, Event);
    }
};

// The bar's pixels as the window shows them (QWidget::grab() would paint afresh).
QImage OnScreen(QWidget* Widget)
{
    const QPoint at = Widget->mapTo(Widget->window(), QPoint(0, 0));
    return Widget->screen()
        ->grabWindow(Widget->window()->winId(), at.x(), at.y(), Widget->width(), Widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class TreeScrollBar : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Tree.get()));
        Tree->SetIsUpdating(true);
        for (int i = 0; i < 5000; ++i)
            Add(nullptr, "Item " + std::to_string(i));
        Tree->SetIsUpdating(false);
        QApplication::processEvents();
        Bar = Tree->verticalScrollBar();
        ASSERT_TRUE(Bar->isVisible());
        Bar->installEventFilter(&Count);
    }

    // Runs Step and reports whether the bar painted; the window must then show the bar as a
    // full repaint draws it.
    bool Painted(const std::function<void()>& Step, const std::string& What)
    {
        QApplication::processEvents();
        Count.Paints = 0;
        Step();
        QApplication::processEvents();
        const bool painted = Count.Paints > 0;
        const QImage shown = OnScreen(Bar);
        Bar->repaint();
        EXPECT_TRUE(OnScreen(Bar) == shown) << What << ": the window differs from a full repaint";
        return painted;
    }

    QScrollBar* Bar = nullptr;
    TPaintCount Count;
};

TEST_F(TreeScrollBar, RepaintsOnlyWhenThePictureChanges)
{
    const auto line = [this] { Tree->VScrollCommand(TCustomOxTree::SB_LINEDOWN, 0); };
    // 5,000 rows over a track of little more than a hundred pixels: the thumb moves once
    // in some 40 lines, and the bar paints only then.
    Tree->SetTopIndex(2000);
    int paints = 0;
    for (int i = 0; i < 200; ++i)
        paints += Painted(line, "line " + std::to_string(i));
    EXPECT_EQ(2200, Tree->TopIndex());
    EXPECT_EQ(2200, Bar->value());
    EXPECT_GT(paints, 0);
    EXPECT_LT(paints, 20);

    EXPECT_TRUE(Painted([this] { Tree->SetTopIndex(Tree->TotalVisCount()); }, "to the end"));
    EXPECT_TRUE(Painted([this] { Tree->VScrollCommand(TCustomOxTree::SB_LINEUP, 0); }, "off the end"));
    EXPECT_TRUE(Painted([this] { Tree->SetTopIndex(0); }, "to the top"));

    // A range that changes the thumb's length repaints; the bar also follows a resize.
    EXPECT_TRUE(Painted(
        [this] {
            Tree->Items()->Clear();
            for (int i = 0; i < 40; ++i)
                Add(nullptr, "x");
        },
        "a short tree"));
    EXPECT_TRUE(Painted([this] { Tree->resize(300, 250); }, "a taller tree"));
}

} // namespace
