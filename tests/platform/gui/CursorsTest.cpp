/*
 * Checks that cursor numbers yield the right Qt shapes, for a single widget and for the
 * application-wide override cursor.
 */
#include "platform/gui/Cursors.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

TEST(Cursors, IdsAndTheScreenCursor)
{
    EXPECT_EQ(CursorFor(crHSplit).shape(), Qt::SplitHCursor);
    EXPECT_EQ(CursorFor(crDrag).shape(), Qt::DragMoveCursor);
    EXPECT_EQ(CursorFor(crNoDrop).shape(), Qt::ForbiddenCursor);
    // This has to run before the registration below, which gives number 7 a shape.
    EXPECT_EQ(CursorFor(7).shape(), Qt::ArrowCursor) << "unknown custom id";
    SetCustomCursor(7, QCursor(Qt::PointingHandCursor));
    EXPECT_EQ(CursorFor(7).shape(), Qt::PointingHandCursor);

    QWidget W;
    SetControlCursor(W, crIBeam);
    EXPECT_EQ(W.cursor().shape(), Qt::IBeamCursor);

    ASSERT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Screen().SetCursor(crHSplit);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    // Qt keeps override cursors on a stack, so repeating or changing the cursor must not pile up
    // entries: one return to crDefault has to leave none.
    Screen().SetCursor(crHSplit);
    Screen().SetCursor(crDrag);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    Screen().SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "every override was taken back";
}
