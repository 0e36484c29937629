#pragma once
// The IDEA transform on vectors of 16-bit lanes, shared by the SSE2 and AVX2 routines.
// V supplies the vector type and its operations; each including file is compiled for
// its own instruction set, so everything here stays local to that file.

#include "crypto/IdeaKernels.h"

#include <cstddef>
#include <cstdint>

namespace {

// Multiplication modulo 65537 in every lane, the word 0 standing for 65536:
// lo - hi, plus 1 when lo < hi; 1 - a - b when a factor is 0.
template <class V>
inline typename V::T MulLanes(typename V::T a, typename V::T b)
{
    using T = typename V::T;
    const T zero = V::Zero();
    const T one = V::Set(1);
    const T lo = V::MulLo(a, b);
    const T hi = V::MulHi(a, b);
    const T hiNotAbove = V::CmpEq(V::SubSat(hi, lo), zero); // all ones where hi <= lo
    const T product = V::Add(V::Sub(lo, hi), V::Add(hiNotAbove, one));
    const T anyZero = V::Or(V::CmpEq(a, zero), V::CmpEq(b, zero));
    const T fallback = V::Sub(V::Sub(one, a), b);
    return V::Or(V::AndNot(anyZero, product), V::And(anyZero, fallback));
}

template <class V>
inline typename V::T SwapBytes(typename V::T x)
{
    return V::Or(V::ShiftLeft8(x), V::ShiftRight8(x));
}

// G groups of four vectors; each group holds V::Lanes / 4 * 4 blocks (four vectors of
// whole blocks), transposed within 128-bit lanes so that x[g][i] holds word i of every block.
template <class V, int G>
inline void CryptGroups(const typename V::T* K, std::uint8_t* Data)
{
    using T = typename V::T;
    T x[G][4];
    for (int g = 0; g < G; ++g) {
        T r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = SwapBytes<V>(V::Load(Data + (4 * g + i) * sizeof(T)));
        const T t0 = V::UnpackLo16(r[0], r[1]);
        const T t1 = V::UnpackHi16(r[0], r[1]);
        const T t2 = V::UnpackLo16(r[2], r[3]);
        const T t3 = V::UnpackHi16(r[2], r[3]);
        const T u0 = V::UnpackLo16(t0, t1);
        const T u1 = V::UnpackHi16(t0, t1);
        const T u2 = V::UnpackLo16(t2, t3);
        const T u3 = V::UnpackHi16(t2, t3);
        x[g][0] = V::UnpackLo64(u0, u2);
        x[g][1] = V::UnpackHi64(u0, u2);
        x[g][2] = V::UnpackLo64(u1, u3);
        x[g][3] = V::UnpackHi64(u1, u3);
    }
    const T* z = K;
    for (int round = 0; round < 8; ++round, z += 6) {
        for (int g = 0; g < G; ++g) {
            T& x1 = x[g][0];
            T& x2 = x[g][1];
            T& x3 = x[g][2];
            T& x4 = x[g][3];
            x1 = MulLanes<V>(x1, z[0]);
            x2 = V::Add(x2, z[1]);
            x3 = V::Add(x3, z[2]);
            x4 = MulLanes<V>(x4, z[3]);
            T t1 = MulLanes<V>(V::Xor(x1, x3), z[4]);
            const T t2 = MulLanes<V>(V::Add(V::Xor(x2, x4), t1), z[5]);
            t1 = V::Add(t1, t2);
            x1 = V::Xor(x1, t2);
            x4 = V::Xor(x4, t1);
            const T oldX2 = x2;
            x2 = V::Xor(x3, t2);
            x3 = V::Xor(oldX2, t1);
        }
    }
    for (int g = 0; g < G; ++g) {
        const T y1 = MulLanes<V>(x[g][0], z[0]);
        const T y2 = V::Add(x[g][2], z[1]);
        const T y3 = V::Add(x[g][1], z[2]);
        const T y4 = MulLanes<V>(x[g][3], z[3]);
        const T p0 = V::UnpackLo16(y1, y2);
        const T p1 = V::UnpackHi16(y1, y2);
        const T p2 = V::UnpackLo16(y3, y4);
        const T p3 = V::UnpackHi16(y3, y4);
        V::Store(Data + (4 * g + 0) * sizeof(T), SwapBytes<V>(V::UnpackLo32(p0, p2)));
        V::Store(Data + (4 * g + 1) * sizeof(T), SwapBytes<V>(V::UnpackHi32(p0, p2)));
        V::Store(Data + (4 * g + 2) * sizeof(T), SwapBytes<V>(V::UnpackLo32(p1, p3)));
        V::Store(Data + (4 * g + 3) * sizeof(T), SwapBytes<V>(V::UnpackHi32(p1, p3)));
    }
}

template <class V>
inline void CryptVectors(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks)
{
    using T = typename V::T;
    constexpr std::size_t groupBlocks = 4 * sizeof(T) / 8;
    T K[52];
    for (int i = 0; i < 52; ++i)
        K[i] = V::Set(Keys[i]);
    // Two groups at once keep both multipliers busy while one group waits on a result.
    for (; Blocks >= 2 * groupBlocks; Blocks -= 2 * groupBlocks, Data += 2 * groupBlocks * 8)
        CryptGroups<V, 2>(K, Data);
    if (Blocks >= groupBlocks) {
        CryptGroups<V, 1>(K, Data);
        Blocks -= groupBlocks;
        Data += groupBlocks * 8;
    }
    if (Blocks > 0)
        IdeaKernel::CryptPortable(Keys, Data, Blocks);
}

} // namespace
