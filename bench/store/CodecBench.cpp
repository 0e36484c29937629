// The document codec on a document of 100,000 records in 1,000 folders (about 10 MB):
// a whole save (record stream, IDEA, temporary file, flush, rename) and a whole open
// (read, IDEA, strict check, tree). Each has its floor beside it, "_FileReadIdeaPass":
// reading the same number of bytes from a file plus one IDEA pass over them.
// "_NewProcess" times the same call as the first thing a new process does, whose every
// page of memory is new: what the command-line companion, or the window's first open,
// pays. The floor's buffers are taken outside its timing. The codec may use a second
// thread: its CPU time counts too.

#include "base/OxTools.h"
#include "platform/core/FileStream.h"
#include "store/DocumentFile.h"
#include "store/EntryTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const AnsiString Password = "benchmark password";

const std::string BenchFileName =
    (std::filesystem::temp_directory_path() / ("pardolin-bench-" + std::to_string(::getpid()) + ".pdl"))
        .string();

const std::string& BenchFile()
{
    return BenchFileName;
}

void FillDocument(TEntryTree& Tree)
{
    for (int f = 0; f < 1000; ++f) {
        auto folder = std::make_unique<TEntryRec>();
        folder->IsFolder = true;
        folder->SiteName = "Folder " + std::to_string(f);
        TOxMTreeItem* node = Tree.AddEntry(nullptr, std::move(folder));
        for (int r = 0; r < 100; ++r) {
            const std::string n = std::to_string(f * 100 + r);
            auto e = std::make_unique<TEntryRec>();
            e->SiteName = "Site " + n;
            e->URL = "https://ex.org/" + n;
            e->UserName = "user" + n;
            e->Account = "A" + n;
            e->Password = "pw-" + n + "-x";
            e->Info = "Note " + n + "\r\nline";
            Tree.AddEntry(node, std::move(e));
        }
    }
}

TEntryTree& Document()
{
    static TEntryTree tree;
    if (tree.Count() == 0)
        FillDocument(tree);
    return tree;
}

std::int64_t SavedSize()
{
    static const std::int64_t size = [] {
        SaveDocumentFile(BenchFile(), Document(), Password);
        return std::int64_t(std::filesystem::file_size(BenchFile()));
    }();
    return size;
}

void DocumentSave(benchmark::State& State)
{
    TEntryTree& tree = Document();
    for (auto _ : State)
        SaveDocumentFile(BenchFile(), tree, Password);
    State.SetBytesProcessed(State.iterations() * SavedSize());
}

void DocumentOpen(benchmark::State& State)
{
    SavedSize();
    for (auto _ : State) {
        auto tree = std::make_unique<TEntryTree>();
        LoadDocumentFile(BenchFile(), *tree, Password);
        benchmark::DoNotOptimize(tree->Count());
        State.PauseTiming(); // releasing the tree, its pools included, is not part of the open
        tree.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * SavedSize());
}

void FileReadIdeaPass(benchmark::State& State)
{
    const std::int64_t size = SavedSize();
    // Buffers taken once, so the floor holds nothing but the read and the cipher.
    TDirectMemoryStream bytes, out;
    bytes.SetSize(size);
    out.SetSize((size + 7) / 8 * 8);
    for (auto _ : State) {
        TFileStream file(BenchFile(), fmOpenRead | fmShareDenyWrite);
        file.ReadBuffer(bytes.Memory(), std::int32_t(size));
        bytes.SetPosition(0);
        out.SetPosition(0);
        DecipherDocument(bytes, out, Password);
        benchmark::DoNotOptimize(out.Memory());
    }
    State.SetBytesProcessed(State.iterations() * size);
}

double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// A new process of this program, started by SecondsInNewProcess, does the one call it
// was started for before anything else, hands back the seconds it took and ends.
const bool NewProcessChild = [] {
    const char* call = std::getenv("PARDOLIN_CODEC_BENCH_CALL");
    const char* file = std::getenv("PARDOLIN_CODEC_BENCH_FILE");
    const char* fd = std::getenv("PARDOLIN_CODEC_BENCH_FD");
    if (call == nullptr || file == nullptr || fd == nullptr)
        return false;
    double seconds = -1;
    try {
        auto* tree = new TEntryTree; // left to the process's end: releasing is not timed
        if (std::string(call) == "save") {
            FillDocument(*tree);
            const auto start = std::chrono::steady_clock::now();
            SaveDocumentFile(file, *tree, Password);
            seconds = SecondsSince(start);
        } else {
            const auto start = std::chrono::steady_clock::now();
            LoadDocumentFile(file, *tree, Password);
            seconds = SecondsSince(start);
            benchmark::DoNotOptimize(tree->Count());
        }
    } catch (...) {
    }
    (void)!::write(std::atoi(fd), &seconds, sizeof seconds);
    ::_exit(0);
}();

// The seconds that Call ("save" or "open") took in a new process of this program, or
// a negative value when it failed.
double SecondsInNewProcess(const char* Call)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::setenv("PARDOLIN_CODEC_BENCH_CALL", Call, 1);
        ::setenv("PARDOLIN_CODEC_BENCH_FILE", BenchFile().c_str(), 1);
        ::setenv("PARDOLIN_CODEC_BENCH_FD", std::to_string(fds[1]).c_str(), 1);
        ::execl("/proc/self/exe", "bench_store", static_cast<char*>(nullptr));
        ::_exit(1);
    }
    ::close(fds[1]);
    double seconds = -1;
    if (child < 0 || ::read(fds[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    ::close(fds[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return seconds;
}

void InNewProcess(benchmark::State& State, const char* Call)
{
    SavedSize();
    for (auto _ : State) {
        const double seconds = SecondsInNewProcess(Call);
        if (seconds < 0) {
            State.SkipWithError("the new process failed");
            break;
        }
        State.SetIterationTime(seconds);
    }
    State.SetBytesProcessed(State.iterations() * SavedSize());
}

void DocumentSaveNewProcess(benchmark::State& State)
{
    InNewProcess(State, "save");
}

void DocumentOpenNewProcess(benchmark::State& State)
{
    InNewProcess(State, "open");
}

struct TCleanUp
{
    ~TCleanUp() { std::filesystem::remove(BenchFile()); }
} CleanUp;

} // namespace

BENCHMARK(DocumentSave)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FileReadIdeaPass)->Name("DocumentSave_FileReadIdeaPass")->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentSaveNewProcess)
    ->Name("DocumentSave_NewProcess")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentOpen)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FileReadIdeaPass)->Name("DocumentOpen_FileReadIdeaPass")->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentOpenNewProcess)
    ->Name("DocumentOpen_NewProcess")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
