// Compiled with -msse2.
#include "crypto/IdeaKernels.h"

#if defined(__SSE2__)
#include "crypto/IdeaSimd.h"

#include <emmintrin.h>

namespace {

// The operation set that CryptVectors takes as V, with eight 16-bit lanes per vector. A group of
// four vectors holds 64 bytes, or 8 blocks, so the main loop takes 16 blocks at a time and a
// remainder below 8 goes to CryptPortable.
struct Sse2
{
    using T = __m128i;
    static T Zero() { return _mm_setzero_si128(); }
    static T Set(std::uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    // Data is a plain byte pointer with no alignment promise, hence the unaligned load and store.
    static T Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static T Add(T a, T b) { return _mm_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
    static T MulLo(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T MulHi(T a, T b) { return _mm_mulhi_epu16(a, b); }
    static T CmpEq(T a, T b) { return _mm_cmpeq_epi16(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
    // SSE2 has no byte shuffle, so two shifts swap the halves of each lane: 0x1234 gives 0x3400 |
    // 0x0012 = 0x3412.
    static T SwapBytes(T a) { return _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)); }
    // 1 where lo < hi (unsigned), else 0.
    static T Borrow(T lo, T hi)
    {
        // The saturating difference is 0 unless lo < hi, so the mask is 0xFFFF (-1) where there is
        // no borrow, and adding 1 leaves 0 there and 1 elsewhere.
        const T notBelow = _mm_cmpeq_epi16(_mm_subs_epu16(hi, lo), _mm_setzero_si128());
        return _mm_add_epi16(notBelow, _mm_set1_epi16(1));
    }
    static T UnpackLo16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
    static T UnpackHi16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
    static T UnpackLo32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
    static T UnpackLo64(T a, T b) { return _mm_unpacklo_epi64(a, b); }
    static T UnpackHi64(T a, T b) { return _mm_unpackhi_epi64(a, b); }
};

} // namespace

void IdeaKernel::CryptSse2(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks)
{
    CryptVectors<Sse2>(Keys, Data, Blocks);
}

const bool IdeaKernel::Sse2Built = true;

#else

// Not an x86 build: the portable routine stands in and is never chosen.
void IdeaKernel::CryptSse2(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks)
{
    CryptPortable(Keys, Data, Blocks);
}

const bool IdeaKernel::Sse2Built = false;

#endif
