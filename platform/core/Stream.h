#pragma once
// Byte streams: the abstract TStream and its exact-count helpers.

#include <cstdint>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream
{
public:
    virtual ~TStream() = default;

    // Transfer up to Count bytes; return how many were transferred.
    virtual std::int32_t Read(void* Buffer, std::int32_t Count) = 0;
    virtual std::int32_t Write(const void* Buffer, std::int32_t Count) = 0;
    virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;

    // Transfer exactly Count bytes or raise EReadError / EWriteError.
    void ReadBuffer(void* Buffer, std::int32_t Count);
    void WriteBuffer(const void* Buffer, std::int32_t Count);

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t NewSize);

    // Bytes between the position and the end: what a reader may still ask for.
    std::int64_t Remaining() { return Size() - Position(); }

    // Copies Count bytes from Source (all of it from its start when Count is 0).
    std::int64_t CopyFrom(TStream& Source, std::int64_t Count);
};
