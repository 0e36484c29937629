/*
 * Exercises TOxMTree through its calls and callbacks: the bytes it saves and loads, deletion
 * order, reuse of freed nodes, moves, odd counts, failures and extreme depth. The fixture keeps a
 * small integer in each node's Data pointer; its callbacks write that integer as one byte, read it
 * back and append an event to a shared log, so a test can check both the tree and the order of
 * visits. Hand-made streams hold little-endian 32-bit child counts, the root's first, and each
 * node's count is followed by its tag byte when a callback handles data. The log keeps growing
 * until a test clears it.
 */
#include "store/OxMTree.h"

#include "base/OxTools.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Bytes(TMemoryStream& s)
{
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

void Load(TOxMTree& tree, const std::string& bytes)
{
    TDirectMemoryStream s;
    s.WriteBuffer(bytes.data(), std::int32_t(bytes.size()));
    // Writing left the position behind the last byte, so without this step the load would find
    // nothing to read.
    s.SetPosition(0);
    tree.LoadFromStream(s);
}

// Names each node by a small integer kept in Data and logs the events.
class MTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        tree.OnSaveItem = [this](TOxMTree*, TOxMTreeItem* item, TStream& s) {
            // Only the low eight bits reach the stream, so a tag has to fit in a char to survive a
            // round trip.
            const char tag = char(reinterpret_cast<std::intptr_t>(item->Data));
            s.WriteBuffer(&tag, 1);
            log.push_back("save " + std::to_string(int(tag)));
        };
        tree.OnLoadItem = [this](TOxMTree*, TOxMTreeItem* item, TStream& s) {
            // A node is already linked to its parent, with null Data, when its data is read. If
            // the read below throws, the node therefore stays in the tree with null Data.
            EXPECT_NE(item->Parent, nullptr);
            EXPECT_EQ(item->Data, nullptr);
            char tag = 0;
            s.ReadBuffer(&tag, 1);
            item->Data = reinterpret_cast<void*>(std::intptr_t(tag));
            log.push_back("load " + std::to_string(int(tag)));
        };
        tree.OnDeleteItem = [this](TOxMTree*, TOxMTreeItem* item, void* data) {
            // By now the children are gone and the node is out of its parent's list, but its
            // Parent pointer can still be followed.
            EXPECT_EQ(item->List.Count(), 0);
            EXPECT_EQ(item->Parent->List.IndexOf(item), -1);
            log.push_back("delete " + std::to_string(reinterpret_cast<std::intptr_t>(data)));
        };
    }
    // Deletions append to log, which is declared after tree and so destroyed before it; emptying
    // the tree here runs them while log still exists.
    void TearDown() override { tree.Clear(); }

    // The number is the pointer value itself and is never dereferenced; D(0) equals a null
    // pointer.
    static void* D(int n) { return reinterpret_cast<void*>(std::intptr_t(n)); }

    TOxMTree tree;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(MTreeTest, EmptyTreeIsFourZeroBytesAndLoadsBackAsNothing)
{
    TDirectMemoryStream s;
    tree.SaveToStream(s);
    // The four bytes are the root's child count. The root has no data of its own, so no callback
    // runs and the log stays empty.
    EXPECT_EQ(Bytes(s), std::string(4, '\0'));
    Load(tree, std::string(4, '\0') + "trailing bytes are ignored");
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(MTreeTest, SaveWritesCountThenDataInPreOrderAndLoadRebuildsTheSameTree)
{
    TOxMTreeItem* a = tree.AddItem(nullptr, D(1));
    tree.AddItem(a, D(2));
    tree.AddItem(a, D(3));
    tree.AddItem(nullptr, D(4));
    EXPECT_EQ(tree.Count(), 4);
    TDirectMemoryStream s;
    tree.SaveToStream(s);
    // The 24 bytes are 4 for the root's count and 5 for each of four nodes. The length is given
    // because the literal contains zero bytes, and the string would otherwise end at the first
    // one.
    const std::string expected("\x02\0\0\0"
                               "\x02\0\0\0\x01"
                               "\0\0\0\0\x02"
                               "\0\0\0\0\x03"
                               "\0\0\0\0\x04",
                               24);
    EXPECT_EQ(Bytes(s), expected);
    EXPECT_EQ(log, (Log{"save 1", "save 2", "save 3", "save 4"}));

    TOxMTree copy;
    std::vector<int> order;
    copy.OnLoadItem = [&](TOxMTree*, TOxMTreeItem* item, TStream& st) {
        char tag = 0;
        st.ReadBuffer(&tag, 1);
        item->Data = D(tag);
        order.push_back(tag);
    };
    Load(copy, expected);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(copy.Root()->List.Count(), 2);
    auto* first = static_cast<TOxMTreeItem*>(copy.Root()->List.Get(0));
    EXPECT_EQ(first->List.Count(), 2);
    EXPECT_EQ(static_cast<TOxMTreeItem*>(first->List.Get(1))->Data, D(3));
    EXPECT_EQ(copy.Count(), 4);
    copy.Clear();
}

TEST_F(MTreeTest, DeletionOrderIsChildrenFirstFirstChildFirst)
{
    TOxMTreeItem* a = tree.AddItem(nullptr, D(1));
    tree.AddItem(a, D(11));
    TOxMTreeItem* b = tree.AddItem(nullptr, D(2));
    tree.AddItem(b, D(21));
    tree.AddItem(b, D(22));
    // Node 2 loses its children in list order and then goes itself; nodes 1 and 11 stay, hence the
    // count of 2.
    tree.DeleteItem(b);
    EXPECT_EQ(log, (Log{"delete 21", "delete 22", "delete 2"}));
    EXPECT_EQ(tree.Count(), 2);
    log.clear();
    // Deleting null changes nothing. The log after Clear names just the two remaining nodes, with
    // no event for the root.
    tree.DeleteItem(nullptr);
    tree.Clear();
    EXPECT_EQ(log, (Log{"delete 11", "delete 1"}));
    EXPECT_EQ(tree.Count(), 0);
}

TEST_F(MTreeTest, FreedNodesAreReusedWithoutDisturbingTheTree)
{
    // Enough nodes for several blocks of node memory; deleting some, adding others and
    // clearing must leave every remaining node whole.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<TOxMTreeItem*> top;
        for (int i = 0; i < 100; ++i) {
            top.push_back(tree.AddItem(nullptr, D(i)));
            for (int j = 0; j < 3; ++j)
                tree.AddItem(top.back(), D(100 + j));
        }
        // top holds pointers rather than positions, so a deletion does not shift the ones still to
        // come.
        for (int i = 0; i < 100; i += 2)
            tree.DeleteItem(top[std::size_t(i)]);
        // The 50 survivors each get a fourth child, tagged 103 after 100 to 102, which makes 50 *
        // (1 + 4) = 250 nodes.
        for (int i = 1; i < 100; i += 2)
            tree.AddItem(top[std::size_t(i)], D(103));
        EXPECT_EQ(tree.Count(), 50 * 5);
        int index = 0;
        for (TOxMTreeItem* item : TOxListOf<TOxMTreeItem>(tree.Root()->List)) {
            EXPECT_EQ(item->Parent, tree.Root());
            // The survivors are 1, 3, 5 and so on, so index 0 holds 1 and index 49 holds 99.
            EXPECT_EQ(item->Data, D(2 * index + 1));
            ASSERT_EQ(item->List.Count(), 4);
            for (int j = 0; j < 4; ++j) {
                auto* child = static_cast<TOxMTreeItem*>(item->List.Get(j));
                EXPECT_EQ(child->Parent, item);
                EXPECT_EQ(child->Data, D(100 + j));
                EXPECT_EQ(child->List.Count(), 0);
            }
            ++index;
        }
        // Drops the 200 events of the 50 earlier deletions, four nodes each, so that the size
        // below counts Clear alone.
        log.clear();
        tree.Clear();
        EXPECT_EQ(log.size(), 250u);
        EXPECT_EQ(tree.Count(), 0);
    }
}

TEST_F(MTreeTest, MoveToAppendsUnderTheNewParent)
{
    TOxMTreeItem* x = tree.AddItem(nullptr, D(1));
    TOxMTreeItem* y = tree.AddItem(nullptr, D(2));
    // A null parent means the root. x is already there, in first place, and must move behind y.
    tree.MoveTo(x, nullptr);
    EXPECT_EQ(tree.Root()->List.Last(), x);
    tree.MoveTo(y, x);
    EXPECT_EQ(y->Parent, x);
    EXPECT_EQ(tree.Root()->List.Count(), 1);
    EXPECT_EQ(tree.Count(), 2);
}

TEST_F(MTreeTest, NegativeCountsMeanNoChildren)
{
    Load(tree, std::string("\xFF\xFF\xFF\xFF", 4));
    EXPECT_EQ(tree.Count(), 0);
    // The root has one child, whose own count is -2; its tag 7 is still read after that count.
    Load(tree, std::string("\x01\0\0\0\xFE\xFF\xFF\xFF\x07", 9));
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_EQ(log, (Log{"load 7"}));
}

TEST_F(MTreeTest, StreamEndingInsideANodeLeavesItWithNullData)
{
    // The root promises two children; the second ends inside its count.
    EXPECT_THROW(Load(tree, std::string("\x02\0\0\0\0\0\0\0\x05\x01\0", 11)), EReadError);
    // The first node is whole, with tag 5. The second was linked before its count, of which two
    // bytes are present, could be read, so it is counted and later deleted with null Data, logged
    // as 0.
    EXPECT_EQ(tree.Count(), 2);
    log.clear();
    tree.Clear();
    EXPECT_EQ(log, (Log{"delete 5", "delete 0"}));
}

TEST_F(MTreeTest, HugeCountFailsWhenTheStreamEnds)
{
    // The root claims 0x7FFFFFFF children but the stream holds one. Loading creates that one and a
    // second node, then fails on the second's count.
    EXPECT_THROW(Load(tree, std::string("\xFF\xFF\xFF\x7F\0\0\0\0\x01", 9)), EReadError);
    EXPECT_EQ(tree.Count(), 2);
}

TEST_F(MTreeTest, CallbackExceptionsPassThrough)
{
    tree.AddItem(nullptr, D(1));
    tree.OnSaveItem = [](TOxMTree*, TOxMTreeItem*, TStream&) { throw EWriteError(); };
    TDirectMemoryStream s;
    EXPECT_THROW(tree.SaveToStream(s), EWriteError);
}

// Ten million levels: every walk must work without deep recursion.
TEST(MTreeDepth, TenMillionLevelsLoadSaveAndDelete)
{
    constexpr std::int32_t depth = 10'000'000;
    TDirectMemoryStream in;
    const unsigned char one[4] = {1, 0, 0, 0};
    // Ten million counts of 1, for the root and every level but the deepest, are followed by one
    // 0. No callback is set, so no data bytes lie between them.
    in.SetSize(std::int64_t(depth) * 4 + 4);
    auto* p = static_cast<unsigned char*>(in.Memory());
    for (std::int32_t i = 0; i < depth; ++i)
        std::memcpy(p + std::size_t(i) * 4, one, 4);
    std::memset(p + std::size_t(depth) * 4, 0, 4);

    TOxMTree tree;
    tree.LoadFromStream(in);
    EXPECT_EQ(tree.Count(), depth);

    TDirectMemoryStream out;
    tree.SaveToStream(out);
    EXPECT_EQ(out.Size(), in.Size());
    EXPECT_EQ(std::memcmp(out.Memory(), in.Memory(), std::size_t(in.Size())), 0);

    std::int64_t deleted = 0;
    tree.OnDeleteItem = [&](TOxMTree*, TOxMTreeItem*, void*) { ++deleted; };
    tree.Clear();
    EXPECT_EQ(deleted, depth);

    // Cut short, the same stream fails cleanly.
    in.SetSize(in.Size() - 2);
    // The last count now has two of its four bytes, so the failure comes at the deepest level, and
    // Clear has a very deep partial tree to free.
    in.SetPosition(0);
    EXPECT_THROW(tree.LoadFromStream(in), EReadError);
    tree.OnDeleteItem = nullptr;
    tree.Clear();
}

} // namespace
