#pragma once
// Small helpers shared by the controls, and the memory stream that carries a
// document's plaintext between the record tree and the cipher.

#include "platform/core/MemoryStream.h"

#include <cstdint>

// Whether masked (transparent) blits are available. Qt always has them, so this
// is true everywhere; the name is kept for the callers that ask.
bool IsWinNT();

// True when L <= X <= R. Note the order: both bounds first, the tested value last.
constexpr bool InRange(std::int32_t L, std::int32_t R, std::int32_t X)
{
    return L <= X && X <= R;
}

// The larger (smaller) of the two; A when they are equal.
constexpr std::int32_t Max(std::int32_t A, std::int32_t B)
{
    return B > A ? B : A;
}

constexpr std::int32_t Min(std::int32_t A, std::int32_t B)
{
    return B < A ? B : A;
}

// A plain memory stream; its buffer is wiped when released (TMemoryStream does so).
class TDirectMemoryStream : public TMemoryStream
{
};
