/*
 * Lets a reader consume a memory stream while a background decipher is still filling its buffer.
 * The base class's size covers only the bytes ready so far, and FTotal the whole; Read waits for
 * the difference. StartDeciphering comes first, on an empty stream, and FinishDeciphering ends the
 * wait and gives the verdict.
 */
#include "store/DecipheringStream.h"

#include "platform/core/Exception.h"


void TDecipheringStream::StartDeciphering(const AnsiString& Password, TStream& Input, std::size_t Size,
                                          std::function<bool(const std::uint8_t*, std::size_t)> Check)
{
    if (FCipher != nullptr || TMemoryStream::Size() != 0)
        throw EStreamError("The stream is not empty");
    // Rounds up to whole 8-byte blocks: 13 gives 16, and 16 stays 16.
    const std::size_t total = (Size + 7) / 8 * 8;
    // Every byte of the room is written by the reading (or wiped with the rest when it
    // fails), so it is taken without zeroing; it is shown as it is deciphered.
    std::uint8_t* data = WritePointer(total);
    SetFilledSize(0);
    TMemoryStream::Seek(0, TSeekOrigin::soBeginning);
    FCipher = std::make_unique<TBackgroundDecipher>(Password, Input, data, Size, std::move(Check));
    // Set last: if the cipher's constructor throws, FCipher stays null and Size() still reports an
    // empty stream.
    FTotal = total;
}

bool TDecipheringStream::FinishDeciphering()
{
    if (FCipher == nullptr)
        throw EStreamError("The stream is not being deciphered");
    const bool result = FCipher->Finish();
    SetFilledSize(FTotal);
    return result;
}

std::int32_t TDecipheringStream::Read(void* Buffer, std::int32_t Count)
{
    if (FCipher != nullptr && Count > 0) {
        const std::size_t at = std::size_t(TMemoryStream::Seek(0, TSeekOrigin::soCurrent));
        const std::size_t shown = std::size_t(TMemoryStream::Size());
        // At position 8 with 8 bytes shown, reading 4 awaits 12.
        if (at + std::size_t(Count) > shown && shown < FTotal)
            SetFilledSize(FCipher->Await(at + std::size_t(Count)));
    }
    return TMemoryStream::Read(Buffer, Count);
}

std::int32_t TDecipheringStream::Write(const void* Buffer, std::int32_t Count)
{
    if (FCipher != nullptr)
        throw EWriteError("The stream is being deciphered");
    return TMemoryStream::Write(Buffer, Count);
}

std::int64_t TDecipheringStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    // Counted from the full size: with FTotal 16, offset -4 lands on 12 even if only 8 bytes are
    // shown.
    if (FCipher != nullptr && Origin == TSeekOrigin::soEnd)
        return TMemoryStream::Seek(std::int64_t(FTotal) + Offset, TSeekOrigin::soBeginning);
    return TMemoryStream::Seek(Offset, Origin);
}

std::int64_t TDecipheringStream::Size()
{
    return FCipher != nullptr ? std::int64_t(FTotal) : TMemoryStream::Size();
}

void TDecipheringStream::SetSize(std::int64_t NewSize)
{
    // The cipher works through a bare pointer into this buffer, so its size must not change.
    if (FCipher != nullptr)
        throw EStreamError("The stream is being deciphered");
    TMemoryStream::SetSize(NewSize);
}
