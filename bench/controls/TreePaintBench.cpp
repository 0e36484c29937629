// A full repaint of the tree view's page at the top, the middle and the end of the tree, the
// repaint after scrolling one line, and after a page down (texts not met before: the tree
// keeps the layout of the texts it painted lately, and a repaint of the same page or of a page
// moved by a line finds nearly all of them), beside QTreeWidget doing the same (the
// *_QTreeWidget peers). Both show folders of 100 records with six columns and pictures in an 800 x 600
// window on the offscreen platform. The argument is the number of folders: 100 and 1000 give
// 10,100 and 101,000 items; a paint should cost the same at either size and position, since
// only the rows on screen are drawn.

#include "controls/OxTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int RecordsPerFolder = 100;
constexpr int Columns = 6;
constexpr int Width = 800;
constexpr int Height = 600;
// The widths add up to 780, so all six columns fit in the 800 pixel window and are painted without
// horizontal scrolling.
constexpr int ColumnWidths[Columns] = {150, 180, 110, 90, 90, 160};

// Places to paint at. Each view turns them into its own scroll position in Place.
enum TPlace { Top, Middle, End };

// The number makes each record's texts distinct, so paging down meets texts that were not painted
// before.
std::string RecordText(int Column, int I)
{
    const std::string n = std::to_string(I);
    switch (Column) {
    case 0:
        return "Site " + n;
    case 1:
        return "https://www.example.com/login/" + n;
    case 2:
        return "user" + n;
    case 3:
        return "ACC-" + n;
    case 4:
        return "pw-" + n + "-secret";
    default:
        return "Note for record " + n;
    }
}

// Folder, open folder and record pictures.
std::unique_ptr<TOxImageList> MakeImages()
{
    auto images = std::make_unique<TOxImageList>(16, 16);
    TBitmap strip(48, 16);
    const TColor colours[] = {clOlive, clYellow, clTeal};
    // Each picture is a square with a margin of two pixels in its own 16 pixel cell; for i = 1 it
    // runs from x = 18 to x = 30 in the cell from 16 to 32.
    for (int i = 0; i < 3; ++i) {
        strip.Canvas().SetBrushColor(colours[i]);
        strip.Canvas().FillRect({16 * i + 2, 2, 16 * i + 14, 14});
    }
    // White is the mask colour, so none of the three squares may use it. Cells are numbered from
    // the left, which gives the indexes 0, 1 and 2 used by TTreeView.
    images->AddMasked(strip, clWhite);
    return images;
}

// The tree gets a plain pointer to the image list. Images is declared before Tree so that it is
// made first and destroyed last; with the order swapped, the list would go while the tree still
// pointed to it.
struct TTreeView
{
    std::unique_ptr<TOxImageList> Images = MakeImages();
    std::unique_ptr<TOxTree> Tree = std::make_unique<TOxTree>();

    explicit TTreeView(int Folders)
    {
        TOxTree& tree = *Tree;
        tree.resize(Width, Height);
        tree.SetImages(Images.get());
        for (int c = 0; c < Columns; ++c) {
            TOxHeaderSection* section = tree.HeaderSections().AddSection();
            section->SetWidth(ColumnWidths[c]);
            section->Text = "Column " + std::to_string(c);
            // Marks column 4, the one with the "pw-" texts, as a password column. TPeerView puts a
            // fixed row of asterisks in the same column.
            section->Password = c == 4;
        }
        tree.SetShowColumns(true);
        // The items are added as one batch, which is closed before ExpandAll and show.
        tree.SetIsUpdating(true);
        int n = 0;
        for (int f = 0; f < Folders; ++f) {
            TOxTreeItem* folder = tree.Items()->AddItem(nullptr);
            folder->SetText("Folder " + std::to_string(f));
            folder->SetImageIndex(0);
            folder->SetStateImageIndex(1);
            for (int r = 0; r < RecordsPerFolder; ++r, ++n) {
                TOxTreeItem* record = tree.Items()->AddItem(folder);
                record->SetText(RecordText(0, n));
                record->SetImageIndex(2);
                for (int c = 1; c < Columns; ++c)
                    record->ColumnText().Add(RecordText(c, n));
            }
        }
        tree.SetIsUpdating(false);
        tree.ExpandAll();
        tree.show();
        // Showing the window posts events. Handling them here gets the first layout and paint done
        // before a benchmark starts its loop.
        QApplication::processEvents();
    }

    void Place(TPlace Where)
    {
        const std::int32_t total = Tree->TotalVisCount();
        // The middle of 10,100 visible rows is row 5,050. For End the value is the row count, one
        // past the last row, and SetTopIndex is left to limit it to the last page.
        Tree->SetTopIndex(Where == Top ? 0 : Where == Middle ? total / 2 : total);
        // Paints the new position now, so that this paint does not fall into the first timed
        // iteration.
        QApplication::processEvents();
    }
};

// Offers the same constructor, Tree member and Place function as TTreeView. The templates below
// use only these, so a change to one struct's interface has to be made in the other too.
struct TPeerView
{
    std::unique_ptr<QTreeWidget> Tree = std::make_unique<QTreeWidget>();

    explicit TPeerView(int Folders)
    {
        QTreeWidget& tree = *Tree;
        tree.resize(Width, Height);
        tree.setColumnCount(Columns);
        QStringList labels;
        for (int c = 0; c < Columns; ++c)
            labels << QStringLiteral("Column %1").arg(c);
        tree.setHeaderLabels(labels);
        for (int c = 0; c < Columns; ++c)
            tree.header()->resizeSection(c, ColumnWidths[c]);
        // Allows Qt to take one row's height for all rows instead of asking for the height of each
        // item.
        tree.setUniformRowHeights(true);
        QPixmap folderPicture(16, 16), recordPicture(16, 16);
        folderPicture.fill(Qt::darkYellow);
        recordPicture.fill(Qt::darkCyan);
        const QIcon folderIcon(folderPicture), recordIcon(recordPicture);
        // The folders are collected here with their records attached and have no owner until
        // addTopLevelItems passes them to the tree. That makes one insertion at the top level
        // instead of one for each folder.
        QList<QTreeWidgetItem*> folders;
        int n = 0;
        for (int f = 0; f < Folders; ++f) {
            auto* folder = new QTreeWidgetItem(QStringList{QStringLiteral("Folder %1").arg(f)});
            folder->setIcon(0, folderIcon);
            for (int r = 0; r < RecordsPerFolder; ++r, ++n) {
                auto* record = new QTreeWidgetItem(folder);
                record->setIcon(0, recordIcon);
                // The asterisks stand where the other tree has its password column, so neither
                // peer draws the "pw-" text from RecordText.
                for (int c = 0; c < Columns; ++c)
                    record->setText(c, c == 4 ? QStringLiteral("******")
                                              : QString::fromStdString(RecordText(c, n)));
            }
            folders << folder;
        }
        tree.addTopLevelItems(folders);
        tree.expandAll();
        tree.show();
        QApplication::processEvents();
    }

    void Place(TPlace Where)
    {
        QScrollBar* bar = Tree->verticalScrollBar();
        // The scroll bar's maximum is already the last position that shows a full page, so End
        // needs no further limit here.
        bar->setValue(Where == Top ? 0 : Where == Middle ? bar->maximum() / 2 : bar->maximum());
        QApplication::processEvents();
    }
};

// The view is built, placed and painted once before the loop, so an iteration is nothing but one
// paint of an unchanged page.
template <typename TView> void FullPaint(benchmark::State& State, TPlace Where)
{
    TView view(int(State.range(0)));
    view.Place(Where);
    QWidget* viewport = view.Tree->viewport();
    // repaint() paints before it returns. update() would only post a request, and the loop would
    // then time the posting. The widget also has to be visible, which the constructors see to.
    for (auto _ : State)
        viewport->repaint();
    // The tree's size is shown as a plain counter and not as a rate, since a paint does not go
    // through all the items.
    State.counters["items"] = double(State.range(0) * (RecordsPerFolder + 1));
}

// One line down, then one line up, each followed by the repaint it asked for.
template <typename TView> void LineScroll(benchmark::State& State, void (*Scroll)(TView&, int))
{
    TView view(int(State.range(0)));
    // Starting in the middle leaves room in both directions, so neither the step down nor the step
    // back is cut off at an end of the tree.
    view.Place(Middle);
    int direction = 1;
    for (auto _ : State) {
        Scroll(view, direction);
        // Scrolling only asks for a repaint; this turn of the event loop carries it out inside the
        // timing.
        QApplication::processEvents();
        // Turning back after each step keeps the view within one line of its start, however many
        // iterations are run.
        direction = -direction;
    }
    State.counters["items"] = double(State.range(0) * (RecordsPerFolder + 1));
}

// Only the sign of Lines counts here: each call sends one line command. LineScroll passes 1 or -1,
// for which this agrees with ScrollPeer.
void ScrollTree(TTreeView& View, int Lines)
{
    View.Tree->VScrollCommand(Lines > 0 ? TCustomOxTree::SB_LINEDOWN : TCustomOxTree::SB_LINEUP, 0);
}

void ScrollPeer(TPeerView& View, int Lines)
{
    QScrollBar* bar = View.Tree->verticalScrollBar();
    // Where the view scrolls by items, Qt's usual vertical mode, one unit of the bar is one row.
    bar->setValue(bar->value() + Lines);
}

// Page after page from the top, back to the top at the end; each page is painted.
template <typename TView> void PageDown(benchmark::State& State, bool (*Next)(TView&))
{
    TView view(int(State.range(0)));
    view.Place(Top);
    for (auto _ : State) {
        // Next returns false when the position did not change, which means that the view was
        // already on its last page.
        if (!Next(view)) {
            State.PauseTiming();
            // Place also paints the top page, and does so while the timer is stopped, so the long
            // way back is not charged to a page step.
            view.Place(Top);
            State.ResumeTiming();
        }
        QApplication::processEvents();
    }
    State.counters["items"] = double(State.range(0) * (RecordsPerFolder + 1));
}

// Compares the top row before and after the command. A last step shorter than a page still counts
// as movement; the call after it reports the end.
bool PageTree(TTreeView& View)
{
    const std::int32_t top = View.Tree->TopIndex();
    View.Tree->VScrollCommand(TCustomOxTree::SB_PAGEDOWN, 0);
    return View.Tree->TopIndex() != top;
}

bool PagePeer(TPeerView& View)
{
    QScrollBar* bar = View.Tree->verticalScrollBar();
    const int value = bar->value();
    // The slider limits the step to its maximum, so at the end the value stays the same and the
    // function returns false.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    return bar->value() != value;
}

void TreePaintTop(benchmark::State& State)
{
    FullPaint<TTreeView>(State, Top);
}
void TreePaintTop_QTreeWidget(benchmark::State& State)
{
    FullPaint<TPeerView>(State, Top);
}
void TreePaintMiddle(benchmark::State& State)
{
    FullPaint<TTreeView>(State, Middle);
}
void TreePaintMiddle_QTreeWidget(benchmark::State& State)
{
    FullPaint<TPeerView>(State, Middle);
}
void TreePaintEnd(benchmark::State& State)
{
    FullPaint<TTreeView>(State, End);
}
void TreePaintEnd_QTreeWidget(benchmark::State& State)
{
    FullPaint<TPeerView>(State, End);
}
void TreePaintLineScroll(benchmark::State& State)
{
    LineScroll<TTreeView>(State, ScrollTree);
}
void TreePaintLineScroll_QTreeWidget(benchmark::State& State)
{
    LineScroll<TPeerView>(State, ScrollPeer);
}
void TreePaintPageDown(benchmark::State& State)
{
    PageDown<TTreeView>(State, PageTree);
}
void TreePaintPageDown_QTreeWidget(benchmark::State& State)
{
    PageDown<TPeerView>(State, PagePeer);
}

void Sizes(benchmark::internal::Benchmark* B)
{
    B->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(TreePaintTop)->Apply(Sizes);
BENCHMARK(TreePaintTop_QTreeWidget)->Apply(Sizes);
BENCHMARK(TreePaintMiddle)->Apply(Sizes);
BENCHMARK(TreePaintMiddle_QTreeWidget)->Apply(Sizes);
BENCHMARK(TreePaintEnd)->Apply(Sizes);
BENCHMARK(TreePaintEnd_QTreeWidget)->Apply(Sizes);
BENCHMARK(TreePaintLineScroll)->Apply(Sizes);
BENCHMARK(TreePaintLineScroll_QTreeWidget)->Apply(Sizes);
BENCHMARK(TreePaintPageDown)->Apply(Sizes);
BENCHMARK(TreePaintPageDown_QTreeWidget)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    // Read by Qt when the QApplication is constructed, so it has to be in place by then. A
    // platform chosen in the environment is respected.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Set before any view is made, so both widgets lay out and draw their texts in the same font
    // and size. It needs the QApplication above.
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
