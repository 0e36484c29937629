// The document codec on a document of 100,000 records in 1,000 folders (about 10 MB):
// a whole save (record stream, IDEA, temporary file, flush, rename) and a whole open
// (read, IDEA, strict check, tree). Each has its floor beside it, "_FileReadIdeaPass":
// reading the same number of bytes from a file plus one IDEA pass over them.

#include "base/OxTools.h"
#include "platform/core/FileStream.h"
#include "store/DocumentFile.h"
#include "store/EntryTree.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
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
        TEntryTree tree;
        LoadDocumentFile(BenchFile(), tree, Password);
        benchmark::DoNotOptimize(tree.Count());
        State.PauseTiming(); // releasing the tree is not part of the open
        tree.Clear();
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

struct TCleanUp
{
    ~TCleanUp() { std::filesystem::remove(BenchFile()); }
} CleanUp;

} // namespace

BENCHMARK(DocumentSave)->Unit(benchmark::kMillisecond);
BENCHMARK(FileReadIdeaPass)->Name("DocumentSave_FileReadIdeaPass")->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(FileReadIdeaPass)->Name("DocumentOpen_FileReadIdeaPass")->Unit(benchmark::kMillisecond);
