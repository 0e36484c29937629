#include "StoreTestSupport.h"

#include "crypto/Md5unit.h"
#include "platform/core/Exception.h"
#include "store/DocumentFile.h"
#include "store/PieceCipher.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace storetest;

namespace {

std::string Md5(const std::string& text)
{
    std::uint8_t digest[16];
    TMD5 md5;
    md5.InputKind = 2;
    md5.InputText = text;
    md5.Digest = digest;
    md5.ComputeDigest();
    return std::string(reinterpret_cast<const char*>(digest), 16);
}

// The first password of the form "pN" whose digest holds a zero byte before its last.
std::string PasswordWithZeroInDigest()
{
    for (int i = 0;; ++i) {
        const std::string p = "p" + std::to_string(i);
        if (Md5(p).substr(0, 15).find('\0') != std::string::npos)
            return p;
    }
}

std::string Encode(TOxMTree& tree, const AnsiString& password)
{
    TDirectMemoryStream out;
    WriteDocument(tree, out, password);
    return Bytes(out);
}

void Decode(const std::string& file, TOxMTree& tree, const AnsiString& password)
{
    TDirectMemoryStream in;
    Fill(in, file);
    ReadDocument(in, tree, password);
}

// libgcrypt's IDEA in ECB mode under the 16-byte key that the key text, completed
// with zero bytes, makes.
std::string Gcrypt(const std::string& data, const std::string& password, bool encrypt)
{
    std::string key = DocumentKeyText(password);
    key.resize(16, '\0');
    gcry_cipher_hd_t h = nullptr;
    EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_ECB, 0), 0u);
    EXPECT_EQ(gcry_cipher_setkey(h, key.data(), 16), 0u);
    std::string buffer = data;
    buffer.resize((buffer.size() + 7) / 8 * 8, '\0');
    const auto rc = encrypt ? gcry_cipher_encrypt(h, buffer.data(), buffer.size(), nullptr, 0)
                            : gcry_cipher_decrypt(h, buffer.data(), buffer.size(), nullptr, 0);
    EXPECT_EQ(rc, 0u);
    gcry_cipher_close(h);
    return buffer;
}

class DocumentFile : public testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_NE(gcry_check_version(nullptr), nullptr); }

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("pardolin-store-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

TEST_F(DocumentFile, KeyTextIsTheDigestCutAtItsFirstZeroByte)
{
    EXPECT_EQ(DocumentKeyText("secret"), Md5("secret")); // no zero byte in this digest
    EXPECT_EQ(DocumentKeyText(""), std::string("\xd4\x1d\x8c\xd9\x8f", 5));
    const std::string p = PasswordWithZeroInDigest();
    const std::string digest = Md5(p);
    EXPECT_EQ(DocumentKeyText(p), digest.substr(0, digest.find('\0')));
}

TEST_F(DocumentFile, EmptyDocumentIsEightBytesAndOpensEmpty)
{
    TEntryTree empty;
    const std::string file = Encode(empty, "pw");
    EXPECT_EQ(file.size(), 8u);
    TEntryTree back;
    Decode(file, back, "pw");
    EXPECT_EQ(back.Count(), 0);
}

TEST_F(DocumentFile, DocumentsRoundTripUnderVariousPasswords)
{
    TEntryTree tree;
    FillSample(tree, 3);
    const std::string plain = SaveTree(tree);
    for (const std::string& password :
         {std::string("correct horse"), PasswordWithZeroInDigest(), std::string("\xE9\xFF\x01", 3)}) {
        SCOPED_TRACE(password);
        const std::string file = Encode(tree, password);
        EXPECT_EQ(file.size(), (plain.size() + 7) / 8 * 8);
        EXPECT_EQ(file.find(plain.substr(0, 20)), std::string::npos);
        TEntryTree back;
        Decode(file, back, password);
        EXPECT_EQ(SaveTree(back), plain);
    }
}

TEST_F(DocumentFile, RecordStreamOfWholeChunksEnciphersToTheSameLength)
{
    // One record whose Info pads the stream to exactly 8192 bytes.
    TEntryTree tree;
    const std::size_t fixed = 4 + 4 + 1 + 6 * 4 + 1;
    tree.AddEntry(nullptr, Record("s", "", "", "", "", std::string(8192 - fixed, 'i')));
    ASSERT_EQ(SaveTree(tree).size(), 8192u);
    EXPECT_EQ(Encode(tree, "pw").size(), 8192u);
}

TEST_F(DocumentFile, MatchesAnIndependentIdeaBothWays)
{
    TEntryTree tree;
    FillSample(tree, 40); // several chunks of 4096 bytes
    const std::string plain = SaveTree(tree);
    for (const std::string& password : {std::string("gcrypt"), PasswordWithZeroInDigest(), std::string()}) {
        SCOPED_TRACE(password);
        TEntryTree fromPeer;
        Decode(Gcrypt(plain, password, true), fromPeer, password);
        EXPECT_EQ(SaveTree(fromPeer), plain);
        if (password.empty())
            continue; // saving under the empty password writes the plain stream
        std::string padded = plain;
        padded.resize(Gcrypt(plain, password, true).size(), '\0');
        EXPECT_EQ(Gcrypt(Encode(tree, password), password, false), padded);
    }
}

// Runs Body with the calling thread allowed on its first processor only, then on all
// it had: the cipher's pieces are then done by one thread, then shared.
template <typename F>
void OnOneProcessorThenAll(F Body)
{
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    {
        SCOPED_TRACE("one processor");
        Body();
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    SCOPED_TRACE("all processors");
    Body();
}

std::string RandomBytes(std::size_t Size)
{
    std::mt19937 random{std::uint32_t(Size)};
    std::string bytes(Size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

TEST_F(DocumentFile, LargeFilesMatchTheIndependentIdeaAndReadBack)
{
    // Over 2 MiB and not a whole number of chunks: the save enciphers and writes it in
    // several pieces, the open deciphers it where it was read.
    TEntryTree tree;
    FillSample(tree, 300);
    for (int i = 0; i < 3; ++i)
        tree.AddEntry(nullptr,
                      Record("big" + std::to_string(i), "", "", "", "", std::string(800001, char('a' + i))));
    const std::string plain = SaveTree(tree);
    ASSERT_GT(plain.size(), 2u << 20);
    ASSERT_NE(plain.size() % 8, 0u);
    for (const std::string& password : {std::string("large"), std::string()}) {
        SCOPED_TRACE(password);
        const std::string name = Path("large.pdl");
        SaveDocumentFile(name, tree, password);
        EXPECT_EQ(ReadFile(name), password.empty() ? plain : Gcrypt(plain, password, true));
        // The open reads the tree while the file is still being read and deciphered: texts
        // and entries that reach across pieces, and a wrong password found only at the end.
        OnOneProcessorThenAll([&] {
            TEntryTree back;
            LoadDocumentFile(name, back, password);
            EXPECT_EQ(SaveTree(back), plain);
            TEntryTree wrong;
            EXPECT_THROW(LoadDocumentFile(name, wrong, password + "x"), EDocumentFormatError);
            EXPECT_EQ(wrong.Count(), 0);
        });
    }
}

// The open reads as many bytes as the file's size says: a file that turns out shorter or
// longer (another program is writing it), or whose reading fails, is not opened, and the
// tree read so far is emptied, also when the failure comes while the tree is being read.
TEST_F(DocumentFile, AFileThatChangesOrFailsWhileReadIsNotOpened)
{
    class TChangingStream : public TMemoryStream
    {
    public:
        std::int64_t SizeOff = 0;
        std::int64_t FailAt = -1;
        std::int64_t Size() override { return TMemoryStream::Size() + SizeOff; }
        std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override
        {
            if (Origin == TSeekOrigin::soEnd)
                return TMemoryStream::Seek(Size() + Offset, TSeekOrigin::soBeginning);
            return TMemoryStream::Seek(Offset, Origin);
        }
        std::int32_t Read(void* Buffer, std::int32_t Count) override
        {
            const std::int64_t at = Position();
            if (FailAt >= 0 && at + Count > FailAt)
                throw EReadError("Input/output error");
            return TMemoryStream::Read(Buffer, Count);
        }
    };
    TEntryTree tree;
    FillSample(tree, 10000); // several pieces
    const std::string file = Encode(tree, "pw");
    ASSERT_GT(file.size(), 3 * TPieceCipher::PieceSize);
    struct TCase
    {
        const char* Name;
        std::int64_t SizeOff;
        std::int64_t FailAt;
        const char* Message;
    };
    const TCase cases[] = {
        {"longer than its size", -8, -1, "goes on past its size"},
        {"shorter than its size", 8, -1, "ended before its size"},
        {"read fails at the start", 0, 0, "Input/output error"},
        {"read fails in the third piece", 0, std::int64_t(2 * TPieceCipher::PieceSize + 100), "Input/output error"},
    };
    OnOneProcessorThenAll([&] {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            TChangingStream in;
            Fill(in, file);
            in.SizeOff = c.SizeOff;
            in.FailAt = c.FailAt;
            int deleted = 0;
            TEntryTree back;
            back.OnDeleteItem = [&](TOxMTree*, TOxMTreeItem*, void*) { ++deleted; };
            try {
                ReadDocument(in, back, "pw");
                ADD_FAILURE() << "opened";
            } catch (const EReadError& e) {
                EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            }
            EXPECT_EQ(back.Count(), 0);
            if (c.FailAt > 0) {
                EXPECT_GT(deleted, 0); // the tree was being read when the reading failed
            }
        }
    });
}

TEST_F(DocumentFile, PiecesAreHandedOverInOrderOnceEnciphered)
{
    const std::size_t piece = TPieceCipher::PieceSize;
    OnOneProcessorThenAll([&] {
        for (const std::size_t size : {std::size_t(8), piece, 5 * piece + 4104}) {
            SCOPED_TRACE(size);
            const std::string plain = RandomBytes(size);
            const std::string expected = Gcrypt(plain, "pieces", true);
            std::string data = plain;
            auto* start = reinterpret_cast<std::uint8_t*>(data.data());
            std::size_t next = 0;
            TPieceCipher cipher("pieces");
            cipher.Run(start, size, true, [&](const std::uint8_t* Piece, std::size_t Size) {
                const auto at = std::size_t(Piece - start);
                EXPECT_EQ(at, next);
                EXPECT_EQ(Size, std::min(piece, size - at));
                EXPECT_TRUE(std::memcmp(Piece, expected.data() + at, Size) == 0) << "piece at " << at;
                next = at + Size;
            });
            EXPECT_EQ(next, size);
            EXPECT_TRUE(data == expected);
            cipher.Run(start, size, false);
            EXPECT_TRUE(data == plain);
        }
    });
}

TEST_F(DocumentFile, FailureWhileHandingOverPiecesPassesAndStopsTheRun)
{
    const std::size_t size = 6 * TPieceCipher::PieceSize;
    OnOneProcessorThenAll([&] {
        std::string data = RandomBytes(size);
        auto* start = reinterpret_cast<std::uint8_t*>(data.data());
        int handed = 0;
        TPieceCipher cipher("pieces");
        EXPECT_THROW(cipher.Run(start, size, true,
                                [&](const std::uint8_t*, std::size_t) {
                                    if (++handed == 2)
                                        throw EWriteError("disk full");
                                }),
                     EWriteError);
        EXPECT_EQ(handed, 2);
        // The cipher is usable again at once: nothing of the failed run is left behind.
        const std::string plain = RandomBytes(size);
        data = plain;
        cipher.Run(start, size, true);
        EXPECT_TRUE(data == Gcrypt(plain, "pieces", true));
    });
}

TEST_F(DocumentFile, ShortReadsOfAnEncipheredFileAreNotItsEnd)
{
    // Each read hands over less than asked. Enciphered, the file is read as the cipher
    // reads a stream, until a read hands over nothing; the plain reading takes the size
    // at its word and fails.
    class TShortStream : public TMemoryStream
    {
    public:
        std::int32_t Read(void* Buffer, std::int32_t Count) override
        {
            return TMemoryStream::Read(Buffer, std::min(Count, std::int32_t(Size() / 3 + 1)));
        }
    };
    TEntryTree tree;
    FillSample(tree, 2);
    TShortStream enciphered;
    Fill(enciphered, Encode(tree, "pw"));
    TEntryTree back;
    ReadDocument(enciphered, back, "pw");
    EXPECT_EQ(SaveTree(back), SaveTree(tree));

    TShortStream plain;
    Fill(plain, Encode(tree, ""));
    TEntryTree none;
    EXPECT_THROW(ReadDocument(plain, none, ""), EReadError);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(DocumentFile, WrongPasswordsNeverOpen)
{
    TEntryTree tree;
    FillSample(tree, 2);
    TEntryTree empty;
    for (TEntryTree* doc : {&tree, &empty}) {
        const std::string file = Encode(*doc, "right");
        for (int i = 0; i < 1500; ++i) {
            TEntryTree back;
            EXPECT_THROW(Decode(file, back, "wrong" + std::to_string(i)), EDocumentFormatError);
            EXPECT_EQ(back.Count(), 0);
        }
    }
}

TEST_F(DocumentFile, EmptyPasswordWritesPlainAndReadsPlainOrEnciphered)
{
    TEntryTree tree;
    FillSample(tree, 2);
    const std::string plain = SaveTree(tree);
    EXPECT_EQ(Encode(tree, ""), plain);

    TEntryTree fromPlain;
    Decode(plain + "garbage after the tree", fromPlain, "");
    EXPECT_EQ(SaveTree(fromPlain), plain);

    // A file enciphered under the empty password's key (as other versions save it).
    TDirectMemoryStream in, enciphered;
    Fill(in, plain);
    EncipherDocument(in, enciphered, "");
    TEntryTree fromEnciphered;
    Decode(Bytes(enciphered), fromEnciphered, "");
    EXPECT_EQ(SaveTree(fromEnciphered), plain);

    TEntryTree none;
    EXPECT_THROW(Decode(Encode(tree, "pw"), none, ""), EDocumentFormatError);
    EXPECT_THROW(Decode(Int32(-1) + std::string(4, '\0'), none, ""), EDocumentFormatError);
}

TEST_F(DocumentFile, FailedReadEmptiesTheTreeThroughItsCallbacks)
{
    TEntryTree tree;
    FillSample(tree, 2);
    const std::string file = Encode(tree, "pw");
    TEntryTree back;
    int deleted = 0;
    back.OnDeleteItem = [&](TOxMTree*, TOxMTreeItem*, void*) { ++deleted; };
    int loaded = 0;
    back.OnLoadItem = [&](TOxMTree*, TOxMTreeItem*, TStream&) {
        if (++loaded == 3)
            throw Exception("handler failed");
    };
    EXPECT_THROW(Decode(file, back, "pw"), Exception);
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(deleted, 3);
    // The entries read before a stream turns out not to parse go the same way, and the
    // failure reads as no document rather than as the reader's fault.
    loaded = 0;
    deleted = 0;
    back.OnLoadItem = [&](TOxMTree*, TOxMTreeItem*, TStream&) { ++loaded; };
    EXPECT_THROW(Decode(file.substr(0, file.size() - 8), back, "pw"), EDocumentFormatError);
    EXPECT_GT(loaded, 0);
    EXPECT_EQ(back.Count(), 0);
    EXPECT_GE(deleted, loaded); // and the node whose fields were cut short
}

TEST_F(DocumentFile, SaveThenLoadFileAndModes)
{
    TEntryTree tree;
    FillSample(tree, 3);
    const std::string name = Path("doc.pdl");
    SaveDocumentFile(name, tree, "pw");
    EXPECT_EQ(std::filesystem::status(name).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TEntryTree back;
    LoadDocumentFile(name, back, "pw");
    EXPECT_EQ(SaveTree(back), SaveTree(tree));

    // An existing file keeps its mode; a shorter document leaves no stale bytes.
    std::filesystem::permissions(name, std::filesystem::perms(0640));
    TEntryTree small;
    SaveDocumentFile(name, small, "pw");
    EXPECT_EQ(std::filesystem::status(name).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::filesystem::file_size(name), 8u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no temporary left
}

TEST_F(DocumentFile, SaveThroughASymbolicLinkReplacesItsTarget)
{
    TEntryTree tree;
    FillSample(tree, 1);
    WriteFile(Path("real.pdl"), "old");
    std::filesystem::create_symlink("real.pdl", Path("link.pdl"));
    SaveDocumentFile(Path("link.pdl"), tree, "pw");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.pdl")));
    TEntryTree back;
    LoadDocumentFile(Path("real.pdl"), back, "pw");
    EXPECT_EQ(back.Count(), 2);
}

TEST_F(DocumentFile, LoadFailuresNameTheFile)
{
    TEntryTree tree;
    const std::string missing = Path("missing.pdl");
    try {
        LoadDocumentFile(missing, tree, "pw");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    WriteFile(Path("junk.pdl"), "this is not a document at all");
    try {
        LoadDocumentFile(Path("junk.pdl"), tree, "pw");
        FAIL();
    } catch (const EDocumentFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(Path("junk.pdl")), std::string::npos);
    }
    EXPECT_THROW(LoadDocumentFile(dir.string(), tree, "pw"), EReadError);
}

// A device whose reads never end (and which reports no size) is refused, rather than read
// for ever: the reading takes the size at its word.
TEST_F(DocumentFile, DeviceWithoutAnEndIsRefused)
{
    for (const AnsiString password : {"pw", ""}) {
        TEntryTree tree;
        try {
            LoadDocumentFile("/dev/zero", tree, password);
            FAIL() << password;
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find("/dev/zero"), std::string::npos) << e.what();
        }
        EXPECT_EQ(tree.Count(), 0);
    }
}

// An open reads at most 2^31 - 1 bytes, so a save never writes more: it would replace a
// readable document with one that no open accepts. (About 4 GB of memory for a moment.)
TEST_F(DocumentFile, DocumentTooLargeToOpenIsNotSaved)
{
    const std::string name = Path("doc.pdl");
    TEntryTree small;
    FillSample(small, 1);
    SaveDocumentFile(name, small, "pw");
    const std::string old = ReadFile(name);

    TEntryTree tree;
    {
        // The record stream: 4 bytes of root count, 4 + 1 + 6 * 4 of the record, its texts.
        std::string info(std::size_t(std::numeric_limits<std::int32_t>::max()) - 40, 'i');
        tree.AddEntry(nullptr, Record("ten bytes!"));
        TEntryTree::Entry(Child(tree.Root(), 0))->Info = std::move(info);
    }
    for (const AnsiString password : {"pw", ""}) {
        SCOPED_TRACE(password);
        try {
            SaveDocumentFile(name, tree, password);
            ADD_FAILURE() << "saved";
        } catch (const EWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_TRUE(ReadFile(name) == old); // not printed: it may be gigabytes
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no temporary left
    }
}

} // namespace
