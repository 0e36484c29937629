// Opening a document of 100,000 records in 1,000 folders (about 10 MB) in the main window:
// LoadDocument with the password typed, the record tree and the view built, the first paint.
// Beside it the codec alone (read, IDEA, strict check, record tree) and, as the peer, the same
// codec open followed by filling a QTreeWidget with the same entries and its first paint.
// The window and the peer are shown on the offscreen platform at the same size.

#include "app/LogoMain.h"
#include "app/frmPassword.h"
#include "platform/gui/services/TestDialogs.h"
#include "store/DocumentFile.h"
#include "store/EntryTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const AnsiString Password = "benchmark password";
constexpr int Folders = 1000;
constexpr int RecordsPerFolder = 100;

QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void FillDocument(TEntryTree& Tree)
{
    for (int f = 0; f < Folders; ++f) {
        auto folder = std::make_unique<TEntryRec>();
        folder->IsFolder = true;
        folder->SiteName = "Folder " + std::to_string(f);
        TOxMTreeItem* node = Tree.AddEntry(nullptr, std::move(folder));
        for (int r = 0; r < RecordsPerFolder; ++r) {
            const std::string n = std::to_string(f * RecordsPerFolder + r);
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

// The document file, written once.
const std::string& BenchFile()
{
    static const std::string name = [] {
        std::string file =
            (std::filesystem::path(Scratch().path().toStdString()) / "bench.pdl").string();
        TEntryTree tree;
        FillDocument(tree);
        SaveDocumentFile(file, tree, Password);
        tree.Clear();
        return file;
    }();
    return name;
}

void SetBytes(benchmark::State& State)
{
    State.SetBytesProcessed(State.iterations() * std::int64_t(std::filesystem::file_size(BenchFile())));
    State.counters["entries"] = double(Folders * (RecordsPerFolder + 1));
}

void DocumentOpen(benchmark::State& State)
{
    const QString name = QString::fromStdString(BenchFile());
    TTestDialogs dialogs;
    TLogoAppForm form(dialogs);
    TPasswordDlg passwordDlg(dialogs, &form);
    PasswordDlg = &passwordDlg;
    form.show();
    QApplication::processEvents();
    for (auto _ : State) {
        dialogs.AnswerForm([](QDialog& Dialog) {
            auto& dialog = static_cast<TPasswordDlg&>(Dialog);
            dialog.Password->setText(QString::fromStdString(Password));
            dialog.OKBtn->click();
        });
        if (!form.LoadDocument(name)) {
            State.SkipWithError("the document did not open");
            break;
        }
        form.OxTree->viewport()->repaint();
        benchmark::DoNotOptimize(form.OxTree->Items()->Count());
        State.PauseTiming(); // closing the document is not part of the open
        form.DocumentOpen = true;
        form.CloseBtnClick();
        dialogs.Asked.clear();
        State.ResumeTiming();
    }
    PasswordDlg = nullptr;
    SetBytes(State);
}

void DocumentOpenCodec(benchmark::State& State)
{
    for (auto _ : State) {
        TEntryTree tree;
        LoadDocumentFile(BenchFile(), tree, Password);
        benchmark::DoNotOptimize(tree.Count());
        State.PauseTiming();
        tree.Clear();
        State.ResumeTiming();
    }
    SetBytes(State);
}

QTreeWidgetItem* PeerItem(const TEntryRec& Entry, QTreeWidgetItem* Parent)
{
    QStringList texts{AnsiToQString(Entry.SiteName)};
    if (!Entry.IsFolder)
        for (const AnsiString* text :
             {&Entry.URL, &Entry.UserName, &Entry.Account, &Entry.Password, &Entry.Info})
            texts << AnsiToQString(*text);
    return Parent != nullptr ? new QTreeWidgetItem(Parent, texts) : new QTreeWidgetItem(texts);
}

// The peer as a careful user of it fills it: children made under detached top-level items, which
// then join the widget in one call.
void DocumentOpen_QTreeWidget(benchmark::State& State)
{
    QTreeWidget peer;
    peer.setColumnCount(6);
    peer.resize(440, 250);
    peer.show();
    QApplication::processEvents();
    for (auto _ : State) {
        TEntryTree tree;
        LoadDocumentFile(BenchFile(), tree, Password);
        QList<QTreeWidgetItem*> top;
        for (std::int32_t f = 0; f < tree.Root()->List.Count(); ++f) {
            const auto* folderNode = static_cast<const TOxMTreeItem*>(tree.Root()->List.Get(f));
            QTreeWidgetItem* folder = PeerItem(*TEntryTree::Entry(folderNode), nullptr);
            for (std::int32_t r = 0; r < folderNode->List.Count(); ++r)
                PeerItem(*TEntryTree::Entry(static_cast<const TOxMTreeItem*>(folderNode->List.Get(r))),
                         folder);
            top << folder;
        }
        peer.addTopLevelItems(top);
        peer.viewport()->repaint();
        benchmark::DoNotOptimize(peer.topLevelItemCount());
        State.PauseTiming();
        peer.clear();
        tree.Clear();
        State.ResumeTiming();
    }
    SetBytes(State);
}

BENCHMARK(DocumentOpenCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentOpen_QTreeWidget)->Unit(benchmark::kMillisecond);

// The console output, then the open in the window against its two references.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    TRatioReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs) {
            if (run.error_occurred)
                continue;
            // With repetitions only the median stands for a benchmark; without, its one run.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median")
                continue;
            FTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto time = [this](const char* Name) {
            const auto it = FTimes.find(Name);
            return it == FTimes.end() ? 0.0 : it->second;
        };
        const double window = time("DocumentOpen");
        const double codec = time("DocumentOpenCodec");
        const double peer = time("DocumentOpen_QTreeWidget");
        if (window > 0 && codec > 0)
            std::printf("DocumentOpen / DocumentOpenCodec        = %.2f (goal: at most 3)\n", window / codec);
        if (window > 0 && peer > 0)
            std::printf("DocumentOpen / DocumentOpen_QTreeWidget = %.2f (goal: below 1)\n", window / peer);
    }

private:
    std::map<std::string, double> FTimes;
};

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window keeps its recent files and folders in the settings: not the user's own.
    QTemporaryDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    // The ratios go with the console format; any other format is written as the flags ask.
    bool console = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 &&
            std::strcmp(argv[i] + 19, "console") != 0)
            console = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchFile();
    TRatioReporter reporter;
    if (console)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
