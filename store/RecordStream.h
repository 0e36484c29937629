#pragma once
// The entry fields of the record stream, and a strict check of a whole stream.
//
// A string is a signed 32-bit little-endian length, then that many 8-bit bytes with
// no terminating zero. A folder's entry ends after SiteName; a record's carries all
// six strings.

#include "platform/core/AnsiString.h"
#include "platform/core/Stream.h"
#include "store/EntryRec.h"

#include <cstddef>
#include <cstdint>

// Reads one string; the value ends at the first zero byte among its bytes. A negative
// length, or one longer than what is left in the stream, raises EReadError before
// anything is allocated for it.
AnsiString ReadEntryString(TStream& Stream);
void WriteEntryString(TStream& Stream, const AnsiString& Text);

// One entry at the stream's position, as the record tree's item callbacks need it.
void WriteEntryFields(TStream& Stream, const TEntryRec& Entry);
void ReadEntryFields(TStream& Stream, TEntryRec& Entry);

// Whether Data starts with a whole record stream that a document may hold: every
// count non-negative (no writer stores a negative one) and every string inside the
// data. End receives the offset just after the root's subtree. Allocates at most one
// small integer per level of nesting, each level taking at least nine bytes of Data.
bool IsDocumentRecordStream(const void* Data, std::size_t Size, std::size_t* End = nullptr);
