/*
 * Moves, intersects and converts rectangles, bridging exclusive edges and QRect's inclusive ones.
 */
#include "platform/gui/Geometry.h"

#include <algorithm>

void TRect::Offset(std::int32_t DX, std::int32_t DY)
{
    Left += DX;
    Right += DX;
    Top += DY;
    Bottom += DY;
}

void TRect::Inflate(std::int32_t DX, std::int32_t DY)
{
    Left -= DX;
    Right += DX;
    Top -= DY;
    Bottom += DY;
}

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B)
{
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
    // Rectangles that only touch, one ending at 10 and the other starting there, count as
    // disjoint.
    if (R.IsEmpty()) {
        Dest = TRect{};
        return false;
    }
    // Working in R lets Dest be A or B itself.
    Dest = R;
    return true;
}

QRect ToQRect(const TRect& R)
{
    if (R.IsEmpty())
        return QRect();
    // Edges 0 and 10 become pixels 0 to 9, still 10 wide.
    return QRect(QPoint(R.Left, R.Top), QPoint(R.Right - 1, R.Bottom - 1));
}

TRect FromQRect(const QRect& R)
{
    if (R.isEmpty())
        return TRect{};
    // QRect::right() is one less than the exclusive edge, so the width is added instead.
    return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}
