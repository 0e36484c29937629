/*
 * Keeps an ordered list of header sections and saves and loads it as the binary "Data" property. A
 * section has two numbers: its position, which is its place in the list and sets its screen order,
 * and FIndex, a logical number that a move leaves alone but a deletion reassigns. Edits change the
 * data first and then tell the owner, which may be null, to raise its notifications or repaint.
 * The collection owns its sections and unlinks each one from the list before freeing it. Loading
 * empties the collection, then inserts each section and fills its fields from the stream.
 */
#include "controls/OxHeader.h"

#include <set>
#include <vector>

namespace {

// The format markers are negative so that they cannot be confused with the oldest layout, where
// the first number is the section count. Format -1 has neither user text nor a password flag, -2
// adds the user text and -3 adds the flag.
constexpr std::int32_t CurrentFormat = -3;
constexpr std::int32_t FormatWithoutUserText = -1;
constexpr std::int32_t FormatWithoutPassword = -2;
constexpr std::int32_t RecordSize = 36;
constexpr std::int32_t OldRecordSize = 20;

// Builds the value from single bytes, lowest first, so the stored form does not depend on the
// machine's byte order: FD FF FF FF reads as -3. The shifts are done unsigned because the top byte
// may reach the sign bit.
std::int32_t ReadInt32(TStream& S)
{
    unsigned char B[4];
    S.ReadBuffer(B, 4);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(B[0]) | (static_cast<std::uint32_t>(B[1]) << 8) |
        (static_cast<std::uint32_t>(B[2]) << 16) | (static_cast<std::uint32_t>(B[3]) << 24));
}

void WriteInt32(TStream& S, std::int32_t V)
{
    const auto U = static_cast<std::uint32_t>(V);
    const unsigned char B[4] = {static_cast<unsigned char>(U), static_cast<unsigned char>(U >> 8),
                                static_cast<unsigned char>(U >> 16), static_cast<unsigned char>(U >> 24)};
    S.WriteBuffer(B, 4);
}

std::int32_t Int32At(const unsigned char* P)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(P[0]) | (static_cast<std::uint32_t>(P[1]) << 8) |
        (static_cast<std::uint32_t>(P[2]) << 16) | (static_cast<std::uint32_t>(P[3]) << 24));
}

void PutInt32(unsigned char* P, std::int32_t V)
{
    const auto U = static_cast<std::uint32_t>(V);
    P[0] = static_cast<unsigned char>(U);
    P[1] = static_cast<unsigned char>(U >> 8);
    P[2] = static_cast<unsigned char>(U >> 16);
    P[3] = static_cast<unsigned char>(U >> 24);
}

// A count of bytes, then the bytes: the text runs to the first zero byte. The count is checked
// against what the stream holds before anything is allocated for it.
AnsiString ReadText(TStream& S)
{
    const std::int32_t L = ReadInt32(S);
    if (L < 0 || L > S.Remaining())
        throw EReadError();
    std::string Bytes(static_cast<std::size_t>(L), '\0');
    if (L > 0)
        S.ReadBuffer(Bytes.data(), L);
    const std::size_t Zero = Bytes.find('\0');
    if (Zero != std::string::npos)
        Bytes.resize(Zero);
    return Bytes;
}

void WriteText(TStream& S, const AnsiString& Text)
{
    // The stored text ends at its first zero byte, so that is all that is written.
    const std::size_t Len = Text.find('\0') == AnsiString::npos ? Text.size() : Text.find('\0');
    // The count includes the closing zero byte: "ab" is stored as 3, 'a', 'b', 0 and an empty text
    // as 1, 0. ReadText cuts at that zero, so both come back unchanged.
    WriteInt32(S, static_cast<std::int32_t>(Len + 1));
    if (Len > 0)
        S.WriteBuffer(Text.data(), static_cast<std::int32_t>(Len));
    const char Zero = 0;
    S.WriteBuffer(&Zero, 1);
}

} // namespace

// ---- TOxHeaderSection

TOxHeaderSection::TOxHeaderSection(TCustomOxHeader* AOwner) : FOwner(AOwner) {}

// Callers store the new value before calling this, so the owner's handler already reads the new
// state. A section without an owner changes silently.
void TOxHeaderSection::Changed(TSectionChangeMode Change)
{
    if (FOwner != nullptr)
        FOwner->DoSectionChange(this, Change);
}

void TOxHeaderSection::SetUserText(const AnsiString& Value)
{
    // Setting the current value again raises no notification, which also ends the recursion when a
    // change handler writes the same value back.
    if (Value == FUserText)
        return;
    FUserText = Value;
    Changed(scmUserText);
}

void TOxHeaderSection::SetFieldType(std::uint8_t Value)
{
    if (Value == FFieldType)
        return;
    FFieldType = Value;
    Changed(scmFieldType);
}

void TOxHeaderSection::SetEditable(bool Value)
{
    if (Value == FEditable)
        return;
    FEditable = Value;
    Changed(scmEditable);
}

void TOxHeaderSection::SetWidth(std::int32_t Value)
{
    // A width outside MinWidth..MaxWidth is ignored rather than clamped: with limits 10 and 100, a
    // request for 120 keeps the old width.
    if (Value < MinWidth || Value > MaxWidth)
        return;
    FWidth = Value;
    // Repainting starts at this section and not just on it, because the left edge of every later
    // section depends on this width. A section outside a collection has position -1 and repaints
    // nothing.
    const std::int32_t Pos = Position();
    if (FOwner != nullptr && Pos >= 0)
        FOwner->InvalidateFrom(Pos);
}

void TOxHeaderSection::SetSortMark(std::uint8_t Value)
{
    if (Value == FSortMark)
        return;
    // Marks are exclusive within the collection: clearing them all first, this section's included,
    // leaves at most the one set below. Setting 0 on the marked section leaves none.
    if (FCollection != nullptr)
        for (TOxHeaderSection* S : *FCollection)
            S->FSortMark = 0;
    FSortMark = Value;
    if (FOwner != nullptr)
        FOwner->Invalidate();
}

// Adds up the widths of the visible sections in front of this one. With widths 50, 80 (hidden) and
// 30, the third section starts at 50 and, if visible, ends at 80. Outside a collection the result
// is 0.
std::int32_t TOxHeaderSection::Left() const
{
    std::int32_t X = 0;
    if (FCollection == nullptr)
        return X;
    for (const TOxHeaderSection* S : *FCollection) {
        if (S == this)
            break;
        if (S->Visible)
            X += S->FWidth;
    }
    return X;
}

std::int32_t TOxHeaderSection::Right() const
{
    // A hidden section takes no room, so its right edge equals its left edge.
    return Visible ? Left() + FWidth : Left();
}

std::int32_t TOxHeaderSection::Position() const
{
    return FCollection != nullptr ? FCollection->PositionOf(this) : -1;
}

void TOxHeaderSection::InvalidateSection() const
{
    if (!Visible || FOwner == nullptr)
        return;
    // The full height: the pressed look changes the bottom row too.
    const std::int32_t L = Left();
    FOwner->InvalidateRect({L, 0, L + FWidth, FOwner->ClientHeight()});
}

void TOxHeaderSection::Assign(const TPersistent& Source)
{
    const auto* Src = dynamic_cast<const TOxHeaderSection*>(&Source);
    if (Src == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // The fields are written directly, so the width is not checked against the limits, other
    // sections keep their sort marks, and no change is reported or repainted.
    Visible = Src->Visible;
    Style = Src->Style;
    Text = Src->Text;
    FWidth = Src->FWidth;
    MinWidth = Src->MinWidth;
    MaxWidth = Src->MaxWidth;
    FSortMark = Src->FSortMark;
    Clickable = Src->Clickable;
    Alignment = Src->Alignment;
}

// ---- TOxHeaderSections

TOxHeaderSections::TOxHeaderSections(TCustomOxHeader* AOwner) : FOwner(AOwner) {}

TOxHeaderSections::~TOxHeaderSections()
{
    Clear();
}

TOxHeaderSection* TOxHeaderSections::GetSection(std::int32_t Index) const
{
    return FindSection(Index);
}

TOxHeaderSection* TOxHeaderSections::GetSectionByPos(std::int32_t Position) const
{
    return static_cast<TOxHeaderSection*>(FList.Get(Position));
}

TOxHeaderSection* TOxHeaderSections::CreateSection()
{
    return new TOxHeaderSection(FOwner);
}

// Searches by logical index, in position order, so the first match wins if two sections share an
// index. GetSectionByPos takes the place in the list instead, and the two numbers differ once
// sections have been moved.
TOxHeaderSection* TOxHeaderSections::FindSection(std::int32_t Index) const
{
    for (TOxHeaderSection* S : *this)
        if (S->FIndex == Index)
            return S;
    return nullptr;
}

std::int32_t TOxHeaderSections::PositionOf(const TOxHeaderSection* Section) const
{
    return FList.IndexOf(const_cast<TOxHeaderSection*>(Section));
}

TOxHeaderSection* TOxHeaderSections::AddSection()
{
    return InsertSection(Count());
}

TOxHeaderSection* TOxHeaderSections::InsertSection(std::int32_t Position)
{
    if (Position < 0 || Position > Count())
        throw EListError("List index out of bounds.");
    // The smallest index in use by no section; one of 0..Count is always free.
    std::vector<bool> Used(static_cast<std::size_t>(Count()) + 1, false);
    for (const TOxHeaderSection* Other : *this)
        if (Other->FIndex >= 0 && Other->FIndex <= Count())
            Used[static_cast<std::size_t>(Other->FIndex)] = true;
    std::int32_t Index = 0;
    // Needs no bounds check, since Count() sections cannot fill Count() + 1 slots. With indexes 0
    // and 2 in use, the slots are taken, free, taken, and the new section gets 1.
    while (Used[static_cast<std::size_t>(Index)])
        ++Index;
    return InsertSectionAt(Position, Index, true);
}

TOxHeaderSection* TOxHeaderSections::InsertSectionAt(std::int32_t Position, std::int32_t Index,
                                                     bool Invalidate)
{
    // The smart pointer frees the section if inserting it throws. Once it is in the list the
    // collection owns it, so a handler that throws in DoSectionCreate does not leak it.
    std::unique_ptr<TOxHeaderSection> S(CreateSection());
    S->FIndex = Index;
    S->FOwner = FOwner;
    S->FCollection = this;
    FList.Insert(Position, S.get());
    TOxHeaderSection* Added = S.release();
    if (FOwner != nullptr) {
        if (Invalidate)
            FOwner->InvalidateFrom(Position);
        FOwner->DoSectionCreate(Added);
        FOwner->Update();
    }
    return Added;
}

void TOxHeaderSections::DeleteSection(TOxHeaderSection* Section)
{
    const std::int32_t Pos = Section != nullptr ? PositionOf(Section) : -1;
    // A section of another collection is as invalid as none: it is not ours to free.
    if (Pos < 0)
        throw EOxError("Invalid section");
    // The section leaves the list before the owner is told, so handlers see the reduced count,
    // while the object itself stays alive until they have returned. With FCollection cleared, its
    // Position() is -1.
    FList.Delete(Pos);
    Section->FCollection = nullptr;
    if (FOwner != nullptr) {
        FOwner->ForgetSection(Section);
        FOwner->DoSectionDelete(Section);
    }
    delete Section;
    // Logical indexes are renumbered to match the positions. If the sections carry 2, 0, 1 and the
    // middle one goes, the remaining 2 and 1 become 0 and 1, so an index remembered from before
    // the deletion may now name another section.
    std::int32_t I = 0;
    for (TOxHeaderSection* S : *this)
        S->FIndex = I++;
    if (FOwner != nullptr) {
        FOwner->Invalidate();
        FOwner->Update();
    }
}

void TOxHeaderSections::MoveSection(TOxHeaderSection* Section, std::int32_t NewPos)
{
    const std::int32_t OldPos = Section != nullptr ? PositionOf(Section) : -1;
    if (OldPos < 0)
        throw EOxError("Invalid section");
    if (NewPos < 0 || NewPos >= Count())
        throw EListError("List index out of bounds.");
    // NewPos is the place after the removal: moving A in A B C D to 2 leaves B C D, then gives B C
    // A D. As one section is out of the list at that point, the last allowed NewPos appends.
    // FIndex is not touched.
    FList.Delete(OldPos);
    FList.Insert(NewPos, Section);
    if (FOwner != nullptr) {
        FOwner->DoSectionMove(Section, OldPos, NewPos);
        // A handler may have changed the sections; repaint from what is still valid.
        const std::int32_t From = OldPos < NewPos ? OldPos : NewPos;
        if (From < Count())
            FOwner->InvalidateFrom(From);
        FOwner->Update();
    }
}

// Unlike DeleteSection, this raises no DoSectionDelete and does not repaint. The owner is still
// told to forget each section before it is freed, so it must outlive the sections, also when the
// destructor calls this.
void TOxHeaderSections::Clear()
{
    while (FList.Count() > 0) {
        auto* S = static_cast<TOxHeaderSection*>(FList.Get(0));
        FList.Delete(0);
        S->FCollection = nullptr;
        if (FOwner != nullptr)
            FOwner->ForgetSection(S);
        delete S;
    }
}

TOxHeaderSection* TOxHeaderSections::LastVisibleSection() const
{
    if (Count() == 0)
        return nullptr;
    TOxHeaderSection* Last = GetSectionByPos(Count() - 1);
    return Last->Visible ? Last : PrevVisibleSection(Last);
}

TOxHeaderSection* TOxHeaderSections::PrevVisibleSection(const TOxHeaderSection* Section) const
{
    // For a section that is not in this collection the search starts below zero and the result is
    // null.
    for (std::int32_t P = PositionOf(Section) - 1; P >= 0; --P) {
        TOxHeaderSection* S = GetSectionByPos(P);
        if (S->Visible)
            return S;
    }
    return nullptr;
}

void TOxHeaderSections::Assign(const TPersistent& Source)
{
    const auto* Src = dynamic_cast<const TOxHeaderSections*>(&Source);
    if (Src == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this check, assigning a collection to itself would delete the sections it is about
    // to copy.
    if (Src == this)
        return;
    while (Count() > 0)
        DeleteSection(GetSectionByPos(Count() - 1));
    for (std::int32_t I = 0; I < Src->Count(); ++I)
        if (const TOxHeaderSection* From = Src->Item(I))
            AddSection()->Assign(*From);
}

void TOxHeaderSections::DefineProperties(TFiler& Filer)
{
    Filer.DefineBinaryProperty(
        "Data", [this](TStream& S) { ReadData(S); }, [this](TStream& S) { WriteData(S); }, Count() > 0);
}

void TOxHeaderSections::WriteData(TStream& Stream) const
{
    WriteInt32(Stream, CurrentFormat);
    WriteInt32(Stream, Count());
    for (const TOxHeaderSection* S : *this) {
        // Zeroing the record gives the unused bytes (2, 3, 19, 26, 27, 34 and 35) a fixed value,
        // so equal sections always produce equal bytes.
        unsigned char R[RecordSize] = {};
        R[0] = S->Visible ? 1 : 0;
        R[1] = S->Style;
        PutInt32(R + 4, S->FWidth);
        PutInt32(R + 8, S->MinWidth);
        PutInt32(R + 12, S->MaxWidth);
        R[16] = S->FSortMark;
        R[17] = S->Clickable ? 1 : 0;
        R[18] = S->Alignment;
        // Records are written in position order, so the logical index needs a field of its own for
        // both numbers to survive a reload.
        PutInt32(R + 20, S->FIndex);
        R[24] = S->FFieldType;
        R[25] = S->FEditable ? 1 : 0;
        PutInt32(R + 28, S->ImageIndex);
        R[32] = S->PictureAlign;
        R[33] = S->Password ? 1 : 0;
        Stream.WriteBuffer(R, RecordSize);
        WriteText(Stream, S->Text);
        WriteText(Stream, S->FUserText);
    }
}

void TOxHeaderSections::ReadData(TStream& Stream)
{
    // The header is repainted once at the end, also when a read error ends the reading early:
    // the screen then shows the sections read so far rather than those just freed.
    struct TRepaintAtEnd
    {
        TCustomOxHeader* Owner;
        ~TRepaintAtEnd()
        {
            if (Owner != nullptr)
                Owner->Repaint();
        }
    } RepaintAtEnd{FOwner};
    // The old sections go before anything is read, so a stream that fails on its first number
    // leaves the collection empty.
    Clear();
    // Each section is appended as AddSection would append it, with the smallest index no section
    // has. Indexes only join the set while reading, so that index never decreases and is found
    // without scanning the sections again.
    std::set<std::int32_t> Used;
    std::int32_t NextFree = 0;
    auto Append = [&]() {
        while (Used.count(NextFree) != 0)
            ++NextFree;
        return InsertSectionAt(Count(), NextFree, false);
    };
    // Both layouts open with the same 20 bytes: visibility, style, widths, mark, click, alignment.
    auto AppendWithLayout = [&](const unsigned char* R) {
        // The owner's DoSectionCreate runs inside this call, so its handler sees a section with a
        // provisional index and none of the stored values yet.
        TOxHeaderSection* S = Append();
        S->Visible = R[0] != 0;
        S->Style = R[1];
        S->FWidth = Int32At(R + 4);
        S->MinWidth = Int32At(R + 8);
        S->MaxWidth = Int32At(R + 12);
        S->FSortMark = R[16];
        S->Clickable = R[17] != 0;
        S->Alignment = R[18];
        return S;
    };
    const std::int32_t Marker = ReadInt32(Stream);
    if (Marker == CurrentFormat || Marker == FormatWithoutPassword || Marker == FormatWithoutUserText) {
        // Sections are added one by one as their bytes arrive: a count larger than the stream
        // ends in a read error, not in an allocation for it.
        const std::int32_t N = ReadInt32(Stream);
        for (std::int32_t I = 0; I < N; ++I) {
            unsigned char R[RecordSize];
            // The whole record is read before the section is added, so a record cut short adds
            // nothing. If a text that follows is cut short, the section stays with the fields set
            // up to then.
            Stream.ReadBuffer(R, RecordSize);
            TOxHeaderSection* S = AppendWithLayout(R);
            // The stored index replaces the provisional one. With 2, 0, 1 stored, the sections are
            // first given 0, 0 and 1, because only the final indexes enter Used.
            S->FIndex = Int32At(R + 20);
            Used.insert(S->FIndex);
            S->FFieldType = R[24];
            S->FEditable = R[25] != 0;
            S->ImageIndex = Int32At(R + 28);
            S->PictureAlign = R[32];
            // For the two earlier formats byte 33 is ignored and Password keeps its initial value.
            if (Marker == CurrentFormat)
                S->Password = R[33] != 0;
            S->Text = ReadText(Stream);
            if (Marker != FormatWithoutUserText)
                S->FUserText = ReadText(Stream);
        }
    } else {
        // The oldest layout starts with the count itself.
        for (std::int32_t I = 0; I < Marker; ++I) {
            unsigned char R[OldRecordSize];
            Stream.ReadBuffer(R, OldRecordSize);
            TOxHeaderSection* S = AppendWithLayout(R);
            S->FIndex = I;
            Used.insert(I);
            // The 20-byte record has no room for these fields, so they get fixed values, and the
            // logical index above is simply the position.
            S->FFieldType = 1;
            S->FEditable = false;
            S->ImageIndex = -1;
            S->PictureAlign = 1;
            // In this layout a text follows only the records whose style is 0. Reading one after
            // any other style would consume bytes of the next record.
            if (S->Style == 0)
                S->Text = ReadText(Stream);
        }
    }
}
