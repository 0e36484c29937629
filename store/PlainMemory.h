#pragma once
// The record tree and the entry fields read and write a memory stream's bytes in place
// when the stream is exactly one of the two plain memory streams: a type derived from
// them may override Read or Write, and then goes through the stream calls.

#include "base/OxTools.h"

#include <typeinfo>

inline TMemoryStream* PlainMemoryStream(TStream& Stream)
{
    const std::type_info& type = typeid(Stream);
    if (type == typeid(TDirectMemoryStream) || type == typeid(TMemoryStream))
        return static_cast<TMemoryStream*>(&Stream);
    return nullptr;
}
