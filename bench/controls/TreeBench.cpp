// The tree view's batch work beside QTreeWidget doing the same: populate (folders of 100
// records, six column texts each) inside one update batch, expand everything, scroll from
// the top to the end a page at a time, clear, and the heap the items hold. The argument is
// the number of folders; 100 and 1000 give 10,100 and 101,000 items, so the growth can be
// read off. Both widgets are shown on the offscreen platform with six columns. Before each
// timed step the caches are filled with other data (bench/support/Caches.h): 10,100 items
// would otherwise stay in the last-level cache from populating to the step, and 101,000 not;
// --warm-cache leaves them alone.

#include "bench/support/Caches.h"
#include "controls/OxTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A folder and its records make 101 items, the factor ItemCount relies on for the rates and the
// per-item figures.
constexpr int RecordsPerFolder = 100;
// Used for both widgets and matched by the cases of RecordText. With a larger value, the added
// columns would all get the text of its default branch.
constexpr int Columns = 6;

// Both the heap's chunks and the blocks it maps on their own (large blocks, slot pools).
std::int64_t HeapInUse()
{
    // The figures cover the whole process, not one widget, so callers read them before and after a
    // step and use the difference. mallinfo2 has size_t fields; the int fields of the older
    // mallinfo would wrap on a heap past 2 GiB.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

std::string Num(int I)
{
    return std::to_string(I);
}

// The six texts of a record, as the application's records hold them.
std::string RecordText(int Column, int I)
{
    switch (Column) {
    case 0:
        return "Site " + Num(I);
    case 1:
        return "https://www.example.com/login/" + Num(I);
    case 2:
        return "user" + Num(I);
    case 3:
        return "ACC-" + Num(I);
    case 4:
        return "pw-" + Num(I) + "-secret";
    default:
        return "Note for record " + Num(I);
    }
}

// Returns an empty tree that is already shown, so a benchmark that times filling it does not pay
// for making the widget. The six sections of 100 pixels add up to the 600 pixel width.
std::unique_ptr<TOxTree> NewTree()
{
    auto tree = std::make_unique<TOxTree>();
    tree->resize(600, 400);
    for (int c = 0; c < Columns; ++c)
        tree->HeaderSections().AddSection()->SetWidth(100);
    tree->SetShowColumns(true);
    tree->show();
    return tree;
}

void Populate(TOxTree& Tree, int Folders)
{
    // The batch has to be closed again at the end of the function. Both calls lie inside the timed
    // part of TreePopulate, so work put off until the batch closes is still counted there.
    Tree.SetIsUpdating(true);
    TOxTreeItems* items = Tree.Items();
    // The record number runs on across folders, which keeps the record texts distinct: record 5 of
    // folder 3 gets n = 305 and the text "Site 305".
    int n = 0;
    for (int f = 0; f < Folders; ++f) {
        TOxTreeItem* folder = items->AddItem(nullptr);
        folder->SetText("Folder " + Num(f));
        folder->SetImageIndex(0);
        folder->SetStateImageIndex(1);
        for (int r = 0; r < RecordsPerFolder; ++r, ++n) {
            TOxTreeItem* record = items->AddItem(folder);
            // Column 0 is the item's own text. Columns 1 to 5 go into ColumnText in that order, so
            // the first text added belongs to column 1.
            record->SetText(RecordText(0, n));
            record->SetImageIndex(2);
            for (int c = 1; c < Columns; ++c)
                record->ColumnText().Add(RecordText(c, n));
        }
    }
    Tree.SetIsUpdating(false);
}

// Matches NewTree in outer size, number of columns and being shown; the section widths stay at
// Qt's defaults.
std::unique_ptr<QTreeWidget> NewPeer()
{
    auto tree = std::make_unique<QTreeWidget>();
    tree->resize(600, 400);
    tree->setColumnCount(Columns);
    tree->show();
    return tree;
}

void PopulatePeer(QTreeWidget& Tree, int Folders)
{
    // This holds back painting only. The model still announces each inserted row to the view, and
    // that is part of what the peer's populate time contains.
    Tree.setUpdatesEnabled(false);
    int n = 0;
    for (int f = 0; f < Folders; ++f) {
        // Giving the parent to the constructor links the item at once and hands over its
        // ownership, so clearing or destroying the tree frees it and nothing is deleted here.
        auto* folder = new QTreeWidgetItem(&Tree);
        folder->setText(0, QString::fromStdString("Folder " + Num(f)));
        for (int r = 0; r < RecordsPerFolder; ++r, ++n) {
            auto* record = new QTreeWidgetItem(folder);
            for (int c = 0; c < Columns; ++c)
                record->setText(c, QString::fromStdString(RecordText(c, n)));
        }
    }
    Tree.setUpdatesEnabled(true);
}

// For 100 folders this is 100 * 101 = 10,100, for 1000 folders 101,000.
std::int64_t ItemCount(int Folders)
{
    return std::int64_t(Folders) * (RecordsPerFolder + 1);
}

// A negative Heap means that the benchmark did not measure memory, and bytes_per_item is then left
// out. The item rate is based on the size of the tree, so for the scroll cases it is not the
// number of rows brought into view.
void Report(benchmark::State& State, int Folders, std::int64_t Heap)
{
    State.SetItemsProcessed(State.iterations() * ItemCount(Folders));
    State.counters["items"] = double(ItemCount(Folders));
    if (Heap >= 0)
        State.counters["bytes_per_item"] = double(Heap) / double(ItemCount(Folders));
}

void TreePopulate(benchmark::State& State)
{
    const int folders = int(State.range(0));
    std::int64_t heap = -1;
    for (auto _ : State) {
        State.PauseTiming();
        auto tree = NewTree();
        // Read once the empty widget exists, so that the difference taken later covers what
        // populating added and not the widget's own memory.
        const std::int64_t before = HeapInUse();
        benchsupport::EvictCaches();
        State.ResumeTiming();
        Populate(*tree, folders);
        State.PauseTiming();
        // Read while the items are still alive and with the timer stopped. Each iteration
        // overwrites the value, so the report carries the last one.
        heap = HeapInUse() - before;
        // Without this reset the tree would be destroyed at the end of the loop body, after
        // ResumeTiming, and its destruction would be timed.
        tree.reset();
        State.ResumeTiming();
    }
    Report(State, folders, heap);
}

void TreePopulate_QTreeWidget(benchmark::State& State)
{
    const int folders = int(State.range(0));
    std::int64_t heap = -1;
    for (auto _ : State) {
        State.PauseTiming();
        auto tree = NewPeer();
        const std::int64_t before = HeapInUse();
        benchsupport::EvictCaches();
        State.ResumeTiming();
        PopulatePeer(*tree, folders);
        State.PauseTiming();
        // Same order as in TreePopulate: the heap is read before the widget goes, and both happen
        // in the pause.
        heap = HeapInUse() - before;
        tree.reset();
        State.ResumeTiming();
    }
    Report(State, folders, heap);
}

void TreeExpandAll(benchmark::State& State)
{
    const int folders = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto tree = NewTree();
        // A tree can be expanded from its initial state only once, so each iteration fills a new
        // one with the timer stopped.
        Populate(*tree, folders);
        benchsupport::EvictCaches();
        State.ResumeTiming();
        tree->ExpandAll();
        State.PauseTiming();
        tree.reset();
        State.ResumeTiming();
    }
    Report(State, folders, -1);
}

void TreeExpandAll_QTreeWidget(benchmark::State& State)
{
    const int folders = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto tree = NewPeer();
        PopulatePeer(*tree, folders);
        // Delivers the events left over from showing and filling the widget, so that they do not
        // fall into the timed part below.
        QApplication::processEvents();
        benchsupport::EvictCaches();
        State.ResumeTiming();
        tree->expandAll();
        // Timed on purpose: Qt posts repaints and some other work to the event loop, and this turn
        // makes the expansion pay for it.
        QApplication::processEvents();
        State.PauseTiming();
        tree.reset();
        State.ResumeTiming();
    }
    Report(State, folders, -1);
}

void TreeScroll(benchmark::State& State)
{
    const int folders = int(State.range(0));
    // Scrolling leaves the items as they are, so one expanded tree serves all iterations and is
    // built before the loop starts the timer.
    auto tree = NewTree();
    Populate(*tree, folders);
    tree->ExpandAll();
    std::int64_t pages = 0;
    for (auto _ : State) {
        State.PauseTiming();
        benchsupport::EvictCaches();
        State.ResumeTiming();
        // The page size is the step. With 10,100 visible rows and a page of 20 rows, the loop
        // would set the top index 505 times, from 0 to 10,080.
        const std::int32_t step = tree->PageRows();
        for (std::int32_t top = 0; top < tree->TotalVisCount(); top += step) {
            tree->SetTopIndex(top);
            ++pages;
        }
        // Each pass has to start from the top again; this jump back is timed but not counted as a
        // page.
        tree->SetTopIndex(0);
    }
    // kAvgIterations divides the running total by the iterations, so the counter shows the pages
    // of one pass.
    State.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    Report(State, folders, -1);
}

void TreeScroll_QTreeWidget(benchmark::State& State)
{
    const int folders = int(State.range(0));
    auto tree = NewPeer();
    PopulatePeer(*tree, folders);
    tree->expandAll();
    // Lets the view finish its pending layout first, since the scroll bar's page step and maximum
    // depend on it.
    QApplication::processEvents();
    QScrollBar* bar = tree->verticalScrollBar();
    std::int64_t pages = 0;
    for (auto _ : State) {
        State.PauseTiming();
        benchsupport::EvictCaches();
        State.ResumeTiming();
        const int step = bar->pageStep();
        // The maximum is itself a valid position, hence the comparison with <=, whereas
        // TotalVisCount in TreeScroll is one past the last row.
        for (int v = 0; v <= bar->maximum(); v += step) {
            bar->setValue(v);
            ++pages;
        }
        bar->setValue(0);
    }
    State.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    Report(State, folders, -1);
}

void TreeClear(benchmark::State& State)
{
    const int folders = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto tree = NewTree();
        Populate(*tree, folders);
        // Expanded first, so that the timed Clear starts with all records counted as visible rows
        // and not just the folders.
        tree->ExpandAll();
        benchsupport::EvictCaches();
        State.ResumeTiming();
        // Only the items go here. The widget outlives the timed part and is destroyed in the
        // pause.
        tree->Items()->Clear();
        State.PauseTiming();
        tree.reset();
        State.ResumeTiming();
    }
    Report(State, folders, -1);
}

void TreeClear_QTreeWidget(benchmark::State& State)
{
    const int folders = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto tree = NewPeer();
        PopulatePeer(*tree, folders);
        tree->expandAll();
        // Settles the expanded view before the timer runs, so that clear() is not charged for
        // events that expanding it posted.
        QApplication::processEvents();
        benchsupport::EvictCaches();
        State.ResumeTiming();
        tree->clear();
        State.PauseTiming();
        tree.reset();
        State.ResumeTiming();
    }
    Report(State, folders, -1);
}

// The heap a populated, fully expanded and painted view holds, per item: what a user's
// tree costs while it is on screen (the peer lays its rows out only then).
void TreeHeapExpanded(benchmark::State& State)
{
    const int folders = int(State.range(0));
    std::int64_t heap = -1;
    for (auto _ : State) {
        auto tree = NewTree();
        // The first show and paint of the empty widget happen before the starting figure is read,
        // which keeps their memory out of the difference.
        QApplication::processEvents();
        const std::int64_t before = HeapInUse();
        Populate(*tree, folders);
        tree->ExpandAll();
        QApplication::processEvents();
        // The tree is still in scope here; it is destroyed at the end of the loop body, after the
        // reading.
        heap = HeapInUse() - before;
    }
    Report(State, folders, heap);
}

void TreeHeapExpanded_QTreeWidget(benchmark::State& State)
{
    const int folders = int(State.range(0));
    std::int64_t heap = -1;
    for (auto _ : State) {
        auto tree = NewPeer();
        QApplication::processEvents();
        const std::int64_t before = HeapInUse();
        PopulatePeer(*tree, folders);
        tree->expandAll();
        QApplication::processEvents();
        heap = HeapInUse() - before;
    }
    Report(State, folders, heap);
}

void Sizes(benchmark::internal::Benchmark* B)
{
    B->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(TreePopulate)->Apply(Sizes);
BENCHMARK(TreePopulate_QTreeWidget)->Apply(Sizes);
BENCHMARK(TreeExpandAll)->Apply(Sizes);
BENCHMARK(TreeExpandAll_QTreeWidget)->Apply(Sizes);
BENCHMARK(TreeScroll)->Apply(Sizes);
BENCHMARK(TreeScroll_QTreeWidget)->Apply(Sizes);
BENCHMARK(TreeClear)->Apply(Sizes);
BENCHMARK(TreeClear_QTreeWidget)->Apply(Sizes);
// The result to read is bytes_per_item. The timer is not paused in these two, so their time mixes
// making, filling, painting and destroying the widget.
BENCHMARK(TreeHeapExpanded)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeHeapExpanded_QTreeWidget)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when Qt chooses its platform. A
    // value already in the environment is kept, so the run can be put on a real display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Comes before the benchmark library looks at the arguments, because an option it does not
    // know ends the program at the check below.
    benchsupport::TakeCacheOption(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The BENCHMARK lines only register functions during static initialisation. Widgets are first
    // made in this call, when the QApplication they need exists.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
