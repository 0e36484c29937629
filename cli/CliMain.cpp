#include "cli/CliMain.h"

#include "base/OxTools.h"
#include "cli/CliCsv.h"
#include "cli/CliInput.h"
#include "cli/CliJson.h"
#include "cli/CliList.h"
#include "cli/CliPassword.h"
#include "cli/CliText.h"
#include "platform/core/Exception.h"
#include "platform/core/Wipe.h"
#include "store/DocumentFile.h"
#include "store/EntryTree.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const Usage = "usage: pardolin-cli list FILE [options]\n"
                          "       pardolin-cli export FILE --format json|csv [--output OUT] [options]\n"
                          "       pardolin-cli import INPUT --format json|csv --output FILE [options]\n"
                          "       pardolin-cli passwd FILE [options]\n"
                          "       pardolin-cli verify FILE [options]\n"
                          "       pardolin-cli --help | --version\n"
                          "options: --codepage NAME (default windows-1252)\n"
                          "         --password-stdin (the password as the first line of standard input; for\n"
                          "           import the new password; for passwd the old, then the new one)\n";

struct TOptions
{
    std::string command;
    std::string file;
    std::string format;
    std::optional<std::string> output;
    std::string codepage = DefaultAnsiCodePage;
    bool passwordStdin = false;
};

[[noreturn]] void UsageError(const std::string& Reason)
{
    throw ECliError(Reason + " (see pardolin-cli --help)", 2);
}

[[noreturn]] void FileError(const std::string& FileName, const std::string& Reason)
{
    throw ECliError("\"" + FileName + "\": " + Reason, 1);
}

enum class TInfo { None, Help, Version };

// --help or -h as an option, or help as the command; or --version. An option's value
// and a file name are never taken for either: "verify help" verifies the file help.
TInfo AskedForInfo(int argc, char** argv)
{
    bool command = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return command && i + 1 < argc && std::string(argv[i + 1]) == "help" ? TInfo::Help : TInfo::None;
        if (arg == "--help" || arg == "-h")
            return TInfo::Help;
        if (arg == "--version")
            return TInfo::Version;
        if (arg == "--format" || arg == "--output" || arg == "--codepage") {
            ++i; // its value
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            continue;
        if (command && arg == "help")
            return TInfo::Help;
        command = false;
    }
    return TInfo::None;
}

TOptions ParseArguments(int argc, char** argv)
{
    TOptions o;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasValue = true;
            }
        }
        auto takeValue = [&]() -> std::string {
            if (hasValue)
                return value;
            if (i + 1 >= args.size())
                UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--format") {
            o.format = takeValue();
        } else if (arg == "--output") {
            o.output = takeValue();
        } else if (arg == "--codepage") {
            o.codepage = takeValue();
        } else if (arg == "--password-stdin" && !hasValue) {
            o.passwordStdin = true;
        } else if (arg.rfind("--password", 0) == 0) {
            UsageError("a password is never taken as an argument; use --password-stdin");
        } else if (arg == "--") {
            positional.insert(positional.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty())
        UsageError("no command given");
    o.command = positional[0];
    static const char* const commands[] = {"list", "export", "import", "passwd", "verify"};
    bool known = false;
    for (const char* c : commands)
        known = known || o.command == c;
    if (!known)
        UsageError("unknown command " + o.command);
    if (positional.size() < 2)
        UsageError(o.command + " needs a file");
    if (positional.size() > 2)
        UsageError("too many arguments");
    o.file = positional[1];
    const bool converts = o.command == "export" || o.command == "import";
    if (converts && o.format != "json" && o.format != "csv")
        UsageError(o.command + " needs --format json or --format csv");
    if (!converts && !o.format.empty())
        UsageError("--format is for export and import only");
    if (!converts && o.output)
        UsageError("--output is for export and import only");
    if (o.command == "import" && !o.output)
        UsageError("import needs --output FILE");
    if (o.output && o.output->empty())
        UsageError("--output needs a file name");
    return o;
}

class TPasswords
{
public:
    explicit TPasswords(const TOptions& Options) : FOptions(Options) {}

    AnsiString Existing(const std::string& FileName)
    {
        if (FOptions.passwordStdin)
            return Convert(ReadPasswordLine(STDIN_FILENO), FileName);
        return Convert(AskPassword("Password for " + FileName + ": "), FileName);
    }

    AnsiString New(const std::string& FileName)
    {
        AnsiString password;
        if (FOptions.passwordStdin) {
            password = Convert(ReadPasswordLine(STDIN_FILENO), FileName);
        } else {
            std::string first = AskPassword("New password for " + FileName + ": ");
            std::string second = AskPassword("Repeat the new password: ");
            const bool same = first == second;
            SecureWipe(second);
            if (!same) {
                SecureWipe(first);
                FileError(FileName, "the passwords entered do not match; nothing was written");
            }
            password = Convert(std::move(first), FileName);
            SecureWipe(first);
        }
        if (password.empty())
            std::cerr << "pardolin-cli: warning: with an empty password the document is saved unencrypted\n";
        return password;
    }

private:
    static AnsiString Convert(std::string Typed, const std::string& FileName)
    {
        auto password = Utf8ToAnsi(Typed);
        SecureWipe(Typed);
        if (!password)
            FileError(FileName, "the password holds characters that the code page " +
                                    AnsiCodePage().toStdString() + " cannot store");
        return std::move(*password);
    }

    const TOptions& FOptions;
};

// Wipes a password when it goes out of scope.
struct TSecret
{
    AnsiString text;
    ~TSecret() { SecureWipe(text); }
};

// A pipe (process substitution gives one) cannot seek, so the document is read whole into
// memory before it is read from there; the errors read as LoadDocumentFile's, naming the file.
// The open of a named pipe waits for its writer, as cat's does: one that is still starting
// would otherwise be taken for an empty document.
void LoadThroughPipe(const std::string& FileName, TEntryTree& Tree, TPasswords& Passwords)
{
    const std::string quoted = "\"" + FileName + "\"";
    try {
        TDirectMemoryStream bytes;
        {
            struct TDescriptor
            {
                int fd;
                ~TDescriptor() { ::close(fd); }
            };
            const TDescriptor pipe{::open(FileName.c_str(), O_RDONLY | O_CLOEXEC)};
            if (pipe.fd < 0)
                throw EFOpenError("Cannot open file " + quoted + ". " + std::strerror(errno));
            constexpr std::size_t piece = 65536;
            for (;;) {
                const std::int64_t at = bytes.Size();
                const ssize_t got = ::read(pipe.fd, bytes.WritePointer(piece), piece);
                const int error = errno;
                bytes.SetSize(at + std::max<ssize_t>(got, 0));
                if (got < 0 && error == EINTR)
                    continue;
                if (got < 0)
                    throw EReadError(std::string("Stream read error: ") + std::strerror(error));
                if (got == 0)
                    break;
                // No document is larger; an endless writer is not read until memory runs out.
                if (bytes.Size() > std::numeric_limits<std::int32_t>::max())
                    throw EDocumentFormatError("the file is too large to be a Pardolin document");
            }
        }
        TSecret password{Passwords.Existing(FileName)};
        ReadDocument(bytes, Tree, password.text);
    } catch (const EFOpenError&) {
        Tree.Clear();
        throw; // names the file already
    } catch (const EDocumentFormatError& e) {
        throw EDocumentFormatError("Cannot read " + quoted + ": " + e.what());
    } catch (const EStreamError& e) {
        throw EReadError("Cannot read " + quoted + ": " + e.what());
    }
}

// What the name is decides the reading: a regular file is read as the window reads it, a
// pipe or socket whole first; a device and the like are refused before the password is
// asked (/dev/zero would be read to the size limit). A missing file and a directory get
// the file's own error.
void Load(const std::string& FileName, TEntryTree& Tree, TPasswords& Passwords)
{
    struct stat st
    {
    };
    if (::stat(FileName.c_str(), &st) == 0) {
        if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
            return LoadThroughPipe(FileName, Tree, Passwords);
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw ECliError("Cannot read \"" + FileName + "\": not a regular file", 1);
    }
    TSecret password{Passwords.Existing(FileName)};
    LoadDocumentFile(FileName, Tree, password.text);
}

void WriteAll(int Fd, std::string_view Text, const std::string& Name)
{
    std::size_t done = 0;
    while (done < Text.size()) {
        const ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            FileError(Name, n < 0 ? std::strerror(errno) : "short write");
        done += std::size_t(n);
    }
}

// The plain text goes to a new file only (mode 0600) and the file is removed again
// when it cannot be written whole.
void WriteNewFile(const std::string& FileName, std::string_view Text)
{
    const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            FileError(FileName, "the file exists already; it is not overwritten");
        FileError(FileName, std::strerror(errno));
    }
    try {
        WriteAll(fd, Text, FileName);
        if (::fsync(fd) != 0)
            FileError(FileName, std::strerror(errno));
        const int rc = ::close(fd);
        if (rc != 0)
            FileError(FileName, std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(FileName.c_str());
        throw;
    }
}

// Refuses an output that is there, before any password is asked. A symbolic link counts
// also when it points nowhere: the new file is not made through it (O_EXCL), nor the
// document's save.
void RefuseExisting(const std::string& FileName)
{
    struct stat st
    {
    };
    if (::lstat(FileName.c_str(), &st) == 0)
        FileError(FileName, "the file exists already; it is not overwritten");
}

int List(const TOptions& O, TPasswords& Passwords)
{
    TEntryTree tree;
    Load(O.file, tree, Passwords);
    const SecretString text = ListTree(tree);
    WriteAll(STDOUT_FILENO, text, "standard output");
    return 0;
}

int Export(const TOptions& O, TPasswords& Passwords)
{
    if (O.output)
        RefuseExisting(*O.output);
    TEntryTree tree;
    Load(O.file, tree, Passwords);
    const SecretString text = O.format == "json" ? ExportJson(tree) : ExportCsv(tree);
    std::cerr << "pardolin-cli: warning: the exported text is not encrypted\n";
    if (O.format == "csv") {
        const std::size_t broken = AccountsWithLineBreaks(tree);
        if (broken == 1)
            std::cerr << "pardolin-cli: warning: 1 account number holds a line break, which CSV cannot "
                         "carry back to an import; JSON can\n";
        else if (broken > 1)
            std::cerr << "pardolin-cli: warning: " << broken
                      << " account numbers hold line breaks, which CSV cannot carry back to an import; "
                         "JSON can\n";
    }
    if (O.output)
        WriteNewFile(*O.output, text);
    else
        WriteAll(STDOUT_FILENO, text, "standard output");
    return 0;
}

int Import(const TOptions& O, TPasswords& Passwords)
{
    const std::string& target = *O.output;
    RefuseExisting(target);
    TEntryTree tree;
    const SecretString text = ReadImportText(O.file); // its errors name the file
    try {
        if (O.format == "json")
            ImportJson(text, tree);
        else
            ImportCsv(text, tree);
    } catch (const ECliError& e) {
        if (e.Code != 1)
            throw;
        const std::string reason = e.what();
        throw ECliError("\"" + O.file + "\"" + (reason.rfind("line ", 0) == 0 ? ", " : ": ") + reason, 1);
    }
    TSecret password{Passwords.New(target)};
    SaveDocumentFile(target, tree, password.text, true);
    return 0;
}

// What tells one version of a file from another: a save that replaces the file makes a
// new one, and a write in place changes its times.
struct TFileVersion
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static TFileVersion Of(const std::string& FileName)
    {
        struct stat st
        {
        };
        if (::stat(FileName.c_str(), &st) != 0)
            return {};
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }

    bool operator==(const TFileVersion& Other) const
    {
        auto same = [](const timespec& A, const timespec& B) {
            return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
        };
        return device == Other.device && inode == Other.inode && size == Other.size &&
               same(modified, Other.modified) && same(changed, Other.changed);
    }
};

int Passwd(const TOptions& O, TPasswords& Passwords)
{
    // The document is written back where it was read: a pipe, say, is read but cannot be
    // replaced, and would fail only once both passwords had been asked.
    struct stat st
    {
    };
    if (::stat(O.file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        FileError(O.file, "not a regular file, which passwd could write back");
    // Taken before the read: a change that comes while the file is read is seen too.
    const TFileVersion read = TFileVersion::Of(O.file);
    TEntryTree tree;
    Load(O.file, tree, Passwords);
    TSecret password{Passwords.New(O.file)};
    // The new password may take a while to type. A save made meanwhile (by the window,
    // say) would be lost under the version read here.
    if (!(TFileVersion::Of(O.file) == read))
        FileError(O.file, "the file changed while the new password was being entered; nothing was written");
    SaveDocumentFile(O.file, tree, password.text);
    return 0;
}

int Verify(const TOptions& O, TPasswords& Passwords)
{
    TEntryTree tree;
    Load(O.file, tree, Passwords);
    const std::string line = O.file + ": the document opens (" + std::to_string(tree.Count()) +
                             (tree.Count() == 1 ? " entry" : " entries") + ")\n";
    WriteAll(STDOUT_FILENO, line, "standard output");
    return 0;
}

} // namespace

int RunCli(int argc, char** argv)
{
    try {
        switch (AskedForInfo(argc, argv)) {
        case TInfo::Help:
            WriteAll(STDOUT_FILENO, Usage, "standard output");
            return 0;
        case TInfo::Version:
            WriteAll(STDOUT_FILENO, std::string("pardolin-cli ") + PARDOLIN_VERSION + "\n", "standard output");
            return 0;
        case TInfo::None:
            break;
        }
        const TOptions options = ParseArguments(argc, argv);
        QString why;
        if (!SetAnsiCodePage(QString::fromLocal8Bit(options.codepage.c_str()), &why))
            UsageError(why.toLocal8Bit().toStdString());
        TPasswords passwords(options);
        if (options.command == "list")
            return List(options, passwords);
        if (options.command == "export")
            return Export(options, passwords);
        if (options.command == "import")
            return Import(options, passwords);
        if (options.command == "passwd")
            return Passwd(options, passwords);
        return Verify(options, passwords);
    } catch (const ECliError& e) {
        std::cerr << "pardolin-cli: " << e.what() << "\n";
        return e.Code;
    } catch (const std::bad_alloc&) {
        std::cerr << "pardolin-cli: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        // The store's messages name the file and hold no secret.
        std::cerr << "pardolin-cli: " << e.what() << "\n";
        return 1;
    }
}
