// Sorting: the comparison of every sort type, the mark and direction rules, the quick sort
// over one level and every level, and what starts a sort (text changes, header clicks).

#include "OxTreeTestSupport.h"

#include <QDate>
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the tree's sorting through two empty root items, A and B, whose texts each test fills in
// before it compares the pair or sorts a level. Pairwise tests look mostly at the sign of
// CompareItems, while sort tests read back child texts to see the order. The result depends on
// sort type, sort section, direction, header mark and default locale together, so these are set
// before the comparison. The header tests build on the same fixture, adding two columns and a log
// of the clicks the application hears of.
int Sign(std::int32_t V)
{
    return V > 0 ? 1 : (V < 0 ? -1 : 0);
}

// A is added before B, so the unsorted root order is A, B. Tests rely on this to tell a level that
// was sorted from one that was left alone.
class TreeSort : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // QLocale() copies the current default, so it has to be read before the next line replaces
        // that default.
        FSavedLocale = QLocale();
        // The expected values need month-first dates and a decimal point. "1/2/2020" sorts before
        // "2/1/2020" only when it means January 2; read day first, the sign would flip.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        A = Add(nullptr, "");
        B = Add(nullptr, "");
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so leaving it changed would affect
        // later tests.
        QLocale::setDefault(FSavedLocale);
        TreeTest::TearDown();
    }

    // The sign of comparing two main texts by Type.
    int CompareTexts(TSortTypes Type, const std::string& Text1, const std::string& Text2)
    {
        // On the main column the comparison reads the items' own texts, which are what this helper
        // sets. Direction and mark are left as they are, so callers get the ascending sign only
        // while neither has been changed.
        Tree->SetSortSection(Tree->MainTreeColumn());
        Tree->SetSortType(Type);
        A->SetText(Text1);
        B->SetText(Text2);
        return Sign(Tree->CompareItems(A, B));
    }

    // Sections 0..N-1, columns shown.
    void AddSections(int N)
    {
        // Sections are appended, so the numbering from 0 holds only when the tree has none yet.
        for (int i = 0; i < N; ++i)
            Tree->HeaderSections().AddSection()->Text = "Column " + std::to_string(i);
        Tree->SetShowColumns(true);
    }

    TOxTreeItem* A = nullptr;
    TOxTreeItem* B = nullptr;

private:
    QLocale FSavedLocale;
};

// One row of the comparison table. Expected is the sign for Text1 against Text2 in ascending
// order: -1 when Text1 comes first, 0 when they tie.
struct CompareCase
{
    TSortTypes Type;
    const char* Text1;
    const char* Text2;
    int Expected;
};

TEST_F(TreeSort, ComparisonPerSortType)
{
    // A date without a year, such as "3/4", takes the current year, so the matching full date has
    // to be built at run time.
    const int year = QDate::currentDate().year();
    // The table keeps only the pointer from c_str(), so this string must live, unchanged, as long
    // as the table is used.
    const std::string thisYear = "3/4/" + std::to_string(year);
    // A number text that does not parse as a whole counts as 0: "12abc" ties with "0" and sorts
    // below "1", and so does a trailing space, though leading spaces are accepted. "$" marks
    // hexadecimal, so "$1F" is 31, and "$FFFFFFFF" wraps to -1 in 32 bits, while decimal
    // "2147483648" does not fit and gives 0. Unparsable dates share one fallback later than
    // 1/1/2000, which is why "garbage" ties with "1/1/2000 10:00" under stDate.
    const CompareCase cases[] = {
        {stNumber, "10", "9", 1},
        {stNumber, "-5", "3", -1},
        {stNumber, "12abc", "0", 0},
        {stNumber, "12abc", "1", -1},
        {stNumber, "$1F", "31", 0},
        {stNumber, "$1F", "30", 1},
        {stNumber, "-$10", "-16", 0},
        {stNumber, "$FFFFFFFF", "-1", 0},
        {stNumber, "   7", "+7", 0},
        {stNumber, "7 ", "0", 0},
        {stNumber, "", "0", 0},
        {stNumber, "2147483647", "2147483646", 1},
        {stNumber, "2147483648", "0", 0},
        {stNumber, "-2147483648", "-2147483647", -1},
        {stText, "apple", "Banana", -1},
        {stText, "ABC", "abc", 0},
        {stText, "", "a", -1},
        {stText, "b", "A", 1},
        {stFloating, "2.5", "10", -1},
        {stFloating, "1e3", "999.9", 1},
        {stFloating, " 1.5 ", "1.5", 0},
        {stFloating, "abc", "0", 0},
        {stFloating, "1,000", "0", 0},
        {stFloating, "-0.5", "", -1},
        {stDate, "1/2/2020", "2/1/2020", -1},
        {stDate, "12/31/99", "1/1/2000", -1},
        {stDate, "1/1/30", "12/31/2029", 1},
        {stDate, "3/4", thisYear.c_str(), 0},
        {stDate, "2/30/2020", "1/1/2000", 1},
        {stDate, "garbage", "1/1/2000", 1},
        {stDate, "garbage", "1/1/9999", -1},
        {stDate, "garbage", "1/1/2000 10:00", 0},
        {stTime, "9:30", "10:00", -1},
        {stTime, "2:00 PM", "13:00", 1},
        {stTime, "12:00 am", "0:00", 0},
        {stTime, "7", "7:00:00", 0},
        {stTime, "10:00:01", "10:00", 1},
        {stTime, "25:00", "23:59", 1},
        {stDateTime, "1/1/2020 10:00", "1/1/2020 9:00", 1},
        {stDateTime, "1/1/2020", "1/1/2020 0:00", 0},
        {stDateTime, "10:00", "1/1/1900", -1},
        {stDateTime, "1/1/2020 nonsense", "1/1/9999", -1},
    };
    // All cases reuse A and B; CompareTexts overwrites the type and both texts, so no case depends
    // on the one before it.
    for (const CompareCase& c : cases)
        EXPECT_EQ(CompareTexts(c.Type, c.Text1, c.Text2), c.Expected)
            << "type " << c.Type << ": \"" << c.Text1 << "\" against \"" << c.Text2 << "\"";
}

TEST_F(TreeSort, LocaleSeparatorsAndOrder)
{
    // This replaces the fixture's US locale for this test alone; TearDown puts the saved one back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CompareTexts(stFloating, "2,5", "2,4"), 1);
    // With a comma as the decimal separator "2.5" is no valid number, so it counts as 0.
    EXPECT_EQ(CompareTexts(stFloating, "2.5", "0"), 0);
    // Day first, this is January 2 against February 1.
    EXPECT_EQ(CompareTexts(stDate, "02.01.2020", "01.02.2020"), -1);
    EXPECT_EQ(CompareTexts(stDate, "1/2/2020", "1.1.1900"), 1);
}

// A text that is no date still needs a place in the order. Its fallback value puts "someday" after
// 6/1/2001 and before 1/1/9000, not at either end.
TEST_F(TreeSort, AnUnparsableDateSortsAmongRecentDates)
{
    Tree->SetSortType(stDate);
    A->SetText("1/1/9000");
    B->SetText("someday");
    Add(nullptr, "1/1/2000");
    Add(nullptr, "6/1/2001");
    Tree->SortAll(false);
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"1/1/2000", "6/1/2001", "someday", "1/1/9000"}));
}

TEST_F(TreeSort, ColumnTextsWithMissingEntriesCompareAsEmpty)
{
    AddSections(3);
    Tree->SetSortType(stText);
    // Only A gets an entry, so B's text for that column is missing and reads as empty: "b" against
    // "" gives 1.
    A->ColumnText().Add("b");
    // Section 1 is entry 0 while the main column is 0; section 0 is entry 0 when it is 1.
    Tree->SetSortSection(1);
    EXPECT_EQ(Sign(Tree->CompareItems(A, B)), 1);
    EXPECT_EQ(Sign(Tree->CompareItems(B, B)), 0);
    // Column entries skip the main column, so moving it changes which entry a section reads.
    // Section 0 now reads entry 0, where A still has "b".
    Tree->SetMainTreeColumn(1);
    Tree->SetSortSection(0);
    EXPECT_EQ(Sign(Tree->CompareItems(A, B)), 1);
    B->ColumnText().Add("a");
    B->ColumnText().Add("z");
    A->ColumnText().Add("y");
    EXPECT_EQ(Sign(Tree->CompareItems(A, B)), 1);
    // With main column 1, section 2 reads entry 1: "y" for A against "z" for B.
    Tree->SetSortSection(2);
    EXPECT_EQ(Sign(Tree->CompareItems(A, B)), -1);
    // The main column compares the items' texts.
    A->SetText("a");
    // Entry 0 holds "b" and "a", which would give 1, so the -1 below shows that the main column
    // ignores the entries.
    B->SetText("b");
    Tree->SetSortSection(1);
    EXPECT_EQ(Sign(Tree->CompareItems(A, B)), -1);
}

TEST_F(TreeSort, TheMarkDecidesTheDirectionAndSortDirOnlyWithoutOne)
{
    AddSections(2);
    Tree->SetSortType(stText);
    Tree->SetSortSection(0);
    A->SetText("a");
    B->SetText("b");
    struct
    {
        // 0 means no mark and leaves the choice to SortDir; 1 forces ascending and 2 descending,
        // whichever way SortDir points.
        std::uint8_t Mark;
        TSortDirs Dir;
        int Expected;
    } cases[] = {
        {0, sdAscend, -1},  {0, sdDescend, 1}, {1, sdAscend, -1},
        {1, sdDescend, -1}, {2, sdAscend, 1},  {2, sdDescend, 1},
    };
    for (const auto& c : cases) {
        Tree->HeaderSections().Item(0)->SetSortMark(c.Mark);
        Tree->SetSortDir(c.Dir);
        EXPECT_EQ(Sign(Tree->CompareItems(A, B)), c.Expected) << "mark " << int(c.Mark) << " dir " << c.Dir;
    }
    // A sort section without a header section has no mark.
    Tree->HeaderSections().Item(0)->SetSortMark(2);
    Tree->SetSortSection(5);
    // This text belongs to section 1, not section 5, so the pair still ties.
    A->ColumnText().Add("x");
    Tree->SetSortDir(sdDescend);
    EXPECT_EQ(Sign(Tree->CompareItems(A, B)), 0);
}

TEST_F(TreeSort, WholeItemsAndCustomTypeGoThroughOnCompareItems)
{
    AddSections(1);
    A->SetText("first");
    B->SetText("second");
    // Without a handler every pair is equal.
    Tree->SetSortSection(-1);
    EXPECT_EQ(Tree->CompareItems(A, B), 0);
    Tree->SetSortSection(0);
    Tree->SetSortType(stCustom);
    EXPECT_EQ(Tree->CompareItems(A, B), 0);

    // Records the pairs in the order the handler receives them.
    std::vector<std::pair<TOxTreeItem*, TOxTreeItem*>> asked;
    Tree->OnCompareItems = [&](TCustomOxTree* Sender, TOxTreeItem* I1, TOxTreeItem* I2, std::int32_t& res) {
        EXPECT_EQ(Sender, Tree.get());
        // The result arrives as 0, so a handler that does not touch it declares the pair equal.
        EXPECT_EQ(res, 0);
        asked.emplace_back(I1, I2);
        // The answer is 7 whatever the order of the pair, so a later -7 can only come from
        // negating it, not from swapping the items.
        res = 7;
    };
    EXPECT_EQ(Tree->CompareItems(A, B), 7);
    // The mark of a sorted column turns the handler's answer round; SortSection -1 follows
    // only SortDir.
    Tree->HeaderSections().Item(0)->SetSortMark(2);
    EXPECT_EQ(Tree->CompareItems(A, B), -7);
    Tree->SetSortSection(-1);
    EXPECT_EQ(Tree->CompareItems(A, B), 7);
    Tree->SetSortDir(sdDescend);
    EXPECT_EQ(Tree->CompareItems(A, B), -7);
    // Only the four comparisons made since the handler was installed are counted, one call for
    // each.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], std::make_pair(A, B));

    Tree->OnCompareItems = [](TCustomOxTree*, TOxTreeItem*, TOxTreeItem*, std::int32_t&) {
        throw EOxTreeError("handler");
    };
    // The handler's exception must reach the caller, and SortAll must leave the tree out of its
    // updating state even when it is cut short.
    EXPECT_THROW(Tree->CompareItems(A, B), EOxTreeError);
    EXPECT_THROW(Tree->SortAll(false), EOxTreeError);
    EXPECT_FALSE(Tree->IsUpdating());
}

// Without a handler, section -1 makes every pair equal. The sort may then leave items in any
// order, so the test sorts the texts itself and checks only that none is lost or doubled.
TEST_F(TreeSort, SortWithoutComparisonKeepsEveryItem)
{
    Tree->SetSortSection(-1);
    A->SetText("x");
    B->SetText("y");
    for (const char* text : {"z", "w", "v"})
        Add(nullptr, text);
    Tree->SortAll(true);
    std::vector<std::string> texts = ChildTexts(nullptr);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"v", "w", "x", "y", "z"}));
    EXPECT_EQ(Tree->Items()->Count(), 5);
}

TEST_F(TreeSort, QuickSortOrdersManyNumbersBothWays)
{
    // This also removes A and B from the tree, so the rest of the test must not use them.
    Tree->Items()->Clear();
    Tree->SetSortType(stNumber);
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(42);
    std::vector<int> values;
    Tree->SetIsUpdating(true);
    // Indexes 0, 50, 100, 150, 200 and 250 all give 7; the other values lie between -500 and 499.
    for (int i = 0; i < 300; ++i) {
        // Duplicates and runs included.
        const int v = i % 50 == 0 ? 7 : static_cast<int>(random() % 1000) - 500;
        values.push_back(v);
        Add(nullptr, std::to_string(v));
    }
    Tree->SetIsUpdating(false);
    Tree->SortAll(false);
    std::vector<int> sorted;
    for (const std::string& t : ChildTexts(nullptr))
        sorted.push_back(std::stoi(t));
    // Equal numbers have equal texts, so the comparison with std::sort holds even if the quick
    // sort reorders ties.
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);

    // The second sort starts from a fully ascending level, so it also covers input that is already
    // in order, the wrong way round.
    Tree->SetSortDir(sdDescend);
    Tree->SortAll(false);
    sorted.clear();
    for (const std::string& t : ChildTexts(nullptr))
        sorted.push_back(std::stoi(t));
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    // The rows follow the new order.
    EXPECT_EQ(RowTexts().front(), std::to_string(expected.front()));
}

TEST_F(TreeSort, SortAllRecursiveSortsEveryLevelWithoutItemEvents)
{
    Tree->SetSortType(stText);
    A->SetText("b");
    B->SetText("a");
    for (const char* text : {"y", "x"})
        Add(A, text);
    TOxTreeItem* c = Add(B, "n");
    Add(B, "m");
    for (const char* text : {"3", "1", "2"})
        Add(c, text);
    // Passing true opens the levels below as well; the rows expected at the end include the
    // children of "n".
    A->Expand(true);
    B->Expand(true);

    // The handlers are installed after the items are set up, so the count holds only what sorting
    // raises.
    int events = 0;
    Tree->OnItemChange = [&](TCustomOxTree*, TOxTreeItem*, TItemChangeMode) { ++events; };
    Tree->OnItemFocused = [&](TCustomOxTree*) { ++events; };
    // Without recursion only the root level is sorted; the children of A and of "n" keep the order
    // they were added in.
    Tree->SortAll(false);
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChildTexts(A), (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(ChildTexts(c), (std::vector<std::string>{"3", "1", "2"}));

    // Sort on an item orders its children, not the item among its siblings, and false stops it
    // above the grandchildren.
    B->Sort(false);
    EXPECT_EQ(ChildTexts(B), (std::vector<std::string>{"m", "n"}));
    EXPECT_EQ(ChildTexts(c), (std::vector<std::string>{"3", "1", "2"}));

    Tree->SortAll(true);
    EXPECT_EQ(ChildTexts(A), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(ChildTexts(c), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(events, 0);
    // B, now "a", leads with its sorted subtree, and A, now "b", follows with its own. The rows
    // must be rebuilt from the new order at every level.
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"a", "m", "n", "1", "2", "3", "b", "x", "y"}));
}

TEST_F(TreeSort, AddModeResortsOnlyTheSiblingsOfAChangedText)
{
    Tree->SetSortType(stText);
    A->SetText("q");
    B->SetText("p");
    TOxTreeItem* a1 = Add(A, "c");
    Add(A, "b");
    Add(B, "z");
    Add(B, "y");
    // Changing the settings sorts nothing.
    Tree->SetSortMode(smAdd);
    Tree->SetSortSection(0);
    Tree->SetSortDir(sdAscend);
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"q", "p"}));

    // An added item stays last until its text is set.
    TOxTreeItem* added = Tree->Items()->AddItem(A);
    EXPECT_EQ(ChildTexts(A), (std::vector<std::string>{"c", "b", ""}));
    // Setting the text triggers the sort of A's children, which turns "c", "b", "d" into "b", "c",
    // "d". B's children and the root level stay unsorted.
    added->SetText("d");
    EXPECT_EQ(ChildTexts(A), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(ChildTexts(B), (std::vector<std::string>{"z", "y"}));
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"q", "p"}));

    a1->SetText("e");
    EXPECT_EQ(ChildTexts(A), (std::vector<std::string>{"b", "d", "e"}));
    B->SetText("r");
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"q", "r"}));

    // Another sort column: the main text no longer sorts, a column text does once it is a
    // real section.
    Tree->SetSortSection(1);
    // Sorted by text, "r" would now come before "s"; the order stays because the main column is no
    // longer the sort column.
    A->SetText("s");
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"s", "r"}));
    B->ColumnText().Add("2");
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"s", "r"}));
    AddSections(2);
    // Section 1 now exists, so A's "3" is compared with B's "2" and B moves to the front.
    A->ColumnText().Add("3");
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"r", "s"}));

    // smClick and smNone do not sort on changes.
    Tree->SetSortMode(smClick);
    // With A at "3" and B at "4" a sort would put A first, so the unchanged order shows that none
    // ran.
    B->ColumnText().SetStrings(0, "4");
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"r", "s"}));
    Tree->SetSortMode(smAddClick);
    B->ColumnText().SetStrings(0, "5");
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"s", "r"}));
}

// Adds a number column and real header clicks. Each click's index is logged together with the root
// order at that moment.
class TreeHeaderSort : public TreeSort
{
protected:
    void SetUp() override
    {
        TreeSort::SetUp();
        AddSections(2);
        Tree->HeaderSections().Item(1)->SetFieldType(2);
        A->SetText("a");
        B->SetText("b");
        // "9" and "10" sort differently as numbers and as text, so the order shows which
        // comparison the click chose.
        for (auto [item, number] : {std::pair{A, "9"}, std::pair{B, "10"}})
            item->ColumnText().Add(number);
        Add(A, "a1")->ColumnText().Add("1");
        Add(A, "a2")->ColumnText().Add("2");
        // The order is captured inside the handler, because reading it after the click could not
        // tell whether the sort came before or after the event.
        Tree->OnHeaderColumnClick = [this](TCustomOxTree*, std::int32_t Index) {
            Clicks.push_back(Index);
            Orders.push_back(ChildTexts(nullptr));
        };
    }

    // Gives the middle of a section in header coordinates, away from the section's edges.
    QPoint SectionPoint(std::int32_t Index) const
    {
        const TOxHeaderSection* s = Tree->HeaderSections().Item(Index);
        return {s->Left() + s->Width() / 2, Tree->HeaderHeight() / 2};
    }

    std::vector<std::int32_t> Clicks;
    // Runs parallel to Clicks: entry i is the root order seen by click i.
    std::vector<std::vector<std::string>> Orders;
};

TEST_F(TreeHeaderSort, FirstClickReversesSortDirThenEveryClickReverses)
{
    Tree->SetSortMode(smClick);
    Tree->SetSortSection(0);
    // SortDir is ascending and section 1 has no mark, so the first click takes the opposite, mark
    // 2. The click also moves the sort section and takes the sort type from the field type.
    QTest::mouseClick(Tree->Header(), Qt::LeftButton, {}, SectionPoint(1));
    TOxHeaderSection* numbers = Tree->HeaderSections().Item(1);
    EXPECT_EQ(numbers->SortMark(), 2);
    EXPECT_EQ(Tree->SortSection(), 1);
    EXPECT_EQ(Tree->SortType(), stNumber);
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"b", "a"}));
    // The click sorts the levels below the root too.
    EXPECT_EQ(ChildTexts(A), (std::vector<std::string>{"a2", "a1"}));
    // The application hears of the click after the sort.
    ASSERT_EQ(Clicks, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Orders[0], (std::vector<std::string>{"b", "a"}));

    // On a column that already has a mark, a click flips the mark, here from 2 to 1, and does not
    // consult SortDir.
    QTest::mouseClick(Tree->Header(), Qt::LeftButton, {}, SectionPoint(1));
    EXPECT_EQ(numbers->SortMark(), 1);
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChildTexts(A), (std::vector<std::string>{"a1", "a2"}));

    // Another column takes the mark; with SortDir descending its first click ascends.
    Tree->SetSortDir(sdDescend);
    QTest::mouseClick(Tree->Header(), Qt::LeftButton, {}, SectionPoint(0));
    EXPECT_EQ(numbers->SortMark(), 0);
    EXPECT_EQ(Tree->HeaderSections().Item(0)->SortMark(), 1);
    // Section 0 still has its default field type, which maps to the custom comparison.
    EXPECT_EQ(Tree->SortType(), stCustom);
    EXPECT_EQ(Clicks, (std::vector<std::int32_t>{1, 1, 0}));
}

TEST_F(TreeHeaderSort, ClicksSortOnlyInClickModes)
{
    for (TSortModes mode : {smNone, smAdd}) {
        Tree->SetSortMode(mode);
        QTest::mouseClick(Tree->Header(), Qt::LeftButton, {}, SectionPoint(1));
        EXPECT_EQ(Tree->HeaderSections().Item(1)->SortMark(), 0);
        EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"a", "b"}));
    }
    // The application hears of clicks even in modes where they set no mark and sort nothing.
    EXPECT_EQ(Clicks, (std::vector<std::int32_t>{1, 1}));
    Tree->SetSortMode(smAddClick);
    QTest::mouseClick(Tree->Header(), Qt::LeftButton, {}, SectionPoint(1));
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"b", "a"}));
}

TEST_F(TreeHeaderSort, FieldTypeChoosesTheSortType)
{
    Tree->SetSortMode(smClick);
    // Indexed by field type: 1 to 6 each have a sort type of their own, while 0 and 7 to 9 give
    // stCustom.
    const TSortTypes expected[] = {stCustom, stText, stNumber, stFloating, stDateTime,
                                   stDate,   stTime, stCustom, stCustom,   stCustom};
    TOxHeaderSection* s = Tree->HeaderSections().Item(1);
    for (int type = 0; type < 10; ++type) {
        // Starting from stTime each round makes a click that leaves the type alone show up, except
        // for field type 6, which expects stTime anyway.
        Tree->SetSortType(stTime);
        s->SetFieldType(static_cast<std::uint8_t>(type));
        Tree->Header()->DoSectionClick(s);
        EXPECT_EQ(Tree->SortType(), expected[type]) << "field type " << type;
    }
    // 10 lies past the known field types, so the click keeps the current sort type. It is set to
    // stFloating first because the loop ended on stCustom.
    s->SetFieldType(10);
    Tree->SetSortType(stFloating);
    Tree->Header()->DoSectionClick(s);
    EXPECT_EQ(Tree->SortType(), stFloating);
}

} // namespace
