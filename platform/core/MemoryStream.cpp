/*
 * Keeps a stream's bytes in one malloc'ed buffer that is wiped before it is freed. Between calls
 * FSize <= FUsed <= FCapacity holds, while FPosition may lie past the end after a Seek. Writers
 * reserve room, zero any gap between the end and the position, then move both. Growth goes through
 * SetCapacity, which replaces the buffer, so a pointer from Memory or WritePointer is good only
 * until the next growth or Clear.
 */
#include "platform/core/MemoryStream.h"

#include "platform/core/Exception.h"
#include "platform/core/FileStream.h"
#include "platform/core/Wipe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

TMemoryStream::~TMemoryStream()
{
    Clear();
}

void TMemoryStream::Clear()
{
    SecureWipe(FMemory, FUsed);
    std::free(FMemory);
    FMemory = nullptr;
    FSize = FCapacity = FPosition = FUsed = 0;
}

void TMemoryStream::Reserve(std::size_t NewCapacity)
{
    // With a capacity of 256, a need for 300 bytes takes max(300, 384) = 384; a first need for 10
    // takes 256.
    if (NewCapacity <= FCapacity)
        return;
    // Grow geometrically so that a stream written piece by piece costs linear time.
    SetCapacity(std::max<std::size_t>(std::max<std::size_t>(NewCapacity, FCapacity + FCapacity / 2), 256));
}

void TMemoryStream::SetCapacity(std::size_t NewCapacity)
{
    if (NewCapacity <= FCapacity)
        return;
    // Not realloc, which could move the bytes and free the old block unwiped. A failure throws
    // before any field changes, so the stream keeps its contents.
    auto* memory = static_cast<unsigned char*>(std::malloc(NewCapacity));
    if (memory == nullptr)
        throw std::bad_alloc();
    if (FSize > 0)
        std::memcpy(memory, FMemory, FSize);
    SecureWipe(FMemory, FUsed);
    std::free(FMemory);
    FMemory = memory;
    FCapacity = NewCapacity;
    // Only FSize bytes were copied, so bytes once held past the end are gone and SetFilledSize can
    // no longer reach them.
    FUsed = FSize;
}

std::int32_t TMemoryStream::Read(void* Buffer, std::int32_t Count)
{
    // The position may be past the end, where the unsigned FSize - FPosition below would wrap.
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(Count), FSize - FPosition);
    std::memcpy(Buffer, FMemory + FPosition, n);
    FPosition += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t TMemoryStream::Write(const void* Buffer, std::int32_t Count)
{
    if (Count <= 0)
        return 0;
    const std::size_t end = FPosition + std::size_t(Count);
    Reserve(end);
    // With size 10 and position 15, bytes 10 to 14 are zeroed, so no leftover memory shows in the
    // gap.
    if (FPosition > FSize)
        std::memset(FMemory + FSize, 0, FPosition - FSize);
    std::memcpy(FMemory + FPosition, Buffer, std::size_t(Count));
    FPosition = end;
    FSize = std::max(FSize, end);
    FUsed = std::max(FUsed, FSize);
    return Count;
}

unsigned char* TMemoryStream::WritePointer(std::size_t Count)
{
    const std::size_t end = FPosition + Count;
    Reserve(end);
    if (FPosition > FSize)
        std::memset(FMemory + FSize, 0, FPosition - FSize);
    unsigned char* at = FMemory + FPosition;
    // The bytes count as written before the caller has filled them.
    FPosition = end;
    FSize = std::max(FSize, end);
    FUsed = std::max(FUsed, FSize);
    return at;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    std::int64_t base = 0;
    switch (Origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = std::int64_t(FPosition); break;
    case TSeekOrigin::soEnd: base = std::int64_t(FSize); break;
    }
    const std::int64_t pos = base + Offset;
    if (pos < 0)
        throw EStreamError("Invalid stream position");
    // There is no upper limit and no memory is taken here: Read returns 0 past the end, and the
    // next Write fills the gap.
    FPosition = std::size_t(pos);
    return pos;
}

void TMemoryStream::SetSize(std::int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("Invalid stream size");
    const auto size = std::size_t(NewSize);
    Reserve(size);
    // A cut wipes the bytes it drops but keeps the buffer, and FUsed does not fall.
    if (size > FSize)
        std::memset(FMemory + FSize, 0, size - FSize);
    else if (size < FSize)
        SecureWipe(FMemory + size, FSize - size);
    FSize = size;
    FUsed = std::max(FUsed, FSize);
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::SetFilledSize(std::size_t NewSize)
{
    if (NewSize > FUsed)
        throw EStreamError("Invalid stream size");
    FSize = NewSize;
}

void TMemoryStream::LoadFromStream(TStream& Source)
{
    Source.SetPosition(0);
    const std::int64_t size = Source.Size();
    if (size > std::numeric_limits<std::int32_t>::max())
        throw EReadError("Stream too large");
    const auto count = static_cast<std::int32_t>(size);
    // Read straight into the buffer: zeroing the new bytes first would be one more
    // pass over a whole document. What a failed read leaves unwritten is zeroed.
    const std::size_t kept = std::min(FSize, std::size_t(count));
    // A shorter document goes through SetSize, which wipes the old tail; a longer one only gets
    // room, still unset until the read.
    if (std::size_t(count) < FSize)
        SetSize(count);
    else
        Reserve(std::size_t(count));
    FSize = std::size_t(count);
    FUsed = std::max(FUsed, FSize);
    FPosition = std::min(FPosition, FSize);
    std::int32_t got = 0;
    try {
        got = count > 0 ? Source.Read(FMemory, count) : 0;
    } catch (...) {
        // Bytes below kept were set before the read; those after it may be raw malloc memory.
        std::memset(FMemory + kept, 0, FSize - kept);
        throw;
    }
    if (got != count) {
        // With an old size of 100, 1000 bytes expected and 40 read, done is 100 and bytes 100 to
        // 999 are zeroed.
        const std::size_t done = std::max(std::size_t(std::max(got, 0)), kept);
        std::memset(FMemory + done, 0, FSize - std::min(done, FSize));
        throw EReadError();
    }
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Dest)
{
    // A count is 32 bits: a larger stream goes in pieces, never cut to one count's worth.
    constexpr std::size_t Piece = std::size_t(1) << 30;
    for (std::size_t at = 0; at < FSize; at += Piece)
        Dest.WriteBuffer(FMemory + at, static_cast<std::int32_t>(std::min(Piece, FSize - at)));
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& FileName)
{
    TFileStream file(FileName, fmCreate);
    SaveToStream(file);
}
