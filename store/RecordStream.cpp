#include "store/RecordStream.h"

#include "platform/core/Exception.h"
#include "platform/core/Wipe.h"
#include "store/OxMTree.h"

#include <cstring>
#include <limits>
#include <vector>

AnsiString ReadEntryString(TStream& Stream)
{
    const std::int32_t length = ReadInt32(Stream);
    if (length < 0 || length > Stream.Remaining())
        throw EReadError("Invalid string length in the record stream");
    AnsiString text(std::size_t(length), '\0');
    try {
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

void WriteEntryFields(TStream& Stream, const TEntryRec& Entry)
{
    const std::uint8_t folder = Entry.StoredFolderByte();
    Stream.WriteBuffer(&folder, 1);
    WriteEntryString(Stream, Entry.SiteName);
    if (folder != 0)
        return;
    WriteEntryString(Stream, Entry.URL);
    WriteEntryString(Stream, Entry.UserName);
    WriteEntryString(Stream, Entry.Account);
    WriteEntryString(Stream, Entry.Password);
    WriteEntryString(Stream, Entry.Info);
}

void ReadEntryFields(TStream& Stream, TEntryRec& Entry)
{
    std::uint8_t folder = 0;
    Stream.ReadBuffer(&folder, 1);
    Entry.IsFolder = folder != 0;
    Entry.FolderByte = folder;
    Entry.SiteName = ReadEntryString(Stream);
    if (Entry.IsFolder)
        return;
    Entry.URL = ReadEntryString(Stream);
    Entry.UserName = ReadEntryString(Stream);
    Entry.Account = ReadEntryString(Stream);
    Entry.Password = ReadEntryString(Stream);
    Entry.Info = ReadEntryString(Stream);
}

namespace {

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
