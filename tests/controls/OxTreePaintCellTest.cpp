// The cells of a row: tree lines and the root stub, text offsets, expand buttons, pictures
// with OnItemPicDraw, column texts with masking and alignment, and owner drawing.

#include "OxTreePaintSupport.h"

#include <QFontMetrics>

#include <utility>

namespace {

// Endpoints are compared in the order they were drawn, so the same line recorded from its other
// end does not match.
struct TLine
{
    TPoint From, To;
    friend bool operator==(const TLine&, const TLine&) = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages, so
// a wrong line shows as coordinates instead of raw bytes.
void PrintTo(const TLine& L, std::ostream* Os)
{
    *Os << "(" << L.From.X << "," << L.From.Y << ")-(" << L.To.X << "," << L.To.Y << ")";
}

// Three images of 16 x 16 in plain colours.
std::unique_ptr<TOxImageList> MakeImages()
{
    // The caller owns the list, while the tree is handed a plain pointer. Each test that sets it
    // on the tree calls SetImages(nullptr) at its end, because the local list dies before the
    // fixture's tree does.
    auto images = std::make_unique<TOxImageList>(16, 16);
    // One bitmap holds the three images side by side: for i = 2 the fill runs from x 32 to 48.
    // Index 0 is red, 1 lime and 2 blue, which the pixel checks rely on.
    TBitmap strip(48, 16);
    const TColor colours[] = {clRed, clLime, clBlue};
    for (int i = 0; i < 3; ++i) {
        strip.Canvas().SetBrushColor(colours[i]);
        strip.Canvas().FillRect({16 * i, 0, 16 * i + 16, 16});
    }
    images->Add(strip, nullptr);
    return images;
}

} // namespace

class TreeCellTest : public TreePaintTest
{
protected:
    // A{A1{A1a}, A2}, B with A and A1 expanded: rows A, A1, A1a, A2, B.
    void BuildNested()
    {
        A = Add(nullptr, "A");
        A1 = Add(A, "A1");
        A1a = Add(A1, "A1a");
        A2 = Add(A, "A2");
        B = Add(nullptr, "B");
        A->Expand(false);
        A1->Expand(false);
        // A failed assertion here only leaves this helper, not the test that called it.
        ASSERT_EQ((std::vector<std::string>{"A", "A1", "A1a", "A2", "B"}), RowTexts());
    }

    // InRow files a line under the row that holds its upper end, so a piece from y 28 down to 36
    // belongs to row 1. Drawing order is kept, and the expected lists depend on it. The colour is
    // checked on the way, for every line of the row.
    std::vector<TLine> LinesOfRow(const std::vector<TDrawRecord>& Records, std::int32_t Row) const
    {
        std::vector<TLine> out;
        for (const TDrawRecord& r : InRow(Records, TDrawKind::Line, Row)) {
            EXPECT_EQ(clBtnFace, r.Color);
            out.push_back({r.From, r.To});
        }
        return out;
    }

    // These stay null until BuildNested has run; a test that uses them has to call it first.
    TOxTreeItem* A = nullptr;
    TOxTreeItem* A1 = nullptr;
    TOxTreeItem* A1a = nullptr;
    TOxTreeItem* A2 = nullptr;
    TOxTreeItem* B = nullptr;
};

// Rows holds one list of lines for each of the five rows BuildNested makes, an empty list meaning
// that nothing may be drawn there. The test indexes it without a check, so a new case needs all
// five entries.
struct LinesCase
{
    bool ShowRoot;
    bool ShowLines;
    std::vector<std::vector<TLine>> Rows;
};

class TreeLines : public TreeCellTest, public testing::WithParamInterface<LinesCase>
{
};

// Take row 2, A1a, without the root column. Its parent A1 has a next sibling, so A1's line passes
// through at x 7 from 38 to 55. A1a's own connector sits one level further, at 7 + 15 = 22, goes
// down to the middle at 47 and then 8 pixels right. It stops there because A1a has no next
// sibling.
TEST_P(TreeLines, PerRow)
{
    const LinesCase& c = GetParam();
    // Buttons need the same 15-pixel column as the root stubs. With them off, ShowRoot alone
    // decides whether the column exists, which moves the connectors from x 7 to x 22.
    Tree->SetShowButtons(false);
    Tree->SetShowRoot(c.ShowRoot);
    Tree->SetShowLines(c.ShowLines);
    BuildNested();
    const auto records = Paint();
    for (std::int32_t row = 0; row < 5; ++row)
        EXPECT_EQ(c.Rows[row], LinesOfRow(records, row)) << "row " << row;
}

// Rows start at y = 19k; their rectangles end at 19k + 17 and their middle is 19k + 9.
INSTANTIATE_TEST_SUITE_P(, TreeLines,
                         testing::Values(
                             // Without the root column the top level has no lines; a level's connector sits
                             // at 7 in its column and runs on down only to a next sibling.
                             LinesCase{false,
                                       true,
                                       {{},
                                        {{{7, 19}, {7, 28}}, {{7, 28}, {15, 28}}, {{7, 28}, {7, 36}}},
                                        {{{7, 38}, {7, 55}}, {{22, 38}, {22, 47}}, {{22, 47}, {30, 47}}},
                                        {{{7, 57}, {7, 66}}, {{7, 66}, {15, 66}}},
                                        {}}},
                             // The root column gives top-level items a stub but never joins them.
                             LinesCase{true,
                                       true,
                                       {{{{3, 9}, {15, 9}}},
                                        {{{22, 19}, {22, 28}}, {{22, 28}, {30, 28}}, {{22, 28}, {22, 36}}},
                                        {{{22, 38}, {22, 55}}, {{37, 38}, {37, 47}}, {{37, 47}, {45, 47}}},
                                        {{{22, 57}, {22, 66}}, {{22, 66}, {30, 66}}},
                                        {{{3, 85}, {15, 85}}}}},
                             LinesCase{true, false, {{}, {}, {}, {}, {}}}));

// Level1 is the TextLeft expected of a top-level item; deeper levels are worked out from it in the
// test.
struct OffsetCase
{
    bool ShowRoot;
    bool ShowButtons;
    bool Images;
    std::int32_t Level1;
};

class TreeTextOffsets : public TreeCellTest, public testing::WithParamInterface<OffsetCase>
{
};

// Each level moves the text 15 pixels right. With everything on, A starts at 35, A1 at 50 and A1a
// at 65.
TEST_P(TreeTextOffsets, ByLevel)
{
    const OffsetCase c = GetParam();
    auto images = MakeImages();
    Tree->SetShowRoot(c.ShowRoot);
    Tree->SetShowButtons(c.ShowButtons);
    if (c.Images)
        Tree->SetImages(images.get());
    BuildNested();
    // Both indexes are set because a focused item takes its picture from the state index and a
    // normal one from the image index.
    for (TOxTreeItem* item : {A, A1, A1a, A2, B}) {
        item->SetImageIndex(0);
        item->SetStateImageIndex(0);
    }
    Paint();
    // The first pair is spelled out to fix the element type; the others can then be plain braces.
    // B follows deeper rows and checks that the indent goes back to level 0.
    for (auto [item, level] : {std::pair{A, 0}, {A1, 1}, {A1a, 2}, {B, 0}}) {
        EXPECT_EQ(c.Level1 + 15 * level, item->TextLeft) << item->Text();
        // TextRight is one pixel more than the measured width, so the text box is slightly wider
        // than its text.
        EXPECT_EQ(item->TextLeft + Tree->TextWidth(item->Text()) + 1, item->TextRight) << item->Text();
        EXPECT_EQ(c.Images, item->ImageDrawn);
    }
    Tree->SetImages(nullptr);
}

// The sums are 4 for the gap before the text, 15 for the root or button column and 16 for a
// picture. Root and buttons share one column, hence 15 + 16 + 4 = 35 in the last case and not 50.
INSTANTIATE_TEST_SUITE_P(, TreeTextOffsets,
                         testing::Values(OffsetCase{false, false, false, 4},
                                         OffsetCase{true, false, false, 19},
                                         OffsetCase{false, true, false, 19},
                                         OffsetCase{false, false, true, 20},
                                         OffsetCase{true, true, true, 35}));

// The five visible rows cover each state of a button: forced without children, expanded, a child
// row that is not checked, collapsed, and none at all. "Hidden" lies under a collapsed parent and
// takes no row, so "Plain" is row 4.
TEST_F(TreeCellTest, ButtonGlyphs)
{
    TOxTreeItem* forced = Add(nullptr, "Forced");
    forced->ForceButtons = true;
    TOxTreeItem* open = Add(nullptr, "Open");
    Add(open, "Child");
    open->Expand(false);
    TOxTreeItem* closed = Add(nullptr, "Closed");
    Add(closed, "Hidden");
    Add(nullptr, "Plain");
    ASSERT_EQ((std::vector<std::string>{"Forced", "Open", "Child", "Closed", "Plain"}), RowTexts());

    const QImage image = Pixels();
    // The level-1 button box: x 3..12, y from the row's middle - 4 to + 5.
    auto box = [&image](std::int32_t Row) { return image.copy(3, 19 * Row + 9 - 4, 9, 9); };
    // QImage comparison takes the pixel format into account, so the glyphs are converted to the
    // format of the grabbed image first.
    const QImage plus = Tree->PlusBitmap().Image().convertToFormat(image.format());
    const QImage minus = Tree->MinusBitmap().Image().convertToFormat(image.format());
    // If both glyphs looked the same, the checks below could not tell expanded from collapsed.
    ASSERT_NE(plus, minus);
    EXPECT_EQ(plus, box(0)) << "ForceButtons without children";
    EXPECT_EQ(minus, box(1)) << "expanded";
    EXPECT_EQ(plus, box(3)) << "collapsed";
    QImage empty(9, 9, image.format());
    empty.fill(Rgb(clWindow));
    EXPECT_EQ(empty, box(4)) << "no children, no ForceButtons";

    Tree->SetShowButtons(false);
    // No image list is set here, so a bitmap record could only come from a button.
    EXPECT_TRUE(OfKind(Paint(), TDrawKind::Bitmap).empty());
}

// The focused item's chosen index is its state index, -1, although its image index is 2. The
// normal item uses its image index 1 and must never reach the handler.
TEST_F(TreeCellTest, PicturesAskOnItemPicDrawForIndexMinusOne)
{
    auto images = MakeImages();
    Tree->SetImages(images.get());
    // The 16-pixel images raise the line height from 19 to 20; the row's middle used below is
    // still 9.
    ASSERT_EQ(20, Tree->LineHeight());
    Tree->SetMultiSelect(false);
    TOxTreeItem* focused = Add(nullptr, "Focused");
    focused->SetImageIndex(2);
    focused->SetStateImageIndex(-1);
    TOxTreeItem* normal = Add(nullptr, "Normal");
    normal->SetImageIndex(1);
    normal->SetStateImageIndex(-1);
    Tree->SetItemFocused(focused);

    struct Case
    {
        bool Handler;
        std::int32_t Answer;
        bool Drawn;
    };
    // The answers are a valid index, no handler at all, and 5, which lies outside the three images
    // 0 to 2. The last two must leave the item without a picture and without the space for one.
    for (const Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{true, 5, false}}) {
        std::vector<std::pair<TOxTreeItem*, std::int32_t>> asked;
        // The handler of the previous round refers to that round's locals, so it is removed before
        // the next paint.
        Tree->OnItemPicDraw = nullptr;
        if (c.Handler)
            Tree->OnItemPicDraw = [&](TCustomOxTree*, TOxTreeItem* Item, std::int32_t& Index) {
                asked.emplace_back(Item, Index);
                // Index is passed by reference; what the handler writes here becomes the picture
                // to draw.
                Index = c.Answer;
            };
        const auto records = Paint();
        if (c.Handler) {
            EXPECT_EQ((std::vector<std::pair<TOxTreeItem*, std::int32_t>>{{focused, -1}}), asked)
                << "only the item whose chosen index is -1";
        }
        EXPECT_EQ(c.Drawn, focused->ImageDrawn);
        // With a picture the text starts at 15 + 16 + 4 = 35, without one at 15 + 4 = 19.
        EXPECT_EQ(c.Drawn ? 35 : 19, focused->TextLeft) << "the text follows the picture when there is one";
        EXPECT_TRUE(normal->ImageDrawn);
        EXPECT_EQ(35, normal->TextLeft);
        const auto pictures = InRow(records, TDrawKind::Bitmap, 0);
        EXPECT_EQ(c.Drawn ? 1u : 0u, pictures.size());
        if (c.Drawn && !pictures.empty()) {
            // The picture follows the 15-pixel button column and reaches from y 1 to 17, eight
            // pixels to each side of the middle at 9.
            EXPECT_EQ((TRect{15, 9 - 8, 31, 9 + 8}), pictures[0].R) << "centred on the row's middle";
        }
    }
    // The tree outlives this test's locals, so neither the handler nor the image list may stay
    // attached.
    Tree->OnItemPicDraw = nullptr;
    Tree->SetImages(nullptr);
}

TEST_F(TreeCellTest, PictureBackgroundAndCut)
{
    auto images = MakeImages();
    // Emptied first, so that the masked picture added below gets index 0.
    images->Clear();
    // A picture with a transparent corner shows the selection colour behind it.
    TBitmap picture(16, 16);
    picture.Canvas().SetBrushColor(clBlue);
    picture.Canvas().FillRect({0, 0, 16, 16});
    // The bottom left pixel carries the mask colour and so becomes the transparent one.
    picture.SetPixel(0, 15, clFuchsia);
    images->AddMasked(picture, clFuchsia);
    Tree->SetImages(images.get());
    Tree->SetMultiSelect(false);
    Columns({40, 100});
    TOxTreeItem* item = Add(nullptr, "Picture");
    item->SetImageIndex(0);
    item->SetStateImageIndex(0);
    Tree->SetItemFocused(item);
    const std::int32_t h = Tree->HeaderHeight();
    const QImage image = Pixels();
    // Main cell from 1 to 39: buttons column to 16, picture from 16, cut at 39.
    EXPECT_EQ(Rgb(clBlue), image.pixel(20, h + 5));
    // The picture's top is the row's middle less 8, and its last pixel row is 15 further down: h +
    // 16. Its left edge is x 16, one pixel of cell border plus the 15-pixel button column.
    EXPECT_EQ(Rgb(clHighlight), image.pixel(16, h + 9 - 8 + 15)) << "the transparent pixel";
    EXPECT_NE(Rgb(clBlue), image.pixel(39, h + 5)) << "cut at the main cell's edge";
    EXPECT_TRUE(item->ImageDrawn);
    EXPECT_EQ(16 + 16 + 4, item->TextLeft);
    // Only 3 pixels remain between 36 and 39, fewer than the text needs, so its right edge comes
    // from the cell and not from the text width.
    EXPECT_EQ(39, item->TextRight) << "the text box ends at the cell's edge";
    Tree->SetImages(nullptr);
}

// To blend the selected item's picture, the paint changes the drawing style of the shared list and
// must put it back, or the next item would be drawn blended too.
TEST_F(TreeCellTest, ChangeStateImageDrawsInTheItemsStyleForThePaintOnly)
{
    auto images = MakeImages();
    Tree->SetImages(images.get());
    Tree->SetMultiSelect(false);
    TOxTreeItem* selected = Add(nullptr, "Selected");
    TOxTreeItem* plain = Add(nullptr, "Plain");
    for (TOxTreeItem* item : {selected, plain}) {
        item->SetImageIndex(0);
        item->SetStateImageIndex(0);
    }
    Tree->SetItemFocused(selected);
    // Each call paints afresh and reads a point inside the picture, x 20 of 15 to 31, in rows of
    // 20 pixels.
    auto picturePixel = [this](std::int32_t Row) { return Pixels().pixel(20, 20 * Row + 9); };
    EXPECT_EQ(Rgb(clRed), picturePixel(0));

    Tree->SetChangeStateImage(true);
    // Cleared after the setter, so that only refreshes started by the paints below are counted.
    Tree->Invalidated.clear();
    EXPECT_NE(Rgb(clRed), picturePixel(0)) << "blended as selected";
    EXPECT_EQ(Rgb(clRed), picturePixel(1));
    EXPECT_EQ(dsNormal, images->DrawingStyle()) << "the list's own style comes back";
    EXPECT_TRUE(Tree->Invalidated.empty()) << "the style changes inside the pass start no refresh";
    Tree->SetImages(nullptr);
}

// ColumnText leaves out the main column: its first entry goes to section 1 and its second to
// section 2. Y has no second entry and Z's first is empty, which gives no text record in either
// cell.
TEST_F(TreeCellTest, ColumnTextsMaskingAndAlignment)
{
    Columns({100, 100, 100});
    TOxHeaderSections& sections = Tree->HeaderSections();
    sections.Item(0)->Password = true; // the main column is never masked
    sections.Item(0)->Alignment = 1;
    sections.Item(1)->Alignment = 2;
    sections.Item(2)->Password = true;
    TOxTreeItem* x = Add(nullptr, "X");
    x->ColumnText().Add("c1");
    x->ColumnText().Add("secret");
    TOxTreeItem* y = Add(nullptr, "Y");
    y->ColumnText().Add("c1 & more");
    TOxTreeItem* z = Add(nullptr, "Z");
    z->ColumnText().Add("");
    z->ColumnText().Add("a much longer secret");
    const auto records = Paint();
    // Both secrets, 6 and 20 characters long, show as six asterisks, so the mask does not give
    // away a text's length.
    EXPECT_EQ((std::vector<std::string>{"X", "c1", "******", "Y", "c1 & more", "Z", "******"}),
              Texts(records))
        << "masked only where there is a text";

    const std::int32_t h = Tree->HeaderHeight();
    const auto rowX = InRow(records, TDrawKind::Text, 0);
    ASSERT_EQ(3u, rowX.size());
    // Section 1 covers 100 to 200. The cell leaves out one pixel on each side, giving 101 to 199,
    // and the text keeps another 5 free on the right.
    EXPECT_EQ((TRect{101, h + 1, 199 - 5, h + 17 - 2}), rowX[1].R);
    EXPECT_EQ((TRect{201, h + 1, 299 - 5, h + 17 - 2}), rowX[2].R);
    // DT_NOPREFIX keeps the ampersand in "c1 & more" as a plain character. Alignment 0 adds no
    // flag, 1 centres and 2 aligns right.
    const unsigned base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    EXPECT_EQ(base | DT_CENTER, rowX[0].Flags) << "the main text takes its section's alignment";
    EXPECT_EQ(base | DT_RIGHT, rowX[1].Flags);
    EXPECT_EQ(base, rowX[2].Flags);

    Tree->SetVerticalLines(true);
    EXPECT_EQ(199 - 2 - 5, InRow(Paint(), TDrawKind::Text, 0)[1].R.Right) << "room for the column line";
}

// Rows lower than the font: a text is cut at its box, as the platform's text drawing does,
// instead of running into the rows around it.
TEST_F(TreeCellTest, TextsTallerThanTheirRowStayInsideIt)
{
    Columns({100, 100});
    Tree->SetAutoLineHeight(false);
    Tree->SetLineHeight(5);
    // Grid lines would count as foreign pixels in the first row.
    Tree->SetHorizontalLines(false);
    // The test only means something if the font really overflows the row, here by more than
    // double.
    ASSERT_GT(QFontMetrics(Tree->Font().ToQFont()).height(), 2 * Tree->LineHeight());
    // An empty row above the text gives a band in which every pixel has to be background.
    Add(nullptr, "");
    Add(nullptr, "|||[[[lll]]]jjjgggyyy")->ColumnText().Add("|||[[[lll]]]jjjgggyyy");
    Add(nullptr, "");
    const QImage image = Pixels();
    const QRgb background = Rgb(clWindow);
    const std::int32_t top = Tree->HeaderHeight();
    int outside = 0;
    for (std::int32_t y = top; y < top + 5; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            outside += image.pixel(x, y) != background;
    EXPECT_EQ(0, outside) << "pixels of the second row's texts in the first row";
}

// The column texts fill the other sections in order and skip the main one: with section 1 as the
// tree, entry 0 goes to section 0 and entry 1 to section 2.
TEST_F(TreeCellTest, ColumnsFollowTheMainTreeColumn)
{
    Columns({100, 100, 100});
    Tree->SetMainTreeColumn(1);
    TOxTreeItem* item = Add(nullptr, "Main");
    item->ColumnText().Add("first");
    item->ColumnText().Add("third");
    const auto records = Paint();
    EXPECT_EQ(1, TextRecord(records, "first").R.Left) << "the first column keeps the first text";
    EXPECT_EQ(201, TextRecord(records, "third").R.Left) << "the main column takes no text";
    EXPECT_EQ(101 + 15 + 4, item->TextLeft) << "the tree is drawn in the second column";
}

struct OwnerDrawCall
{
    TOxTreeItem* Item;
    std::int32_t Section;
    TRect R;
    bool InPaint;
    friend bool operator==(const OwnerDrawCall&, const OwnerDrawCall&) = default;
};

// The item takes part in the comparison but is not printed.
void PrintTo(const OwnerDrawCall& C, std::ostream* Os)
{
    *Os << "section " << C.Section << " R(" << C.R.Left << "," << C.R.Top << "," << C.R.Right << ","
        << C.R.Bottom << ") in paint " << C.InPaint;
}

// The handler draws nothing itself, so a text record in an owner-drawn cell could only come from
// the tree. Calls grows over all paints and has to be cleared before each one that is checked.
class TreeOwnerDraw : public TreeCellTest
{
protected:
    std::vector<OwnerDrawCall> Calls;
    void SetUp() override
    {
        TreeCellTest::SetUp();
        Tree->OnItemDraw = [this](TCustomOxTree* Sender, TOxTreeItem* Item, TCanvas&, const TRect& R,
                                  std::int32_t Section) {
            Calls.push_back({Item, Section, R, Sender->InPaint()});
        };
    }
};

// With OwnerDrawByColumn off, the text "~~@~~" is what hands a cell to the handler. The tree still
// sets TextLeft to 15 + 4 = 19, but TextRight becomes the cell's edge since there is no text to
// measure.
TEST_F(TreeOwnerDraw, MainCellByMask)
{
    Tree->SetOwnerDrawByColumn(false);
    TOxTreeItem* drawn = Add(nullptr, "~~@~~");
    TOxTreeItem* plain = Add(nullptr, "plain");
    const auto records = Paint();
    EXPECT_EQ((std::vector<OwnerDrawCall>{{drawn, 0, {15, 0, 300, 17}, true}}), Calls)
        << "the whole cell after the button column";
    EXPECT_EQ(std::vector<std::string>{"plain"}, Texts(records));
    EXPECT_EQ(19, drawn->TextLeft);
    EXPECT_EQ(300, drawn->TextRight);
    EXPECT_EQ(19, plain->TextLeft);
}

// By column is the mode the tree starts in here: a section's Style 1 picks the cells and the mask
// is drawn as ordinary text. After the switch to the mask, section 0 still has Style 1 but is
// drawn by the tree again.
TEST_F(TreeOwnerDraw, CellsByColumnStyleOrByMask)
{
    Columns({100, 100, 100});
    TOxTreeItem* item = Add(nullptr, "Main");
    item->ColumnText().Add("owner");
    item->ColumnText().Add("~~@~~");
    const std::int32_t h = Tree->HeaderHeight();

    Tree->HeaderSections().Item(1)->Style = 1;
    auto records = Paint();
    EXPECT_EQ((std::vector<OwnerDrawCall>{{item, 1, {101, h + 1, 199, h + 15}, true}}), Calls);
    EXPECT_EQ((std::vector<std::string>{"Main", "~~@~~"}), Texts(records))
        << "by column the mask means nothing";

    Calls.clear();
    Tree->HeaderSections().Item(0)->Style = 1;
    Tree->HeaderSections().Item(1)->Style = 0;
    records = Paint();
    // The main cell is passed at the full row height, h to h + 17, whereas a column cell loses one
    // pixel at the top and two at the bottom.
    EXPECT_EQ((std::vector<OwnerDrawCall>{{item, 0, {16, h, 99, h + 17}, true}}), Calls);
    EXPECT_EQ(16 + 4, item->TextLeft);
    EXPECT_EQ(99, item->TextRight);

    Calls.clear();
    Tree->SetOwnerDrawByColumn(false);
    records = Paint();
    EXPECT_EQ((std::vector<OwnerDrawCall>{{item, 2, {201, h + 1, 299, h + 15}, true}}), Calls);
    EXPECT_EQ((std::vector<std::string>{"Main", "owner"}), Texts(records));
}
