#pragma once
// The MD5 message digest of RFC 1321 over a file, a byte buffer or a string.

#include "crypto/Cryptcon.h" // ECryptoError
#include "platform/core/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TMD5
{
public:
    TMD5() = default;
    TMD5(const TMD5&) = delete;
    TMD5& operator=(const TMD5&) = delete;
    ~TMD5(); // wipes the state and InputText

    // 0 = the file InputFileName, 1 = InputSize bytes at InputBuffer, 2 = InputText.
    // Any other value hashes nothing: Digest receives the initial chaining values.
    std::uint8_t InputKind = 0;
    std::string InputFileName;
    const std::uint8_t* InputBuffer = nullptr; // not owned
    AnsiString InputText;
    std::uint8_t* Digest = nullptr; // 16 bytes, owned by the caller
    std::int32_t InputSize = 0;

    // Starts afresh on every call. Kind 2 points InputBuffer at InputText's bytes and
    // sets InputSize to its length. Raises ECryptoError without Digest or with a
    // negative InputSize (or a null InputBuffer for a non-empty one); a file that
    // cannot be read raises the stream's error.
    void ComputeDigest();

private:
    void Start();
    void Update(const std::uint8_t* Data, std::size_t Size);
    void Finish();
    void Compress(const std::uint8_t* Block, std::size_t Blocks);
    void HashFile();

    std::uint32_t FState[4] = {};
    std::uint64_t FLength = 0;      // bytes hashed so far
    std::uint8_t FPending[64] = {}; // a block not yet complete
    std::size_t FPendingSize = 0;
};
