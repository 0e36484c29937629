#include "store/DocumentFile.h"

#include "base/OxTools.h"
#include "crypto/Ideaunit.h"
#include "crypto/Md5unit.h"
#include "platform/core/FileStream.h"
#include "platform/core/Wipe.h"
#include "store/DecipheringStream.h"
#include "store/PieceCipher.h"
#include "store/RecordStream.h"
#include "store/SafeSave.h"

#include <algorithm>
#include <cstring>
#include <exception>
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

std::size_t WholeBlocks(std::size_t Size)
{
    return (Size + 7) / 8 * 8;
}

constexpr const char* TooLarge = "the file is too large to be a Pardolin document";

// The stream's bytes completed with zero bytes to whole blocks, deciphered in place.
void DecipherInPlace(TMemoryStream& Buffer, const AnsiString& Password)
{
    Buffer.SetSize(std::int64_t(WholeBlocks(std::size_t(Buffer.Size()))));
    TPieceCipher(Password).Run(static_cast<std::uint8_t*>(Buffer.Memory()), std::size_t(Buffer.Size()), false);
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

namespace {

constexpr const char* NotADocument = "not a Pardolin document, or the password is wrong";

bool IsDocumentBytes(const std::uint8_t* Data, std::size_t Size)
{
    return IsDocumentRecordStream(Data, Size);
}

// The tree is read while the file is still being read and deciphered, and the strict check
// runs once it all is. The tree reader's own reading of a wrong password's bytes ends at
// their first fault (each node takes at least five of them); the check decides.
void ReadWhileDeciphering(TStream& Input, std::size_t Size, TOxMTree& Tree, const AnsiString& Password)
{
    TDecipheringStream plain;
    plain.StartDeciphering(Password, Input, Size, IsDocumentBytes);
    std::exception_ptr failure;
    try {
        Tree.LoadFromStream(plain);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!plain.FinishDeciphering())
        throw EDocumentFormatError(NotADocument);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void ReadDocument(TStream& Input, TOxMTree& Tree, const AnsiString& Password)
{
    try {
        Input.SetPosition(0);
        // Stream counts are 32-bit: nothing larger was ever a document, and the
        // buffer below is as large as the input.
        const std::int64_t size = Input.Size();
        if (size > std::numeric_limits<std::int32_t>::max())
            throw EDocumentFormatError(TooLarge);
        const auto stored = std::size_t(std::max<std::int64_t>(size, 0));
        if (!Password.empty()) {
            ReadWhileDeciphering(Input, stored, Tree, Password);
            return;
        }
        TDirectMemoryStream plain;
        // Room for the last block's zero bytes, so that deciphering in place never grows it.
        plain.SetCapacity(WholeBlocks(stored));
        plain.LoadFromStream(Input);
        // With the empty password the bytes are first taken as an unencrypted record
        // stream; when they are none, as saved under the empty password's key, as other
        // versions do.
        if (!IsDocument(plain))
            DecipherInPlace(plain, Password);
        if (!IsDocument(plain))
            throw EDocumentFormatError(NotADocument);
        plain.SetPosition(0);
        Tree.LoadFromStream(plain);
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
        // The old file's size is a good guess at the new stream's; some room beyond it
        // spares copying the whole buffer when the document has grown (room never
        // written costs no memory).
        std::error_code ec;
        const auto oldSize = std::filesystem::file_size(FileName, ec);
        if (!ec && oldSize > 0 && oldSize < (1u << 30))
            plain.SetCapacity(std::size_t(oldSize + oldSize / 8 + 4096));
        Tree.SaveToStream(plain);
        plain.SetSize(plain.Position());
    } catch (const Exception& e) {
        throw EWriteError("Cannot save " + Quoted(FileName) + ": " + e.what());
    }
    // No open reads a larger file: saving it would replace the document with one that
    // cannot be opened again.
    const std::size_t stored =
        Password.empty() ? std::size_t(plain.Size()) : WholeBlocks(std::size_t(plain.Size()));
    if (stored > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw EWriteError("Cannot save " + Quoted(FileName) +
                          ": the document is too large for a Pardolin file");
    SafeReplaceFile(
        FileName,
        [&](TStream& Out) {
            if (Password.empty()) {
                plain.SaveToStream(Out);
                return;
            }
            // Enciphered and handed over piece by piece, so that the disk is already
            // writing the first pieces while the last ones are enciphered.
            plain.SetSize(std::int64_t(WholeBlocks(std::size_t(plain.Size()))));
            TPieceCipher(Password).Run(static_cast<std::uint8_t*>(plain.Memory()), std::size_t(plain.Size()), true,
                                       [&](const std::uint8_t* Piece, std::size_t Size) {
                                           Out.WriteBuffer(Piece, std::int32_t(Size));
                                       });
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
