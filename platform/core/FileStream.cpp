/*
 * Wraps a POSIX file descriptor as a stream and keeps the sharing rules with flock. The
 * constructor opens the file, takes the lock its mode calls for and only then empties a file being
 * created; the transfer methods all work on that one descriptor and its kernel position. Write
 * reports a failure by a short count and the destructor ignores one, while the other methods
 * raise. Close leaves the handle at -1, so a second Close and the destructor then do nothing.
 */
#include "platform/core/FileStream.h"

#include "platform/core/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

// Which advisory lock an opener takes, from its access and sharing flags.
int LockFor(std::uint16_t Mode)
{
    // Tested whole before the masks are applied: 0xFF00 & 0x0003 is 0, which would pass for
    // fmOpenRead and end with no lock.
    if (Mode == fmCreate)
        return LOCK_EX;
    const std::uint16_t access = Mode & 0x0003;
    const std::uint16_t share = Mode & 0x00F0;
    // A writer is exclusive whatever sharing it names: fmOpenWrite | fmShareDenyNone (0x0041)
    // still gives LOCK_EX.
    if (access != fmOpenRead || share == fmShareExclusive)
        return LOCK_EX;
    if (share == fmShareDenyWrite)
        return LOCK_SH;
    // A reader with fmShareDenyNone or no sharing flag takes no lock, so it can open even a file a
    // writer holds.
    return 0;
}

} // namespace

TFileStream::TFileStream(const std::string& FileName, std::uint16_t Mode, unsigned CreatePermissions)
    : FFileName(FileName)
{
    // A flock lock lasts until every copy of its descriptor is closed, so one inherited by a
    // started program would keep the file locked.
    int flags = O_CLOEXEC;
    if (Mode == fmCreate) {
        flags |= O_RDWR | O_CREAT;
    } else {
        switch (Mode & 0x0003) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
        }
    }
    // Opening a named pipe to read waits for a writer, which may never come: the open does
    // not wait, and reads wait as usual once the file is open.
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    FHandle = ::open(FileName.c_str(), flags | (reading ? O_NONBLOCK : 0), CreatePermissions);
    if (FHandle >= 0 && reading)
        ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    if (FHandle < 0) {
        // Saved first, because building the message may change errno.
        const int error = errno;
        if (Mode == fmCreate)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + Reason(error));
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + Reason(error));
    }
    const int lock = LockFor(Mode);
    // LOCK_NB makes a held lock fail at once instead of waiting. A constructor that throws runs no
    // destructor, so each failure from here on closes the descriptor itself.
    if (lock != 0 && ::flock(FHandle, lock | LOCK_NB) != 0) {
        ::close(FHandle);
        FHandle = -1;
        const std::string what = Mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"";
        throw EFOpenError(what + FileName + "\". The file is in use by another program.");
    }
    // Emptied only once the lock is held, so a file in use is never cut short.
    if (Mode == fmCreate && ::ftruncate(FHandle, 0) != 0) {
        const int error = errno;
        ::close(FHandle);
        FHandle = -1;
        throw EFCreateError("Cannot create file \"" + FileName + "\". " + Reason(error));
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

std::int32_t TFileStream::Read(void* Buffer, std::int32_t Count)
{
    if (Count <= 0)
        return 0;
    auto* out = static_cast<char*>(Buffer);
    std::int32_t done = 0;
    // One read may return fewer bytes than asked, so it repeats until Count is reached or the file
    // ends.
    while (done < Count) {
        const ssize_t n = ::read(FHandle, out + done, std::size_t(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError("Stream read error: " + Reason(errno));
        if (n == 0)
            break;
        done += std::int32_t(n);
    }
    return done;
}

std::int32_t TFileStream::Write(const void* Buffer, std::int32_t Count)
{
    if (Count <= 0)
        return 0;
    const auto* in = static_cast<const char*>(Buffer);
    std::int32_t done = 0;
    while (done < Count) {
        const ssize_t n = ::write(FHandle, in + done, std::size_t(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the caller sees the short count; WriteBuffer turns it into EWriteError
        done += std::int32_t(n);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    int whence = SEEK_SET;
    if (Origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (Origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    const off_t pos = ::lseek(FHandle, off_t(Offset), whence);
    if (pos < 0)
        throw EStreamError("Invalid stream position: " + Reason(errno));
    return pos;
}

std::int64_t TFileStream::Size()
{
    struct stat st {};
    if (::fstat(FHandle, &st) != 0)
        throw EStreamError("Cannot query file size: " + Reason(errno));
    return st.st_size;
}

void TFileStream::SetSize(std::int64_t NewSize)
{
    if (::ftruncate(FHandle, off_t(NewSize)) != 0)
        throw EWriteError("Stream write error: " + Reason(errno));
}

void TFileStream::Flush()
{
    if (::fsync(FHandle) != 0)
        throw EWriteError("Stream write error: " + Reason(errno));
}

void TFileStream::Close()
{
    if (FHandle < 0)
        return;
    const int rc = ::close(FHandle);
    // Forgotten before the result is checked, so the destructor cannot close a number the system
    // may have given to another file.
    FHandle = -1;
    if (rc != 0)
        throw EWriteError("Stream write error: " + Reason(errno));
}
