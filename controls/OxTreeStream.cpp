// The items' "Data" form-file format and the plain-text export.

#include "controls/OxTree.h"
#include "platform/core/Stream.h"
#include "platform/core/Wipe.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Size of the block between an item's text and its column texts: state in bytes 0 and 1, image
// indexes at 4 and 8, ForceButtons at 12, colours at 24 and 28, the two parent flags at 32 and 33.
// The other bytes are written as zero and ignored on reading.
constexpr std::int32_t FixedBlockSize = 36;

std::int32_t ReadInt32(TStream& Stream)
{
    unsigned char b[4];
    Stream.ReadBuffer(b, 4);
    // Lowest byte first on any machine, so 01 02 00 00 is 513. The bytes are widened to unsigned
    // first, so shifting the top one cannot run into a sign bit.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
}

void PutInt32(unsigned char* P, std::int32_t Value)
{
    const auto v = static_cast<std::uint32_t>(Value);
    P[0] = static_cast<unsigned char>(v);
    P[1] = static_cast<unsigned char>(v >> 8);
    P[2] = static_cast<unsigned char>(v >> 16);
    P[3] = static_cast<unsigned char>(v >> 24);
}

std::int32_t GetInt32(const unsigned char* P)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(P[0]) | (static_cast<std::uint32_t>(P[1]) << 8) |
                                     (static_cast<std::uint32_t>(P[2]) << 16) |
                                     (static_cast<std::uint32_t>(P[3]) << 24));
}

void WriteInt32(TStream& Stream, std::int32_t Value)
{
    unsigned char b[4];
    PutInt32(b, Value);
    Stream.WriteBuffer(b, 4);
}

// A length-prefixed string. The buffer grows only as bytes arrive, so a hostile length
// costs no more memory than the stream actually holds.
AnsiString ReadString(TStream& Stream)
{
    const std::int32_t length = ReadInt32(Stream);
    if (length < 0)
        throw EReadError();
    AnsiString text;
    std::int32_t left = length;
    constexpr std::int32_t Chunk = 64 * 1024;
    while (left > 0) {
        // A length of 100000 is read as 65536 and then 34464 bytes; a stream that ends early fails
        // in ReadBuffer before the next piece is allocated.
        const std::int32_t n = std::min(left, Chunk);
        const std::size_t at = text.size();
        text.resize(at + std::size_t(n));
        Stream.ReadBuffer(text.data() + at, n);
        left -= n;
    }
    return text;
}

void WriteString(TStream& Stream, const AnsiString& Text)
{
    WriteInt32(Stream, static_cast<std::int32_t>(Text.size()));
    Stream.WriteBuffer(Text.data(), static_cast<std::int32_t>(Text.size()));
}

} // namespace

// Text, fixed block and column texts of one record; returns its child count (none when
// negative). Reading stores fields directly: no events, no sorting.
std::int32_t TOxTreeItem::ReadRecordFields(TStream& Stream)
{
    AssignSecret(FText, ReadString(Stream));
    unsigned char block[FixedBlockSize];
    Stream.ReadBuffer(block, FixedBlockSize);
    const auto state = static_cast<TItemStates>(block[0] | (block[1] << 8));
    // Focus and selection are masked out, so a loaded item does not take them over from the
    // stream.
    SetStateBits(static_cast<TItemStates>(state & ~(StateBit(isFocused) | StateBit(isSelected))));
    FImageIndex = GetInt32(block + 4);
    FStateImageIndex = GetInt32(block + 8);
    ForceButtons = GetInt32(block + 12) != 0;
    Color = GetInt32(block + 24);
    RowBkColor = GetInt32(block + 28);
    ParentColors = block[32] != 0;
    ParentStyle = block[33] != 0;
    const std::int32_t columns = ReadInt32(Stream);
    // A negative count reads no columns.
    for (std::int32_t i = 0; i < columns; ++i)
        FColumnText.Add(ReadString(Stream));
    // ReadData counts this down and stops at exactly 0, so a negative count has to become 0 here.
    return std::max(ReadInt32(Stream), 0);
}

// Fields, order and offsets must match ReadRecordFields. Nothing in the stream names the fields,
// so a change on one side alone misreads everything after it.
void TOxTreeItem::WriteRecord(TStream& Stream) const
{
    WriteString(Stream, FText);
    unsigned char block[FixedBlockSize];
    // Clears the bytes that no field uses, so they do not carry stray stack contents into the
    // stream.
    std::memset(block, 0, sizeof block);
    block[0] = static_cast<unsigned char>(FState);
    block[1] = static_cast<unsigned char>(FState >> 8);
    PutInt32(block + 4, FImageIndex);
    PutInt32(block + 8, FStateImageIndex);
    // Written as -1 for true, while the reader takes any nonzero value as true.
    PutInt32(block + 12, ForceButtons ? -1 : 0);
    PutInt32(block + 24, Color);
    PutInt32(block + 28, RowBkColor);
    block[32] = ParentColors ? 1 : 0;
    block[33] = ParentStyle ? 1 : 0;
    Stream.WriteBuffer(block, FixedBlockSize);
    WriteInt32(Stream, FColumnText.Count());
    for (std::int32_t i = 0; i < FColumnText.Count(); ++i)
        WriteString(Stream, FColumnText.Strings(i));
    // The count comes last, directly before the children's own records.
    WriteInt32(Stream, ChildCount());
}

void TOxTreeItem::ReadData(TStream& Stream)
{
    struct Frame
    {
        TOxTreeItem* Item;
        std::int32_t Left;
    };
    // Nesting is bounded only by the stream's length, so the records are read with an
    // explicit stack instead of recursion.
    std::vector<Frame> stack{{this, ReadRecordFields(Stream)}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Left == 0) {
            stack.pop_back();
            continue;
        }
        // Counted down before the push below, which may move the stack's storage and leave f
        // dangling. The parent is copied out for the same reason.
        --f.Left;
        TOxTreeItem* parent = f.Item;
        TOxTreeItem* child = FCollection->AddItem(parent);
        const std::int32_t children = child->ReadRecordFields(Stream);
        stack.push_back({child, children});
    }
}

// Writes each record before those of its children, the order ReadData expects. A root with
// children A and B, where A has a child A1, comes out as root, A, A1, B.
void TOxTreeItem::WriteData(TStream& Stream)
{
    struct Frame
    {
        const TOxTreeItem* Item;
        std::int32_t Next;
    };
    WriteRecord(Stream);
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Item->ChildCount()) {
            stack.pop_back();
            continue;
        }
        // Next is advanced before the push, since f may no longer be valid after it.
        const TOxTreeItem* child = f.Item->Child(f.Next++);
        child->WriteRecord(Stream);
        stack.push_back({child, 0});
    }
}

void TOxTreeItems::ReadData(TStream& Stream)
{
    TOxTreeLock lock(FOwner);
    // Loading replaces the old items instead of adding to them. They are gone before the first
    // read, so a read that fails does not bring them back.
    FRootItem->DeleteChildren();
    FRootItem->ReadData(Stream);
    OwnerRefreshAll();
    lock.Release();
}

void TOxTreeItems::WriteData(TStream& Stream)
{
    if (!FOwner) {
        FRootItem->WriteData(Stream);
        return;
    }
    // No item may carry isFocused while it is written.
    TOxTreeItem* const focused = FOwner->ItemFocused();
    FOwner->SetItemFocused(nullptr);
    // The focus is put back on both ways out, so a failed write does not lose it.
    try {
        FRootItem->WriteData(Stream);
    } catch (...) {
        FOwner->SetItemFocused(focused);
        throw;
    }
    FOwner->SetItemFocused(focused);
}

void TCustomOxTree::SaveAsText(TStream& Stream)
{
    FItems->ForEachWithLevel(false, [&](TOxTreeItem* item, std::int32_t, std::int32_t level) {
        // Indents by one blank per level below the first: level 1 gets none, level 3 gets two. The
        // level must be at least 1, as a negative count would turn into a huge unsigned size.
        // Column texts are not exported.
        AnsiString line(std::size_t(level - 1), ' ');
        line += item->Text();
        line += "\r\n";
        Stream.WriteBuffer(line.data(), static_cast<std::int32_t>(line.size()));
        return true;
    });
}
