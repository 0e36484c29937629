// Compiled with -mavx2; run only where the processor reports AVX2.
#include "crypto/IdeaKernels.h"

#if defined(__AVX2__)
#include "crypto/IdeaSimd.h"

#include <immintrin.h>

namespace {

// Unpacks work within each 128-bit half, so a group of four vectors is two
// independent SSE-style groups side by side; storing undoes the same shuffle.
struct Avx2
{
    using T = __m256i;
    static T Zero() { return _mm256_setzero_si256(); }
    static T Set(std::uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static T Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
    static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T MulLo(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T MulHi(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    static T CmpEq(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
    static T SwapBytes(T a)
    {
        const T order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, //
                                         1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        return _mm256_shuffle_epi8(a, order);
    }
    // 1 where lo < hi (unsigned), else 0.
    static T Borrow(T lo, T hi) { return _mm256_min_epu16(_mm256_subs_epu16(hi, lo), _mm256_set1_epi16(1)); }
    static T UnpackLo16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
    static T UnpackHi16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
    static T UnpackLo32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T UnpackHi32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    static T UnpackLo64(T a, T b) { return _mm256_unpacklo_epi64(a, b); }
    static T UnpackHi64(T a, T b) { return _mm256_unpackhi_epi64(a, b); }
};

} // namespace

void IdeaKernel::CryptAvx2(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks)
{
    CryptVectors<Avx2>(Keys, Data, Blocks);
}

const bool IdeaKernel::Avx2Built = true;

#else

// Built without AVX2 support: the portable routine stands in and is never chosen.
void IdeaKernel::CryptAvx2(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks)
{
    CryptPortable(Keys, Data, Blocks);
}

const bool IdeaKernel::Avx2Built = false;

#endif
