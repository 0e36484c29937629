/*
 * Wraps libgcrypt in one-call functions over byte buffers, with helpers for random bytes and hex
 * text. Idea and Md5 run Init themselves, so callers need no set-up, and libgcrypt errors in Idea
 * become exceptions through Check.
 */
#pragma once
// libgcrypt's IDEA and MD5, the independent implementation our results are compared with.

#include <gcrypt.h>

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace GcryptPeer {

inline void Init()
{
    // A local static runs the lambda once, on the first call; if it throws, the next call tries
    // again.
    static const bool ready = [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            throw std::runtime_error("libgcrypt version mismatch");
        // The version check also starts up the library, so it comes first, and the finished mark
        // comes last.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

inline void Check(gcry_error_t error)
{
    if (error != 0)
        throw std::runtime_error(std::string("libgcrypt: ") + gcry_strerror(error));
}

// IDEA over Data in the given gcrypt mode; ECB and CBC need whole blocks.
inline Bytes Idea(int Mode, bool Encrypt, const std::uint8_t (&Key)[16], const std::uint8_t* IV,
                  const Bytes& Data)
{
    Init();
    gcry_cipher_hd_t h = nullptr;
    // Outside the try block, because a failed open leaves no handle to close.
    Check(gcry_cipher_open(&h, GCRY_CIPHER_IDEA, Mode, 0));
    Bytes out(Data.size());
    try {
        Check(gcry_cipher_setkey(h, Key, 16));
        // ECB callers pass null; otherwise IV must point to 8 bytes, one IDEA block.
        if (IV != nullptr)
            Check(gcry_cipher_setiv(h, IV, 8));
        if (!Data.empty()) {
            if (Encrypt)
                Check(gcry_cipher_encrypt(h, out.data(), out.size(), Data.data(), Data.size()));
            else
                Check(gcry_cipher_decrypt(h, out.data(), out.size(), Data.data(), Data.size()));
        }
    } catch (...) {
        // The handle is a plain C resource, so it is closed here before the error travels on.
        gcry_cipher_close(h);
        throw;
    }
    gcry_cipher_close(h);
    return out;
}

inline std::array<std::uint8_t, 16> Md5(const void* Data, std::size_t Size)
{
    Init();
    std::array<std::uint8_t, 16> digest{};
    gcry_md_hash_buffer(GCRY_MD_MD5, digest.data(), Data, Size);
    return digest;
}

} // namespace GcryptPeer

inline Bytes RandomBytes(std::mt19937& Random, std::size_t Size)
{
    Bytes out(Size);
    // Takes the low 8 bits of one draw per byte, so a fixed seed repeats the same data.
    for (auto& b : out)
        b = std::uint8_t(Random());
    return out;
}

inline Bytes FromHex(const std::string& Hex)
{
    Bytes out;
    // An odd last digit is dropped: "abc" gives the single byte 0xAB.
    for (std::size_t i = 0; i + 1 < Hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(Hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const std::uint8_t* Data, std::size_t Size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < Size; ++i) {
        // High half first, in lower case: 0x5A becomes "5a".
        out.push_back(digits[Data[i] >> 4]);
        out.push_back(digits[Data[i] & 15]);
    }
    return out;
}
