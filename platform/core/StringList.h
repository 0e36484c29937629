#pragma once
// An ordered list of 8-bit strings that notifies its owner of every change. The strings may be
// secrets (a record's texts in a view): every text it lets go of is wiped.

#include "platform/core/AnsiString.h"
#include "platform/core/Wipe.h"

#include <cstdint>
#include <functional>
#include <vector>

class TStringList
{
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    ~TStringList();

    std::function<void(TStringList* Sender)> OnChanging;
    std::function<void(TStringList* Sender)> OnChange;

    std::int32_t Count() const { return static_cast<std::int32_t>(FStrings.size()); }
    // Raise EListError ("List index out of bounds (N)") for a bad index.
    const AnsiString& Strings(std::int32_t Index) const;
    void SetStrings(std::int32_t Index, const AnsiString& S);

    std::int32_t Add(const AnsiString& S);
    void Insert(std::int32_t Index, const AnsiString& S);
    void Delete(std::int32_t Index);
    void Clear();
    std::int32_t IndexOf(const AnsiString& S) const;
    void Assign(const TStringList& Source);

    // Changes between the calls notify once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    std::int32_t UpdateCount() const { return FUpdateCount; }

    // Lines joined with CR LF after each; SetText splits at CR LF, LF or CR.
    AnsiString Text() const;
    void SetText(const AnsiString& Value);

private:
    void CheckIndex(std::int32_t Index) const;
    void Changing();
    void Changed();

    void WipeAll() noexcept;

    std::vector<AnsiString, TWipingAllocator<AnsiString>> FStrings;
    std::int32_t FUpdateCount = 0;
};
