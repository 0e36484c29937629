#include "store/SafeSave.h"

#include "platform/core/Exception.h"
#include "platform/core/Wipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t MaxTempBase = 200;

std::string Quoted(const std::string& FileName)
{
    return "\"" + FileName + "\"";
}

[[noreturn]] void Fail(const std::string& FileName, const std::string& Reason)
{
    throw EWriteError("Cannot save " + Quoted(FileName) + ": " + Reason);
}

class TFd
{
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Get() const { return FFd; }
    void Reset(int Fd)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = Fd;
    }
    // Closes now; false (errno set) when the close reports a failed write.
    bool Close()
    {
        const int rc = ::close(FFd);
        FFd = -1;
        return rc == 0;
    }

private:
    int FFd = -1;
};

// The temporary file, written through the descriptor mkstemp gave, so that nothing
// can swap another file in under its name. Writes are gathered into large pieces.
class TTempStream : public TStream
{
public:
    TTempStream(int Fd, const std::string& FileName) : FFd(Fd), FFileName(FileName)
    {
        FBuffer.reserve(BufferSize);
    }
    TTempStream(const TTempStream&) = delete;
    TTempStream& operator=(const TTempStream&) = delete;
    // An unencrypted document passes through the buffer.
    ~TTempStream() override { SecureWipe(FBuffer.data(), FBuffer.capacity()); }

    std::int32_t Read(void*, std::int32_t) override { return 0; }

    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        if (Count <= 0)
            return 0;
        const auto* in = static_cast<const char*>(Buffer);
        if (FBuffer.size() + std::size_t(Count) > BufferSize)
            Flush();
        if (std::size_t(Count) >= BufferSize)
            WriteOut(in, std::size_t(Count));
        else
            FBuffer.insert(FBuffer.end(), in, in + Count);
        FWritten += Count;
        return Count;
    }

    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override
    {
        // Only the position is ever asked for: the file is written front to back.
        if (Origin == TSeekOrigin::soBeginning && Offset == FWritten)
            return FWritten;
        if (Offset == 0 && Origin != TSeekOrigin::soBeginning)
            return FWritten;
        Fail(FFileName, "the temporary file is written front to back only");
    }

    void Flush()
    {
        WriteOut(FBuffer.data(), FBuffer.size());
        FBuffer.clear();
    }

private:
    static constexpr std::size_t BufferSize = std::size_t(256) * 1024;

    void WriteOut(const char* Data, std::size_t Count)
    {
        std::size_t done = 0;
        while (done < Count) {
            const ssize_t n = ::write(FFd, Data + done, Count - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(FFileName, std::strerror(errno));
            if (n == 0)
                Fail(FFileName, "the disk accepted fewer bytes than written");
            done += std::size_t(n);
        }
        StartWriteBack(Count);
    }

    // Asks the kernel to start writing what was just written, so that the flush before
    // the rename has little left to wait for. Where that cannot be asked, the flush
    // alone does it.
    void StartWriteBack(std::size_t Count)
    {
        if (FWriteBack && ::sync_file_range(FFd, FFileOffset, off64_t(Count), SYNC_FILE_RANGE_WRITE) != 0)
            FWriteBack = false;
        FFileOffset += off64_t(Count);
    }

    int FFd;
    const std::string& FFileName;
    std::vector<char> FBuffer;
    std::int64_t FWritten = 0;
    off64_t FFileOffset = 0;
    bool FWriteBack = true;
};

// Holds back, in the calling thread and the threads it starts, the signals that end a
// program from a terminal or a session (Ctrl-C, a closed terminal, kill): one that comes
// while the temporary file exists takes effect once it has replaced the file or been
// removed, so that neither a half-written file nor the hidden temporary one is left.
class TDeferredEndSignals
{
public:
    TDeferredEndSignals()
    {
        sigset_t end;
        sigemptyset(&end);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&end, signal);
        FActive = ::pthread_sigmask(SIG_BLOCK, &end, &FOld) == 0;
    }
    TDeferredEndSignals(const TDeferredEndSignals&) = delete;
    TDeferredEndSignals& operator=(const TDeferredEndSignals&) = delete;
    ~TDeferredEndSignals()
    {
        if (FActive)
            ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }

private:
    sigset_t FOld{};
    bool FActive = false;
};

void SyncFolder(const std::string& Folder)
{
    // Makes the rename itself durable; a folder that cannot be synced (some network
    // file systems) still holds the complete new file.
    const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SafeReplaceFile(const std::string& FileName, const std::function<void(TStream& Out)>& Write,
                     bool CreateOnly)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string target = FileName;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (ec)
            Fail(FileName, "cannot follow the symbolic link: " + ec.message());
        target = resolved.string();
    }

    // The old file stays locked against other writers (as an open for writing with
    // others shut out would) until the new one has replaced it.
    TFd old;
    struct stat oldStat
    {
    };
    bool exists = false;
    {
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            old.Reset(fd);
        } else if (errno != ENOENT) {
            Fail(FileName, std::strerror(errno));
        }
    }
    if (old.Get() >= 0 && CreateOnly)
        Fail(FileName, "the file exists already");
    if (old.Get() >= 0) {
        if (::fstat(old.Get(), &oldStat) != 0)
            Fail(FileName, std::strerror(errno));
        if (!S_ISREG(oldStat.st_mode))
            Fail(FileName, "not a regular file");
        // Replaced only where it could be opened for writing: a file made read-only stays.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            Fail(FileName, std::strerror(errno));
        if (::flock(old.Get(), LOCK_EX | LOCK_NB) != 0)
            Fail(FileName, "the file is in use by another program");
        exists = true;
    }

    const fs::path path(target);
    std::string folder = path.parent_path().string();
    if (folder.empty())
        folder = ".";
    // The temporary name adds eight bytes to the file's: a name near the longest that a
    // folder allows is cut short in it.
    std::string base = path.filename().string();
    if (base.size() > MaxTempBase)
        base.resize(MaxTempBase);
    std::string tempName = (fs::path(folder) / ("." + base + ".XXXXXX")).string();
    std::vector<char> templ(tempName.begin(), tempName.end());
    templ.push_back('\0');
    const TDeferredEndSignals deferred;
    TFd temp(::mkostemp(templ.data(), O_CLOEXEC)); // created with mode 0600
    if (temp.Get() < 0)
        Fail(FileName, "cannot create a temporary file in " + Quoted(folder) + ": " + std::strerror(errno));
    tempName.assign(templ.data());

    try {
        if (exists) {
            // Ownership is kept where we may set it (root saving another user's file).
            if (oldStat.st_uid != ::geteuid() || oldStat.st_gid != ::getegid())
                (void)::fchown(temp.Get(), oldStat.st_uid, oldStat.st_gid);
            if (::fchmod(temp.Get(), oldStat.st_mode & 07777) != 0)
                Fail(FileName, std::strerror(errno));
        }
        TTempStream out(temp.Get(), FileName);
        try {
            Write(out);
        } catch (const Exception& e) {
            const std::string message = e.what();
            if (message.rfind("Cannot save ", 0) == 0)
                throw;
            Fail(FileName, message);
        }
        out.Flush();
        if (::fsync(temp.Get()) != 0)
            Fail(FileName, std::strerror(errno));
        if (!temp.Close())
            Fail(FileName, std::strerror(errno));
        const unsigned flags = CreateOnly ? RENAME_NOREPLACE : 0;
        if (::renameat2(AT_FDCWD, tempName.c_str(), AT_FDCWD, target.c_str(), flags) != 0)
            Fail(FileName, errno == EEXIST ? std::string("the file exists already") : std::strerror(errno));
    } catch (...) {
        ::unlink(tempName.c_str());
        throw;
    }
    SyncFolder(folder);
}
