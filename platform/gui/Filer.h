#pragma once
// Stored binary properties of components ("Data", "Bitmap"): a component defines each property
// with a reader, a writer and whether it has data; a filer reads or writes the values.

#include "platform/core/AnsiString.h"
#include "platform/core/Exception.h"
#include "platform/core/Stream.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class TFiler;

// Raised by Assign for a source the class cannot copy.
class EConvertAssignError : public Exception
{
    using Exception::Exception;
};

// An object that can be copied from another and that stores binary properties.
class TPersistent
{
public:
    virtual ~TPersistent() = default;
    // Copies Source; the base raises "Cannot assign a <Source> to a <this>" style errors.
    virtual void Assign(const TPersistent& Source);
    // Defines the binary properties; the base defines none.
    virtual void DefineProperties(TFiler& Filer);
    // A name for error messages.
    virtual std::string ClassName() const { return "TPersistent"; }
};

class TFiler
{
public:
    using TStreamProc = std::function<void(TStream&)>;

    explicit TFiler(const TPersistent* Ancestor = nullptr) : FAncestor(Ancestor) {}
    virtual ~TFiler() = default;

    // The same component as the inherited form holds it; null when there is none.
    const TPersistent* Ancestor() const { return FAncestor; }

    virtual void DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData,
                                      const TStreamProc& WriteData, bool HasData) = 0;

private:
    const TPersistent* FAncestor;
};

// Collects the properties a component writes: each with data is written into bytes of its own.
class TPropertyWriter : public TFiler
{
public:
    using TFiler::TFiler;
    void DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    const std::map<AnsiString, std::string>& Values() const { return FValues; }
    bool Has(const AnsiString& Name) const { return FValues.count(Name) != 0; }
    const std::string& Value(const AnsiString& Name) const { return FValues.at(Name); }

private:
    std::map<AnsiString, std::string> FValues;
};

// Hands stored values to the components that define them: each property present is read from a
// stream of its bytes. Values nobody defines stay unread.
class TPropertyReader : public TFiler
{
public:
    TPropertyReader() = default;
    void AddValue(const AnsiString& Name, std::string Bytes) { FValues[Name] = std::move(Bytes); }
    void DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;
    const std::vector<AnsiString>& ReadNames() const { return FRead; }

private:
    std::map<AnsiString, std::string> FValues;
    std::vector<AnsiString> FRead;
};

// Shorthands: the bytes Component writes for Name (false when it writes nothing), and reading
// Bytes into Component's property Name (false when it defines no such property).
bool WriteBinaryProperty(TPersistent& Component, const AnsiString& Name, std::string& Bytes,
                         const TPersistent* Ancestor = nullptr);
bool ReadBinaryProperty(TPersistent& Component, const AnsiString& Name, const std::string& Bytes);
