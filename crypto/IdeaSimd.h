#pragma once
// The IDEA transform on vectors of 16-bit lanes, shared by the SSE2 and AVX2 routines.
// V supplies the vector type and its operations; each including file is compiled for
// its own instruction set, so everything here stays local to that file.

#include "crypto/IdeaKernels.h"
#include "platform/core/Wipe.h"

#include <cstddef>
#include <cstdint>

namespace {

// Multiplication modulo 65537 in every lane, the word 0 standing for 65536:
// lo - hi, plus 1 when lo < hi; 1 - a - b when a factor is 0.
template <class V> inline typename V::T MulLanes(typename V::T a, typename V::T b)
{
    using T = typename V::T;
    const T zero = V::Zero();
    const T one = V::Set(1);
    const T lo = V::MulLo(a, b);
    const T hi = V::MulHi(a, b);
    const T product = V::Add(V::Sub(lo, hi), V::Borrow(lo, hi));
    const T anyZero = V::Or(V::CmpEq(a, zero), V::CmpEq(b, zero));
    const T fallback = V::Sub(V::Sub(one, a), b);
    return V::Or(V::AndNot(anyZero, product), V::And(anyZero, fallback));
}

// The same product when the subkey k is known not to be 0: then only a data word of 0
// (65536) needs care, and its product 65536 * k = -k is 1 - k; for every other word
// lo and hi are the true halves of the product.
template <class V> inline typename V::T MulByKey(typename V::T a, typename V::T k, typename V::T oneMinusK)
{
    using T = typename V::T;
    const T lo = V::MulLo(a, k);
    const T hi = V::MulHi(a, k);
    const T product = V::Add(V::Sub(lo, hi), V::Borrow(lo, hi));
    return V::Add(product, V::And(V::CmpEq(a, V::Zero()), oneMinusK));
}

// The subkeys as vectors, each broadcast, with 1 - k beside it. Fast is true when no
// multiplication subkey is 0, so that MulByKey serves all of them. Key material: wiped
// when released.
template <class V> struct VectorKeys
{
    typename V::T K[52];
    typename V::T OneMinusK[52];
    bool Fast = true;

    VectorKeys(const VectorKeys&) = delete;
    VectorKeys& operator=(const VectorKeys&) = delete;
    ~VectorKeys() { SecureWipe(this, sizeof *this); }

    explicit VectorKeys(const std::uint16_t* Keys)
    {
        for (int i = 0; i < 52; ++i) {
            K[i] = V::Set(Keys[i]);
            OneMinusK[i] = V::Set(std::uint16_t(1 - Keys[i]));
            const int place = i % 6;
            const bool multiplies =
                i < 48 ? place == 0 || place == 3 || place == 4 || place == 5 : i == 48 || i == 51;
            if (multiplies && Keys[i] == 0)
                Fast = false;
        }
    }
};

template <class V, bool Fast> inline typename V::T Mul(typename V::T a, const VectorKeys<V>& k, int i)
{
    if constexpr (Fast)
        return MulByKey<V>(a, k.K[i], k.OneMinusK[i]);
    else
        return MulLanes<V>(a, k.K[i]);
}

// G groups of four vectors; each group holds 4 * sizeof(T) / 8 blocks, transposed
// within 128-bit lanes so that x[g][i] holds word i of every block of the group.
template <class V, int G, bool Fast> inline void CryptGroups(const VectorKeys<V>& K, std::uint8_t* Data)
{
    using T = typename V::T;
    T x[G][4];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        T r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = V::SwapBytes(V::Load(Data + (4 * g + i) * sizeof(T)));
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
#pragma GCC unroll 8
    for (int z = 0; z < 48; z += 6) {
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            T& x1 = x[g][0];
            T& x2 = x[g][1];
            T& x3 = x[g][2];
            T& x4 = x[g][3];
            x1 = Mul<V, Fast>(x1, K, z);
            x2 = V::Add(x2, K.K[z + 1]);
            x3 = V::Add(x3, K.K[z + 2]);
            x4 = Mul<V, Fast>(x4, K, z + 3);
            T t1 = Mul<V, Fast>(V::Xor(x1, x3), K, z + 4);
            const T t2 = Mul<V, Fast>(V::Add(V::Xor(x2, x4), t1), K, z + 5);
            t1 = V::Add(t1, t2);
            x1 = V::Xor(x1, t2);
            x4 = V::Xor(x4, t1);
            const T oldX2 = x2;
            x2 = V::Xor(x3, t2);
            x3 = V::Xor(oldX2, t1);
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        const T y1 = Mul<V, Fast>(x[g][0], K, 48);
        const T y2 = V::Add(x[g][2], K.K[49]);
        const T y3 = V::Add(x[g][1], K.K[50]);
        const T y4 = Mul<V, Fast>(x[g][3], K, 51);
        const T p0 = V::UnpackLo16(y1, y2);
        const T p1 = V::UnpackHi16(y1, y2);
        const T p2 = V::UnpackLo16(y3, y4);
        const T p3 = V::UnpackHi16(y3, y4);
        V::Store(Data + (4 * g + 0) * sizeof(T), V::SwapBytes(V::UnpackLo32(p0, p2)));
        V::Store(Data + (4 * g + 1) * sizeof(T), V::SwapBytes(V::UnpackHi32(p0, p2)));
        V::Store(Data + (4 * g + 2) * sizeof(T), V::SwapBytes(V::UnpackLo32(p1, p3)));
        V::Store(Data + (4 * g + 3) * sizeof(T), V::SwapBytes(V::UnpackHi32(p1, p3)));
    }
}

template <class V, bool Fast>
inline void CryptWithKeys(const VectorKeys<V>& K, const std::uint16_t* Keys, std::uint8_t* Data,
                          std::size_t Blocks)
{
    constexpr std::size_t groupBlocks = 4 * sizeof(typename V::T) / 8;
    // Two groups at once keep both multipliers busy while one group waits on a result.
    for (; Blocks >= 2 * groupBlocks; Blocks -= 2 * groupBlocks, Data += 2 * groupBlocks * 8)
        CryptGroups<V, 2, Fast>(K, Data);
    if (Blocks >= groupBlocks) {
        CryptGroups<V, 1, Fast>(K, Data);
        Blocks -= groupBlocks;
        Data += groupBlocks * 8;
    }
    if (Blocks > 0)
        IdeaKernel::CryptPortable(Keys, Data, Blocks);
}

template <class V> inline void CryptVectors(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks)
{
    const VectorKeys<V> K(Keys);
    if (K.Fast)
        CryptWithKeys<V, true>(K, Keys, Data, Blocks);
    else
        CryptWithKeys<V, false>(K, Keys, Data, Blocks);
}

} // namespace
