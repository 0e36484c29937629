#pragma once
// A stream over a file, with the platform's open and sharing modes.
// Sharing is enforced between processes with advisory locks (flock): a file held
// for writing cannot be opened for writing, nor read by an opener that shuts out
// writers; a file held by such readers cannot be opened for writing.

#include "platform/core/Stream.h"

#include <cstdint>
#include <string>

constexpr std::uint16_t fmCreate = 0xFF00;       // create or empty the file, exclusive
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream
{
public:
    // Raises EFCreateError / EFOpenError naming the file when it cannot be opened.
    TFileStream(const std::string& FileName, std::uint16_t Mode, unsigned CreatePermissions = 0666);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    ~TFileStream() override;

    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t NewSize) override;

    // Forces written data to the disk; raises EWriteError when that fails.
    void Flush();
    // Closes the file now; raises EWriteError when the close reports a failed write.
    void Close();

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};
