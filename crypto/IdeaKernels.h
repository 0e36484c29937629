#pragma once
// The IDEA block transform over many 8-byte blocks in place, with a given subkey table
// (encryption or decryption subkeys: the same transform does both). The portable
// routine is the reference; the vector routines give the same bytes.

#include <cstddef>
#include <cstdint>

namespace IdeaKernel {

using Routine = void (*)(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks);

void CryptPortable(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks);

// Usable only when the matching Has... answers true.
void CryptSse2(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks);
void CryptAvx2(const std::uint16_t* Keys, std::uint8_t* Data, std::size_t Blocks);
bool HasSse2();
bool HasAvx2();

// Whether the vector files were built for their instruction sets (data, so that reading
// them runs no instruction the processor may lack).
extern const bool Sse2Built;
extern const bool Avx2Built;

// The fastest routine this processor runs, chosen once.
Routine Best();

} // namespace IdeaKernel
