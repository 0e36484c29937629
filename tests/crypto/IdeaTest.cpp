#include "crypto/IdeaKernels.h"
#include "crypto/Ideaunit.h"

#include "GcryptPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Opens the block interface of the cipher to the tests, and takes a raw 16-byte
// cipher key in place of the key text when one is given.
class TProbeIDEA : public TIDEA
{
public:
    using TCrypto::BlockBuffer;
    using TIDEA::DecryptBlock;
    using TIDEA::EncryptBlock;

    Bytes RawKey;

    void SetupKey() override
    {
        if (RawKey.size() == 16)
            ExpandKey(RawKey.data());
        else
            TIDEA::SetupKey();
    }

    void Encrypt(const Bytes& In, std::uint8_t* Out)
    {
        std::memcpy(BlockBuffer, In.data(), 8);
        EncryptBlock();
        std::memcpy(Out, BlockBuffer, 8);
    }
    void Decrypt(const Bytes& In, std::uint8_t* Out)
    {
        std::memcpy(BlockBuffer, In.data(), 8);
        DecryptBlock();
        std::memcpy(Out, BlockBuffer, 8);
    }
};

struct KnownAnswer
{
    const char* Key;
    const char* Plain;
    const char* Cipher;
};

// The first five: the test data of the IDEA designers (X. Lai, "On the Design and
// Security of Block Ciphers", 1992), key words 1..8, as the reference implementation
// ships them. The rest: NESSIE test vectors for IDEA (sets 1, 2, 3 and 4, vector 0
// each; set 1 vector 1). Their keys hold zero bytes, where the copy of the key text
// would stop, so they are set as raw cipher keys.
const KnownAnswer Vectors[] = {
    {"00010002000300040005000600070008", "0000000100020003", "11fbed2b01986de5"},
    {"00010002000300040005000600070008", "0102030405060708", "540e5fea18c2f8b1"},
    {"00010002000300040005000600070008", "0019324b647d96af", "9f0a0ab6e10ced78"},
    {"00010002000300040005000600070008", "f5202d5b9c671b08", "cf18fd7355e2c5c5"},
    {"00010002000300040005000600070008", "fae6d2beaa96826e", "85df52005608193d"},
    {"80000000000000000000000000000000", "0000000000000000", "b1f5f7f87901370f"},
    {"40000000000000000000000000000000", "0000000000000000", "b3927dffb6358626"},
    {"00000000000000000000000000000000", "8000000000000000", "8001000180008000"},
    {"00000000000000000000000000000000", "0000000000000000", "0001000100000000"},
    {"000102030405060708090a0b0c0d0e0f", "0011223344556677", "f526ab9a62c0d258"},
};

// Every vector through the single-block interface and through the framework's ECB
// (the multi-block path), both directions, in place.
TEST(IDEA, PublishedVectors)
{
    for (const KnownAnswer& v : Vectors) {
        SCOPED_TRACE(v.Key + std::string(" / ") + v.Plain);
        const Bytes key = FromHex(v.Key), plain = FromHex(v.Plain), cipher = FromHex(v.Cipher);
        TProbeIDEA idea;
        idea.RawKey = key;
        idea.SetupKey();
        std::uint8_t out[8];
        idea.Encrypt(plain, out);
        EXPECT_EQ(ToHex(out, 8), v.Cipher);
        idea.Decrypt(cipher, out);
        EXPECT_EQ(ToHex(out, 8), v.Plain);

        // Many copies at once, in place, through ECB.
        Bytes many;
        for (int i = 0; i < 67; ++i)
            many.insert(many.end(), plain.begin(), plain.end());
        idea.SetInputType(SourceByteArray);
        idea.InputArray = many.data();
        idea.OutputArray = many.data();
        idea.SetInputLength(std::uint16_t(many.size()));
        idea.EncipherData(false);
        for (int i = 0; i < 67; ++i)
            ASSERT_EQ(ToHex(many.data() + 8 * i, 8), v.Cipher) << "block " << i;
        idea.SetInputLength(std::uint16_t(many.size()));
        idea.DecipherData(false);
        for (int i = 0; i < 67; ++i)
            ASSERT_EQ(ToHex(many.data() + 8 * i, 8), v.Plain) << "block " << i;
    }
}

TEST(IDEA, MulIsMultiplicationModulo65537)
{
    const auto reference = [](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t x = a == 0 ? 65536 : a, y = b == 0 ? 65536 : b;
        const std::uint64_t r = x * y % 65537;
        return std::uint16_t(r == 65536 ? 0 : r);
    };
    const std::uint32_t edges[] = {0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    for (std::uint32_t a : edges)
        for (std::uint32_t b : edges)
            EXPECT_EQ(TIDEA::Mul(std::uint16_t(a), std::uint16_t(b)), reference(a, b)) << a << " * " << b;
    std::mt19937 random(1);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t a = random() & 0xFFFF, b = random() & 0xFFFF;
        ASSERT_EQ(TIDEA::Mul(std::uint16_t(a), std::uint16_t(b)), reference(a, b)) << a << " * " << b;
    }
}

TEST(IDEA, MulInvInvertsEveryWord)
{
    EXPECT_EQ(TIDEA::MulInv(0), 0);
    EXPECT_EQ(TIDEA::MulInv(1), 1);
    for (std::uint32_t x = 0; x <= 0xFFFF; ++x)
        ASSERT_EQ(TIDEA::Mul(std::uint16_t(x), TIDEA::MulInv(std::uint16_t(x))), 1) << x;
}

TEST(IDEA, RoundTripWithExtremeKeysAndBlocks)
{
    const Bytes keys[] = {Bytes(16, 0x00), Bytes(16, 0xFF), FromHex("00010002000300040005000600070008")};
    const Bytes blocks[] = {Bytes(8, 0x00), Bytes(8, 0xFF), FromHex("0000000100000001")};
    for (const Bytes& key : keys) {
        for (const Bytes& block : blocks) {
            TProbeIDEA idea;
            idea.RawKey = key;
            idea.SetupKey();
            std::uint8_t cipher[8], back[8];
            idea.Encrypt(block, cipher);
            idea.Decrypt(Bytes(cipher, cipher + 8), back);
            EXPECT_EQ(ToHex(back, 8), ToHex(block.data(), 8)) << ToHex(key.data(), 16);
        }
    }
}

TEST(IDEA, SubkeysFollowThePublishedSchedule)
{
    // Key words 1..8: the first eight subkeys are the key words, the next eight the
    // key rotated left by 25 bits.
    TProbeIDEA idea;
    idea.RawKey = FromHex("00010002000300040005000600070008");
    idea.SetupKey();
    const std::uint16_t expected[16] = {1,      2,      3,      4,      5,      6,      7,      8,
                                        0x0400, 0x0600, 0x0800, 0x0A00, 0x0C00, 0x0E00, 0x1000, 0x0200};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(idea.EncryptionKeys()[i], expected[i]) << i;
}

// The cipher key is the key text up to its first zero byte and at most 16 bytes, zero
// filled: a short key gives the same cipher on a fresh object and on one that held a
// longer key before.
TEST(IDEA, KeyCopy)
{
    const Bytes plain = FromHex("0123456789abcdef");
    const auto encrypt = [&](TProbeIDEA& idea, const AnsiString& key) {
        idea.SetKey(key);
        idea.SetupKey();
        std::uint8_t out[8];
        idea.Encrypt(plain, out);
        return ToHex(out, 8);
    };
    const AnsiString full = "ABCDEFGHIJKLMNOP";
    TProbeIDEA reference;
    const std::string padded = encrypt(reference, AnsiString("ABCDE") + AnsiString(11, '\0'));

    TProbeIDEA fresh;
    EXPECT_EQ(encrypt(fresh, "ABCDE"), padded);
    TProbeIDEA reused;
    encrypt(reused, full);
    EXPECT_EQ(encrypt(reused, "ABCDE"), padded) << "bytes of the earlier key leak into a shorter one";

    TProbeIDEA zeroInside;
    EXPECT_EQ(encrypt(zeroInside, AnsiString("ABCDE\0XYZ", 9)), padded);

    TProbeIDEA whole, longer;
    EXPECT_EQ(encrypt(longer, full + "QRSTUV"), encrypt(whole, full));

    std::uint8_t key[16];
    std::memcpy(key, full.data(), 16);
    EXPECT_EQ(ToHex(GcryptPeer::Idea(GCRY_CIPHER_MODE_ECB, true, key, nullptr, plain).data(), 8),
              encrypt(whole, full));
}

TEST(IDEA, SecondSetupReplacesBothTables)
{
    TProbeIDEA idea, other;
    idea.SetKey("first key text!!");
    idea.SetupKey();
    idea.SetKey("another key text");
    idea.SetupKey();
    other.SetKey("another key text");
    other.SetupKey();
    EXPECT_EQ(std::memcmp(idea.EncryptionKeys(), other.EncryptionKeys(), 52 * 2), 0);
    EXPECT_EQ(std::memcmp(idea.DecryptionKeys(), other.DecryptionKeys(), 52 * 2), 0);
}

TEST(IDEA, DestructorWipesTheSubkeys)
{
    alignas(TProbeIDEA) unsigned char storage[sizeof(TProbeIDEA)];
    auto* idea = new (storage) TProbeIDEA;
    idea->SetKey("a key to be wiped");
    idea->SetupKey();
    const auto* enc = reinterpret_cast<const unsigned char*>(idea->EncryptionKeys());
    const auto* dec = reinterpret_cast<const unsigned char*>(idea->DecryptionKeys());
    ASSERT_NE(std::count(enc, enc + 104, 0), 104);
    idea->~TProbeIDEA();
    // The storage outlives the object; what it held is gone.
    EXPECT_EQ(std::count(enc, enc + 104, 0), 104);
    EXPECT_EQ(std::count(dec, dec + 104, 0), 104);
}

// Every vector routine this processor runs gives the bytes of the portable one,
// block for block, for every count (whole vector groups and the tails) and for keys
// and data full of the words 0 and 1 that the multiplication treats specially.
TEST(IDEA, VectorRoutinesMatchThePortableOne)
{
    struct Routine
    {
        const char* Name;
        IdeaKernel::Routine Run;
        bool Usable;
    };
    const Routine routines[] = {
        {"SSE2", IdeaKernel::CryptSse2, IdeaKernel::HasSse2()},
        {"AVX2", IdeaKernel::CryptAvx2, IdeaKernel::HasAvx2()},
        {"best", IdeaKernel::Best(), true},
    };
    std::mt19937 random(7);
    std::vector<Bytes> keys = {Bytes(16, 0), FromHex("00000001000000010000000100000001"),
                               FromHex("0000ffff0000ffff0001000000000000")};
    for (int i = 0; i < 4; ++i)
        keys.push_back(RandomBytes(random, 16));
    for (const Routine& routine : routines) {
        if (!routine.Usable) {
            std::printf("[ SKIPPED  ] %s: not supported by this processor\n", routine.Name);
            continue;
        }
        for (const Bytes& key : keys) {
            TProbeIDEA idea;
            idea.RawKey = key;
            idea.SetupKey();
            for (const std::uint16_t* table : {idea.EncryptionKeys(), idea.DecryptionKeys()}) {
                for (std::size_t blocks : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 512}) {
                    Bytes data = RandomBytes(random, blocks * 8);
                    // A third of the words 0, 1 or 0xFFFF.
                    for (std::size_t w = 0; w + 1 < data.size(); w += 2) {
                        const unsigned pick = random() % 9;
                        if (pick < 3) {
                            const std::uint16_t word = pick == 0 ? 0 : pick == 1 ? 1 : 0xFFFF;
                            data[w] = std::uint8_t(word >> 8);
                            data[w + 1] = std::uint8_t(word);
                        }
                    }
                    Bytes expected = data;
                    for (std::size_t b = 0; b < blocks; ++b)
                        IdeaKernel::CryptPortable(table, expected.data() + 8 * b, 1);
                    routine.Run(table, data.data(), blocks);
                    ASSERT_EQ(data, expected)
                        << routine.Name << ", " << blocks << " blocks, key " << ToHex(key.data(), 16);
                }
            }
        }
    }
}

} // namespace
