#include "crypto/Ideaunit.h"

#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"

#include "GcryptPeer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

namespace {

Bytes Contents(TMemoryStream& Stream)
{
    const auto* p = static_cast<const std::uint8_t*>(Stream.Memory());
    return Bytes(p, p + Stream.Size());
}

void Fill(TMemoryStream& Stream, const Bytes& Data)
{
    Stream.SetSize(0);
    if (!Data.empty())
        Stream.WriteBuffer(Data.data(), std::int32_t(Data.size()));
    Stream.SetPosition(0);
}

// Runs the stream loop over Data and returns what it wrote.
Bytes RunStream(TCrypto& Cipher, bool Encipher, const Bytes& Data, bool IsKeySetup = false)
{
    TMemoryStream in, out;
    Fill(in, Data);
    Cipher.SetInputType(SourceStream);
    Cipher.SetInputStream(&in);
    Cipher.SetOutputStream(&out);
    if (Encipher)
        Cipher.EncipherData(IsKeySetup);
    else
        Cipher.DecipherData(IsKeySetup);
    Cipher.SetInputStream(nullptr);
    Cipher.SetOutputStream(nullptr);
    return Contents(out);
}

Bytes ZeroPadded(Bytes Data)
{
    Data.resize((Data.size() + 7) / 8 * 8, 0);
    return Data;
}

// The cipher key that a key text stands for: its bytes up to the first zero, at most
// 16 of them, zero filled.
struct Key
{
    AnsiString Text;
    std::uint8_t Cipher[16] = {};

    explicit Key(const Bytes& Raw) : Text(Raw.begin(), Raw.end())
    {
        for (std::size_t i = 0; i < Raw.size() && i < 16 && Raw[i] != 0; ++i)
            Cipher[i] = Raw[i];
    }
};

// Hands over at most Piece bytes per read, as a pipe may.
class TTrickleStream : public TMemoryStream
{
public:
    std::int32_t Piece = 1000;
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        return TMemoryStream::Read(Buffer, std::min(Count, Piece));
    }
};

// Accepts Room bytes in all, then writes short, as a full disk does.
class TFullStream : public TMemoryStream
{
public:
    std::int64_t Room = 5000;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        const auto n = std::int32_t(std::min<std::int64_t>(Count, Room));
        Room -= n;
        return TMemoryStream::Write(Buffer, n);
    }
};

// A toy cipher that keeps the framework's one-block-at-a-time default: each byte plus
// its position plus one on enciphering.
class TToyCipher : public TCrypto
{
public:
    explicit TToyCipher(std::uint8_t Size = 16) : TCrypto(Size) {}

protected:
    void EncryptBlock() override
    {
        for (int i = 0; i < BlockSize(); ++i)
            BlockBuffer[i] = std::uint8_t(BlockBuffer[i] + i + 1);
    }
    void DecryptBlock() override
    {
        for (int i = 0; i < BlockSize(); ++i)
            BlockBuffer[i] = std::uint8_t(BlockBuffer[i] - i - 1);
    }
    void SetupKey() override {}
};

TEST(Cryptcon, FollowsTheCiphersBlockSize)
{
    TToyCipher toy;
    const Bytes plain(20, 0x10);
    Bytes padded = plain;
    padded.resize(32, 0);
    Bytes expected(32);
    for (std::size_t i = 0; i < 32; ++i)
        expected[i] = std::uint8_t(padded[i] + i % 16 + 1);
    const Bytes cipher = RunStream(toy, true, plain);
    EXPECT_EQ(cipher, expected);
    EXPECT_EQ(RunStream(toy, false, cipher), padded);

    // CFB over 20 bytes: one whole block, then 4 bytes that shift the 16-byte register.
    toy.SetCipherMode(CFBMode);
    toy.SetIVector("0123456789abcdef");
    const Bytes cfb = RunStream(toy, true, plain);
    ASSERT_EQ(cfb.size(), 20u);
    const Bytes reg(toy.IVBuffer(), toy.IVBuffer() + 16);
    EXPECT_EQ(Bytes(reg.begin(), reg.begin() + 12), Bytes(cfb.begin() + 4, cfb.begin() + 16));
    EXPECT_EQ(Bytes(reg.begin() + 12, reg.end()), Bytes(cfb.begin() + 16, cfb.end()));
    EXPECT_EQ(RunStream(toy, false, cfb), plain);

    // A block must divide the chunk and fit the block buffer.
    for (int size : {0, 3, 128})
        EXPECT_THROW(TToyCipher(std::uint8_t(size)), ECryptoError) << size;
}

// ECB through the stream loop equals libgcrypt's IDEA-ECB on the zero-padded input,
// block for block, and deciphering gives back the padded input: every length across
// the first blocks, two whole chunks, and a length that ends inside a chunk and a block.
// The random keys hold zero bytes now and then, which end the key text.
TEST(Cryptcon, EcbMatchesLibgcrypt)
{
    std::mt19937 random(11);
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 64; ++n)
        sizes.push_back(n);
    sizes.insert(sizes.end(), {4095, 4096, 4097, 8192, (1u << 20) + 3});
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        Bytes raw = RandomBytes(random, 16);
        if (size % 5 == 0)
            raw[random() % 16] = 0;
        const Key key(raw);
        const Bytes plain = RandomBytes(random, size);
        const Bytes expected =
            GcryptPeer::Idea(GCRY_CIPHER_MODE_ECB, true, key.Cipher, nullptr, ZeroPadded(plain));

        TIDEA idea;
        idea.SetKey(key.Text);
        idea.SetIVector("ignored!");
        const Bytes cipher = RunStream(idea, true, plain);
        ASSERT_EQ(cipher, expected);
        ASSERT_EQ(RunStream(idea, false, cipher), ZeroPadded(plain));
    }
}

// CBC and CFB against libgcrypt with the same IV, over short inputs and over one that
// crosses chunk boundaries (the IV register chains from chunk to chunk).
TEST(Cryptcon, CbcAndCfbMatchLibgcrypt)
{
    std::mt19937 random(12);
    for (std::size_t size : {1, 7, 8, 9, 13, 16, 31, 4096, 8192 + 5}) {
        SCOPED_TRACE(size);
        const Key key(RandomBytes(random, 16));
        const AnsiString iv = "I#v}ec!r";
        const auto* ivBytes = reinterpret_cast<const std::uint8_t*>(iv.data());
        const Bytes plain = RandomBytes(random, size);

        TIDEA idea;
        idea.SetKey(key.Text);
        idea.SetIVector(iv);
        idea.SetCipherMode(CBCMode);
        const Bytes cbc = RunStream(idea, true, plain);
        EXPECT_EQ(cbc, GcryptPeer::Idea(GCRY_CIPHER_MODE_CBC, true, key.Cipher, ivBytes, ZeroPadded(plain)));
        EXPECT_EQ(RunStream(idea, false, cbc), ZeroPadded(plain));

        idea.SetCipherMode(CFBMode);
        const Bytes cfb = RunStream(idea, true, plain);
        EXPECT_EQ(cfb, GcryptPeer::Idea(GCRY_CIPHER_MODE_CFB, true, key.Cipher, ivBytes, plain));
        EXPECT_EQ(RunStream(idea, false, cfb), plain);
    }
}

TEST(Cryptcon, EmptyInputGivesEmptyOutputInEveryMode)
{
    for (TCipherMode mode : {ECBMode, CBCMode, CFBMode}) {
        TIDEA idea;
        idea.SetKey("key");
        idea.SetCipherMode(mode);
        EXPECT_TRUE(RunStream(idea, true, {}).empty()) << int(mode);
        EXPECT_TRUE(RunStream(idea, false, {}).empty()) << int(mode);
    }
}

TEST(Cryptcon, EcbPadsTheLastBlockWithZeros)
{
    TIDEA idea;
    idea.SetKey("key");
    const Bytes cipher = RunStream(idea, true, {0x5A});
    ASSERT_EQ(cipher.size(), 8u);
    EXPECT_EQ(RunStream(idea, false, cipher), (Bytes{0x5A, 0, 0, 0, 0, 0, 0, 0}));
    // Whole chunks add nothing: the final read of 0 bytes produces no block.
    EXPECT_EQ(RunStream(idea, true, Bytes(8192, 1)).size(), 8192u);
}

TEST(Cryptcon, EcbNeitherReadsNorMakesAnIV)
{
    TIDEA a, b, c;
    for (TIDEA* idea : {&a, &b, &c})
        idea->SetKey("same key");
    a.SetIVector("12345678");
    b.SetIVector("abcdefgh");
    const Bytes plain(100, 7);
    EXPECT_EQ(RunStream(a, true, plain), RunStream(b, true, plain));
    EXPECT_EQ(RunStream(c, true, plain), RunStream(b, true, plain));
    EXPECT_TRUE(c.IVector().empty());
    EXPECT_EQ(c.IVBuffer(), nullptr);
}

TEST(Cryptcon, GeneratedIVIsPrintableKeptAndReused)
{
    const Key key(Bytes{'k', 'e', 'y'});
    TIDEA idea;
    idea.SetKey(key.Text);
    idea.SetCipherMode(CBCMode);
    const Bytes plain(40, 3);
    const Bytes first = RunStream(idea, true, plain);
    const AnsiString iv = idea.IVector();
    ASSERT_EQ(iv.size(), 8u);
    for (char ch : iv)
        EXPECT_TRUE(ch >= '!' && ch <= '}') << int(ch);
    EXPECT_EQ(first, GcryptPeer::Idea(GCRY_CIPHER_MODE_CBC, true, key.Cipher,
                                      reinterpret_cast<const std::uint8_t*>(iv.data()), plain));
    // A second set-up reloads the register from the kept text.
    EXPECT_EQ(RunStream(idea, true, plain), first);
    EXPECT_EQ(idea.IVector(), iv);

    TIDEA other;
    other.SetKey("key");
    other.SetCipherMode(CBCMode);
    RunStream(other, true, plain);
    EXPECT_NE(other.IVector(), iv) << "two generated IVs agree";
}

TEST(Cryptcon, ShortIVectorIsCompletedWithZeros)
{
    const Bytes plain(20, 9);
    for (TCipherMode mode : {CBCMode, CFBMode}) {
        TIDEA shortIV, padded;
        shortIV.SetKey("key");
        padded.SetKey("key");
        shortIV.SetCipherMode(mode);
        padded.SetCipherMode(mode);
        shortIV.SetIVector("abc");
        padded.SetIVector(AnsiString("abc\0\0\0\0\0", 8));
        EXPECT_EQ(RunStream(shortIV, true, plain), RunStream(padded, true, plain)) << int(mode);
    }
}

TEST(Cryptcon, CfbOfAPartialBlockShiftsTheRegister)
{
    TIDEA idea;
    idea.SetKey("key");
    idea.SetCipherMode(CFBMode);
    idea.SetIVector("initvect");
    const Bytes plain(13, 0x42);
    const Bytes cipher = RunStream(idea, true, plain);
    ASSERT_EQ(cipher.size(), 13u);
    // The last 3 bytes of the first cipher block, then the 5 of the partial block.
    const Bytes expected(cipher.begin() + 5, cipher.end());
    EXPECT_EQ(Bytes(idea.IVBuffer(), idea.IVBuffer() + 8), expected);
}

// Two calls, the second continuing the chain, equal one call over both inputs when the
// first is a whole number of blocks.
TEST(Cryptcon, ChainedCallsEqualOneCall)
{
    std::mt19937 random(13);
    const Bytes head = RandomBytes(random, 16), tail = RandomBytes(random, 11);
    Bytes whole = head;
    whole.insert(whole.end(), tail.begin(), tail.end());
    for (TCipherMode mode : {CBCMode, CFBMode}) {
        TIDEA once, twice;
        for (TIDEA* idea : {&once, &twice}) {
            idea->SetKey("chain key");
            idea->SetCipherMode(mode);
            idea->SetIVector("12345678");
        }
        Bytes chained = RunStream(twice, true, head);
        const Bytes rest = RunStream(twice, true, tail, true);
        chained.insert(chained.end(), rest.begin(), rest.end());
        EXPECT_EQ(chained, RunStream(once, true, whole)) << int(mode);
    }
}

TEST(Cryptcon, ChainedCallWithoutSetupRaises)
{
    TIDEA idea;
    idea.SetKey("key");
    EXPECT_THROW(RunStream(idea, true, Bytes(8), true), ECryptoError);
    RunStream(idea, true, Bytes(8)); // ECB set-up: a key schedule, no IV register
    idea.SetCipherMode(CBCMode);
    EXPECT_THROW(RunStream(idea, true, Bytes(8), true), ECryptoError);
    idea.SetCipherMode(TCipherMode(3));
    EXPECT_THROW(RunStream(idea, true, Bytes(8)), ECryptoError) << "an unknown mode passed plaintext through";
}

TEST(Cryptcon, ByteArrayAndString)
{
    std::mt19937 random(14);
    const Key key(RandomBytes(random, 16));
    Bytes plain = RandomBytes(random, 4096);
    const Bytes expected = GcryptPeer::Idea(GCRY_CIPHER_MODE_ECB, true, key.Cipher, nullptr, plain);

    TIDEA idea;
    idea.SetKey(key.Text);
    idea.SetInputType(SourceByteArray);
    Bytes out(4096);
    idea.InputArray = plain.data();
    idea.OutputArray = out.data();
    idea.SetInputLength(4096);
    idea.EncipherData(false);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(idea.InputLength(), 4096);

    Bytes back(4096);
    idea.InputArray = out.data();
    idea.OutputArray = back.data();
    idea.DecipherData(false);
    EXPECT_EQ(back, plain);

    // The string input enciphers its bytes; deciphering a string reads InputString too.
    const Bytes head = ZeroPadded(Bytes(plain.begin(), plain.begin() + 13));
    idea.SetInputType(SourceString);
    idea.SetInputString(AnsiString(plain.begin(), plain.begin() + 13));
    Bytes cipher(16);
    idea.OutputArray = cipher.data();
    idea.EncipherData(false);
    EXPECT_EQ(idea.InputLength(), 16);
    EXPECT_EQ(cipher, GcryptPeer::Idea(GCRY_CIPHER_MODE_ECB, true, key.Cipher, nullptr, head));
    idea.SetInputString(AnsiString(cipher.begin(), cipher.end()));
    Bytes text(16);
    idea.OutputArray = text.data();
    idea.DecipherData(false);
    EXPECT_EQ(text, head);
}

// Inputs larger than the work buffer are refused before anything is written.
TEST(Cryptcon, OversizedArrayOrStringRaises)
{
    TIDEA idea;
    idea.SetKey("key");
    Bytes big(5000, 1), out(5000, 0xEE);
    idea.SetInputType(SourceByteArray);
    idea.InputArray = big.data();
    idea.OutputArray = out.data();
    idea.SetInputLength(4097);
    EXPECT_THROW(idea.EncipherData(false), ECryptoError);
    EXPECT_THROW(idea.DecipherData(false), ECryptoError);
    idea.SetInputType(SourceString);
    idea.SetInputString(AnsiString(4097, 'x'));
    EXPECT_THROW(idea.EncipherData(false), ECryptoError);
    EXPECT_EQ(out, Bytes(5000, 0xEE));
}

TEST(Cryptcon, ShortWriteRaises)
{
    TIDEA idea;
    idea.SetKey("key");
    TMemoryStream in;
    TFullStream out;
    Fill(in, Bytes(10000, 4));
    idea.SetInputType(SourceStream);
    idea.SetInputStream(&in);
    idea.SetOutputStream(&out);
    EXPECT_THROW(idea.EncipherData(false), EWriteError);
}

TEST(Cryptcon, ShortReadsDoNotEndTheInput)
{
    std::mt19937 random(15);
    const Bytes plain = RandomBytes(random, 10003);
    TIDEA idea;
    idea.SetKey("key");
    TTrickleStream in;
    TMemoryStream out;
    Fill(in, plain);
    idea.SetInputType(SourceStream);
    idea.SetInputStream(&in);
    idea.SetOutputStream(&out);
    idea.EncipherData(false);
    EXPECT_EQ(Contents(out), RunStream(idea, true, plain));
}

TEST(Cryptcon, FileLoop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string plainPath = dir.filePath("plain").toStdString();
    const std::string cipherPath = dir.filePath("cipher").toStdString();
    const std::string backPath = dir.filePath("back").toStdString();
    std::mt19937 random(16);
    const Bytes plain = RandomBytes(random, 9000);
    {
        TFileStream file(plainPath, fmCreate);
        file.WriteBuffer(plain.data(), std::int32_t(plain.size()));
    }
    const auto read = [](const std::string& path) {
        TMemoryStream s;
        s.LoadFromFile(path);
        return Contents(s);
    };
    TIDEA idea;
    idea.SetKey("file key");
    idea.SetInputType(SourceFile);
    idea.SetInputFilePath(plainPath);
    idea.SetOutputFilePath(cipherPath);
    idea.EncipherData(false);
    EXPECT_EQ(read(cipherPath), RunStream(idea, true, plain));

    idea.SetInputType(SourceFile);
    idea.SetInputFilePath(cipherPath);
    idea.SetOutputFilePath(backPath);
    idea.DecipherData(false);
    EXPECT_EQ(read(backPath), ZeroPadded(plain));

    // The same file as input and output is refused, not emptied.
    idea.SetOutputFilePath(cipherPath);
    EXPECT_THROW(idea.EncipherData(false), EFOpenError);
    EXPECT_EQ(read(cipherPath).size(), ZeroPadded(plain).size());

    idea.SetInputFilePath(dir.filePath("missing").toStdString());
    idea.SetOutputFilePath(backPath);
    EXPECT_THROW(idea.EncipherData(false), EFOpenError);
}

} // namespace
