// pardolin-cli as users run it: the real executable, in a session of its own (no
// controlling terminal unless the test gives it one).

#include "base/OxTools.h"
#include "cli/CliInput.h"
#include "cli/CliMain.h"
#include "store/DocumentFile.h"
#include "store/EntryTree.h"
#include "support/TestAllocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

struct Result
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program with Args, feeding Input on its standard input. With a terminal
// (the slave side of a pseudo-terminal) the program gets it as its controlling
// terminal; Master then talks to it.
Result RunCli(const std::vector<std::string>& Args, const std::string& Input, const char* Terminal = nullptr)
{
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (Terminal != nullptr) {
            const int tty = open(Terminal, O_RDWR); // becomes the controlling terminal
            if (tty < 0)
                _exit(99);
        }
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        std::vector<char*> argv;
        std::string program = PARDOLIN_CLI;
        argv.push_back(program.data());
        std::vector<std::string> copy = Args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(98);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    if (!Input.empty())
        (void)!write(in[1], Input.data(), Input.size());
    close(in[1]);
    Result r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, std::size_t(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// A pseudo-terminal: the test talks through Master, the program gets Slave as its terminal.
void OpenTerminal(int& Master, std::string& Slave)
{
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(grantpt(Master), 0);
    ASSERT_EQ(unlockpt(Master), 0);
    Slave = ptsname(Master);
}

// What the terminal shows, appended to Seen until it holds Text (false when the terminal
// closed first) or, without Text, until the program has closed it.
bool ReadTerminal(int Master, std::string& Seen, const char* Text = nullptr)
{
    char buffer[256];
    while (Text == nullptr || Seen.find(Text) == std::string::npos) {
        const ssize_t n = read(Master, buffer, sizeof buffer);
        if (n <= 0)
            return Text == nullptr;
        Seen.append(buffer, std::size_t(n));
    }
    return true;
}

// Runs the program with a pseudo-terminal as its controlling terminal while User, in a
// child of the test, plays the user at the terminal's other side (Master) and returns its
// exit status; UserStatus gets that status, or -1 when User did not exit normally.
Result RunCliAtTerminal(const std::vector<std::string>& Args, const std::function<int(int Master)>& User,
                        int& UserStatus)
{
    UserStatus = -1;
    int master = -1;
    std::string slave;
    OpenTerminal(master, slave);
    if (master < 0)
        return {};
    const pid_t user = fork();
    if (user == 0)
        _exit(User(master));
    const Result r = RunCli(Args, "", slave.c_str());
    close(master);
    int status = 0;
    waitpid(user, &status, 0);
    if (WIFEXITED(status))
        UserStatus = WEXITSTATUS(status);
    return r;
}

std::string PlainStream(const std::string& file, const std::string& password)
{
    TEntryTree tree;
    LoadDocumentFile(file, tree, password);
    TDirectMemoryStream s;
    tree.SaveToStream(s);
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

const std::string SampleJson = R"({"format": "pardolin", "version": 1, "entries": [
  {"type": "folder", "name": "Web", "children": [
    {"type": "record", "name": "Mail", "url": "https://mail.example", "username": "bob",
     "account": "12-34", "password": "hunter2", "info": "line one\r\nline two"},
    {"type": "folder", "flag": 3, "name": "Old", "children": []}]},
  {"type": "record", "name": "Bank", "url": "", "username": "alice", "account": "", "password": "pin",
   "info": "", "children": [{"type": "record", "name": "Card", "password": "1234"}]}]})";

class CliProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("pardolin-cli-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        WriteFile(Path("sample.json"), SampleJson);
        const Result r = RunCli({"import", Path("sample.json"), "--format", "json", "--output",
                                 Path("doc.pdl"), "--password-stdin"},
                                "s3cret\n");
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

TEST_F(CliProgram, ListShowsTheTreeWithSecretsMasked)
{
    const Result r = RunCli({"list", Path("doc.pdl"), "--password-stdin"}, "s3cret\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Web/\n"
                     "  Mail | https://mail.example | bob | ****** | ****** | line one line two\n"
                     "  Old/\n"
                     "Bank |  | alice | ****** | ****** | \n"
                     "  Card |  |  | ****** | ****** | \n");
    EXPECT_EQ(r.out.find("hunter2"), std::string::npos);
}

TEST_F(CliProgram, JsonExportThenImportReproducesTheRecordStream)
{
    const Result e = RunCli({"export", Path("doc.pdl"), "--format", "json", "--password-stdin"}, "s3cret\n");
    ASSERT_EQ(e.code, 0) << e.err;
    EXPECT_NE(e.err.find("not encrypted"), std::string::npos);
    EXPECT_NE(e.out.find("\"password\": \"hunter2\""), std::string::npos);
    WriteFile(Path("again.json"), e.out);
    const Result i = RunCli(
        {"import", Path("again.json"), "--format=json", "--output", Path("again.pdl"), "--password-stdin"},
        "other\n");
    ASSERT_EQ(i.code, 0) << i.err;
    EXPECT_EQ(PlainStream(Path("again.pdl"), "other"), PlainStream(Path("doc.pdl"), "s3cret"));
}

TEST_F(CliProgram, CsvExportToANewFileOnly)
{
    const std::string out = Path("out.csv");
    Result r = RunCli({"export", Path("doc.pdl"), "--format", "csv", "--output", out, "--password-stdin"},
                      "s3cret\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ((std::filesystem::status(out).permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string csv = ReadFile(out);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"");
    EXPECT_NE(csv.find("\"Root/Web\",\"Mail\",\"bob\",\"hunter2\",\"https://mail.example\","
                       "\"line one\r\nline two\r\nAccount number: 12-34\""),
              std::string::npos);

    r = RunCli({"export", Path("doc.pdl"), "--format", "csv", "--output", out, "--password-stdin"},
               "s3cret\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(out), std::string::npos);
    EXPECT_EQ(ReadFile(out), csv);

    WriteFile(Path("keepass.csv"), csv);
    r = RunCli({"import", Path("keepass.csv"), "--format", "csv", "--output", Path("fromcsv.pdl"),
                "--password-stdin"},
               "x\n");
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunCli({"list", Path("fromcsv.pdl"), "--password-stdin"}, "x\n");
    EXPECT_EQ(r.out, "Web/\n"
                     "  Mail | https://mail.example | bob | ****** | ****** | line one line two\n"
                     "Bank |  | alice | ****** | ****** | \n"
                     "Bank/\n"
                     "  Card |  |  | ****** | ****** | \n");
}

TEST_F(CliProgram, PasswdReEnciphersUnderTheNewPassword)
{
    const std::string before = PlainStream(Path("doc.pdl"), "s3cret");
    Result r = RunCli({"passwd", Path("doc.pdl"), "--password-stdin"}, "s3cret\nn3w\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(PlainStream(Path("doc.pdl"), "n3w"), before);
    EXPECT_EQ(RunCli({"verify", Path("doc.pdl"), "--password-stdin"}, "s3cret\n").code, 1);

    // A wrong old password changes nothing.
    const std::string file = ReadFile(Path("doc.pdl"));
    r = RunCli({"passwd", Path("doc.pdl"), "--password-stdin"}, "wrong\nother\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadFile(Path("doc.pdl")), file);
}

// Another program saves the document while passwd waits for the new password: by a
// new file put in its place (as the window saves), or by writing the file itself.
TEST_F(CliProgram, PasswdLeavesAFileSavedMeanwhileAsItIs)
{
    Result r = RunCli({"import", Path("sample.json"), "--format", "json", "--output", Path("other.pdl"),
                       "--password-stdin"},
                      "other\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string saved = ReadFile(Path("other.pdl"));
    const std::string original = ReadFile(Path("doc.pdl"));
    for (const bool inPlace : {false, true}) {
        WriteFile(Path("doc.pdl"), original);
        int typed = -1;
        r = RunCliAtTerminal(
            {"passwd", Path("doc.pdl")},
            [&](int Master) {
                std::string seen;
                if (!ReadTerminal(Master, seen, "Password for"))
                    return 1;
                (void)!write(Master, "s3cret\n", 7);
                if (!ReadTerminal(Master, seen, "New password for"))
                    return 1;
                if (inPlace) {
                    WriteFile(Path("doc.pdl"), saved);
                } else {
                    WriteFile(Path("doc.new"), saved);
                    std::filesystem::rename(Path("doc.new"), Path("doc.pdl"));
                }
                (void)!write(Master, "n3w\n", 4);
                if (!ReadTerminal(Master, seen, "Repeat the new password"))
                    return 1;
                (void)!write(Master, "n3w\n", 4);
                ReadTerminal(Master, seen);
                return 0;
            },
            typed);
        ASSERT_EQ(typed, 0) << "the prompts did not come";
        EXPECT_EQ(r.code, 1) << (inPlace ? "written in place" : "replaced");
        EXPECT_NE(r.err.find(Path("doc.pdl")), std::string::npos) << r.err;
        EXPECT_TRUE(ReadFile(Path("doc.pdl")) == saved) << (inPlace ? "written in place" : "replaced");
    }
}

TEST_F(CliProgram, VerifyAndReadFailuresGiveOneLineNamingTheFile)
{
    Result r = RunCli({"verify", Path("doc.pdl"), "--password-stdin"}, "s3cret\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("5 entries"), std::string::npos) << r.out;

    WriteFile(Path("junk.pdl"), "not a document, just text");
    struct Case
    {
        std::string file;
        std::string password;
    };
    for (const Case& c : {Case{Path("doc.pdl"), "WRONGPW"}, Case{Path("junk.pdl"), "WRONGPW"},
                          Case{Path("missing.pdl"), "WRONGPW"}, Case{dir.string(), "WRONGPW"}}) {
        for (const char* command : {"verify", "list"}) {
            r = RunCli({command, c.file, "--password-stdin"}, c.password + "\n");
            EXPECT_EQ(r.code, 1) << command << " " << c.file;
            EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_EQ(r.err.find("WRONGPW"), std::string::npos);
            EXPECT_TRUE(r.out.empty());
        }
    }
}

// A document through a pipe, as process substitution gives it (/dev/fd/N): read whole, and
// its failures read as those of the same bytes in a file. A device is refused before the
// password is asked.
TEST_F(CliProgram, DocumentsArriveThroughPipesButNotFromDevices)
{
    WriteFile(Path("junk.pdl"), "not a document, just text");
    struct Case
    {
        const char* file;
        const char* password;
        int code;
    };
    for (const Case& c : {Case{"doc.pdl", "s3cret", 0}, Case{"doc.pdl", "WRONGPW", 1},
                          Case{"junk.pdl", "WRONGPW", 1}, Case{"junk.pdl", "", 1}}) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        const std::string bytes = ReadFile(Path(c.file));
        ASSERT_EQ(write(p[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); // fits in the pipe
        close(p[1]);
        const std::string piped = "/dev/fd/" + std::to_string(p[0]);
        const Result r = RunCli({"verify", piped, "--password-stdin"}, std::string(c.password) + "\n");
        close(p[0]);
        const Result file =
            RunCli({"verify", Path(c.file), "--password-stdin"}, std::string(c.password) + "\n");
        EXPECT_EQ(r.code, c.code) << c.file << " " << r.err;
        auto named = [](std::string Text, const std::string& Name) {
            for (std::size_t at = Text.find(Name); at != std::string::npos; at = Text.find(Name, at))
                Text.replace(at, Name.size(), "NAME");
            return Text;
        };
        EXPECT_EQ(named(r.out + r.err, piped), named(file.out + file.err, Path(c.file)));
    }
    // passwd writes the document back where it was: not to a pipe, refused before any password.
    {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        close(p[1]);
        const std::string piped = "/dev/fd/" + std::to_string(p[0]);
        const Result r = RunCli({"passwd", piped}, "");
        close(p[0]);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err, "pardolin-cli: \"" + piped + "\": not a regular file, which passwd could write back\n");
    }
    // Without a terminal and without --password-stdin: nothing is asked for before the refusal.
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        for (const bool stdinPassword : {true, false}) {
            std::vector<std::string> args = {"verify", device};
            if (stdinPassword)
                args.push_back("--password-stdin");
            const Result r = RunCli(args, "s3cret\n");
            EXPECT_EQ(r.code, 1) << device << " " << r.err;
            EXPECT_EQ(r.err,
                      "pardolin-cli: Cannot read \"" + std::string(device) + "\": not a regular file\n");
        }
    }
}

TEST_F(CliProgram, StandardOutputThatTakesNothingIsAFailure)
{
    // A full disk behind standard output: what the command had to say is lost, so it fails.
    const std::string doc = Path("doc.pdl");
    for (const std::string& command :
         std::vector<std::string>{"--help", "--version", "verify " + doc, "list " + doc, "export " + doc + " --format json"}) {
        SCOPED_TRACE(command);
        const std::string err = Path("err.txt");
        const std::string line = "printf 's3cret\\n' | " + std::string(PARDOLIN_CLI) + " " + command +
                                 " --password-stdin > /dev/full 2> " + err;
        const int status = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string message = ReadFile(err);
        EXPECT_NE(message.find("standard output"), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret"), std::string::npos);
    }
}

TEST_F(CliProgram, ACrashWritesNoCoreFileOfItsMemory)
{
    // The program's memory holds the password and every entry: a crash (here SIGQUIT, whose
    // default is a core dump) must not put it in a file, whatever limit it was started with.
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setrlimit(RLIMIT_CORE, &unlimited) != 0 || chdir(dir.c_str()) != 0)
            _exit(97);
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        execl(PARDOLIN_CLI, PARDOLIN_CLI, "verify", "doc.pdl", "--password-stdin", static_cast<char*>(nullptr));
        _exit(98);
    }
    close(in[0]);
    // Waits until the program reads its password: far into main, and still running.
    const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
    for (int i = 0; i < 1000 && ReadFile(syscall).rfind("0 0x0 ", 0) != 0; ++i)
        usleep(10000);
    ASSERT_EQ(ReadFile(syscall).rfind("0 0x0 ", 0), 0u) << "not reading standard input: " << ReadFile(syscall);
    kill(pid, SIGQUIT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(in[1]);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(WCOREDUMP(status));
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("core", 0), std::string::npos) << entry.path();
}

TEST_F(CliProgram, ImportFailuresWriteNothing)
{
    WriteFile(Path("bad.json"), "{\"format\": \"pardolin\", \"version\": 1,\n \"entries\": [{}]}");
    Result r = RunCli(
        {"import", Path("bad.json"), "--format", "json", "--output", Path("new.pdl"), "--password-stdin"},
        "x\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(Path("bad.json") + "\", line 2:"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("new.pdl")));

    // Text that is not UTF-8 at all: the reason names the file too.
    WriteFile(Path("latin1.json"), "{\"format\": \"pardolin\", \"version\": 1, \"entries\": [\"Caf\xE9\"]}");
    WriteFile(Path("latin1.csv"), "\"Group\",\"Title\"\r\n\"Root\",\"Caf\xE9\"\r\n");
    for (const char* format : {"json", "csv"}) {
        const std::string input = Path(std::string("latin1.") + format);
        r = RunCli({"import", input, "--format", format, "--output", Path("new.pdl"), "--password-stdin"},
                   "x\n");
        EXPECT_EQ(r.code, 1) << format;
        EXPECT_NE(r.err.find("\"" + input + "\""), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("new.pdl")));
    }

    // A zero character, which a document cannot store: the stored text would read back
    // cut there, so the import stops instead of saving something else.
    using namespace std::string_literals;
    WriteFile(Path("zero.csv"), "\"Group\",\"Title\",\"Password\"\r\n\"Root\",\"a\",\"SEC\0RET\"\r\n"s);
    r = RunCli(
        {"import", Path("zero.csv"), "--format", "csv", "--output", Path("new.pdl"), "--password-stdin"},
        "x\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\"" + Path("zero.csv") + "\", line 2:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("RET"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("new.pdl")));

    const std::string file = ReadFile(Path("doc.pdl"));
    r = RunCli(
        {"import", Path("sample.json"), "--format", "json", "--output", Path("doc.pdl"), "--password-stdin"},
        "x\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadFile(Path("doc.pdl")), file);
}

// A symbolic link at the output is an existing file, also one that points nowhere: refused
// before the password is asked (here there is no terminal to ask on), and left as it is.
TEST_F(CliProgram, ALinkAtTheOutputIsAnExistingFile)
{
    std::filesystem::create_symlink(Path("elsewhere/target.pdl"), Path("dangling.pdl"));
    std::filesystem::create_symlink(Path("sample.json"), Path("present.pdl"));
    for (const char* link : {"dangling.pdl", "present.pdl"}) {
        const std::vector<std::vector<std::string>> commands = {
            {"import", Path("sample.json"), "--format", "json", "--output", Path(link)},
            {"export", Path("doc.pdl"), "--format", "json", "--output", Path(link)}};
        for (const auto& command : commands) {
            const Result r = RunCli(command, "");
            EXPECT_EQ(r.code, 1) << command[0] << " " << link << " " << r.err;
            EXPECT_EQ(r.err, "pardolin-cli: \"" + Path(link) +
                                 "\": the file exists already; it is not overwritten\n");
        }
        EXPECT_TRUE(std::filesystem::is_symlink(Path(link)));
    }
    EXPECT_FALSE(std::filesystem::exists(Path("elsewhere")));
    EXPECT_EQ(ReadFile(Path("sample.json")), SampleJson);
}

// Neither format has a place for a zero byte: the reading stops at the first one, also in
// an endless input, and names its line.
TEST_F(CliProgram, ImportStopsAtTheFirstZeroByte)
{
    using namespace std::string_literals;
    WriteFile(Path("group.csv"), "\"Group\",\"Title\",\"Notes\"\r\n\"Root\",\"a\",\"one\r\ntwo\"\r\n"
                                 "\"Root\0\",\"b\",\"\"\r\n"s);
    struct Case
    {
        std::string input;
        const char* format;
        int line;
    };
    for (const Case& c :
         {Case{"/dev/zero", "csv", 1}, Case{"/dev/zero", "json", 1}, Case{Path("group.csv"), "csv", 4}}) {
        const Result r =
            RunCli({"import", c.input, "--format", c.format, "--output", Path("new.pdl"), "--password-stdin"},
                   "x\n");
        EXPECT_EQ(r.code, 1) << c.input << " " << c.format;
        EXPECT_NE(r.err.find("\"" + c.input + "\", line " + std::to_string(c.line) + ": "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("zero byte"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(Path("new.pdl")));
    }
}

// A file larger than the most an import reads is refused as it is opened, before any of its
// bytes are read. Sparse: it takes no room on the disk, and the hole after its text reads as
// zero bytes, which a reading would stop at with another reason.
TEST_F(CliProgram, ImportRefusesAFileTooLargeBeforeReadingIt)
{
    const std::string big = Path("big.txt");
    {
        std::ofstream(big, std::ios::binary) << "\"Group\",\"Title\"\r\n";
        std::error_code error;
        std::filesystem::resize_file(big, MaxImportBytes + 1, error);
        ASSERT_FALSE(error) << error.message();
    }
    for (const char* format : {"json", "csv"}) {
        const Result r = RunCli(
            {"import", big, "--format", format, "--output", Path("new.pdl"), "--password-stdin"}, "x\n");
        EXPECT_EQ(r.code, 1) << format;
        EXPECT_EQ(r.err, "pardolin-cli: \"" + big + "\": the file is too large to import\n") << format;
        EXPECT_FALSE(std::filesystem::exists(Path("new.pdl")));
    }
}

TEST_F(CliProgram, EmptyPasswordSavesUnencryptedWithAWarning)
{
    const Result r = RunCli({"import", Path("sample.json"), "--format", "json", "--output", Path("plain.pdl"),
                             "--password-stdin"},
                            "\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("unencrypted"), std::string::npos);
    EXPECT_NE(ReadFile(Path("plain.pdl")).find("hunter2"), std::string::npos);
    EXPECT_EQ(RunCli({"verify", Path("plain.pdl"), "--password-stdin"}, "\n").code, 0);
}

// Account numbers with line breaks come back from JSON only: a CSV export says how many
// there are, once, and still succeeds.
TEST_F(CliProgram, CsvExportWarnsOfAccountNumbersWithLineBreaks)
{
    WriteFile(Path("accounts.json"),
              R"({"format": "pardolin", "version": 1, "entries": [)"
              R"({"type": "folder", "name": "F", "children": [{"type": "record", "account": "12\n34"}]},)"
              R"({"type": "record", "account": "56\r"}, {"type": "record", "account": "78"}]})");
    Result r = RunCli({"import", Path("accounts.json"), "--format", "json", "--output", Path("accounts.pdl"),
                       "--password-stdin"},
                      "x\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string warning = "warning: 2 account numbers hold line breaks";
    struct Case
    {
        std::string file;
        const char* password;
        const char* format;
        bool warns;
    };
    for (const Case& c :
         {Case{Path("accounts.pdl"), "x", "csv", true}, Case{Path("accounts.pdl"), "x", "json", false},
          Case{Path("doc.pdl"), "s3cret", "csv", false}}) {
        r = RunCli({"export", c.file, "--format", c.format, "--password-stdin"},
                   std::string(c.password) + "\n");
        EXPECT_EQ(r.code, 0) << c.file << " " << c.format << " " << r.err;
        EXPECT_FALSE(r.out.empty());
        const std::size_t at = r.err.find(warning);
        EXPECT_EQ(at != std::string::npos, c.warns) << c.format << ": " << r.err;
        if (at != std::string::npos) {
            EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("JSON", at), std::string::npos) << r.err;
        }
    }
}

// A zero byte cannot be typed in the window, and ends the reading of a password line at
// once (also of an endless input): a usage error that does not show the password.
TEST_F(CliProgram, APasswordLineWithAZeroByteIsRefused)
{
    using namespace std::string_literals;
    for (const std::string& input : {"SECRET\0\n"s, "\0SECRET\n"s, "s3cret\0\n"s}) {
        const Result r = RunCli({"verify", Path("doc.pdl"), "--password-stdin"}, input);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("zero byte"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    const std::string line = std::string(PARDOLIN_CLI) + " verify " + Path("doc.pdl") +
                             " --password-stdin < /dev/zero 2> " + Path("err.txt");
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(ReadFile(Path("err.txt")).find("zero byte"), std::string::npos);
}

TEST_F(CliProgram, UsageErrorsExitWithTwo)
{
    const std::string doc = Path("doc.pdl");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", doc},
        {"list"},
        {"list", doc, "extra"},
        {"list", doc, "--password", "s3cret"},
        {"list", doc, "--password=s3cret"},
        {"list", doc, "--bogus"},
        {"list", doc, "--format", "json"},
        {"verify", doc, "--output", "x"},
        {"export", doc},
        {"export", doc, "--format", "xml"},
        {"import", Path("sample.json"), "--format", "json"},
        {"export", doc, "--format"},
        {"list", doc, "--codepage", "no-such-code-page", "--password-stdin"},
    };
    for (const auto& args : cases) {
        const Result r = RunCli(args, "s3cret\n");
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_EQ(r.code, 2) << line << r.err;
        EXPECT_FALSE(r.err.empty()) << line;
        EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << line;
    }
    // A code page refused says why.
    const Result utf8 = RunCli({"list", doc, "--codepage", "UTF-8", "--password-stdin"}, "s3cret\n");
    EXPECT_EQ(utf8.code, 2);
    EXPECT_NE(utf8.err.find("UTF-8 is not a single-byte code page"), std::string::npos) << utf8.err;
    const Result help = RunCli({"--help"}, "");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: pardolin-cli"), std::string::npos);
}

TEST_F(CliProgram, HelpIsAskedForOnlyAsAnOptionOrAsTheCommand)
{
    for (const auto& args : {std::vector<std::string>{"help"}, {"-h"}, {"list", Path("doc.pdl"), "--help"}}) {
        const Result r = RunCli(args, "");
        EXPECT_EQ(r.code, 0) << args.back();
        EXPECT_NE(r.out.find("usage: pardolin-cli"), std::string::npos) << args.back();
    }
    for (const auto& args : {std::vector<std::string>{"--version"}, {"verify", Path("doc.pdl"), "--version"}}) {
        const Result r = RunCli(args, "");
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(std::regex_match(r.out, std::regex("pardolin-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
    }

    // Files and option values that are spelt like a request for help are still files.
    WriteFile(Path("help"), "not a document");
    WriteFile(Path("-h"), "not a document");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    struct Case
    {
        std::vector<std::string> args;
        int code;
    };
    for (const Case& c :
         {Case{{"verify", "help", "--password-stdin"}, 1},
          Case{{"verify", "--password-stdin", "--", "-h"}, 1},
          Case{{"list", "doc.pdl", "--codepage", "help", "--password-stdin"}, 2},
          Case{{"export", "doc.pdl", "--format", "json", "--output", "help", "--password-stdin"}, 1}}) {
        const Result r = RunCli(c.args, "s3cret\n");
        EXPECT_EQ(r.code, c.code) << c.args[1] << " " << c.args.back() << r.err;
        EXPECT_EQ(r.out.find("usage:"), std::string::npos) << r.out;
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(ReadFile(Path("help")), "not a document");
}

TEST_F(CliProgram, WithoutATerminalThePasswordIsNotAskedFor)
{
    const Result r = RunCli({"list", Path("doc.pdl")}, "s3cret\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--password-stdin"), std::string::npos);
    EXPECT_EQ(RunCli({"list", Path("doc.pdl"), "--password-stdin"}, "").code, 2); // no line at all
}

// The "user" types once the prompt shows, that is after echo was turned off, and then reads
// everything the terminal shows until the program has closed it. Pressing Ctrl-Z at the prompt
// first: the program runs alone in its session, so the terminal's stop signal does not stop it
// and it goes on reading; the user types once the program has set the terminal again (echo is
// turned on and then off, or stays on).
TEST_F(CliProgram, TerminalPasswordIsReadWithoutEcho)
{
    for (const bool suspendFirst : {false, true}) {
        int echoed = -1;
        const Result r = RunCliAtTerminal(
            {"verify", Path("doc.pdl")},
            [&](int Master) {
                std::string seen;
                if (!ReadTerminal(Master, seen, "Password for"))
                    return 1;
                if (suspendFirst) {
                    (void)!write(Master, "\x1a", 1);
                    auto echoing = [&] {
                        termios t{};
                        return tcgetattr(Master, &t) == 0 && (t.c_lflag & ECHO) != 0;
                    };
                    for (int i = 0; i < 50 && !echoing(); ++i)
                        usleep(10000);
                    for (int i = 0; i < 200 && echoing(); ++i)
                        usleep(10000);
                }
                (void)!write(Master, "s3cret\n", 7);
                ReadTerminal(Master, seen);
                return seen.find("s3cret") == std::string::npos ? 0 : 2;
            },
            echoed);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(echoed, 0) << "the password was echoed" << (suspendFirst ? " after Ctrl-Z" : "");
    }
}

// Input that ends without a line break at the prompt (Ctrl-D, twice after some text): the
// program moves to a new line itself, so that what follows does not stand after the prompt;
// after a typed line break (echoed) it adds none. A zero byte is refused at the terminal too.
TEST_F(CliProgram, TerminalInputThatEndsWithoutALineBreakEndsTheLine)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string typed;
        int code;
        const char* message;
    };
    for (const Case& c :
         {Case{"\x04", 2, "no password was typed"}, Case{"s3cret\x04\x04", 0, ""}, Case{"s3cret\n", 0, ""},
          Case{"SECRET\0\x04\x04"s, 2, "zero byte"}, Case{"SECRET\0TOO\n"s, 2, "zero byte"}}) {
        int typed = -1;
        const Result r = RunCliAtTerminal(
            {"verify", Path("doc.pdl")},
            [&](int Master) {
                std::string seen;
                if (!ReadTerminal(Master, seen, "Password for"))
                    return 1;
                (void)!write(Master, c.typed.data(), c.typed.size());
                ReadTerminal(Master, seen);
                const std::size_t prompt = seen.find(": ", seen.find("Password for"));
                return seen.substr(prompt + 2) == "\r\n" ? 0 : 2;
            },
            typed);
        EXPECT_EQ(typed, 0) << "not one line break after the prompt: " << r.err;
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
    }
}

TEST_F(CliProgram, TypedPasswordsAreWipedBeforeTheirMemoryIsFreed)
{
    // The program runs in a child of the test with a pseudo-terminal as its controlling
    // terminal; the test types a new password, long enough to live on the heap, twice.
    int master = -1;
    std::string slave;
    ASSERT_NO_FATAL_FAILURE(OpenTerminal(master, slave));
    const std::string json = Path("sample.json");
    const std::string target = Path("typed.pdl");
    static const char typed[] = "correct-horse-battery-staple-0123456789";
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (open(slave.c_str(), O_RDWR) < 0)
            _exit(99);
        std::string args[] = {"pardolin-cli", "import", json, "--format", "json", "--output", target};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                        args[4].data(), args[5].data(), args[6].data(), nullptr};
        const TFreedSecretWatch watch("battery-staple-0"); // a piece of typed[] the test never holds
        const int code = ::RunCli(7, argv);
        _exit(code != 0 ? 10 + code : watch.FreedUnwiped() ? 3 : 0);
    }
    std::string seen;
    for (const char* prompt : {"New password for", "Repeat the new password"}) {
        ReadTerminal(master, seen, prompt);
        (void)!write(master, typed, sizeof typed - 1);
        (void)!write(master, "\n", 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "a freed buffer still held the typed password";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(PlainStream(target, typed), PlainStream(Path("doc.pdl"), "s3cret"));
}

TEST_F(CliProgram, APasswordTheCodePageCannotHoldIsWipedBeforeItIsRefused)
{
    // Read from standard input in a child of the test; the conversion gives up at the last
    // character, after it has converted the rest.
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    static const char line[] = "LONGSECRETPASSWORD-xyz\xE2\x98\x83\n"; // ends with a snowman
    ASSERT_EQ(write(in[1], line, sizeof line - 1), ssize_t(sizeof line - 1));
    close(in[1]);
    const std::string json = Path("sample.json");
    const std::string target = Path("refused.pdl");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        std::string args[] = {"pardolin-cli", "import",   json,   "--format",
                              "json",         "--output", target, "--password-stdin"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                        args[5].data(), args[6].data(), args[7].data(), nullptr};
        const TFreedSecretWatch watch("SECRETPASSWORD-x");
        const int code = ::RunCli(8, argv);
        _exit(watch.FreedUnwiped() ? 3 : code);
    }
    close(in[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "a freed buffer still held the refused password";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
