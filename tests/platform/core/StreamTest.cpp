/*
 * Checks the stream classes against each other and against the file system. Read and Write may
 * handle fewer bytes than asked and return the count, while ReadBuffer and WriteBuffer turn a
 * short count into an exception. Two small streams defined here stand in for a full disk and for a
 * target too large to store. The file tests work in a temporary directory and mostly close one
 * stream, by ending its block, before opening the next, because an open stream holds its sharing
 * mode until it is destroyed.
 */
#include "platform/core/Exception.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(MemoryStream, WriteSeekReadAndShortReads)
{
    TMemoryStream s;
    const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(s.Write(data, 10), 10);
    EXPECT_EQ(s.Position(), 10);
    EXPECT_EQ(s.Size(), 10);
    s.SetPosition(0);
    char back[10] = {};
    EXPECT_EQ(s.Read(back, 10), 10);
    EXPECT_EQ(std::memcmp(back, data, 10), 0);
    // At the end of the data Read returns 0 and does not raise.
    EXPECT_EQ(s.Read(back, 1), 0);

    // Two of ten bytes are left at position 8, so asking for three is a short read.
    s.SetPosition(8);
    try {
        s.ReadBuffer(back, 3);
        FAIL() << "short read must raise";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros)
{
    TMemoryStream s;
    // Seeking past the end is allowed and by itself adds nothing; the write at position 4 then
    // makes the size 4 + 1 = 5.
    s.Seek(4, TSeekOrigin::soBeginning);
    const char x = 'x';
    s.WriteBuffer(&x, 1);
    ASSERT_EQ(s.Size(), 5);
    const auto* m = static_cast<const char*>(s.Memory());
    EXPECT_EQ(std::string(m, 5), std::string("\0\0\0\0x", 5));
    // Shrinking pulls the position back from 5 to the new end, 2.
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

// A stream that accepts a limited number of bytes, like a full disk.
class FullStream : public TMemoryStream
{
public:
    explicit FullStream(std::int32_t room) : FRoom(room) {}
    std::int32_t Write(const void* b, std::int32_t n) override
    {
        // With room for 3, a write of 4 stores 3 and returns 3, and later writes store nothing.
        const std::int32_t k = std::min(n, FRoom);
        FRoom -= k;
        return TMemoryStream::Write(b, k);
    }

private:
    std::int32_t FRoom;
};

TEST(Stream, WriteBufferRaisesOnAShortWrite)
{
    FullStream s(3);
    const char data[4] = {1, 2, 3, 4};
    try {
        s.WriteBuffer(data, 4);
        FAIL() << "short write must raise";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

// Takes every byte it is given and only counts them.
class CountingStream : public TStream
{
public:
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t Count) override
    {
        // A count that wrapped to a negative number adds nothing, so the lost bytes show in the
        // total.
        if (Count <= 0)
            return 0;
        FSize += Count;
        return Count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return FSize; }

    std::int64_t FSize = 0;
};

// A stream larger than one 32-bit count is saved whole, not cut to its size modulo 2^32.
TEST(MemoryStream, SaveToStreamWritesMoreThanA32BitCount)
{
    // 2^32 + 8 cut to 32 bits is 8, which is what a truncated size would save. Write takes a
    // signed 32-bit count, at most 2147483647, so the saving needs at least three calls.
    const std::int64_t size = (std::int64_t(1) << 32) + 8;
    TMemoryStream s;
    try {
        s.SetSize(size);
    } catch (const std::bad_alloc&) {
        GTEST_SKIP() << "no room for a stream of 4 GiB";
    }
    CountingStream out;
    s.SaveToStream(out);
    EXPECT_EQ(out.FSize, size);
}

class FileStreamTest : public testing::Test
{
protected:
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    // GoogleTest builds a new fixture for each test, so each gets its own directory and the
    // repeated name a.bin cannot clash.
    QTemporaryDir dir;
};

TEST_F(FileStreamTest, CreateWriteReopenRead)
{
    {
        TFileStream f(Path("a.bin"), fmCreate);
        f.WriteBuffer("hello", 5);
        f.Flush();
    }
    TFileStream f(Path("a.bin"), fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.Size(), 5);
    // Zeroed so that the five bytes read are followed by a terminator when buf becomes a string.
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 5);
    EXPECT_EQ(std::string(buf), "hello");
}

TEST_F(FileStreamTest, CreateEmptiesAnExistingFile)
{
    {
        TFileStream f(Path("a.bin"), fmCreate);
        f.WriteBuffer("longer content", 14);
    }
    TFileStream f(Path("a.bin"), fmCreate);
    EXPECT_EQ(f.Size(), 0);
}

TEST_F(FileStreamTest, MissingFileNamesTheFile)
{
    try {
        TFileStream f(Path("missing.pdl"), fmOpenRead | fmShareDenyWrite);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.pdl"), std::string::npos);
    }
    // Failing to create raises a different class from failing to open.
    EXPECT_THROW(TFileStream(Path("no/such/dir/x"), fmCreate), EFCreateError);
}

TEST_F(FileStreamTest, SharingModesShutOutOtherWriters)
{
    {
        TFileStream f(Path("a.bin"), fmCreate);
    }
    const std::string p = Path("a.bin");
    {
        // All these streams live in one process, so the sharing modes have to conflict between
        // single opens. Locks owned by the process, such as fcntl record locks, would let the
        // second open through.
        TFileStream writer(p, fmOpenWrite | fmShareDenyWrite);
        EXPECT_THROW(TFileStream(p, fmOpenWrite | fmShareDenyWrite), EFOpenError);
        EXPECT_THROW(TFileStream(p, fmOpenRead | fmShareDenyWrite), EFOpenError);
        EXPECT_THROW(TFileStream(p, fmCreate), EFOpenError);
        EXPECT_NO_THROW(TFileStream(p, fmOpenRead | fmShareDenyNone));
    }
    {
        TFileStream reader(p, fmOpenRead | fmShareDenyWrite);
        EXPECT_NO_THROW(TFileStream(p, fmOpenRead | fmShareDenyWrite));
        EXPECT_THROW(TFileStream(p, fmOpenWrite | fmShareDenyWrite), EFOpenError);
    }
    // Both blocks have ended, and destroying their streams released the file for a new writer.
    EXPECT_NO_THROW(TFileStream(p, fmOpenWrite | fmShareDenyWrite));
}

TEST_F(FileStreamTest, FileThatIsInUseIsNotEmptiedByCreate)
{
    const std::string p = Path("a.bin");
    TFileStream writer(p, fmCreate);
    writer.WriteBuffer("keep", 4);
    // The sharing check must come before the file is emptied; opening with truncation would wipe
    // "keep" and only then find the file in use.
    EXPECT_THROW(TFileStream(p, fmCreate), EFOpenError);
    EXPECT_EQ(writer.Size(), 4);
}

TEST_F(FileStreamTest, CreatePermissionsAreHonoured)
{
    const std::string p = Path("secret.pdl");
    {
        TFileStream f(p, fmCreate, 0600);
    }
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A named pipe that nobody writes to: opening it to read must not wait for a writer. The
// open runs in a child process that an alarm ends if it hangs.
TEST_F(FileStreamTest, OpeningAPipeWithoutWriterDoesNotWait)
{
    const std::string p = Path("pipe");
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        // The child reports by exit status: 0 for end of file, 1 for another read result, 2 for an
        // exception. It leaves through _exit so that it neither runs exit handlers nor removes the
        // directory the parent still uses.
        try {
            TFileStream f(p, fmOpenRead | fmShareDenyWrite);
            char byte = 0;
            ::_exit(f.Read(&byte, 1) == 0 ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An open that hangs is ended by SIGALRM after 20 seconds, which shows here as death by
    // signal.
    ASSERT_FALSE(WIFSIGNALED(status)) << "the open waited for a writer";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileStreamTest, CopyFromCopiesExactly)
{
    TMemoryStream source;
    std::string data(100000, 'q');
    source.WriteBuffer(data.data(), std::int32_t(data.size()));
    TFileStream f(Path("copy.bin"), fmCreate);
    // A count of 0 means the whole source from its beginning: the write left the source at
    // position 100000, where nothing remains to copy.
    EXPECT_EQ(f.CopyFrom(source, 0), 100000);
    EXPECT_EQ(f.Size(), 100000);
}

} // namespace
