#include "cli/CliPassword.h"

#include "cli/CliText.h"
#include "platform/core/Wipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t TerminalFd = -1;
termios SavedTerminal;
termios QuietTerminal;

// Gives the terminal back as it was and lets the signal take its default course. A
// stop (Ctrl-Z) comes back here when the program is continued, or at once where the
// stop does not apply: the typing is hidden again before the reading goes on.
void RestoreAndReraise(int Signal)
{
    const int savedErrno = errno;
    if (TerminalFd >= 0)
        ::tcsetattr(TerminalFd, TCSAFLUSH, &SavedTerminal);
    std::signal(Signal, SIG_DFL);
    ::raise(Signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, Signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr); // taken now, with its default action
    std::signal(Signal, RestoreAndReraise);
    if (TerminalFd >= 0)
        ::tcsetattr(TerminalFd, TCSAFLUSH, &QuietTerminal);
    errno = savedErrno;
}

const int TerminalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// How the reading of a line ended.
struct TLineRead
{
    bool any = false;       // a byte came
    bool lineBreak = false; // a line break ended it
    bool zeroByte = false;  // it held a zero byte; Line is empty then
};

// A zero byte is refused: no password holds one (the window cannot take one). The reading
// stops at it, so that an endless input such as /dev/zero is not read until memory runs
// out; a terminal's line, which the terminal bounds, is read on to its end (ToLineEnd), so
// that it is known whether a typed line break ended it.
TLineRead ReadLine(int Fd, std::string& Line, bool ToLineEnd)
{
    SecureWipe(Line);
    // Gathered where every buffer that growing leaves behind is wiped; Line then takes
    // the whole line in one piece.
    SecretString text;
    TLineRead read;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(Fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        read.any = true;
        if (c == '\n') {
            read.lineBreak = true;
            break;
        }
        if (c == '\0') {
            read.zeroByte = true;
            if (!ToLineEnd)
                break;
        }
        if (!read.zeroByte)
            text += c;
        c = 0;
    }
    if (!read.zeroByte) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        Line.assign(text.data(), text.size());
    }
    SecureWipe(text.data(), text.size());
    return read;
}

} // namespace

std::string ReadPasswordLine(int Fd)
{
    std::string line;
    const TLineRead read = ReadLine(Fd, line, false);
    if (!read.any)
        throw ECliError("standard input holds no password line", 2);
    if (read.zeroByte)
        throw ECliError("the password line on standard input holds a zero byte", 2);
    return line;
}

std::string AskPassword(const std::string& Prompt)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw ECliError("there is no terminal to ask for the password on; use --password-stdin", 2);
    const bool isTerminal = ::tcgetattr(fd, &SavedTerminal) == 0;
    if (isTerminal) {
        QuietTerminal = SavedTerminal;
        QuietTerminal.c_lflag &= ~tcflag_t(ECHO);
        QuietTerminal.c_lflag |= ECHONL;
        TerminalFd = fd;
        for (int s : TerminalSignals)
            std::signal(s, RestoreAndReraise);
        ::tcsetattr(fd, TCSAFLUSH, &QuietTerminal);
    }
    (void)!::write(fd, Prompt.data(), Prompt.size());
    std::string line;
    const TLineRead read = ReadLine(fd, line, true);
    if (isTerminal) {
        ::tcsetattr(fd, TCSAFLUSH, &SavedTerminal);
        TerminalFd = -1;
        for (int s : TerminalSignals)
            std::signal(s, SIG_DFL);
        // Only a typed line break (echoed by ECHONL) moves on from the prompt; after
        // Ctrl-D what is written next would stand behind it.
        if (!read.lineBreak)
            (void)!::write(fd, "\n", 1);
    }
    ::close(fd);
    if (!read.any)
        throw ECliError("no password was typed", 2);
    if (read.zeroByte)
        throw ECliError("the typed password holds a zero byte", 2);
    return line;
}
