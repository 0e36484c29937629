#pragma once
// IDEA-ECB in place over a document's buffer of whole blocks, in pieces. ECB blocks are
// independent, so when the process may run on more than one processor a second thread
// takes pieces too; the caller still sees the pieces finish in order.

#include "platform/core/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class TPieceCipher
{
public:
    // A multiple of the cipher's chunk.
    static constexpr std::size_t PieceSize = std::size_t(256) * 1024;

    explicit TPieceCipher(const AnsiString& Password);
    TPieceCipher(const TPieceCipher&) = delete;
    TPieceCipher& operator=(const TPieceCipher&) = delete;
    ~TPieceCipher();

    // Enciphers or deciphers Size bytes (a multiple of 8) at Data. Done, when given,
    // runs on the calling thread for each piece in order once the piece is ready; its
    // exception passes after the second thread has stopped.
    void Run(std::uint8_t* Data, std::size_t Size, bool Enciphering,
             const std::function<void(const std::uint8_t* Piece, std::size_t Size)>& Done = {});

private:
    AnsiString FKey;
};
