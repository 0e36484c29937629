#pragma once
// A growable in-memory byte stream. Its buffer is wiped whenever it is released,
// because documents pass through it as plaintext.

#include "platform/core/Stream.h"

#include <cstddef>
#include <string>

class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    ~TMemoryStream() override;

    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FSize); }
    void SetSize(std::int64_t NewSize) override;

    void Clear();
    // Room for NewCapacity bytes without growing again (and without touching the bytes):
    // for a stream whose final size is known or guessed before it is filled.
    void SetCapacity(std::size_t NewCapacity);
    std::size_t Capacity() const { return FCapacity; }
    // Where the caller writes exactly Count bytes at the position, as one Write of them
    // would (the stream grows over them, a gap before them is zeroed, the position moves
    // past them), without copying them from a buffer of its own first.
    unsigned char* WritePointer(std::size_t Count);
    void* Memory() { return FMemory; }
    const void* Memory() const { return FMemory; }

    void LoadFromStream(TStream& Source);
    void SaveToStream(TStream& Dest);
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

protected:
    // Moves the end to NewSize over bytes the buffer already holds (at most the most it
    // has held), neither zeroing nor wiping any: for a stream whose bytes are completed by
    // someone else, which shows them as they are done.
    void SetFilledSize(std::size_t NewSize);

private:
    void Reserve(std::size_t NewCapacity);

    unsigned char* FMemory = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    std::size_t FPosition = 0;
    // The largest FSize since the buffer was taken: nothing past it was ever written,
    // so a wipe stops there (and never touches pages of spare room for the first time).
    std::size_t FUsed = 0;
};
