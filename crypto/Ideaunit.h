#pragma once
// IDEA: 128-bit key, 64-bit blocks, 8 rounds and the output transformation, as
// published, on top of the cipher framework.

#include "crypto/Cryptcon.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TIDEA : public TCrypto
{
public:
    TIDEA();
    ~TIDEA() override;

    // Multiplication modulo 65537, the word 0 standing for 65536.
    static std::uint16_t Mul(std::uint16_t a, std::uint16_t b);
    // The y with Mul(x, y) == 1 (0 and 1 are their own inverses).
    static std::uint16_t MulInv(std::uint16_t x);

    // The subkey tables of the last SetupKey, in the order the rounds consume them.
    const std::uint16_t* EncryptionKeys() const { return EncKeys; }
    const std::uint16_t* DecryptionKeys() const { return DecKeys; }

protected:
    void EncryptBlock() override;
    void DecryptBlock() override;
    // Copies Key up to its first zero byte (at most 16 bytes, the rest zero) and
    // expands that cipher key.
    void SetupKey() override;
    // Both subkey tables from 16 cipher key bytes as they stand, zero bytes included
    // (Key's text copy stops at the first zero byte; the published test keys hold some).
    void ExpandKey(const std::uint8_t* CipherKey);
    void EncryptBlocks(std::uint8_t* Data, std::size_t Blocks) override;
    void DecryptBlocks(std::uint8_t* Data, std::size_t Blocks) override;

private:
    void BuildDecryptionKeys();

    std::unique_ptr<std::uint8_t[]> UserKey; // 16 key bytes and a terminating zero
    std::uint8_t Rounds = 8;
    std::uint8_t* Block = nullptr;
    std::uint16_t EncKeys[52] = {};
    std::uint16_t DecKeys[52] = {};
    const std::uint16_t* ActiveKeys = EncKeys;
};
