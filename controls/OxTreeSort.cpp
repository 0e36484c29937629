// Sorting: the comparison of two items for each sort type, the quick sort of an item's
// children, and the sort of a header click.

#include "controls/OxTree.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The run-time library's integer conversion: leading blanks, an optional sign, then decimal
// digits or "$" and hexadecimal digits, and nothing after them. Hexadecimal takes all 32
// bits (so "$FFFFFFFF" is -1); decimal must fit the signed range.
std::optional<std::int32_t> TextToInt(const AnsiString& Text)
{
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
        negative = Text[i++] == '-';
    if (i < Text.size() && Text[i] == '$') {
        ++i;
        if (i == Text.size())
            return std::nullopt;
        std::uint32_t value = 0;
        for (; i < Text.size(); ++i) {
            const char c = Text[i];
            std::uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
            // The next digit needs the top four bits free. Testing the value instead of counting
            // digits lets leading zeros through: "$0000000012" gives 18, while a ninth significant
            // digit is refused.
            if (value > 0x0FFFFFFFu)
                return std::nullopt;
            value = value << 4 | digit;
        }
        // Unsigned negation wraps instead of overflowing, so "-$1" becomes $FFFFFFFF and is
        // returned as -1.
        if (negative)
            value = 0u - value;
        return static_cast<std::int32_t>(value);
    }
    // A text that is empty, blank or just a sign has no value, rather than counting as 0 here.
    if (i == Text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit lies one above the largest result, so that "-2147483648" can still pass.
        // Testing it after each digit also keeps a long run of digits from overflowing the 64-bit
        // value.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Without a minus sign 2147483648 got through the loop's limit; it does not fit and is refused
    // here.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The platform's string-to-float conversion: the locale's decimal separator, no digit
// grouping, blanks around the number allowed.
std::optional<double> TextToFloat(const AnsiString& Text)
{
    QLocale locale;
    // By default QLocale accepts group separators, and an English locale would then read "1,234"
    // as 1234.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(AnsiToQString(Text).trimmed(), &ok);
    // The conversion can also yield infinities and NaN. A NaN is neither greater nor less than any
    // number, so Order would call it equal to all of them and the sort would have no consistent
    // order.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Date and time values as milliseconds from the platform's day zero, 30 December 1899.
using TDateTimeValue = std::int64_t;
constexpr std::int64_t MSecsPerDay = 86400000;

// Whole days since day zero plus the time of day: 31 December 1899 at 06:00 gives 86400000 +
// 21600000 = 108000000. Earlier dates give negative values, which still order correctly.
TDateTimeValue ToDateTimeValue(const QDate& Date, const QTime& Time)
{
    return (Date.toJulianDay() - QDate(1899, 12, 30).toJulianDay()) * MSecsPerDay +
           Time.msecsSinceStartOfDay();
}

// The locale's formats as the platform's conversions read them: the order of day, month and
// year, the date and time separators, the morning and afternoon markers.
struct TDateSettings
{
    // Decides which of three scanned numbers is the year, month and day. When a text has just two
    // numbers, YMD reads them as month and day, like MDY.
    enum { MDY, DMY, YMD } Order = MDY;
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QChar DecimalSeparator = '.';
    QString AMText;
    QString PMText;
};

// Finds the first character of a format that is not a letter, quote or blank: "dd.MM.yyyy" gives
// '.'. Passing over blanks matters because the scanner skips blanks before it looks for a
// separator, so a blank one could not be found.
QChar FirstSeparator(const QString& Format, QChar Default)
{
    for (const QChar c : Format)
        if (!c.isLetter() && c != '\'' && !c.isSpace())
            return c;
    return Default;
}

TDateSettings ReadDateSettings(const QLocale& locale)
{
    TDateSettings s;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    // Whichever of d, M and y comes first settles the order: "yyyy-MM-dd" gives YMD, "M/d/yy"
    // gives MDY. A format with none of them keeps the default MDY.
    for (const QChar c : date) {
        if (c == 'd') {
            s.Order = TDateSettings::DMY;
            break;
        }
        if (c == 'M') {
            s.Order = TDateSettings::MDY;
            break;
        }
        if (c == 'y') {
            s.Order = TDateSettings::YMD;
            break;
        }
    }
    s.DateSeparator = FirstSeparator(date, '/');
    s.TimeSeparator = FirstSeparator(locale.timeFormat(QLocale::ShortFormat), ':');
    const QString decimal = locale.decimalPoint();
    if (!decimal.isEmpty())
        s.DecimalSeparator = decimal.front();
    s.AMText = locale.amText();
    s.PMText = locale.pmText();
    return s;
}

// Read again only when the locale changes: a sort compares many pairs.
const TDateSettings& LocaleDateSettings()
{
    // Callers get a reference to the static settings, not a copy. It stays valid, but its contents
    // are replaced when a later call finds another default locale.
    static std::optional<QLocale> cachedLocale;
    static TDateSettings settings;
    const QLocale locale;
    if (!cachedLocale || *cachedLocale != locale) {
        settings = ReadDateSettings(locale);
        cachedLocale = locale;
    }
    return settings;
}

// A scanner over one text with the platform's rules: blanks are skipped before every number,
// separator and marker; numbers have at most four digits.
class TDateScanner
{
public:
    // The text is copied, but the settings are held by reference and must outlive the scanner.
    TDateScanner(const QString& Text, const TDateSettings& Settings, int CurrentYear)
        : FText(Text), FSettings(Settings), FCurrentYear(CurrentYear)
    {
    }

    bool AtEnd()
    {
        SkipBlanks();
        return FPos >= FText.size();
    }
    void Restart() { FPos = 0; }

    // Reads two or three numbers with separators between them; two mean a day and month of the
    // current year, so "3/4" under MDY is 4 March. Date is written only on success, but the
    // position stays wherever a failed scan stopped, so a second attempt needs Restart first.
    bool ScanDate(QDate& Date)
    {
        int n1 = 0, n2 = 0, l1 = 0, l2 = 0;
        if (!ScanNumber(n1, l1) || !ScanChar(FSettings.DateSeparator) || !ScanNumber(n2, l2))
            return false;
        int y, m, d, yearDigits;
        if (ScanChar(FSettings.DateSeparator)) {
            int n3 = 0, l3 = 0;
            if (!ScanNumber(n3, l3))
                return false;
            switch (FSettings.Order) {
            case TDateSettings::MDY:
                m = n1, d = n2, y = n3, yearDigits = l3;
                break;
            case TDateSettings::DMY:
                d = n1, m = n2, y = n3, yearDigits = l3;
                break;
            default:
                y = n1, m = n2, d = n3, yearDigits = l1;
                break;
            }
            // The test is on the digits typed, not on the value: "50" is moved into the window,
            // while "0050" stays the year 50.
            if (yearDigits <= 2) {
                // Two-digit years fall in the 100 years that end 50 years after this one.
                const int base = FCurrentYear - 50;
                // With 2024 as the current year, base is 1974 and y first gets 1900 added. So 80
                // becomes 1980 and stays, while 20 becomes 1920, lies before base and moves on to
                // 2020.
                y += base / 100 * 100;
                if (y < base)
                    y += 100;
            }
        } else {
            y = FCurrentYear;
            if (FSettings.Order == TDateSettings::DMY)
                d = n1, m = n2;
            else
                m = n1, d = n2;
        }
        // QDate itself accepts years outside 1 to 9999, so the range is tested apart from the
        // calendar check, which refuses dates such as 30 February.
        if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
            return false;
        Date = QDate(y, m, d);
        return true;
    }

    // Reads an hour with optional further parts and a day-half marker before or after the numbers,
    // so "PM 7", "7 PM" and "7:00 PM" (with ':' as separator) all give 19:00. A separator that is
    // present must be followed by a number: "7:" fails. Time is written only on success.
    bool ScanTime(QTime& Time)
    {
        int baseHour = ScanDayHalf();
        int hour = 0, minute = 0, second = 0, msec = 0, length = 0;
        if (!ScanNumber(hour, length))
            return false;
        if (ScanChar(FSettings.TimeSeparator) && !ScanNumber(minute, length))
            return false;
        if (ScanChar(FSettings.TimeSeparator) && !ScanNumber(second, length))
            return false;
        if (ScanChar(FSettings.DecimalSeparator) && !ScanNumber(msec, length))
            return false;
        // The trailing marker is looked for only when no leading one was found; a text with both
        // leaves the second unread, and the caller's AtEnd test then fails.
        if (baseHour < 0)
            baseHour = ScanDayHalf();
        // With a marker the hour must be 1 to 12, and 12 counts as 0 before the half is added: 12
        // AM becomes 0, 12 PM becomes 12 and 1 PM becomes 13.
        if (baseHour >= 0) {
            if (hour == 0 || hour > 12)
                return false;
            if (hour == 12)
                hour = 0;
            hour += baseHour;
        }
        if (!QTime::isValid(hour, minute, second, msec))
            return false;
        Time = QTime(hour, minute, second, msec);
        return true;
    }

private:
    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos] == ' ')
            ++FPos;
    }

    // Reading stops once the value reaches 1000, so "20245" yields 2024 and leaves the "5" for the
    // next step. Number and Digits stay untouched when no digit is found. Digits includes leading
    // zeros, which ScanDate needs to recognise a short year.
    bool ScanNumber(int& Number, int& Digits)
    {
        SkipBlanks();
        const qsizetype start = FPos;
        int n = 0;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' && n < 1000)
            n = n * 10 + (FText[FPos++].unicode() - '0');
        if (FPos == start)
            return false;
        Digits = static_cast<int>(FPos - start);
        Number = n;
        return true;
    }

    // On a mismatch nothing but blanks is consumed, so a caller can test for an optional separator
    // and go on from the same place.
    bool ScanChar(QChar C)
    {
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == C) {
            ++FPos;
            return true;
        }
        return false;
    }

    bool ScanString(const QString& S)
    {
        SkipBlanks();
        // An empty marker must fail. It would otherwise match at any position, and in a locale
        // without marker texts every time would count as a morning one.
        if (S.isEmpty() || FText.size() - FPos < S.size())
            return false;
        if (QStringView(FText).mid(FPos, S.size()).compare(S, Qt::CaseInsensitive) != 0)
            return false;
        FPos += S.size();
        return true;
    }

    // 0 for a morning marker, 12 for an afternoon one, -1 for none.
    int ScanDayHalf()
    {
        // The locale's own marker is tried first, then the plain English one, so "AM" and "PM" are
        // understood in every locale.
        if (ScanString(FSettings.AMText) || ScanString(QStringLiteral("AM")))
            return 0;
        if (ScanString(FSettings.PMText) || ScanString(QStringLiteral("PM")))
            return 12;
        return -1;
    }

    QString FText;
    const TDateSettings& FSettings;
    int FCurrentYear;
    // The position shared by all scans; each one continues where the one before it stopped.
    qsizetype FPos = 0;
};

// The platform's date, time and date-and-time conversions; a time without a date falls on
// day zero, a date without a time at its midnight.
std::optional<TDateTimeValue> TextToDateTime(const AnsiString& Text, TSortTypes Kind,
                                             const TDateSettings& Settings, int CurrentYear)
{
    TDateScanner scan(AnsiToQString(Text), Settings, CurrentYear);
    QDate date;
    QTime time(0, 0);
    const QDate dayZero(1899, 12, 30);
    if (Kind == stDate) {
        if (scan.ScanDate(date) && scan.AtEnd())
            return ToDateTimeValue(date, time);
        return std::nullopt;
    }
    if (Kind == stTime) {
        if (scan.ScanTime(time) && scan.AtEnd())
            return ToDateTimeValue(dayZero, time);
        return std::nullopt;
    }
    // A combined value may be a date alone or a date followed by a time. In both cases the whole
    // text must be used up, since leftover characters make it unreadable.
    if (scan.ScanDate(date) && (scan.AtEnd() || (scan.ScanTime(time) && scan.AtEnd())))
        return ToDateTimeValue(date, time);
    // The failed attempt has moved the position: for "10:30" the 10 was already taken as the first
    // number of a date. Without the restart the time would be read from ":30" and fail.
    scan.Restart();
    time = QTime(0, 0);
    if (scan.ScanTime(time) && scan.AtEnd())
        return ToDateTimeValue(dayZero, time);
    return std::nullopt;
}

// The locale's case-insensitive collation; one collator, made again when the locale changes.
int CompareTextLocale(const AnsiString& Text1, const AnsiString& Text2)
{
    static std::optional<QCollator> collator;
    const QLocale locale;
    if (!collator || collator->locale() != locale) {
        collator.emplace(locale);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator->compare(AnsiToQString(Text1), AnsiToQString(Text2));
}

// Compares instead of subtracting, so values far apart cannot overflow and give the wrong sign.
template <typename T> std::int32_t Order(T V1, T V2)
{
    return V1 > V2 ? 1 : (V1 < V2 ? -1 : 0);
}

// The smallest 32-bit value has no positive counterpart, and negating it would overflow. It can
// turn up because an OnCompareItems handler may set any result.
std::int32_t Negate(std::int32_t Value)
{
    return Value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                             : -Value;
}

// The item's text of column entry Index; empty when it has none.
const AnsiString& EntryText(const TOxTreeItem* Item, std::int32_t Index)
{
    // The result is a reference and CompareItems keeps its address, so the empty text must outlive
    // the call.
    static const AnsiString empty;
    const TStringList& texts = Item->ColumnText();
    return Index >= 0 && Index < texts.Count() ? texts.Strings(Index) : empty;
}

// Sorts the children L..R. Iterative: the left part is done before the right one goes on,
// in the same order of comparisons and exchanges as the recursive form.
void QuickSort(TOxTreeItem* Parent, TCustomOxTree* Tree, std::int32_t L, std::int32_t R)
{
    struct TRange
    {
        std::int32_t L, R;
    };
    std::vector<TRange> ranges{{L, R}};
    while (!ranges.empty()) {
        const TRange range = ranges.back();
        ranges.pop_back();
        std::int32_t i = range.L;
        std::int32_t j = range.R;
        // The pivot is kept as an item, not as a position: exchanges may move it to another index
        // while the comparisons go on against the same item. For the range 0..5 it is the child at
        // index 2.
        TOxTreeItem* const pivot = Parent->Child((range.L + range.R) / 2);
        do {
            // The bounds matter because a handler may give inconsistent answers. If it called
            // every item less than the pivot, i would otherwise run past the last child; j is held
            // at the lower end in the same way.
            while (i < Parent->ChildCount() && Tree->CompareItems(Parent->Child(i), pivot) < 0)
                ++i;
            while (j >= 0 && Tree->CompareItems(Parent->Child(j), pivot) > 0)
                --j;
            // Items equal to the pivot stop both scans and are exchanged too, so children that
            // compare equal may change places. Moving both indices after the exchange is what
            // brings the loop to its end.
            if (i <= j) {
                Parent->ExchangeChildren(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // The right part is pushed first, so that the left one comes off the stack first and is
        // finished, with all its own parts, before the right one starts.
        if (i < range.R)
            ranges.push_back({i, range.R});
        if (range.L < j)
            ranges.push_back({range.L, j});
    }
}

} // namespace

// The result is 0 when no handler is assigned or the tree is being destroyed, so the items count
// as equal.
void TCustomOxTree::DoCompareItems(TOxTreeItem* Item1, TOxTreeItem* Item2, std::int32_t& res)
{
    res = 0;
    if (FDestroying)
        return;
    if (OnCompareItems)
        OnCompareItems(this, Item1, Item2, res);
}

// Gives a negative, zero or positive result with the sort direction already applied, so QuickSort
// always sorts upwards. Without a sort section the handler alone decides and FSortDir gives the
// direction; otherwise the column's texts are compared by FSortType.
std::int32_t TCustomOxTree::CompareItems(TOxTreeItem* Item1, TOxTreeItem* Item2)
{
    std::int32_t res = 0;
    if (FSortSection == -1) {
        DoCompareItems(Item1, Item2, res);
        return FSortDir == sdDescend ? Negate(res) : res;
    }
    const TOxHeaderSection* section = FHeader ? FHeader->Sections().Item(FSortSection) : nullptr;
    // A mark of 0 stands both for an unmarked section and for no section at all; FSortDir then
    // gives the direction.
    const std::uint8_t mark = section ? section->SortMark() : 0;
    const AnsiString* text1;
    const AnsiString* text2;
    if (FSortSection == FMainTreeColumn) {
        text1 = &Item1->Text();
        text2 = &Item2->Text();
    } else {
        // The column texts leave out the tree column, so sections behind it are shifted by one.
        // With the tree column at 1, section 0 uses entry 0 and section 2 uses entry 1.
        const std::int32_t entry = FSortSection > FMainTreeColumn ? FSortSection - 1 : FSortSection;
        text1 = &EntryText(Item1, entry);
        text2 = &EntryText(Item2, entry);
    }
    switch (FSortType) {
    case stCustom:
        DoCompareItems(Item1, Item2, res);
        break;
    case stNumber:
        // A text that is not a number counts as 0 and so sorts between the negative and the
        // positive values.
        res = Order(TextToInt(*text1).value_or(0), TextToInt(*text2).value_or(0));
        break;
    case stFloating:
        res = Order(TextToFloat(*text1).value_or(0.0), TextToFloat(*text2).value_or(0.0));
        break;
    case stDateTime:
    case stDate:
    case stTime: {
        // A text that cannot be read counts as the present moment. The clock is read once for both
        // sides, so two unreadable texts compare as equal.
        const QDateTime now = QDateTime::currentDateTime();
        const TDateTimeValue nowValue = ToDateTimeValue(now.date(), now.time());
        const TDateSettings& settings = LocaleDateSettings();
        const int year = now.date().year();
        res = Order(TextToDateTime(*text1, FSortType, settings, year).value_or(nowValue),
                    TextToDateTime(*text2, FSortType, settings, year).value_or(nowValue));
        break;
    }
    case stText:
    default:
        res = CompareTextLocale(*text1, *text2);
        break;
    }
    // The section's mark outranks FSortDir: 2 sorts downwards and 1 upwards whatever FSortDir
    // says.
    if (mark == 2 || (mark == 0 && FSortDir == sdDescend))
        res = Negate(res);
    return res;
}

void TOxTreeItem::Sort(bool Recursive)
{
    // The comparison and its settings belong to the tree, so an item without one is left as it is.
    if (!FTree)
        return;
    TOxTreeLock lock(FTree);
    // Each level is sorted before the levels below it, first child's subtree first; an
    // explicit stack keeps deep trees off the call stack.
    std::vector<TOxTreeItem*> pending{this};
    while (!pending.empty()) {
        TOxTreeItem* item = pending.back();
        pending.pop_back();
        if (item->ChildCount() >= 2)
            QuickSort(item, FTree, 0, item->ChildCount() - 1);
        // The children are pushed last to first, so the first is taken next. They are read after
        // this level was sorted, so "first" means the new order.
        if (Recursive)
            for (std::int32_t i = item->ChildCount() - 1; i >= 0; --i)
                pending.push_back(item->Child(i));
    }
    FTree->RepaintAll = true;
    FTree->RowsDirty = true;
    FTree->UpdatePending = true;
    lock.Release();
}

// Sorts from the root by the section, type and direction already set; unlike HeaderClickSort it
// changes none of them.
void TCustomOxTree::SortAll(bool Recursive)
{
    FItems->RootItem()->Sort(Recursive);
}

// Takes the section, direction and type from the clicked column and sorts the whole tree. These
// must be set before the sort, because CompareItems reads them for each pair.
void TCustomOxTree::HeaderClickSort(TOxHeaderSection* Section)
{
    TOxTreeLock lock(this);
    FSortSection = Section->Index();
    // An unmarked column counts as sorted by SortDir, so its first click reverses that.
    if (Section->SortMark() == 0)
        Section->SetSortMark(FSortDir == sdAscend ? 1 : 2);
    // With SortDir ascending, an unmarked column is first given mark 1 and here becomes 2, so the
    // first click sorts downwards and the second upwards. FSortDir itself is not changed.
    Section->SetSortMark(Section->SortMark() == 1 ? 2 : 1);
    switch (Section->FieldType()) {
    case 0:
    case 7:
    case 8:
    case 9:
        FSortType = stCustom;
        break;
    case 1:
        FSortType = stText;
        break;
    case 2:
        FSortType = stNumber;
        break;
    case 3:
        FSortType = stFloating;
        break;
    case 4:
        FSortType = stDateTime;
        break;
    case 5:
        FSortType = stDate;
        break;
    case 6:
        FSortType = stTime;
        break;
    // An unknown field type keeps the sort type of the previous sort.
    default:
        break;
    }
    FItems->RootItem()->Sort(true);
    UpdatePending = true;
    CountDirty = true;
    lock.Release();
}
