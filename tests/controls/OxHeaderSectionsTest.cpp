/*
 * Checks the section collection of a header control: how sections get indexes and positions, which
 * events their changes raise, and how the collection is stored as bytes and read back. The first
 * tests drive the collection by hand, several with TEventLog turning events into text so that
 * their kind and order can be compared at once. The data tests take their bytes from the hex dump,
 * from records put together with TBytes, or from the writer itself. A section has two numbers: its
 * position is its place from the left, its index stays with it when it is moved.
 */
#include "controls/OxHeader.h"

#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The main window's six columns as its form stores them (350 bytes).
const char* const MainWindowColumnsHex = "FDFFFFFF060000000100C0029600000000000000102700000001006900000000"
                                         "01006565000000000000000012000000536974652F50726F6772616D206E616D"
                                         "650001000000000100C002960000000000000010270000000100690100000001"
                                         "0065650000000000000000090000004C6F636174696F6E0001000000000100C0"
                                         "0250000000000000001027000000010069020000000100656500000000000000"
                                         "000C000000557365726E616D652F49440001000000000100C002640000000000"
                                         "0000102700000000006903000000010065650000000000010000080000004163"
                                         "636F756E740001000000000100C0026400000000000000102700000001006904"
                                         "0000000100656500000000000100000900000050617373776F72640001000000"
                                         "000100C002640000000000000010270000000100690500000001006565000000"
                                         "0000000000100000004164646974696F6E616C20696E666F000100000000";

// Takes two digits at a time, so "FD" becomes 253 and is stored as the byte 0xFD. An odd last
// digit is dropped by the loop's bound, and std::stoi throws on a pair such as "ZZ".
std::string FromHex(const std::string& Hex)
{
    std::string Out;
    for (std::size_t I = 0; I + 1 < Hex.size(); I += 2)
        Out.push_back(static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16)));
    return Out;
}

// Replaces what the stream held. Writing leaves the position behind the last byte, so it goes back
// to 0; otherwise the following ReadData would start at the end and find nothing.
void Fill(TMemoryStream& S, const std::string& Bytes)
{
    S.Clear();
    if (!Bytes.empty())
        S.WriteBuffer(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
    S.SetPosition(0);
}

// Little-endian byte builder for hand-made streams of the older layouts.
struct TBytes
{
    // Holds the bytes built so far. Each method appends to it and returns the builder, so a whole
    // stream can be written as one chain, in the order in which it is stored.
    std::string B;
    TBytes& I32(std::int32_t V)
    {
        // Low byte first: -3 goes out as FD FF FF FF. The cast to unsigned keeps the right shift
        // of a negative number free of sign extension.
        for (int I = 0; I < 4; ++I)
            B.push_back(static_cast<char>((static_cast<std::uint32_t>(V) >> (8 * I)) & 0xFF));
        return *this;
    }
    TBytes& U8(int V)
    {
        B.push_back(static_cast<char>(V));
        return *this;
    }
    // The length counts the closing zero byte: "Two" becomes the length 4, three letters and the
    // zero, eight bytes in all.
    TBytes& Str(const std::string& S)
    {
        I32(static_cast<std::int32_t>(S.size() + 1));
        B += S;
        B.push_back('\0');
        return *this;
    }
    // Bytes 0..19 of a section record.
    TBytes& Head(int Visible, int Style, std::int32_t Width, int SortMark, int Clickable, int Alignment)
    {
        // The two zeros after the style fill up to offset 4, where the width starts. The limits 3
        // and 500 are fixed here, and the oldest-layout case looks for these two values.
        U8(Visible).U8(Style).U8(0).U8(0).I32(Width).I32(3).I32(500);
        return U8(SortMark).U8(Clickable).U8(Alignment).U8(0);
    }
    // Bytes 20..35.
    TBytes& Tail(std::int32_t Index, int FieldType, int Editable, std::int32_t ImageIndex, int PictureAlign,
                 int Password)
    {
        // The index starts at offset 20, the image index at 28, and the password flag lies at 33.
        // The zeros between and after them bring the record to 36 bytes.
        I32(Index).U8(FieldType).U8(Editable).U8(0).U8(0).I32(ImageIndex);
        return U8(PictureAlign).U8(Password).U8(0).U8(0);
    }
};

struct TEventLog
{
    std::vector<std::string> Lines;
    void Hook(TCustomOxHeader& H)
    {
        // A new section has no text yet when this event comes, so the line carries its index; the
        // other events name the section by its text.
        H.OnSectionCreate = [this](TCustomOxHeader*, TOxHeaderSection* S) {
            Lines.push_back("create " + std::to_string(S->Index()));
        };
        H.OnSectionDelete = [this](TCustomOxHeader*, TOxHeaderSection* S) {
            Lines.push_back("delete " + S->Text);
        };
        H.OnSectionMove = [this](TCustomOxHeader*, TOxHeaderSection* S, std::int32_t From, std::int32_t To) {
            Lines.push_back("move " + S->Text + " " + std::to_string(From) + " " + std::to_string(To));
        };
        // The kind of change is logged as a number, so the expected lines depend on the numeric
        // values of TSectionChangeMode.
        H.OnSectionChange = [this](TCustomOxHeader*, TOxHeaderSection* S, TSectionChangeMode C) {
            Lines.push_back("change " + S->Text + " " + std::to_string(static_cast<int>(C)));
        };
    }
};

} // namespace

// The values a section has before any setter runs. The width 80 and the limits 0 and 10000 are the
// starting point for the width and left-edge sums in other tests.
TEST(OxHeaderSections, NewSectionDefaults)
{
    TOxHeader H;
    TOxHeaderSection* S = H.Sections().AddSection();
    EXPECT_FALSE(S->Password);
    EXPECT_EQ(S->UserText(), "");
    EXPECT_EQ(S->FieldType(), 0);
    EXPECT_FALSE(S->Editable());
    EXPECT_EQ(S->ImageIndex, 0);
    EXPECT_EQ(S->PictureAlign, 0);
    EXPECT_EQ(S->Index(), 0);
    EXPECT_TRUE(S->Visible);
    EXPECT_EQ(S->Style, 0);
    EXPECT_EQ(S->Width(), 80);
    EXPECT_EQ(S->MinWidth, 0);
    EXPECT_EQ(S->MaxWidth, 10000);
    EXPECT_EQ(S->SortMark(), 0);
    EXPECT_TRUE(S->Clickable);
    EXPECT_EQ(S->Alignment, 0);
    EXPECT_EQ(S->Text, "");
    EXPECT_EQ(S->Owner(), &H);
}

// A new index is the smallest number that no section holds, and a deletion closes the gap.
// Deleting the section with index 1 out of 0, 1 and 2 turns the last one from 2 into 1, which
// makes 2 free again for the next section.
TEST(OxHeaderSections, IndexesAreSmallestFreeAndRenumberedOnDelete)
{
    TOxHeader H;
    TEventLog Log;
    Log.Hook(H);
    TOxHeaderSections& C = H.Sections();
    TOxHeaderSection* A = C.AddSection();
    TOxHeaderSection* B = C.AddSection();
    TOxHeaderSection* D = C.AddSection();
    A->Text = "a";
    B->Text = "b";
    D->Text = "d";
    EXPECT_EQ(A->Index(), 0);
    EXPECT_EQ(B->Index(), 1);
    EXPECT_EQ(D->Index(), 2);

    C.DeleteSection(B);
    EXPECT_EQ(C.Count(), 2);
    EXPECT_EQ(A->Index(), 0);
    EXPECT_EQ(D->Index(), 1);
    EXPECT_EQ(C.AddSection()->Index(), 2);

    // Inserting at the front takes the smallest free index, not the position.
    C.DeleteSection(C.Item(0));
    // The two sections that remain have been renumbered to 0 and 1, so the new one gets 2 although
    // it stands at position 0.
    TOxHeaderSection* Front = C.InsertSection(0);
    EXPECT_EQ(Front->Index(), 2);
    EXPECT_EQ(C.GetSectionByPos(0), Front);
    // Renumbering the remaining sections shows up in none of the four hooked events.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"create 0", "create 1", "create 2", "delete b", "create 2",
                                                   "delete a", "create 2"}));
}

// Item goes by index and GetSectionByPos by position, so after the move Item(0) is still "a" while
// position 0 holds "b". With "b" and "c" in front, each 80 wide, "a" starts at 160.
TEST(OxHeaderSections, MoveChangesPositionNotIndex)
{
    TOxHeader H;
    TEventLog Log;
    Log.Hook(H);
    TOxHeaderSections& C = H.Sections();
    for (const char* T : {"a", "b", "c"})
        C.AddSection()->Text = T;
    TOxHeaderSection* A = C.Item(0);
    C.MoveSection(A, 2);
    EXPECT_EQ(C.Item(0), A);
    EXPECT_EQ(C.GetSectionByPos(2), A);
    EXPECT_EQ(C.GetSectionByPos(0)->Text, "b");
    EXPECT_EQ(A->Left(), 160);
    EXPECT_EQ(Log.Lines.back(), "move a 0 2");
}

// With two sections, a move or a lookup by position fails at 2, the count, while the insert is
// tried at 3, one past the end. Item differs from the rest: an unknown index gives null and no
// exception.
TEST(OxHeaderSections, ErrorsLeaveTheCollectionUnchanged)
{
    TOxHeader H;
    TOxHeaderSections& C = H.Sections();
    C.AddSection();
    C.AddSection();
    try {
        C.DeleteSection(nullptr);
        FAIL() << "no exception";
    } catch (const EOxError& E) {
        EXPECT_STREQ(E.what(), "Invalid section");
    }
    TOxHeader Other;
    // A section of another header is refused as well, so it is membership in this collection that
    // counts, not merely a pointer that is not null.
    EXPECT_THROW(C.DeleteSection(Other.Sections().AddSection()), EOxError);
    EXPECT_THROW(C.InsertSection(3), EListError);
    EXPECT_THROW(C.InsertSection(-1), EListError);
    EXPECT_THROW(C.MoveSection(C.Item(0), 2), EListError);
    EXPECT_THROW(C.GetSectionByPos(2), EListError);
    EXPECT_EQ(C.Count(), 2);
    EXPECT_EQ(C.GetSectionByPos(0)->Index(), 0);
    EXPECT_EQ(C.Item(7), nullptr);
}

// A setter raises its event when the value really changes: of the six calls, the second of each
// pair is silent. The kinds are 1 for the user text, 2 for the field type and 5 for editable.
TEST(OxHeaderSections, WritersAndTheirChangeKinds)
{
    TOxHeader H;
    TEventLog Log;
    Log.Hook(H);
    TOxHeaderSection* S = H.Sections().AddSection();
    S->Text = "s";
    // Drops the line of the section's creation, so that the comparison below sees the setters
    // alone.
    Log.Lines.clear();
    S->SetUserText("u");
    S->SetUserText("u");
    S->SetFieldType(3);
    S->SetFieldType(3);
    S->SetEditable(true);
    S->SetEditable(true);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change s 1", "change s 2", "change s 5"}));

    S->MinWidth = 20;
    S->MaxWidth = 200;
    // A width outside the limits is ignored, not brought to the nearest limit: 19 and 201 both
    // leave 80, where clamping would give 20 and 200. The limits themselves are accepted.
    S->SetWidth(19);
    S->SetWidth(201);
    EXPECT_EQ(S->Width(), 80);
    S->SetWidth(20);
    EXPECT_EQ(S->Width(), 20);
    S->SetWidth(200);
    EXPECT_EQ(S->Width(), 200);
}

// Marking one section takes the mark off the other, whatever the two values are: 1 on the first is
// gone once the second gets 2. The value 0 means no mark.
TEST(OxHeaderSections, OneSortMarkAtATime)
{
    TOxHeader H;
    TOxHeaderSections& C = H.Sections();
    TOxHeaderSection* A = C.AddSection();
    TOxHeaderSection* B = C.AddSection();
    A->SetSortMark(1);
    B->SetSortMark(2);
    EXPECT_EQ(A->SortMark(), 0);
    EXPECT_EQ(B->SortMark(), 2);
    B->SetSortMark(0);
    EXPECT_EQ(B->SortMark(), 0);
}

// A hidden section keeps its place in the order but takes no room: its left and right are both 80,
// and the next section starts there too. The neighbour searches pass over hidden sections and give
// null when none is left.
TEST(OxHeaderSections, LeftRightAndVisibleNeighbours)
{
    TOxHeader H;
    TOxHeaderSections& C = H.Sections();
    TOxHeaderSection* A = C.AddSection();
    TOxHeaderSection* B = C.AddSection();
    TOxHeaderSection* D = C.AddSection();
    B->Visible = false;
    EXPECT_EQ(B->Left(), 80);
    EXPECT_EQ(B->Right(), 80);
    EXPECT_EQ(D->Left(), 80);
    EXPECT_EQ(D->Right(), 160);
    EXPECT_EQ(C.PrevVisibleSection(D), A);
    EXPECT_EQ(C.PrevVisibleSection(A), nullptr);
    EXPECT_EQ(C.LastVisibleSection(), D);
    D->Visible = false;
    EXPECT_EQ(C.LastVisibleSection(), A);
    A->Visible = false;
    EXPECT_EQ(C.LastVisibleSection(), nullptr);
}

// Every source field is set to something other than its default, so a field that is not copied
// shows up in the result with its default. That is how password, user text, field type, editable,
// image index and picture alignment are told from the layout fields.
TEST(OxHeaderSections, AssignCopiesTheLayoutFieldsOnly)
{
    TOxHeader Source;
    TOxHeaderSection* S = Source.Sections().AddSection();
    S->Visible = false;
    S->Style = 1;
    S->Text = "Name";
    S->SetWidth(123);
    S->MinWidth = 4;
    S->MaxWidth = 400;
    S->SetSortMark(2);
    S->Clickable = false;
    S->Alignment = 2;
    S->Password = true;
    S->SetUserText("user");
    S->SetFieldType(7);
    S->SetEditable(true);
    S->ImageIndex = 5;
    S->PictureAlign = 2;

    TOxHeader Dest;
    TEventLog Log;
    Log.Hook(Dest);
    Dest.Sections().AddSection()->Text = "old";
    Dest.Sections().AddSection()->Text = "older";
    Log.Lines.clear();
    Dest.SetSections(Source.Sections());
    ASSERT_EQ(Dest.Sections().Count(), 1);
    // The old sections go from the last to the first, before the new one is made, which is why the
    // new one gets index 0.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"delete older", "delete old", "create 0"}));
    const TOxHeaderSection* D = Dest.Sections().Item(0);
    EXPECT_FALSE(D->Visible);
    EXPECT_EQ(D->Style, 1);
    EXPECT_EQ(D->Text, "Name");
    EXPECT_EQ(D->Width(), 123);
    EXPECT_EQ(D->MinWidth, 4);
    EXPECT_EQ(D->MaxWidth, 400);
    EXPECT_EQ(D->SortMark(), 2);
    EXPECT_FALSE(D->Clickable);
    EXPECT_EQ(D->Alignment, 2);
    EXPECT_FALSE(D->Password);
    EXPECT_EQ(D->UserText(), "");
    EXPECT_EQ(D->FieldType(), 0);
    EXPECT_FALSE(D->Editable());
    EXPECT_EQ(D->ImageIndex, 0);
    EXPECT_EQ(D->PictureAlign, 0);

    // Assign accepts an object of a general type, so a wrong kind is noticed at run time and
    // answered with an exception.
    TImageList NotASection;
    EXPECT_THROW(Dest.Sections().Item(0)->Assign(NotASection), EConvertAssignError);
}

// Reads the stored columns into a header and writes them out again. Each entry is a 36-byte record
// followed by two texts, each with a 4-byte length that counts its zero byte: the first column
// takes 36 + 4 + 18 + 4 + 1 = 63 bytes.
TEST(OxHeaderSectionsData, MainWindowColumns)
{
    const std::string Fixture = FromHex(MainWindowColumnsHex);
    ASSERT_EQ(Fixture.size(), 350u);
    TOxHeader H;
    ASSERT_TRUE(ReadBinaryProperty(H.Sections(), "Data", Fixture));
    const TOxHeaderSections& C = H.Sections();
    ASSERT_EQ(C.Count(), 6);
    struct
    {
        const char* Text;
        std::int32_t Width;
        bool Clickable, Password;
    } const Expected[] = {{"Site/Program name", 150, true, false}, {"Location", 150, true, false},
                          {"Username/ID", 80, true, false},        {"Account", 100, false, true},
                          {"Password", 100, true, true},           {"Additional info", 100, true, false}};
    for (int I = 0; I < 6; ++I) {
        SCOPED_TRACE(I);
        const TOxHeaderSection* S = C.GetSectionByPos(I);
        EXPECT_EQ(S->Index(), I);
        EXPECT_EQ(S->Text, Expected[I].Text);
        EXPECT_EQ(S->Width(), Expected[I].Width);
        EXPECT_EQ(S->Clickable, Expected[I].Clickable);
        EXPECT_EQ(S->Password, Expected[I].Password);
        EXPECT_TRUE(S->Visible);
        EXPECT_EQ(S->Style, 0);
        EXPECT_EQ(S->MinWidth, 0);
        EXPECT_EQ(S->MaxWidth, 10000);
        EXPECT_EQ(S->SortMark(), 0);
        EXPECT_EQ(S->Alignment, 0);
        EXPECT_EQ(S->FieldType(), 1);
        EXPECT_FALSE(S->Editable());
        EXPECT_EQ(S->ImageIndex, 0);
        EXPECT_EQ(S->PictureAlign, 0);
        EXPECT_EQ(S->UserText(), "");
    }
    // 150 + 150 + 80 + 100 + 100 + 100, as all six are visible.
    EXPECT_EQ(H.SectionsWidth(), 680);

    // Written back, only the reserved bytes differ; read again, every field is kept.
    std::string Written;
    ASSERT_TRUE(WriteBinaryProperty(H.Sections(), "Data", Written));
    ASSERT_EQ(Written.size(), Fixture.size());
    std::string Masked = Fixture;
    // Walks the entries from offset 8, behind the layout number and the count, and zeroes the
    // bytes that the writer puts out as 0. The loop header has no step, since the size of an entry
    // depends on its texts.
    for (std::size_t Entry = 8; Entry < Masked.size();) {
        for (std::size_t R : {2u, 3u, 19u, 26u, 27u, 34u, 35u})
            Masked[Entry + R] = 0;
        // Reads just the low byte of a length, which is enough because the texts here are far
        // shorter than 256 bytes.
        const auto Len = [&](std::size_t At) {
            return static_cast<std::size_t>(static_cast<unsigned char>(Masked[At]));
        };
        const std::size_t TextLen = Len(Entry + 36);
        Entry += 36 + 4 + TextLen;
        // Entry now points at the length of the user text; this steps over that length and its
        // text to the next entry.
        Entry += 4 + Len(Entry);
    }
    EXPECT_EQ(Written, Masked);
}

// Gives most fields a value that differs from section to section, so mixed-up records would show.
// The edge cases are an image index of -1, a caption ending in a byte above 127 and one empty user
// text.
TEST(OxHeaderSectionsData, RoundTripKeepsEveryField)
{
    TOxHeader H;
    TOxHeaderSections& C = H.Sections();
    for (int I = 0; I < 3; ++I) {
        TOxHeaderSection* S = C.AddSection();
        S->Visible = I != 1;
        S->Style = static_cast<std::uint8_t>(I);
        S->MinWidth = 10 + I;
        S->MaxWidth = 900 + I;
        S->SetWidth(50 + I);
        S->Clickable = I == 2;
        S->Alignment = static_cast<std::uint8_t>(2 - I);
        S->SetFieldType(static_cast<std::uint8_t>(9 - I));
        S->SetEditable(I == 0);
        S->ImageIndex = I - 1;
        S->PictureAlign = static_cast<std::uint8_t>(I);
        S->Password = I == 1;
        S->Text = "Caption " + std::to_string(I) + " \xE9";
        S->SetUserText(I == 0 ? "" : "user " + std::to_string(I));
    }
    // One section carries the mark, since a second one would take it away. The move then makes the
    // display order 1, 2, 0, so positions and indexes no longer match in what is written.
    C.GetSectionByPos(1)->SetSortMark(2);
    C.MoveSection(C.Item(0), 2);

    TMemoryStream S;
    C.WriteData(S);
    S.SetPosition(0);
    TOxHeader Copy;
    TEventLog Log;
    Log.Hook(Copy);
    Copy.Sections().ReadData(S);
    // The reader must take exactly the bytes the writer produced; a remainder would mean that the
    // two disagree on the layout.
    EXPECT_EQ(S.Position(), S.Size());
    ASSERT_EQ(Copy.Sections().Count(), 3);
    // Each section is announced before its fields are loaded.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"create 0", "create 0", "create 0"}));
    for (int P = 0; P < 3; ++P) {
        SCOPED_TRACE(P);
        const TOxHeaderSection* A = C.GetSectionByPos(P);
        const TOxHeaderSection* B = Copy.Sections().GetSectionByPos(P);
        EXPECT_EQ(A->Visible, B->Visible);
        EXPECT_EQ(A->Style, B->Style);
        EXPECT_EQ(A->Width(), B->Width());
        EXPECT_EQ(A->MinWidth, B->MinWidth);
        EXPECT_EQ(A->MaxWidth, B->MaxWidth);
        EXPECT_EQ(A->SortMark(), B->SortMark());
        EXPECT_EQ(A->Clickable, B->Clickable);
        EXPECT_EQ(A->Alignment, B->Alignment);
        EXPECT_EQ(A->Index(), B->Index());
        EXPECT_EQ(A->FieldType(), B->FieldType());
        EXPECT_EQ(A->Editable(), B->Editable());
        EXPECT_EQ(A->ImageIndex, B->ImageIndex);
        EXPECT_EQ(A->PictureAlign, B->PictureAlign);
        EXPECT_EQ(A->Password, B->Password);
        EXPECT_EQ(A->Text, B->Text);
        EXPECT_EQ(A->UserText(), B->UserText());
    }
    // Logical indexes survive with the display order: the moved section is still Item(0).
    EXPECT_EQ(Copy.Sections().GetSectionByPos(2)->Index(), 0);
}

// An empty collection is not stored as a count of 0; the result false says that there is no
// property to write.
TEST(OxHeaderSectionsData, NoSectionsWritesNoData)
{
    TOxHeader H;
    std::string Bytes;
    EXPECT_FALSE(WriteBinaryProperty(H.Sections(), "Data", Bytes));
}

// The first number tells the layouts apart: -1 and -2 name a layout and the count follows, while
// in the oldest one it is the count itself. The streams go into one collection, so the counts also
// show that each reading replaces the sections of the one before.
TEST(OxHeaderSectionsData, OlderLayouts)
{
    TOxHeader H;
    TOxHeaderSections& C = H.Sections();

    // -2: the password byte is not taken.
    TBytes Minus2;
    // The record has its password flag set, so the expected false shows that the reader passes
    // over it. The index 4 is kept as stored, although there is just one section.
    Minus2.I32(-2).I32(1).Head(1, 0, 70, 1, 1, 2).Tail(4, 3, 1, 6, 2, 1).Str("Two").Str("ut");
    ASSERT_TRUE(ReadBinaryProperty(C, "Data", Minus2.B));
    ASSERT_EQ(C.Count(), 1);
    EXPECT_FALSE(C.GetSectionByPos(0)->Password);
    EXPECT_EQ(C.GetSectionByPos(0)->Index(), 4);
    EXPECT_EQ(C.GetSectionByPos(0)->Text, "Two");
    EXPECT_EQ(C.GetSectionByPos(0)->UserText(), "ut");
    EXPECT_EQ(C.GetSectionByPos(0)->Editable(), true);
    EXPECT_EQ(C.GetSectionByPos(0)->FieldType(), 3);

    // -1: only the caption follows the record.
    TBytes Minus1;
    // A reader that expected a second text here would take the first bytes of the next record as
    // its length.
    Minus1.I32(-1).I32(2).Head(1, 0, 70, 0, 1, 0).Tail(0, 2, 0, 1, 0, 1).Str("One");
    Minus1.Head(0, 0, 90, 0, 0, 1).Tail(1, 2, 0, 1, 0, 1).Str("Two");
    ASSERT_TRUE(ReadBinaryProperty(C, "Data", Minus1.B));
    ASSERT_EQ(C.Count(), 2);
    EXPECT_EQ(C.GetSectionByPos(1)->Text, "Two");
    EXPECT_EQ(C.GetSectionByPos(1)->UserText(), "");
    EXPECT_FALSE(C.GetSectionByPos(1)->Visible);
    EXPECT_FALSE(C.GetSectionByPos(1)->Password);

    // The oldest layout: the count first, 20-byte records, no caption for owner-drawn ones.
    TBytes Old;
    Old.I32(3).Head(1, 0, 60, 0, 1, 0).Str("First");
    // Style 1 has no text behind its record. If one were read here, the first four bytes of the
    // next record, 1 0 0 0, would pass for a length of 1 and everything after it would shift.
    Old.Head(1, 1, 61, 2, 0, 1);
    Old.Head(1, 0, 62, 0, 1, 2).Str("Third");
    ASSERT_TRUE(ReadBinaryProperty(C, "Data", Old.B));
    ASSERT_EQ(C.Count(), 3);
    const TOxHeaderSection* Second = C.GetSectionByPos(1);
    EXPECT_EQ(Second->Style, 1);
    EXPECT_EQ(Second->Text, "");
    EXPECT_EQ(Second->SortMark(), 2);
    EXPECT_EQ(Second->Width(), 61);
    EXPECT_EQ(Second->MinWidth, 3);
    EXPECT_EQ(Second->MaxWidth, 500);
    EXPECT_EQ(C.GetSectionByPos(2)->Text, "Third");
    for (int P = 0; P < 3; ++P) {
        const TOxHeaderSection* S = C.GetSectionByPos(P);
        // A 20-byte record has no room for these fields, so the reader supplies them. The field
        // type 1, image index -1 and picture alignment 1 differ from the zeros that AddSection
        // leaves.
        EXPECT_EQ(S->Index(), P);
        EXPECT_EQ(S->FieldType(), 1);
        EXPECT_FALSE(S->Editable());
        EXPECT_EQ(S->ImageIndex, -1);
        EXPECT_EQ(S->PictureAlign, 1);
    }

    // A non-positive oldest count is simply no sections.
    ASSERT_TRUE(ReadBinaryProperty(C, "Data", TBytes().I32(-7).B));
    EXPECT_EQ(C.Count(), 0);
}

// Input that ends early or claims impossible sizes has to end in EReadError, and the same header
// must then be able to take the next input.
TEST(OxHeaderSectionsData, TruncatedAndHostileInputFailsWithReadError)
{
    const std::string Fixture = FromHex(MainWindowColumnsHex);
    TOxHeader H;
    TMemoryStream S;
    // Cut inside the third entry's caption: two sections stay.
    Fill(S, Fixture.substr(0, 8 + 63 + 54 + 36 + 4 + 5));
    // The cut lies at byte 170: behind two whole entries of 63 and 54 bytes, the third announces
    // 12 bytes of caption and just 5 follow.
    EXPECT_THROW(H.Sections().ReadData(S), EReadError);
    // The third section was created before its caption failed to load, so it is counted as well,
    // while the first two are complete.
    EXPECT_EQ(H.Sections().Count(), 3);
    EXPECT_EQ(H.Sections().GetSectionByPos(1)->Text, "Location");

    const std::vector<std::string> Hostile = {
        "",
        TBytes().I32(-3).B,
        TBytes().I32(-3).I32(0x7FFFFFFF).B, // a count the stream cannot hold
        TBytes().I32(-3).I32(1).Head(1, 0, 1, 0, 0, 0).Tail(0, 0, 0, 0, 0, 0).I32(0x7FFFFFF0).B, // long text
        TBytes().I32(-3).I32(1).Head(1, 0, 1, 0, 0, 0).Tail(0, 0, 0, 0, 0, 0).I32(-5).B,         // negative
        TBytes().I32(0x7FFFFFFF).Head(1, 0, 1, 0, 0, 0).B, // oldest layout, huge count
    };
    // Even the empty input has to remove the three sections left from above, as at most one may
    // remain: the one whose record was being read.
    for (const std::string& Bytes : Hostile) {
        Fill(S, Bytes);
        EXPECT_THROW(H.Sections().ReadData(S), EReadError) << Bytes.size();
        EXPECT_LE(H.Sections().Count(), 1);
    }
}
