#include "store/DocumentFile.h"

#include "base/OxTools.h"
#include "crypto/Ideaunit.h"
#include "crypto/Md5unit.h"
#include "platform/core/FileStream.h"
#include "platform/core/Wipe.h"
#include "store/RecordStream.h"
#include "store/SafeSave.h"

#include <cstring>
#include <filesystem>
#include <limits>

namespace {

void RunIdea(TStream& Input, TStream& Output, const AnsiString& Password, bool Enciphering)
{
    AnsiString key = DocumentKeyText(Password);
    TIDEA idea;
    idea.SetKey(key);
    SecureWipe(key);
    idea.SetInputType(SourceStream);
    idea.SetCipherMode(ECBMode);
    idea.SetInputStream(&Input);
    idea.SetOutputStream(&Output);
    if (Enciphering)
        idea.EncipherData(false);
    else
        idea.DecipherData(false);
}

// Deciphering writes exactly the input's length rounded up to whole blocks: taking the
// memory at once spares the copies of a growing buffer.
void Presize(TMemoryStream& Out, std::int64_t InputSize)
{
    if (InputSize > 0) {
        Out.SetSize((InputSize + 7) / 8 * 8);
        Out.SetPosition(0);
    }
}

void Decipher(TStream& Input, TMemoryStream& Output, const AnsiString& Password)
{
    Presize(Output, Input.Remaining());
    DecipherDocument(Input, Output, Password);
    Output.SetSize(Output.Position());
}

bool IsDocument(TMemoryStream& Plain)
{
    return IsDocumentRecordStream(Plain.Memory(), std::size_t(Plain.Size()));
}

std::string Quoted(const std::string& FileName)
{
    return "\"" + FileName + "\"";
}

} // namespace

AnsiString DocumentKeyText(const AnsiString& Password)
{
    std::uint8_t digest[17] = {};
    TMD5 md5;
    md5.InputKind = 2;
    md5.InputText = Password;
    md5.Digest = digest;
    md5.ComputeDigest();
    digest[16] = 0;
    AnsiString key(reinterpret_cast<const char*>(digest), std::strlen(reinterpret_cast<const char*>(digest)));
    SecureWipe(digest, sizeof digest);
    return key;
}

void EncipherDocument(TStream& Input, TStream& Output, const AnsiString& Password)
{
    RunIdea(Input, Output, Password, true);
}

void DecipherDocument(TStream& Input, TStream& Output, const AnsiString& Password)
{
    RunIdea(Input, Output, Password, false);
}

void WriteDocument(TOxMTree& Tree, TStream& Output, const AnsiString& Password)
{
    TDirectMemoryStream plain;
    Tree.SaveToStream(plain);
    plain.SetPosition(0);
    if (Password.empty())
        plain.SaveToStream(Output);
    else
        EncipherDocument(plain, Output, Password);
}

void ReadDocument(TStream& Input, TOxMTree& Tree, const AnsiString& Password)
{
    try {
        TDirectMemoryStream deciphered;
        TMemoryStream* plain = &deciphered;
        TDirectMemoryStream raw;
        Input.SetPosition(0);
        // Stream counts are 32-bit: nothing larger was ever a document, and the
        // buffers below are as large as the input.
        if (Input.Size() > std::numeric_limits<std::int32_t>::max())
            throw EDocumentFormatError("the file is too large to be a Pardolin document");
        if (Password.empty()) {
            raw.LoadFromStream(Input);
            plain = &raw;
            if (!IsDocument(raw)) {
                // Saved under the empty password's key, as other versions do.
                raw.SetPosition(0);
                Decipher(raw, deciphered, Password);
                plain = &deciphered;
            }
        } else {
            Decipher(Input, deciphered, Password);
        }
        if (!IsDocument(*plain))
            throw EDocumentFormatError("not a Pardolin document, or the password is wrong");
        plain->SetPosition(0);
        Tree.LoadFromStream(*plain);
    } catch (...) {
        Tree.Clear();
        throw;
    }
}

void SaveDocumentFile(const std::string& FileName, TOxMTree& Tree, const AnsiString& Password,
                      bool CreateOnly)
{
    TDirectMemoryStream plain;
    try {
        // The old file's size is a good guess at the new stream's: the buffer then
        // rarely needs to grow (and be copied) while the tree is written.
        std::error_code ec;
        const auto oldSize = std::filesystem::file_size(FileName, ec);
        if (!ec && oldSize > 0 && oldSize < (1u << 30)) {
            plain.SetSize(std::int64_t(oldSize));
            plain.SetPosition(0);
        }
        Tree.SaveToStream(plain);
        plain.SetSize(plain.Position());
    } catch (const Exception& e) {
        throw EWriteError("Cannot save " + Quoted(FileName) + ": " + e.what());
    }
    SafeReplaceFile(
        FileName,
        [&](TStream& Out) {
            plain.SetPosition(0);
            if (Password.empty())
                plain.SaveToStream(Out);
            else
                EncipherDocument(plain, Out, Password);
        },
        CreateOnly);
}

void LoadDocumentFile(const std::string& FileName, TOxMTree& Tree, const AnsiString& Password)
{
    try {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        ReadDocument(file, Tree, Password);
    } catch (const EFOpenError&) {
        Tree.Clear();
        throw; // names the file already
    } catch (const EDocumentFormatError& e) {
        throw EDocumentFormatError("Cannot read " + Quoted(FileName) + ": " + e.what());
    } catch (const EStreamError& e) {
        throw EReadError("Cannot read " + Quoted(FileName) + ": " + e.what());
    }
}
