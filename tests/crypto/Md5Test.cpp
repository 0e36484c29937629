/*
 * Feeds the TMD5 component a known message, runs ComputeDigest and compares the 16 bytes it leaves
 * in the caller's array, written as hex, with an expected string. Three helpers each build a fresh
 * object for one input kind (0 file, 1 buffer, 2 text), and Peer gives libgcrypt's answer for the
 * same bytes. The object works through its public fields: kind, input and Digest pointer are set
 * first, then ComputeDigest is called. The later tests reuse one object or leave fields unfit on
 * purpose, to pin what carries over and what raises.
 */
#include "crypto/Md5unit.h"

#include "platform/core/FileStream.h"

#include "GcryptPeer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

namespace {

std::string DigestOfText(const AnsiString& Text)
{
    TMD5 md5;
    std::uint8_t digest[16];
    md5.InputKind = 2;
    md5.InputText = Text;
    md5.Digest = digest;
    md5.ComputeDigest();
    return ToHex(digest, 16);
}

std::string DigestOfBuffer(const std::uint8_t* Data, std::int32_t Size)
{
    TMD5 md5;
    std::uint8_t digest[16];
    // The fill makes a digest byte that ComputeDigest failed to write show up as aa in the hex
    // text.
    std::memset(digest, 0xAA, sizeof digest);
    md5.InputKind = 1;
    md5.InputBuffer = Data;
    md5.InputSize = Size;
    md5.Digest = digest;
    md5.ComputeDigest();
    return ToHex(digest, 16);
}

std::string DigestOfFile(const std::string& Path)
{
    TMD5 md5;
    std::uint8_t digest[16];
    md5.InputKind = 0;
    md5.InputFileName = Path;
    md5.Digest = digest;
    md5.ComputeDigest();
    return ToHex(digest, 16);
}

std::string Peer(const Bytes& Data)
{
    const auto digest = GcryptPeer::Md5(Data.data(), Data.size());
    return ToHex(digest.data(), 16);
}

// The test suite of RFC 1321, appendix A.5.
TEST(MD5, Rfc1321Suite)
{
    const struct
    {
        const char* Text;
        const char* Digest;
    } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& entry : suite) {
        const AnsiString text = entry.Text;
        EXPECT_EQ(DigestOfText(text), entry.Digest) << '"' << text << '"';
        EXPECT_EQ(
            DigestOfBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), std::int32_t(text.size())),
            entry.Digest)
            << '"' << text << '"';
    }
}

// The padding boundaries (55 bytes fit one block, 56 need two), the former 4151-byte
// limit of the buffer kinds and beyond it, and 1 MiB, through every input kind; every
// length up to 300 through the buffer kind. libgcrypt is the reference.
TEST(MD5, AnyLengthMatchesLibgcrypt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("input").toStdString();
    std::mt19937 random(5);
    // Padding adds one marker byte and an 8-byte length: 55 + 1 + 8 = 64 fills one block, while 56
    // + 1 + 8 = 65 spills into a second.
    for (std::size_t size : {0, 1, 55, 56, 63, 64, 65, 4095, 4096, 4097, 4151, 4152, 8192, 1 << 20}) {
        SCOPED_TRACE(size);
        const Bytes data = RandomBytes(random, size);
        const std::string expected = Peer(data);
        EXPECT_EQ(DigestOfBuffer(data.data(), std::int32_t(size)), expected);
        EXPECT_EQ(DigestOfText(AnsiString(data.begin(), data.end())), expected);
        {
            // The inner block destroys the stream before DigestOfFile opens the same path.
            // fmCreate empties the file left by the previous size, so no old tail gets hashed.
            TFileStream file(path, fmCreate);
            file.WriteBuffer(data.data(), std::int32_t(size));
        }
        EXPECT_EQ(DigestOfFile(path), expected);
    }
    // 300 bytes are four 64-byte blocks and a tail of 44, so every tail length is met several
    // times. ASSERT stops at the first wrong length.
    for (std::size_t size = 0; size <= 300; ++size) {
        const Bytes data = RandomBytes(random, size);
        ASSERT_EQ(DigestOfBuffer(data.data(), std::int32_t(size)), Peer(data)) << size;
    }
}

// The explicit length 8 keeps the leading and trailing zero bytes; without it the literal would
// end at its first byte and give an empty string.
TEST(MD5, TextIsHashedByteForByte)
{
    // Zero bytes and bytes above 127 count like any other.
    const AnsiString text("\0pass\xE9\xFF\0", 8);
    EXPECT_EQ(DigestOfText(text), Peer(Bytes(text.begin(), text.end())));
}

// A kind other than 0, 1 or 2 does not raise: no block is processed, not even padding, so the
// result differs from the digest of an empty message. The four starting words come out low byte
// first, 0x67452301 as 01 23 45 67.
TEST(MD5, UnknownKindGivesTheInitialChainingValues)
{
    for (int kind : {3, 128, 255}) {
        TMD5 md5;
        std::uint8_t digest[16] = {};
        md5.InputKind = std::uint8_t(kind);
        md5.InputText = "ignored";
        md5.Digest = digest;
        md5.ComputeDigest();
        EXPECT_EQ(ToHex(digest, 16), "0123456789abcdeffedcba9876543210") << kind;
    }
}

TEST(MD5, OneObjectServesSeveralComputations)
{
    TMD5 md5;
    std::uint8_t digest[16];
    md5.Digest = digest;
    md5.InputKind = 2;
    md5.InputText = "message digest";
    md5.ComputeDigest();
    EXPECT_EQ(ToHex(digest, 16), "f96b697d7cb7938d525a2f31aaf161d0");
    // The string kind routes the text through the buffer fields.
    EXPECT_EQ(md5.InputSize, 14);
    // InputBuffer points into InputText itself, so it holds only while that string is left
    // unchanged.
    EXPECT_EQ(md5.InputBuffer, reinterpret_cast<const std::uint8_t*>(md5.InputText.data()));

    const std::uint8_t abc[] = {'a', 'b', 'c'};
    // Buffer and size still describe the text from the previous run, so both are set anew along
    // with the kind.
    md5.InputKind = 1;
    md5.InputBuffer = abc;
    md5.InputSize = 3;
    md5.ComputeDigest();
    EXPECT_EQ(ToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
    // Repeating the call with no field touched gives the same digest: each run starts from fresh
    // chaining values and leaves the inputs usable.
    md5.ComputeDigest();
    EXPECT_EQ(ToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, MisuseRaises)
{
    TMD5 md5;
    md5.InputKind = 2;
    EXPECT_THROW(md5.ComputeDigest(), ECryptoError); // no Digest
    std::uint8_t digest[16];
    md5.Digest = digest;
    md5.InputKind = 1;
    md5.InputSize = -1;
    EXPECT_THROW(md5.ComputeDigest(), ECryptoError);
    // A null buffer is an error once the size says there are bytes to read.
    md5.InputSize = 4;
    md5.InputBuffer = nullptr;
    EXPECT_THROW(md5.ComputeDigest(), ECryptoError);
    md5.InputKind = 0;
    // A file that cannot be opened is reported with the stream's EFOpenError, not with
    // ECryptoError.
    md5.InputFileName = "/nonexistent/pardolin/md5-input";
    EXPECT_THROW(md5.ComputeDigest(), EFOpenError);
}

} // namespace
