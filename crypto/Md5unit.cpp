/*
 * Computes an MD5 digest by feeding bytes from a file, a caller's buffer or a held string through
 * one buffered pipeline. ComputeDigest resets the chaining state with Start, passes the input to
 * Update in one or more pieces, and lets Finish pad and close the message before the state is
 * written out as 16 bytes. Update sends whole 64-byte blocks to Compress and keeps the remainder
 * in FPending, so the way the input is cut into pieces does not affect the result. FState, FLength
 * and FPending carry the message between those calls, which makes the order Start, Update, Finish
 * essential.
 */
#include "crypto/Md5unit.h"

#include "platform/core/FileStream.h"
#include "platform/core/Wipe.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// Assembling the word byte by byte works for any alignment and host byte order: 01 23 45 67 gives
// 0x67452301. Each byte is widened before its shift, since a promoted signed int could not hold a
// byte of 0x80 or more shifted by 24.
inline std::uint32_t LoadLE(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline void StoreLE(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// The four auxiliary functions; F and G in the forms that need one operation fewer.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    // A bitwise choice: where x has a 1 the result takes y's bit, elsewhere z's.
    return z ^ (x & (y ^ z));
}
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    // The same choice with z as the selector: a 1 takes x's bit, a 0 takes y's.
    return y ^ (z & (x ^ y));
}
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return x ^ y ^ z;
}
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    return y ^ (x | ~z);
}

// Only a changes. Callers rotate the argument order (a, d, c, b) instead of moving values between
// variables, so four consecutive steps update each variable once. Sums wrap modulo 2^32, as the
// algorithm requires.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t), int S>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                 std::uint32_t t)
{
    a = b + std::rotl(a + Fn(b, c, d) + x + t, S);
}

constexpr std::uint32_t InitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

} // namespace

// FPending can still hold message bytes here when a file read threw before Finish ran. Bytes
// behind InputBuffer belong to the caller and are left alone.
TMD5::~TMD5()
{
    SecureWipe(InputText);
    SecureWipe(FState, sizeof FState);
    SecureWipe(FPending, sizeof FPending);
}

void TMD5::ComputeDigest()
{
    // Digest is written only after hashing succeeds, so an exception from any input kind leaves
    // the caller's 16 bytes as they were.
    if (Digest == nullptr)
        throw ECryptoError("No digest buffer to write");
    Start();
    switch (InputKind) {
    case 0:
        HashFile();
        Finish();
        break;
    case 1:
        // Checked before the cast below, which would turn -1 into the largest size_t.
        if (InputSize < 0)
            throw ECryptoError("Negative input size " + std::to_string(InputSize));
        if (InputSize > 0 && InputBuffer == nullptr)
            throw ECryptoError("No input buffer to read");
        Update(InputBuffer, std::size_t(InputSize));
        Finish();
        break;
    case 2:
        // The text is hashed where it lies: no copy of a secret is made.
        InputBuffer = reinterpret_cast<const std::uint8_t*>(InputText.data());
        // Only the reported InputSize is capped at the 32-bit maximum; Update receives the full
        // length.
        InputSize = InputText.size() > std::size_t(std::numeric_limits<std::int32_t>::max())
                        ? std::numeric_limits<std::int32_t>::max()
                        : std::int32_t(InputText.size());
        Update(InputBuffer, InputText.size());
        Finish();
        break;
    default:
        break; // nothing hashed: the initial chaining values are the result
    }
    for (int i = 0; i < 4; ++i)
        StoreLE(Digest + 4 * i, FState[i]);
}

void TMD5::Start()
{
    std::memcpy(FState, InitialState, sizeof FState);
    FLength = 0;
    FPendingSize = 0;
}

// On return FPendingSize is below 64, which Finish relies on. With 10 bytes pending and 100
// arriving, 54 complete the first block and the other 46 become the new pending bytes. A null Data
// with Size 0 right after Start is not touched, because no branch is entered.
void TMD5::Update(const std::uint8_t* Data, std::size_t Size)
{
    FLength += Size;
    if (FPendingSize > 0) {
        const std::size_t take = std::min(Size, sizeof FPending - FPendingSize);
        std::memcpy(FPending + FPendingSize, Data, take);
        FPendingSize += take;
        Data += take;
        Size -= take;
        if (FPendingSize < sizeof FPending)
            return;
        Compress(FPending, 1);
        FPendingSize = 0;
    }
    if (Size >= 64) {
        // Whole blocks are compressed straight from the caller's memory, without passing through
        // FPending.
        Compress(Data, Size / 64);
        Data += Size / 64 * 64;
        Size %= 64;
    }
    if (Size > 0) {
        std::memcpy(FPending, Data, Size);
        FPendingSize = Size;
    }
}

void TMD5::Finish()
{
    // 0x80, zeros up to 56 modulo 64, then the length in bits, little-endian.
    const std::uint64_t bits = FLength * 8;
    std::uint8_t tail[128] = {};
    std::memcpy(tail, FPending, FPendingSize);
    tail[FPendingSize] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit behind the pending data. With 55 pending bytes
    // they exactly fill one block; with 56 a second block is needed and the length lands at
    // offsets 120 to 127.
    const std::size_t size = FPendingSize < 56 ? 64 : 128;
    for (int i = 0; i < 8; ++i)
        tail[size - 8 + i] = std::uint8_t(bits >> (8 * i));
    Compress(tail, size / 64);
    SecureWipe(tail, sizeof tail);
    SecureWipe(FPending, FPendingSize);
    FPendingSize = 0;
}

void TMD5::HashFile()
{
    TFileStream file(InputFileName, fmOpenRead | fmShareDenyWrite);
    // 4096 is 64 whole blocks, so full reads leave nothing pending. A short read is fine too, as
    // Update carries the remainder over.
    std::uint8_t piece[4096];
    for (;;) {
        const std::int32_t got = file.Read(piece, sizeof piece);
        if (got <= 0)
            break;
        Update(piece, std::size_t(got));
    }
    SecureWipe(piece, sizeof piece);
}

void TMD5::Compress(const std::uint8_t* Block, std::size_t Blocks)
{
    // The chaining values stay in locals across all blocks and return to FState once, after the
    // loop.
    std::uint32_t a0 = FState[0], b0 = FState[1], c0 = FState[2], d0 = FState[3];
    std::uint32_t x[16];
    for (; Blocks > 0; --Blocks, Block += 64) {
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE(Block + 4 * i);
        std::uint32_t a = a0, b = b0, c = c0, d = d0;

        Step<F, 7>(a, b, c, d, x[0], 0xd76aa478u);
        Step<F, 12>(d, a, b, c, x[1], 0xe8c7b756u);
        Step<F, 17>(c, d, a, b, x[2], 0x242070dbu);
        Step<F, 22>(b, c, d, a, x[3], 0xc1bdceeeu);
        Step<F, 7>(a, b, c, d, x[4], 0xf57c0fafu);
        Step<F, 12>(d, a, b, c, x[5], 0x4787c62au);
        Step<F, 17>(c, d, a, b, x[6], 0xa8304613u);
        Step<F, 22>(b, c, d, a, x[7], 0xfd469501u);
        Step<F, 7>(a, b, c, d, x[8], 0x698098d8u);
        Step<F, 12>(d, a, b, c, x[9], 0x8b44f7afu);
        Step<F, 17>(c, d, a, b, x[10], 0xffff5bb1u);
        Step<F, 22>(b, c, d, a, x[11], 0x895cd7beu);
        Step<F, 7>(a, b, c, d, x[12], 0x6b901122u);
        Step<F, 12>(d, a, b, c, x[13], 0xfd987193u);
        Step<F, 17>(c, d, a, b, x[14], 0xa679438eu);
        Step<F, 22>(b, c, d, a, x[15], 0x49b40821u);

        // Each round uses all sixteen words once in its own order: here the index advances by 5
        // modulo 16 from 1, in the next round by 3 from 5, and in the last by 7 from 0.
        Step<G, 5>(a, b, c, d, x[1], 0xf61e2562u);
        Step<G, 9>(d, a, b, c, x[6], 0xc040b340u);
        Step<G, 14>(c, d, a, b, x[11], 0x265e5a51u);
        Step<G, 20>(b, c, d, a, x[0], 0xe9b6c7aau);
        Step<G, 5>(a, b, c, d, x[5], 0xd62f105du);
        Step<G, 9>(d, a, b, c, x[10], 0x02441453u);
        Step<G, 14>(c, d, a, b, x[15], 0xd8a1e681u);
        Step<G, 20>(b, c, d, a, x[4], 0xe7d3fbc8u);
        Step<G, 5>(a, b, c, d, x[9], 0x21e1cde6u);
        Step<G, 9>(d, a, b, c, x[14], 0xc33707d6u);
        Step<G, 14>(c, d, a, b, x[3], 0xf4d50d87u);
        Step<G, 20>(b, c, d, a, x[8], 0x455a14edu);
        Step<G, 5>(a, b, c, d, x[13], 0xa9e3e905u);
        Step<G, 9>(d, a, b, c, x[2], 0xfcefa3f8u);
        Step<G, 14>(c, d, a, b, x[7], 0x676f02d9u);
        Step<G, 20>(b, c, d, a, x[12], 0x8d2a4c8au);

        Step<H, 4>(a, b, c, d, x[5], 0xfffa3942u);
        Step<H, 11>(d, a, b, c, x[8], 0x8771f681u);
        Step<H, 16>(c, d, a, b, x[11], 0x6d9d6122u);
        Step<H, 23>(b, c, d, a, x[14], 0xfde5380cu);
        Step<H, 4>(a, b, c, d, x[1], 0xa4beea44u);
        Step<H, 11>(d, a, b, c, x[4], 0x4bdecfa9u);
        Step<H, 16>(c, d, a, b, x[7], 0xf6bb4b60u);
        Step<H, 23>(b, c, d, a, x[10], 0xbebfbc70u);
        Step<H, 4>(a, b, c, d, x[13], 0x289b7ec6u);
        Step<H, 11>(d, a, b, c, x[0], 0xeaa127fau);
        Step<H, 16>(c, d, a, b, x[3], 0xd4ef3085u);
        Step<H, 23>(b, c, d, a, x[6], 0x04881d05u);
        Step<H, 4>(a, b, c, d, x[9], 0xd9d4d039u);
        Step<H, 11>(d, a, b, c, x[12], 0xe6db99e5u);
        Step<H, 16>(c, d, a, b, x[15], 0x1fa27cf8u);
        Step<H, 23>(b, c, d, a, x[2], 0xc4ac5665u);

        Step<I, 6>(a, b, c, d, x[0], 0xf4292244u);
        Step<I, 10>(d, a, b, c, x[7], 0x432aff97u);
        Step<I, 15>(c, d, a, b, x[14], 0xab9423a7u);
        Step<I, 21>(b, c, d, a, x[5], 0xfc93a039u);
        Step<I, 6>(a, b, c, d, x[12], 0x655b59c3u);
        Step<I, 10>(d, a, b, c, x[3], 0x8f0ccc92u);
        Step<I, 15>(c, d, a, b, x[10], 0xffeff47du);
        Step<I, 21>(b, c, d, a, x[1], 0x85845dd1u);
        Step<I, 6>(a, b, c, d, x[8], 0x6fa87e4fu);
        Step<I, 10>(d, a, b, c, x[15], 0xfe2ce6e0u);
        Step<I, 15>(c, d, a, b, x[6], 0xa3014314u);
        Step<I, 21>(b, c, d, a, x[13], 0x4e0811a1u);
        Step<I, 6>(a, b, c, d, x[4], 0xf7537e82u);
        Step<I, 10>(d, a, b, c, x[11], 0xbd3af235u);
        Step<I, 15>(c, d, a, b, x[2], 0x2ad7d2bbu);
        Step<I, 21>(b, c, d, a, x[9], 0xeb86d391u);

        // Adding the block's result to the values it started from chains the blocks; the next one
        // starts from these sums.
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    // The message words may be a password's.
    SecureWipe(x, sizeof x);
    FState[0] = a0;
    FState[1] = b0;
    FState[2] = c0;
    FState[3] = d0;
}
