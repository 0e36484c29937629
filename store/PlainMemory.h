#pragma once
// The record tree and the entry fields read and write a memory stream's bytes in place
// when the stream is exactly one of the two plain memory streams: a type derived from
// them may override Read or Write, and then goes through the stream calls.

#include "base/OxTools.h"
#include "store/DecipheringStream.h"

#include <typeinfo>

inline TMemoryStream* PlainMemoryStream(TStream& Stream)
{
    const std::type_info& type = typeid(Stream);
    if (type == typeid(TDirectMemoryStream) || type == typeid(TMemoryStream))
        return static_cast<TMemoryStream*>(&Stream);
    return nullptr;
}

// The same for reading, which also takes the deciphering stream's bytes in place. They end
// at the memory stream's own size; where they run short, the readers go through the
// stream calls (which wait for more bytes, or meet the end of the stream).
inline TMemoryStream* ReadableMemoryStream(TStream& Stream)
{
    if (typeid(Stream) == typeid(TDecipheringStream))
        return static_cast<TMemoryStream*>(&Stream);
    return PlainMemoryStream(Stream);
}
