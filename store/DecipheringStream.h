#pragma once
// A document's enciphered bytes read and deciphered in the background while the record
// tree reads them. The readers that take a memory stream's bytes in place see those
// already deciphered (the memory stream's own size reaches as far as they do); a read
// beyond them waits in Read. Size and Seek from the end see every byte. For reading only.

#include "platform/core/MemoryStream.h"
#include "store/PieceCipher.h"

#include <functional>
#include <memory>

class TDecipheringStream final : public TMemoryStream
{
public:
    TDecipheringStream() = default;

    // Starts reading the Size bytes that Input holds from its position, completed to whole
    // blocks with zero bytes, and deciphering them; the stream is empty before. Check runs
    // over all of them once they are deciphered, meanwhile when a second thread does the
    // work.
    void StartDeciphering(const AnsiString& Password, TStream& Input, std::size_t Size,
                          std::function<bool(const std::uint8_t* Data, std::size_t Size)> Check);
    // Waits for every byte and returns the check's result.
    bool FinishDeciphering();

    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t NewSize) override;

private:
    std::size_t FTotal = 0;
    // Destroyed, and its thread stopped, before the base class wipes and frees the buffer.
    std::unique_ptr<TBackgroundDecipher> FCipher;
};
