/*
 * Builds exact-count transfers, size and copying out of a subclass's Read, Write and Seek, turning
 * a short count into an exception.
 */
#include "platform/core/Stream.h"

#include "platform/core/Exception.h"

#include <algorithm>
#include <vector>

void TStream::ReadBuffer(void* Buffer, std::int32_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, std::int32_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError();
}

std::int64_t TStream::Size()
{
    // Found by moving to the end and back, so it needs a stream that can seek.
    const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(std::int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count)
{
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    // At most 64 KiB go at a time: 150,000 bytes are copied as 65,536, 65,536 and 18,928.
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(Count, 64 * 1024)));
    std::int64_t left = Count;
    while (left > 0) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, std::int64_t(buffer.size())));
        Source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return Count;
}
