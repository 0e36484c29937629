#include "StoreTestSupport.h"

#include "crypto/Md5unit.h"
#include "platform/core/Exception.h"
#include "store/DocumentFile.h"
#include "store/PieceCipher.h"
#include "support/TestAllocator.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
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

// Runs Body with the calling thread allowed on its first processor only: the cipher's
// pieces are then done by one thread.
template <typename F>
void OnOneProcessor(F Body)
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
    Body();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

// The same, then on all the processors it had: the pieces are then shared.
template <typename F>
void OnOneProcessorThenAll(F Body)
{
    {
        SCOPED_TRACE("one processor");
        OnOneProcessor(Body);
    }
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

// A record whose last text reaches into the second piece is read again through the stream
// calls once the bytes in place run short: the texts taken before that (long ones, kept
// outside their strings) leave no copy in freed memory.
TEST_F(DocumentFile, ARecordAcrossPiecesLeavesNoTextInFreedMemory)
{
    auto document = [](std::size_t filler, const std::string& info) {
        auto tree = std::make_unique<TEntryTree>();
        tree->AddEntry(nullptr, Record("filler", "", "", "", "", std::string(filler, 'f')));
        tree->AddEntry(nullptr,
                       Record("site xSECRET-MARK- long", "https://xSECRET-MARK-.example/",
                              "user xSECRET-MARK-", "account xSECRET-MARK-", "password xSECRET-MARK-", info));
        return tree;
    };
    const std::string info = "notes xSECRET-MARK- over more than one line";
    // Where the last text's bytes start when the filler is empty.
    const std::size_t infoAt = SaveTree(*document(0, "")).size();
    // The piece boundary falls inside the last text's length, then inside the text.
    for (const std::size_t before : {std::size_t(2), std::size_t(4 + 3)}) {
        SCOPED_TRACE(before);
        auto tree = document(TPieceCipher::PieceSize - infoAt + 4 - before, info);
        const std::string plain = SaveTree(*tree);
        const std::string file = Encode(*tree, "pw");
        OnOneProcessorThenAll([&] {
            TEntryTree back;
            {
                const TFreedSecretWatch watch("SECRET-MARK-");
                Decode(file, back, "pw");
                EXPECT_FALSE(watch.FreedUnwiped());
            }
            EXPECT_EQ(SaveTree(back), plain);
        });
    }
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

// A random tree: folders nested a few deep, texts mostly short. Either texts of up to a few
// hundred KiB come now and then (spanning pieces) and a last record may make the stream
// exactly, or nearly, whole pieces; or a first record's text is as long as makes the first
// piece boundary fall on any byte of the short entries after it (a count, a folder byte, a
// length, a text).
void RandomTree(std::mt19937& random, TEntryTree& tree)
{
    auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    const bool aimed = below(2) == 0;
    auto text = [&] {
        const std::size_t kind = below(64);
        const std::size_t length = kind == 0 && !aimed ? below(300 * 1024)
                                   : kind < 8          ? below(300)
                                                       : below(20);
        return std::string(length, char(1 + below(255)));
    };
    const std::size_t fixed = 4 + 1 + 6 * 4; // a record's count, folder byte and lengths
    if (aimed)
        tree.AddEntry(nullptr, Record(""));
    std::vector<TOxMTreeItem*> folders{nullptr};
    for (std::size_t n = below(40); n > 0; --n) {
        TOxMTreeItem* parent = folders[below(folders.size())];
        if (below(4) == 0)
            folders.push_back(tree.AddEntry(parent, Folder(text())));
        else
            tree.AddEntry(parent, Record(text(), text(), text(), text(), text(), text()));
    }
    const std::size_t size = SaveTree(tree).size();
    if (aimed) {
        const std::size_t after = 4 + fixed; // where the entries after the first record start
        TEntryTree::Entry(Child(tree.Root(), 0))->Info =
            std::string(TPieceCipher::PieceSize - after - below(size - after + 1), 'f');
    } else if (below(3) == 0) {
        const std::size_t target = (1 + below(3)) * TPieceCipher::PieceSize + below(15) - 7;
        if (size + fixed <= target)
            tree.AddEntry(nullptr, Record("", "", "", "", "", std::string(target - size - fixed, 'p')));
    }
}

// What the open gives when nothing is read in the background: the bytes deciphered by
// libgcrypt, checked whole, then read from a plain memory stream. None: not a document.
std::optional<std::string> PlainReading(const std::string& File, const std::string& Password)
{
    const std::string plain = Gcrypt(File, Password, false);
    if (!IsDocumentRecordStream(plain.data(), plain.size()))
        return std::nullopt;
    TDirectMemoryStream in;
    Fill(in, plain);
    TEntryTree tree;
    tree.LoadFromStream(in);
    return SaveTree(tree);
}

// Hands over at most Chunk bytes a read (all asked when 0): a short read is not the end.
class TChunkedStream : public TMemoryStream
{
public:
    std::int32_t Chunk = 0;
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        return TMemoryStream::Read(Buffer, Chunk > 0 ? std::min(Count, Chunk) : Count);
    }
};

// Random documents opened while they are read and deciphered, on one processor and on all:
// with the password, with a wrong one, cut short anywhere (also to 0..7 bytes and around
// piece boundaries), and with an item handler that fails. Each gives what the plain reading
// gives. Every run of the test takes new documents; the seed is in the trace.
TEST_F(DocumentFile, RandomDocumentsOpenAsThePlainReadingDoes)
{
    static std::uint32_t run = 0;
    const std::uint32_t seed = 7919 * ++run;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    const std::string notADocument = "not a Pardolin document, or the password is wrong";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("document " + std::to_string(round));
        TEntryTree tree;
        RandomTree(random, tree);
        const std::string plain = SaveTree(tree);
        const std::string password = "pw" + std::to_string(below(1000));
        const std::string file = Encode(tree, password);
        std::vector<std::size_t> cuts = {below(8), file.size() - std::min(file.size(), 1 + below(8)),
                                         below(file.size() + 1)};
        for (std::size_t at = TPieceCipher::PieceSize; at < file.size(); at += TPieceCipher::PieceSize)
            cuts.push_back(at + below(17) - 8);
        const std::int32_t chunk = below(2) == 0 ? 0 : std::int32_t(1 + below(70000));
        const int failAt = 1 + int(below(std::size_t(tree.Count()) + 1));
        OnOneProcessorThenAll([&] {
            auto open = [&](const std::string& bytes, const std::string& key, TEntryTree& back) {
                TChunkedStream in;
                Fill(in, bytes);
                in.Chunk = chunk;
                ReadDocument(in, back, key);
            };
            auto expectRead = [&](const std::string& bytes, const std::string& key) {
                const std::optional<std::string> expected = PlainReading(bytes, key);
                TEntryTree back;
                try {
                    open(bytes, key, back);
                    if (!expected)
                        ADD_FAILURE() << "opened";
                    else
                        EXPECT_TRUE(SaveTree(back) == *expected);
                } catch (const EDocumentFormatError& e) {
                    EXPECT_FALSE(expected) << e.what();
                    EXPECT_EQ(e.what(), notADocument);
                    EXPECT_EQ(back.Count(), 0);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                }
            };
            {
                SCOPED_TRACE("the password");
                TEntryTree back;
                EXPECT_NO_THROW(open(file, password, back));
                EXPECT_TRUE(SaveTree(back) == plain);
            }
            {
                SCOPED_TRACE("a wrong password");
                expectRead(file, password + "x");
            }
            for (const std::size_t cut : cuts) {
                SCOPED_TRACE("cut to " + std::to_string(cut));
                expectRead(file.substr(0, cut), password);
            }
            {
                SCOPED_TRACE("the handler fails at item " + std::to_string(failAt));
                TEntryTree back;
                int loaded = 0;
                back.OnLoadItem = [&](TOxMTree*, TOxMTreeItem*, TStream&) {
                    if (++loaded == failAt)
                        throw std::runtime_error("handler failed");
                };
                if (failAt <= tree.Count())
                    EXPECT_THROW(open(file, password, back), std::runtime_error);
                else
                    EXPECT_NO_THROW(open(file, password, back));
                EXPECT_EQ(back.Count(), failAt <= tree.Count() ? 0 : tree.Count());
            }
        });
    }
}

// Memory that runs out anywhere in an open, from setting up the background reading to the
// check, passes as std::bad_alloc with the tree emptied: never read as a wrong password.
// (One processor: the allocation counter is not shared with a second thread.)
TEST_F(DocumentFile, MemoryRunningOutWhileOpeningPassesAsItself)
{
    TEntryTree tree;
    tree.AddEntry(nullptr, Record("filler", "", "", "", "", std::string(TPieceCipher::PieceSize, 'f')));
    FillSample(tree, 3);
    const std::string plain = SaveTree(tree);
    const std::string file = Encode(tree, "a password of some length");
    OnOneProcessor([&] {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(n);
            TDirectMemoryStream in;
            Fill(in, file);
            TEntryTree back;
            bool failed = false;
            {
                const TFailingAllocation failing(n);
                try {
                    ReadDocument(in, back, "a password of some length");
                } catch (const std::bad_alloc&) {
                    EXPECT_EQ(back.Count(), 0);
                }
                failed = failing.Failed();
            }
            if (!failed) {
                EXPECT_EQ(SaveTree(back), plain);
                break;
            }
            EXPECT_EQ(back.Count(), 0);
        }
    });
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
