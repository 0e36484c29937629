/*
 * Turns one entry's fields into bytes of the record stream and back, and checks a whole stream
 * without building a tree. Writing and reading each have two routes for the same layout: straight
 * into or out of a memory stream's buffer when PlainMemory.h hands one over, otherwise through
 * stream calls. A read tries the buffer first and falls back to the calls from the same position,
 * so a change to the layout or the field order must be made in both routes and in the checker.
 * Text may be secret, so staging buffers, half-read strings and cut-off tails are wiped here.
 */
#include "store/RecordStream.h"

#include "platform/core/Exception.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Wipe.h"
#include "store/OxMTree.h"
#include "store/PlainMemory.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>
#include <vector>

// The length is checked against what remains before the text is sized by it, so a damaged length
// cannot cause a huge allocation. The stream moves past all length bytes, even when a zero byte
// makes the returned text shorter.
AnsiString ReadEntryString(TStream& Stream)
{
    const std::int32_t length = ReadInt32(Stream);
    if (length < 0 || length > Stream.Remaining())
        throw EReadError("Invalid string length in the record stream");
    AnsiString text(std::size_t(length), '\0');
    try {
        // A failing read can leave part of the text in the buffer, hence the wipe before the
        // exception goes on.
        Stream.ReadBuffer(text.data(), length);
    } catch (...) {
        SecureWipe(text);
        throw;
    }
    const std::size_t zero = text.find('\0');
    if (zero != AnsiString::npos) {
        // The bytes after the cut may be secret too.
        SecureWipe(text.data() + zero, text.size() - zero);
        text.resize(zero);
    }
    return text;
}

void WriteEntryString(TStream& Stream, const AnsiString& Text)
{
    if (Text.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw EWriteError("Text too long for the record stream");
    WriteInt32(Stream, std::int32_t(Text.size()));
    Stream.WriteBuffer(Text.data(), std::int32_t(Text.size()));
}

namespace {

// Gathers an entry's fields so that a typical entry reaches the stream in one write.
class TEntryWriter
{
public:
    explicit TEntryWriter(TStream& Stream) : FStream(Stream) {}
    TEntryWriter(const TEntryWriter&) = delete;
    TEntryWriter& operator=(const TEntryWriter&) = delete;
    // Wipes what is still staged when a write threw. It does not send it: the user of the class
    // must call Flush last.
    ~TEntryWriter() { SecureWipe(FBuffer, FSize); }

    void Byte(std::uint8_t Value) { Append(&Value, 1); }

    void String(const AnsiString& Text)
    {
        if (Text.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
            throw EWriteError("Text too long for the record stream");
        const auto n = std::uint32_t(Text.size());
        const unsigned char length[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                         static_cast<unsigned char>(n >> 16),
                                         static_cast<unsigned char>(n >> 24)};
        Append(length, 4);
        Append(Text.data(), Text.size());
    }

    // The wipe comes after the write, and FSize is reset last, so if the write throws, the
    // destructor still knows how many bytes to wipe.
    void Flush()
    {
        FStream.WriteBuffer(FBuffer, std::int32_t(FSize));
        SecureWipe(FBuffer, FSize);
        FSize = 0;
    }

private:
    // Keeps the bytes in order whatever their size. With 5 bytes staged, a 600-byte text first
    // flushes those 5, then goes to the stream directly, since it would not fit in the 512 even
    // when empty. A piece that fills the buffer exactly stays staged.
    void Append(const void* Data, std::size_t Size)
    {
        if (FSize + Size > sizeof FBuffer) {
            Flush();
            if (Size > sizeof FBuffer) {
                FStream.WriteBuffer(Data, std::int32_t(Size));
                return;
            }
        }
        std::memcpy(FBuffer + FSize, Data, Size);
        FSize += Size;
    }

    TStream& FStream;
    char FBuffer[512];
    std::size_t FSize = 0;
};

} // namespace

namespace {

std::uint32_t StoredLength(const AnsiString& Text)
{
    if (Text.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw EWriteError("Text too long for the record stream");
    return std::uint32_t(Text.size());
}

// Writes the length lowest byte first, then the text, and returns the place for the next field.
// Out must have room for 4 + Length bytes.
char* PutString(char* Out, const AnsiString& Text, std::uint32_t Length)
{
    Out[0] = char(Length);
    Out[1] = char(Length >> 8);
    Out[2] = char(Length >> 16);
    Out[3] = char(Length >> 24);
    if (Length > 0)
        std::memcpy(Out + 4, Text.data(), Length);
    return Out + 4 + Length;
}

// The entry straight into a memory stream's buffer (how documents are written): one
// growth check, no staging buffer to wipe. Every byte of the room taken is written.
void WriteEntryToMemory(TMemoryStream& Stream, const TEntryRec& Entry, std::uint8_t Folder)
{
    const AnsiString* fields[6] = {&Entry.SiteName, &Entry.URL,      &Entry.UserName,
                                   &Entry.Account,  &Entry.Password, &Entry.Info};
    const int count = Folder == 0 ? 6 : 1;
    std::uint32_t lengths[6] = {};
    // Summed in 64 bits because six lengths near the 32-bit limit would overflow a 32-bit sum. It
    // starts at 1 for the folder byte: a folder named "Mail" needs 1 + 4 + 4 = 9 bytes.
    std::uint64_t need = 1;
    for (int i = 0; i < count; ++i) {
        lengths[i] = StoredLength(*fields[i]);
        need += 4 + std::uint64_t(lengths[i]);
    }
    // Taken only after StoredLength has accepted every text, so one that is too long raises before
    // the stream is touched.
    char* out = reinterpret_cast<char*>(Stream.WritePointer(std::size_t(need)));
    *out++ = char(Folder);
    for (int i = 0; i < count; ++i)
        out = PutString(out, *fields[i], lengths[i]);
}

} // namespace

void WriteEntryFields(TStream& Stream, const TEntryRec& Entry)
{
    const std::uint8_t folder = Entry.StoredFolderByte();
    if (TMemoryStream* memory = PlainMemoryStream(Stream)) {
        WriteEntryToMemory(*memory, Entry, folder);
        return;
    }
    TEntryWriter out(Stream);
    out.Byte(folder);
    out.String(Entry.SiteName);
    if (folder == 0) {
        out.String(Entry.URL);
        out.String(Entry.UserName);
        out.String(Entry.Account);
        out.String(Entry.Password);
        out.String(Entry.Info);
    }
    out.Flush();
}

namespace {

// The bytes before the first zero byte among the Length at Text, of which Readable may
// be read. Most fields are short: one 16-byte comparison instead of a call.
std::size_t TextLength(const char* Text, std::size_t Length, std::size_t Readable)
{
#if defined(__SSE2__)
    // The load always reads 16 bytes, even for a shorter text, so that many must be readable from
    // Text on.
    if (Length <= 16 && Readable >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text));
        // Bit i is set when byte i is zero, and the lowest set bit is the answer. For Length 5, a
        // zero at index 2 sets bits 2 and 5 and gives 2; one at index 7 lies past the text and
        // loses to bit 5. The added bit also keeps the value nonzero, which __builtin_ctz
        // requires.
        const auto zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) |
                           (1u << Length); // stops at Length when no zero comes before it
        return std::size_t(__builtin_ctz(zeros));
    }
#endif
    const void* zero = std::memchr(Text, 0, Length);
    return zero != nullptr ? std::size_t(static_cast<const char*>(zero) - Text) : Length;
}

// The same reading straight from a memory stream's bytes (how documents are read),
// without a virtual call per field. False, with the stream where it was and Entry
// untouched, when the entry runs past the bytes in place: the stream calls then read it.
// The texts are measured before any is taken, because the stream calls replace a text
// taken here by a plain assignment, which frees its buffer unwiped.
bool ReadEntryFromMemory(TMemoryStream& Stream, TEntryRec& Entry)
{
    const auto* data = static_cast<const char*>(Stream.Memory());
    // The qualified calls bypass overrides in a derived stream, so size and position describe the
    // bytes already in the buffer.
    const auto size = std::size_t(Stream.TMemoryStream::Size());
    const auto start = std::size_t(Stream.TMemoryStream::Seek(0, TSeekOrigin::soCurrent));
    if (start >= size)
        return false;
    const auto folder = static_cast<std::uint8_t>(data[start]);
    const int count = folder != 0 ? 1 : 6;
    std::size_t at[6];
    std::size_t length[6];
    // From here on pos never exceeds size, so the unsigned subtractions below cannot wrap.
    std::size_t pos = start + 1;
    for (int i = 0; i < count; ++i) {
        if (size - pos < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(data + pos);
        const auto stored = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                                      std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        // More bytes cannot mend a negative length, so it raises here instead of falling back. The
        // position is first set just after the length, as if it had been read by a stream call.
        if (stored < 0) {
            Stream.TMemoryStream::Seek(std::int64_t(pos + 4), TSeekOrigin::soBeginning);
            throw EReadError("Invalid string length in the record stream");
        }
        if (std::size_t(stored) > size - pos - 4)
            return false;
        at[i] = pos + 4;
        length[i] = std::size_t(stored);
        pos = at[i] + length[i];
    }
    Entry.IsFolder = folder != 0;
    Entry.FolderByte = folder;
    AnsiString* const fields[6] = {&Entry.SiteName, &Entry.URL,      &Entry.UserName,
                                   &Entry.Account,  &Entry.Password, &Entry.Info};
    for (int i = 0; i < count; ++i)
        fields[i]->assign(data + at[i], TextLength(data + at[i], length[i], size - at[i]));
    // Moves by the stored lengths, not by the texts as cut at a zero byte, so the next read starts
    // at the next item.
    Stream.TMemoryStream::Seek(std::int64_t(pos), TSeekOrigin::soBeginning);
    return true;
}

} // namespace

void ReadEntryFields(TStream& Stream, TEntryRec& Entry)
{
    if (TMemoryStream* memory = ReadableMemoryStream(Stream); memory != nullptr && ReadEntryFromMemory(*memory, Entry))
        return;
    std::uint8_t folder = 0;
    Stream.ReadBuffer(&folder, 1);
    Entry.IsFolder = folder != 0;
    Entry.FolderByte = folder;
    Entry.SiteName = ReadEntryString(Stream);
    // A folder's entry ends here. The other five texts keep what Entry held before, as they do on
    // the memory route.
    if (Entry.IsFolder)
        return;
    Entry.URL = ReadEntryString(Stream);
    Entry.UserName = ReadEntryString(Stream);
    Entry.Account = ReadEntryString(Stream);
    Entry.Password = ReadEntryString(Stream);
    Entry.Info = ReadEntryString(Stream);
}

namespace {

// A bounds-checked cursor over bytes it does not own. FPos never passes FSize, which keeps the
// FSize - FPos differences from wrapping.
class TByteReader
{
public:
    TByteReader(const void* Data, std::size_t Size)
        : FData(static_cast<const unsigned char*>(Data)), FSize(Size)
    {
    }

    bool Int32(std::int32_t& Value)
    {
        if (FSize - FPos < 4)
            return false;
        const unsigned char* p = FData + FPos;
        Value = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                          std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        FPos += 4;
        return true;
    }

    bool Byte(std::uint8_t& Value)
    {
        if (FPos == FSize)
            return false;
        Value = FData[FPos++];
        return true;
    }

    bool SkipString()
    {
        std::int32_t length = 0;
        // The order matters: Int32 has already moved FPos past the length when the remaining bytes
        // are compared.
        if (!Int32(length) || length < 0 || std::size_t(length) > FSize - FPos)
            return false;
        FPos += std::size_t(length);
        return true;
    }

    std::size_t Position() const { return FPos; }

private:
    const unsigned char* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

} // namespace

// Walks the nodes in pre-order with a stack of counts in place of recursion. The root has only a
// count; each node below it has a count, a folder byte and its strings. Bytes after the root's
// subtree are accepted, and End is set only on success: four zero bytes are a valid empty tree
// with End 4.
bool IsDocumentRecordStream(const void* Data, std::size_t Size, std::size_t* End)
{
    TByteReader in(Data, Size);
    std::int32_t count = 0;
    if (!in.Int32(count) || count < 0)
        return false;
    // left[d]: children still to come at depth d, as the tree's own reader walks them.
    std::vector<std::int32_t> left{count};
    while (!left.empty()) {
        if (left.back() == 0) {
            left.pop_back();
            continue;
        }
        // Counts the child off at its parent's level before its own level is pushed. A root count
        // of 1 whose child has 2 leaves goes from {1} to {0, 2}; each leaf pushes a 0 that is
        // popped at once, and the stack then empties.
        --left.back();
        std::uint8_t folder = 0;
        if (!in.Int32(count) || count < 0 || !in.Byte(folder) || !in.SkipString())
            return false;
        if (folder == 0) {
            for (int i = 0; i < 5; ++i)
                if (!in.SkipString())
                    return false;
        }
        left.push_back(count);
    }
    if (End != nullptr)
        *End = in.Position();
    return true;
}
