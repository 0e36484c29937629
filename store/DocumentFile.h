#pragma once
// The document file: the record stream enciphered with IDEA in ECB mode under a key
// derived by MD5 from the password, the last block completed with zero bytes; no
// header and no check value. An empty password stands for an unencrypted record
// stream.
//
// A wrong password is recognised only by the deciphered bytes failing to parse, so
// the reader is strict: a document holds no negative count.

#include "platform/core/AnsiString.h"
#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "store/OxMTree.h"

#include <string>

// The bytes are not a record stream: not a document, or the password is wrong.
class EDocumentFormatError : public EReadError
{
public:
    using EReadError::EReadError;
};

// The cipher key text: the MD5 digest of all the password's bytes, up to the digest's
// first zero byte (the cipher completes a short key with zero bytes).
AnsiString DocumentKeyText(const AnsiString& Password);

// IDEA-ECB between two streams, from Input's position to its end.
void EncipherDocument(TStream& Input, TStream& Output, const AnsiString& Password);
void DecipherDocument(TStream& Input, TStream& Output, const AnsiString& Password);

// Writes Tree (through its item callbacks) as a document: enciphered under Password,
// or the plain record stream when Password is empty.
void WriteDocument(TOxMTree& Tree, TStream& Output, const AnsiString& Password);

// Reads the whole of Input (from its start, as many bytes as its size says) into Tree,
// which should be empty. With an empty password the bytes are read as an unencrypted
// record stream and, when they are none, as enciphered under the empty password's key.
// Enciphered, the tree is read while the bytes are still being read and deciphered, so
// the item callbacks may see the entries of a stream that turns out not to be a
// document (a wrong password's bytes, up to their first fault). On any failure Tree is
// emptied (Clear) and the exception passes; EDocumentFormatError when the bytes are
// not a document, also when the tree's reading failed first.
void ReadDocument(TStream& Input, TOxMTree& Tree, const AnsiString& Password);

// The file forms. Their exceptions name the file. A save replaces the file only once
// the new one is completely on the disk (SafeReplaceFile); while saving or reading,
// other writers are shut out.
// CreateOnly: fail, changing nothing, when the file exists.
void SaveDocumentFile(const std::string& FileName, TOxMTree& Tree, const AnsiString& Password,
                      bool CreateOnly = false);
void LoadDocumentFile(const std::string& FileName, TOxMTree& Tree, const AnsiString& Password);
