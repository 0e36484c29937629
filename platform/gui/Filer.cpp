/*
 * Moves a component's binary properties to and from byte strings. DefineProperties serves both
 * directions: given a writer it leads to the write callbacks, given a reader to the read
 * callbacks, each over a temporary memory stream. The two functions at the end run one such pass
 * for a single name.
 */
#include "platform/gui/Filer.h"

#include "platform/core/MemoryStream.h"

void TPersistent::Assign(const TPersistent& Source)
{
    throw EConvertAssignError("Cannot assign a " + Source.ClassName() + " to a " + ClassName() + ".");
}

void TPersistent::DefineProperties(TFiler&) {}

void TPropertyWriter::DefineBinaryProperty(const AnsiString& Name, const TStreamProc&,
                                           const TStreamProc& WriteData, bool HasData)
{
    if (!HasData || !WriteData)
        return;
    TMemoryStream S;
    WriteData(S);
    FValues[Name].assign(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

void TPropertyReader::DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData,
                                           const TStreamProc&, bool)
{
    auto It = FValues.find(Name);
    if (It == FValues.end() || !ReadData)
        return;
    TMemoryStream S;
    // An empty value still reaches ReadData, as a stream of size zero.
    if (!It->second.empty())
        S.WriteBuffer(It->second.data(), static_cast<std::int32_t>(It->second.size()));
    // Writing left the position at the end, where ReadData would find no bytes.
    S.SetPosition(0);
    FRead.push_back(Name);
    ReadData(S);
}

bool WriteBinaryProperty(TPersistent& Component, const AnsiString& Name, std::string& Bytes,
                         const TPersistent* Ancestor)
{
    TPropertyWriter W(Ancestor);
    Component.DefineProperties(W);
    // Bytes keeps its old content when nothing was written under Name.
    if (!W.Has(Name))
        return false;
    Bytes = W.Value(Name);
    return true;
}

bool ReadBinaryProperty(TPersistent& Component, const AnsiString& Name, const std::string& Bytes)
{
    TPropertyReader R;
    R.AddValue(Name, Bytes);
    Component.DefineProperties(R);
    // R holds one value, so any name read must be Name.
    return !R.ReadNames().empty();
}
