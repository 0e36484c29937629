#include "platform/core/StringList.h"

#include "platform/core/Exception.h"

#include <algorithm>

TStringList::~TStringList()
{
    WipeAll();
}

// The list's own buffers are wiped by its allocator; each string's own buffer here. A string
// comes in as a copy and is changed only after a wipe of its whole buffer, so no byte beyond its
// length holds anything: wiping its length is enough, and an empty text costs nothing.
void TStringList::WipeAll() noexcept
{
    for (AnsiString& text : FStrings)
        SecureWipe(text.data(), text.size());
}

void TStringList::CheckIndex(std::int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

const AnsiString& TStringList::Strings(std::int32_t Index) const
{
    CheckIndex(Index);
    return FStrings[std::size_t(Index)];
}

void TStringList::Changing()
{
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetStrings(std::int32_t Index, const AnsiString& S)
{
    CheckIndex(Index);
    Changing();
    AssignSecret(FStrings[std::size_t(Index)], S);
    Changed();
}

std::int32_t TStringList::Add(const AnsiString& S)
{
    const std::int32_t index = Count();
    Insert(index, S);
    return index;
}

void TStringList::Insert(std::int32_t Index, const AnsiString& S)
{
    if (Index < 0 || Index > Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    Changing();
    FStrings.insert(FStrings.begin() + Index, S);
    Changed();
}

void TStringList::Delete(std::int32_t Index)
{
    CheckIndex(Index);
    Changing();
    // The strings after it move up, and the buffer of the one deleted ends in the last.
    SecureWipe(FStrings[std::size_t(Index)]);
    FStrings.erase(FStrings.begin() + Index);
    Changed();
}

void TStringList::Clear()
{
    if (FStrings.empty())
        return;
    Changing();
    WipeAll();
    FStrings.clear();
    Changed();
}

std::int32_t TStringList::IndexOf(const AnsiString& S) const
{
    const auto it = std::find(FStrings.begin(), FStrings.end(), S);
    return it == FStrings.end() ? -1 : static_cast<std::int32_t>(it - FStrings.begin());
}

void TStringList::Assign(const TStringList& Source)
{
    if (&Source == this)
        return;
    Changing();
    WipeAll();
    FStrings = Source.FStrings;
    Changed();
}

void TStringList::BeginUpdate()
{
    if (FUpdateCount == 0)
        Changing();
    ++FUpdateCount;
}

void TStringList::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        Changed();
}

AnsiString TStringList::Text() const
{
    AnsiString text;
    for (const auto& s : FStrings) {
        text += s;
        text += "\r\n";
    }
    return text;
}

void TStringList::SetText(const AnsiString& Value)
{
    BeginUpdate();
    WipeAll();
    FStrings.clear();
    std::size_t start = 0;
    while (start < Value.size()) {
        std::size_t end = Value.find_first_of("\r\n", start);
        if (end == AnsiString::npos) {
            FStrings.push_back(Value.substr(start));
            break;
        }
        FStrings.push_back(Value.substr(start, end - start));
        start = end + ((Value[end] == '\r' && end + 1 < Value.size() && Value[end + 1] == '\n') ? 2 : 1);
    }
    EndUpdate();
}
