#include "cli/CliInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// More than a pipe holds, so that a pipe's input comes in several reads.
constexpr std::uint64_t Bound = 100000;

std::string Lines(std::uint64_t Size)
{
    std::string text;
    for (std::uint64_t i = 0; i < Size; ++i)
        text += i % 2 == 0 ? 'y' : '\n';
    return text;
}

// A writer in a child of the test: Size bytes of "y" lines into a pipe, whose reading end
// name opens. Its exit status is 0 when all were taken, 3 when the reader closed the pipe first.
struct TPipeWriter
{
    explicit TPipeWriter(std::uint64_t Size)
    {
        int p[2];
        EXPECT_EQ(pipe(p), 0);
        pid = fork();
        if (pid == 0) {
            close(p[0]);
            signal(SIGPIPE, SIG_IGN);
            const std::string piece = Lines(65536);
            for (std::uint64_t done = 0; done < Size;) {
                const std::size_t n = std::size_t(std::min<std::uint64_t>(piece.size(), Size - done));
                const ssize_t written = write(p[1], piece.data(), n);
                if (written <= 0)
                    _exit(3);
                done += std::uint64_t(written);
            }
            _exit(0);
        }
        close(p[1]);
        fd = p[0];
        name = "/dev/fd/" + std::to_string(fd);
    }

    TPipeWriter(const TPipeWriter&) = delete;
    TPipeWriter& operator=(const TPipeWriter&) = delete;
    ~TPipeWriter() { Status(); }

    // Closes the test's own reading end, so that a writer still writing sees the pipe closed.
    int Status()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
            int status = 0;
            waitpid(pid, &status, 0);
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exitStatus;
    }

    pid_t pid = -1;
    int fd = -1;
    int exitStatus = -1;
    std::string name;
};

TEST(CliInput, ReadsUpToTheBoundAndRefusesMore)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pardolin-cli-input-" + std::to_string(getpid()));
    struct Case
    {
        bool pipe;
        std::uint64_t size;
    };
    for (const Case& c :
         {Case{false, Bound}, Case{false, Bound + 1}, Case{true, Bound}, Case{true, Bound + 1}}) {
        SCOPED_TRACE((c.pipe ? "pipe of " : "file of ") + std::to_string(c.size));
        const std::string text = Lines(c.size);
        std::optional<TPipeWriter> writer;
        if (c.pipe)
            writer.emplace(c.size);
        else
            std::ofstream(file, std::ios::binary) << text;
        const std::string name = writer ? writer->name : file.string();
        try {
            const SecretString read = ReadImportText(name, Bound);
            EXPECT_LE(c.size, Bound);
            EXPECT_TRUE(std::string_view(read) == text) << read.size() << " bytes read";
        } catch (const ECliError& e) {
            EXPECT_GT(c.size, Bound);
            EXPECT_EQ(e.Code, 1);
            EXPECT_EQ(std::string(e.what()), "\"" + name + "\": the file is too large to import");
        }
        // Past the bound the writer may still have put its last bytes into the pipe.
        if (writer && c.size <= Bound) {
            EXPECT_EQ(writer->Status(), 0);
        }
    }
    std::filesystem::remove(file);
}

// yes | pardolin-cli import /dev/stdin ...: the reading stops at the bound, long before the
// writer would (here it stops after 64 MiB, should the reading not).
TEST(CliInput, AnEndlessPipeIsReadOnlyToTheBound)
{
    TPipeWriter writer(std::uint64_t(64) << 20);
    try {
        (void)ReadImportText(writer.name, Bound);
        ADD_FAILURE() << "the input was read to its end";
    } catch (const ECliError& e) {
        EXPECT_EQ(e.Code, 1);
        EXPECT_EQ(std::string(e.what()), "\"" + writer.name + "\": the file is too large to import");
    }
    EXPECT_EQ(writer.Status(), 3) << "the writer could write everything";
}

} // namespace
