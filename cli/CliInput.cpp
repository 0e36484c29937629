/*
 * Reads a whole file, pipe or device into one text, block by block, and refuses it with an
 * ECliError at a failed read, a zero byte or a size over the limit.
 */
#include "cli/CliInput.h"

#include "platform/core/Wipe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void FileError(const std::string& FileName, const std::string& Reason)
{
    throw ECliError("\"" + FileName + "\": " + Reason, 1);
}

} // namespace

// Neither format has a place for a zero byte and a document cannot store one. The reading
// stops at the first, so an endless input such as /dev/zero is not read until memory runs out.
SecretString ReadImportText(const std::string& FileName, std::uint64_t MaxBytes)
{
    struct TInput
    {
        int fd;
        char buffer[65536];
        // Runs on every way out, errors included, so the last block read does not stay in memory
        // and the descriptor is closed.
        ~TInput()
        {
            SecureWipe(buffer, sizeof buffer);
            if (fd >= 0)
                ::close(fd);
        }
    } in{::open(FileName.c_str(), O_RDONLY | O_CLOEXEC), {}};
    if (in.fd < 0)
        FileError(FileName, std::strerror(errno));
    struct stat st
    {
    };
    // Only a regular file tells its size beforehand; other inputs are held to the limit by the
    // check in the loop.
    if (::fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) > MaxBytes)
        FileError(FileName, "the file is too large to import");
    SecretString text;
    for (;;) {
        const ssize_t n = ::read(in.fd, in.buffer, sizeof in.buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FileError(FileName, std::strerror(errno));
        if (n == 0)
            break;
        const std::size_t start = text.size();
        text.append(in.buffer, std::size_t(n));
        // The search begins at the block just added, so earlier ones are not scanned again.
        const std::size_t zero = text.find('\0', start);
        if (zero != SecretString::npos) {
            const auto line = 1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(zero), '\n');
            throw ECliError("\"" + FileName + "\", line " + std::to_string(line) +
                                ": the text holds a zero byte, which a document cannot store",
                            1);
        }
        // Exactly MaxBytes is still accepted; text can pass the limit by one block at most.
        if (text.size() > MaxBytes)
            FileError(FileName, "the file is too large to import");
    }
    return text;
}
