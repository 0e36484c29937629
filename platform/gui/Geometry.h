#pragma once
// Client-area geometry as the controls compute it: points and rectangles whose right and
// bottom edges are exclusive. They become QRect/QPoint only inside the canvas and widgets.

#include <QPoint>
#include <QRect>

#include <cstdint>

struct TPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    // No pixel inside: right <= left or bottom <= top.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    TPoint TopLeft() const { return {Left, Top}; }
    void Offset(std::int32_t DX, std::int32_t DY);
    // Moves every edge outwards by DX or DY (inwards for negative values).
    void Inflate(std::int32_t DX, std::int32_t DY);

    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(std::int32_t X, std::int32_t Y)
{
    return {X, Y};
}

constexpr TRect Rect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom)
{
    return {Left, Top, Right, Bottom};
}

// The common part of A and B; false (and an all-zero Dest) when they share no pixel.
bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B);

// An empty rectangle maps to an empty QRect.
QRect ToQRect(const TRect& R);
TRect FromQRect(const QRect& R);
inline QPoint ToQPoint(TPoint P)
{
    return {P.X, P.Y};
}
inline TPoint FromQPoint(const QPoint& P)
{
    return {P.x(), P.y()};
}
