/*
 * Checks, down to the byte, the record stream that TEntryTree writes and reads, with trees and raw
 * bytes built by the helpers of StoreTestSupport.h. Many inputs go through two loaders: Load hands
 * the tree a memory stream, LoadForwarded hides the same stream behind a forwarding one, and both
 * must give the same result or the same error. Saving turns a tree back into a string, so whole
 * trees are compared by comparing bytes. IsDocumentRecordStream, which judges a raw buffer, is
 * tried on whole, cut and malformed streams as well.
 */
#include "StoreTestSupport.h"

#include "platform/core/Exception.h"
#include "support/TestAllocator.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

// One top-level folder "Web" holding one record whose six strings are empty.
const std::string WebExample = Int32(1) + Int32(1) + "\x01" + Str("Web") + Int32(0) + std::string(1, '\0') +
                               Int32(0) + Int32(0) + Int32(0) + Int32(0) + Int32(0) + Int32(0);

// A stream that is not a memory stream, so entries are read field by field.
class TForwardingStream : public TStream
{
public:
    // Inner is held by reference and shares its position with this object, so it has to be
    // declared first and live longer.
    explicit TForwardingStream(TStream& Inner) : FInner(Inner) {}
    std::int32_t Read(void* Buffer, std::int32_t Count) override { return FInner.Read(Buffer, Count); }
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        return FInner.Write(Buffer, Count);
    }
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override
    {
        return FInner.Seek(Offset, Origin);
    }

private:
    TStream& FInner;
};

void Load(TEntryTree& tree, const std::string& bytes)
{
    TDirectMemoryStream s;
    Fill(s, bytes);
    tree.LoadFromStream(s);
}

void LoadForwarded(TEntryTree& tree, const std::string& bytes)
{
    TDirectMemoryStream s;
    Fill(s, bytes);
    TForwardingStream forwarding(s);
    tree.LoadFromStream(forwarding);
}

std::string SaveForwarded(TOxMTree& tree)
{
    TDirectMemoryStream s;
    TForwardingStream forwarding(s);
    tree.SaveToStream(forwarding);
    return Bytes(s);
}

TEST(RecordStream, ExampleDocumentWritesAndReadsByteExact)
{
    TEntryTree tree;
    TOxMTreeItem* web = tree.AddEntry(nullptr, Folder("Web"));
    tree.AddEntry(web, Record(""));
    // In order: the root's count 1, the folder's count 1, its folder byte 1 and its name, then the
    // record's count 0, its folder byte 0 and six zero lengths. A folder carries one string, a
    // record six.
    EXPECT_EQ(SaveTree(tree), WebExample);

    TEntryTree back;
    Load(back, WebExample);
    ASSERT_EQ(back.Root()->List.Count(), 1);
    const TEntryRec& folder = At(back.Root(), 0);
    EXPECT_TRUE(folder.IsFolder);
    EXPECT_EQ(folder.SiteName, "Web");
    ASSERT_EQ(Child(back.Root(), 0)->List.Count(), 1);
    EXPECT_FALSE(At(Child(back.Root(), 0), 0).IsFolder);
    EXPECT_EQ(back.Count(), 2);
}

TEST(RecordStream, EveryFieldRoundTripsInOrderWithTwoFolders)
{
    TEntryTree tree;
    FillSample(tree, 2);
    // Line breaks, a tab, bytes above 0x7F and running numbers make a dropped, converted or
    // shifted byte show up. The loop may overshoot, and resize cuts the text to exactly 300 bytes.
    const std::string info300 = [] {
        std::string s;
        while (s.size() < 300)
            s += "x\r\n\t\xE9\xFF-" + std::to_string(s.size());
        s.resize(300);
        return s;
    }();
    // Entry leads to the record inside the tree, so changing it here changes what the next line
    // saves.
    TEntryRec& second = *TEntryTree::Entry(Child(Child(tree.Root(), 1), 0));
    second.Info = info300;
    const std::string bytes = SaveTree(tree);

    TEntryTree back;
    Load(back, bytes);
    ASSERT_EQ(back.Root()->List.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(At(back.Root(), i).SiteName, "F" + n);
        ASSERT_EQ(Child(back.Root(), i)->List.Count(), 1);
        const TEntryRec& r = At(Child(back.Root(), i), 0);
        EXPECT_EQ(r.SiteName, "Site" + n);
        EXPECT_EQ(r.URL, "https://example.org/" + n);
        EXPECT_EQ(r.UserName, "user" + n);
        EXPECT_EQ(r.Account, "acct" + n);
        EXPECT_EQ(r.Password, "pw" + n);
    }
    EXPECT_EQ(At(Child(back.Root(), 1), 0).Info, info300);
    // Saving the loaded tree again also covers the fields that were not compared one by one.
    EXPECT_EQ(SaveTree(back), bytes);

    TEntryTree forwarded;
    LoadForwarded(forwarded, bytes);
    EXPECT_EQ(SaveTree(forwarded), bytes);
    EXPECT_EQ(SaveForwarded(tree), bytes);
}

TEST(RecordStream, EntriesReadAndEntriesAddedMixInOneTree)
{
    // Entries read from a stream and entries handed over by the caller are owned in two
    // ways; deleting, re-reading and saving must keep both straight.
    TEntryTree source;
    FillSample(source, 150); // 300 nodes: more than one block of read entries
    const std::string bytes = SaveTree(source);
    TEntryTree expected; // every odd folder of the sample, then the added ones
    for (int i = 1; i < 150; i += 2) {
        const std::string n = std::to_string(i);
        TOxMTreeItem* f = expected.AddEntry(nullptr, Folder("F" + n));
        expected.AddEntry(f, Record("Site" + n, "https://example.org/" + n, "user" + n, "acct" + n, "pw" + n,
                                    "line one\r\nline two " + n));
    }
    // The inner AddEntry returns the new folder's node, which becomes the parent of the record.
    for (int i = 0; i < 75; ++i)
        expected.AddEntry(expected.AddEntry(nullptr, Folder("New" + std::to_string(i))), Record("Added"));
    const std::string want = SaveTree(expected);

    TEntryTree tree;
    // The second round loads into the tree that the first one has cleared, so leftovers of either
    // kind of entry would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Load(tree, bytes);
        ASSERT_EQ(tree.Count(), 300);
        for (int i = 0; i < 75; ++i) // each deletion moves the next even folder to index i
            tree.DeleteItem(Child(tree.Root(), i));
        for (int i = 0; i < 75; ++i)
            tree.AddEntry(tree.AddEntry(nullptr, Folder("New" + std::to_string(i))), Record("Added"));
        // 75 old folders and 75 new ones, each with one record, make 300 nodes again. Comparing
        // inside EXPECT_TRUE keeps a mismatch from printing both long strings.
        EXPECT_TRUE(SaveTree(tree) == want);
        tree.Clear();
    }
}

TEST(RecordStream, StringIsCutAtItsFirstZeroByteAndTheRestIsSkipped)
{
    // The length 5 includes the zero byte. All five bytes are consumed but only "ab" is kept, and
    // the text after the entry is left alone.
    const std::string bytes = Int32(1) + Int32(0) + "\x01" + Str(std::string("ab\0cd", 5)) + "TRAILING";
    for (auto load : {Load, LoadForwarded}) {
        TEntryTree tree;
        load(tree, bytes);
        EXPECT_EQ(At(tree.Root(), 0).SiteName, "ab");
    }
}

TEST(RecordStream, AnyNonZeroFolderByteIsAFolderAndIsWrittenBack)
{
    // Byte 2 still means a folder, so just a name follows it. FolderByte keeps the 2, and saving
    // writes that value back instead of 1.
    const std::string bytes = Int32(1) + Int32(0) + "\x02" + Str("Odd");
    TEntryTree tree;
    Load(tree, bytes);
    const TEntryRec& e = At(tree.Root(), 0);
    EXPECT_TRUE(e.IsFolder);
    EXPECT_EQ(e.FolderByte, 2);
    EXPECT_EQ(SaveTree(tree), bytes);
}

TEST(RecordStream, TrailingBytesAfterTheTreeAreIgnored)
{
    TEntryTree tree;
    Load(tree, Int32(0) + "\x01\x02\x03 anything");
    EXPECT_EQ(tree.Count(), 0);
    std::size_t end = 0;
    // The reported end is where the tree stops, so the seven padding bytes are not part of it.
    const std::string withPadding = WebExample + std::string(7, '\0');
    EXPECT_TRUE(IsDocumentRecordStream(withPadding.data(), withPadding.size(), &end));
    EXPECT_EQ(end, WebExample.size());
}

TEST(RecordStream, BadStringLengthsFailBeforeAllocating)
{
    // The first two lengths are negative as 32-bit integers, the third is far beyond the data, and
    // 6 is one more than the five bytes present. Length 5, tried after the loop, is the largest
    // that fits.
    for (const std::int32_t length : {-1, std::int32_t(0x80000000), 0x7FFFFFFF, 6}) {
        SCOPED_TRACE(length);
        TDirectMemoryStream s;
        Fill(s, Int32(length) + "abcde");
        EXPECT_THROW(ReadEntryString(s), EReadError);
        for (auto load : {Load, LoadForwarded}) {
            TEntryTree tree;
            EXPECT_THROW(load(tree, Int32(1) + Int32(0) + "\x01" + Int32(length) + "abcde"), EReadError);
            tree.Clear();
        }
    }
    TDirectMemoryStream exact;
    Fill(exact, Int32(5) + "abcde");
    EXPECT_EQ(ReadEntryString(exact), "abcde");
}

TEST(RecordStream, StreamsEndingInsideAnEntryFail)
{
    // Every proper prefix of a record stream is cut somewhere inside it.
    TEntryTree tree;
    FillSample(tree, 1);
    const std::string bytes = SaveTree(tree);
    // With n = 0 even the root's count is missing. The loop stops short of the full size because
    // the whole stream is valid.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        for (auto load : {Load, LoadForwarded}) {
            TEntryTree back;
            EXPECT_THROW(load(back, bytes.substr(0, n)), EReadError);
            back.Clear(); // frees the node whose entry was half read
        }
        EXPECT_FALSE(IsDocumentRecordStream(bytes.data(), n));
    }
}

// A record cut short in its last text, after long texts (kept outside their strings) that
// the reading in place could take: the entry is read again through the stream calls, and
// no copy of those texts is freed unwiped on the way.
TEST(RecordStream, EntryCutShortLeavesNoTextInFreedMemory)
{
    TEntryTree tree;
    tree.AddEntry(nullptr,
                  Record("site xSECRET-MARK- long", "https://xSECRET-MARK-.example/", "user xSECRET-MARK-",
                         "account xSECRET-MARK-", "password xSECRET-MARK-", "info"));
    const std::string bytes = SaveTree(tree);
    // Two bytes of "info" are gone while its length still says four, so the five marked texts have
    // been read by the time the error appears.
    const std::string cut = bytes.substr(0, bytes.size() - 2);
    for (auto load : {Load, LoadForwarded}) {
        SCOPED_TRACE(load == Load ? "in place" : "forwarded");
        TEntryTree back;
        // The watch starts before the load and is asked after Clear, so it spans both the failed
        // read and the release of the half-read node. bytes and cut hold the mark too, but they
        // outlive the watch and are not freed during it.
        const TFreedSecretWatch watch("SECRET-MARK-");
        EXPECT_THROW(load(back, cut), EReadError);
        back.Clear();
        EXPECT_FALSE(watch.FreedUnwiped());
    }
}

TEST(RecordStream, DocumentCheckRejectsNegativeCountsAndAcceptsWholeStreams)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool document;
    };
    // Four zero bytes are a complete tree without entries, whereas an empty buffer lacks the
    // root's count and is refused. Negative counts are refused here, although TOxMTree itself
    // loads them as "no children". The record case carries five of its six strings.
    const Case cases[] = {
        {"empty document", Int32(0), true},
        {"example", WebExample, true},
        {"negative root count", Int32(-1), false},
        {"negative child count", Int32(1) + Int32(-5) + "\x01" + Str("A"), false},
        {"count larger than the data", Int32(3) + Int32(0) + "\x01" + Str("A"), false},
        {"negative string length", Int32(1) + Int32(0) + "\x01" + Int32(-1), false},
        {"record missing its last string",
         Int32(1) + Int32(0) + std::string(1, '\0') + Str("") + Str("") + Str("") + Str("") + Str(""), false},
        {"nothing", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDocumentRecordStream(c.bytes.data(), c.bytes.size()), c.document) << c.name;
}

TEST(RecordStream, DeepNestingIsCheckedWithoutRecursion)
{
    std::string bytes = Int32(1);
    const int depth = 200000;
    // Each folder holds the next one. At i = 199999 the sum i + 1 equals depth, so the innermost
    // folder gets count 0 and the chain is complete.
    for (int i = 0; i < depth; ++i)
        bytes += Int32(i + 1 < depth ? 1 : 0) + "\x01" + Str("");
    EXPECT_TRUE(IsDocumentRecordStream(bytes.data(), bytes.size()));
}

} // namespace
