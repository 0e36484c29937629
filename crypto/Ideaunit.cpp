/*
 * Provides the IDEA cipher on 8-byte blocks as a TCrypto descendant, together with the portable
 * transform and the choice of kernel for runs of blocks. SetupKey turns the key text into 16
 * bytes, ExpandKey spreads them over 52 encryption subkeys, and BuildDecryptionKeys derives the
 * inverse table from those. The block methods merely point ActiveKeys at one of the two tables and
 * pass it to a kernel, so the key must be set up before they run.
 */
#include "crypto/Ideaunit.h"

#include "crypto/IdeaKernels.h"
#include "platform/core/Wipe.h"

#include <cstring>

namespace {

// Multiplies modulo 65537, with 0 standing for 65536. As 65536 is -1 there, the product reduces to
// lo - hi: 300 * 300 = 90000 has hi 1 and lo 24464, giving 24463.
inline std::uint16_t MulWord(std::uint16_t a, std::uint16_t b)
{
    // Widening first matters: two 16-bit factors would promote to int, and 65535 * 65535 overflows
    // it.
    const std::uint32_t product = std::uint32_t(a) * b;
    if (product == 0)
        return std::uint16_t(1 - a - b);
    const std::uint16_t lo = std::uint16_t(product);
    const std::uint16_t hi = std::uint16_t(product >> 16);
    return std::uint16_t(lo - hi + (lo < hi ? 1 : 0));
}

} // namespace

namespace IdeaKernel {

void CryptPortable(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks)
{
    for (std::size_t b = 0; b < Blocks; ++b, Data += 8) {
        std::uint16_t x1 = std::uint16_t(Data[0] << 8 | Data[1]);
        std::uint16_t x2 = std::uint16_t(Data[2] << 8 | Data[3]);
        std::uint16_t x3 = std::uint16_t(Data[4] << 8 | Data[5]);
        std::uint16_t x4 = std::uint16_t(Data[6] << 8 | Data[7]);
        const std::uint16_t* z = Keys;
        for (int round = 0; round < 8; ++round, z += 6) {
            x1 = MulWord(x1, z[0]);
            x2 = std::uint16_t(x2 + z[1]);
            x3 = std::uint16_t(x3 + z[2]);
            x4 = MulWord(x4, z[3]);
            std::uint16_t t1 = MulWord(x1 ^ x3, z[4]);
            std::uint16_t t2 = MulWord(std::uint16_t((x2 ^ x4) + t1), z[5]);
            t1 = std::uint16_t(t1 + t2);
            x1 ^= t2;
            x4 ^= t1;
            const std::uint16_t oldX2 = x2;
            x2 = x3 ^ t2;
            x3 = oldX2 ^ t1;
        }
        const std::uint16_t y1 = MulWord(x1, z[0]);
        // The rounds end by swapping the middle words, so x3 and x2 trade places here to undo the
        // last swap.
        const std::uint16_t y2 = std::uint16_t(x3 + z[1]);
        const std::uint16_t y3 = std::uint16_t(x2 + z[2]);
        const std::uint16_t y4 = MulWord(x4, z[3]);
        Data[0] = std::uint8_t(y1 >> 8);
        Data[1] = std::uint8_t(y1);
        Data[2] = std::uint8_t(y2 >> 8);
        Data[3] = std::uint8_t(y2);
        Data[4] = std::uint8_t(y3 >> 8);
        Data[5] = std::uint8_t(y3);
        Data[6] = std::uint8_t(y4 >> 8);
        Data[7] = std::uint8_t(y4);
    }
}

bool HasSse2()
{
#if defined(__x86_64__) || defined(__i386__)
    return Sse2Built && __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

bool HasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    return Avx2Built && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

Routine Best()
{
    // The widest kernel is asked for first, since a processor with AVX2 also has SSE2.
    // Initialising a local static is thread-safe.
    static const Routine chosen = HasAvx2() ? CryptAvx2 : HasSse2() ? CryptSse2 : CryptPortable;
    return chosen;
}

} // namespace IdeaKernel

TIDEA::TIDEA() : TCrypto(8), UserKey(new std::uint8_t[17]())
{
    Block = BlockBuffer;
}

TIDEA::~TIDEA()
{
    // The first eight encryption subkeys are the cipher key itself, so the tables are wiped as
    // well as UserKey.
    SecureWipe(UserKey.get(), 17);
    SecureWipe(EncKeys, sizeof EncKeys);
    SecureWipe(DecKeys, sizeof DecKeys);
}

std::uint16_t TIDEA::Mul(std::uint16_t a, std::uint16_t b)
{
    return MulWord(a, b);
}

// Inverse modulo 65537. The words 0 (65536, or -1) and 1 are their own inverses. For x = 3, t1 is
// 21845 and y is 2; the first pass leaves a = 1 and returns 21846, and 3 * 21846 = 65538, which is
// 1.
std::uint16_t TIDEA::MulInv(std::uint16_t x)
{
    if (x <= 1)
        return x;
    // Extended Euclid on 65537 and x, tracking only the coefficients of x.
    std::uint32_t a = x;
    std::uint32_t t1 = 0x10001u / a;
    std::uint32_t y = 0x10001u % a;
    if (y == 1)
        return std::uint16_t(1 - t1);
    // Modulo 65537, a equals t0 * x and y equals -t1 * x throughout. Whichever remainder reaches 1
    // first yields the inverse, negated as 1 - t1 on the y side.
    std::uint32_t t0 = 1;
    for (;;) {
        std::uint32_t q = a / y;
        a %= y;
        t0 += q * t1;
        if (a == 1)
            return std::uint16_t(t0);
        q = y / a;
        y %= a;
        t1 += q * t0;
        if (y == 1)
            return std::uint16_t(1 - t1);
    }
}

void TIDEA::SetupKey()
{
    // The key text up to its first zero byte, at most 16 bytes; the rest of the cipher
    // key is zero, so that a short key gives the same cipher key on every run.
    const AnsiString& key = Key();
    // Clears what a longer earlier key may have left behind.
    std::memset(UserKey.get(), 0, 17);
    for (std::size_t i = 0; i < key.size() && i < 16 && key[i] != '\0'; ++i)
        UserKey[i] = std::uint8_t(key[i]);
    ExpandKey(UserKey.get());
}

void TIDEA::ExpandKey(const std::uint8_t* CipherKey)
{
    std::uint16_t* z = EncKeys;
    for (int i = 0; i < 8; ++i)
        z[i] = std::uint16_t(CipherKey[2 * i] << 8 | CipherKey[2 * i + 1]);
    // Each eight subkeys are the previous eight rotated left by 25 bits, one word plus 9 bits.
    // Cases 6 and 7 wrap round to the start of the previous group: z[14] joins z[7] and z[0].
    for (int i = 8; i < 52; ++i) {
        switch (i % 8) {
        case 6:
            z[i] = std::uint16_t((z[i - 7] & 0x7F) << 9 | z[i - 14] >> 7);
            break;
        case 7:
            z[i] = std::uint16_t((z[i - 15] & 0x7F) << 9 | z[i - 14] >> 7);
            break;
        default:
            z[i] = std::uint16_t((z[i - 7] & 0x7F) << 9 | z[i - 6] >> 7);
            break;
        }
    }
    BuildDecryptionKeys();
}

// Reads the encryption subkeys forwards while filling DecKeys from its end, because decryption
// undoes the last step first.
void TIDEA::BuildDecryptionKeys()
{
    const std::uint16_t* k = EncKeys;
    std::uint16_t* p = DecKeys + 52;
    const auto negate = [](std::uint16_t v) { return std::uint16_t(0x10000u - v); };

    std::uint16_t t1 = MulInv(*k++);
    std::uint16_t t2 = negate(*k++);
    std::uint16_t t3 = negate(*k++);
    *--p = MulInv(*k++);
    *--p = t3;
    *--p = t2;
    *--p = t1;
    for (int round = 1; round < Rounds; ++round) {
        // These two subkeys keep their values and order, since the XOR step they feed undoes
        // itself. The two negated addition subkeys below are stored swapped, to match the
        // middle-word swap between rounds; the first and last groups are not.
        t1 = *k++;
        *--p = *k++;
        *--p = t1;
        t1 = MulInv(*k++);
        t2 = negate(*k++);
        t3 = negate(*k++);
        *--p = MulInv(*k++);
        *--p = t2;
        *--p = t3;
        *--p = t1;
    }
    t1 = *k++;
    *--p = *k++;
    *--p = t1;
    t1 = MulInv(*k++);
    t2 = negate(*k++);
    t3 = negate(*k++);
    *--p = MulInv(*k++);
    *--p = t3;
    *--p = t2;
    *--p = t1;
}

// A single block goes straight to the portable routine, as the vector kernels would hand it there
// anyway after broadcasting all subkeys.
void TIDEA::EncryptBlock()
{
    ActiveKeys = EncKeys;
    IdeaKernel::CryptPortable(ActiveKeys, Block, 1);
}

void TIDEA::DecryptBlock()
{
    ActiveKeys = DecKeys;
    IdeaKernel::CryptPortable(ActiveKeys, Block, 1);
}

void TIDEA::EncryptBlocks(std::uint8_t* Data, std::size_t Blocks)
{
    ActiveKeys = EncKeys;
    IdeaKernel::Best()(ActiveKeys, Data, Blocks);
}

void TIDEA::DecryptBlocks(std::uint8_t* Data, std::size_t Blocks)
{
    ActiveKeys = DecKeys;
    IdeaKernel::Best()(ActiveKeys, Data, Blocks);
}
