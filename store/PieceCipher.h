#pragma once
// IDEA-ECB in place over a document's buffer of whole blocks, in pieces. ECB blocks are
// independent, so when the process may run on more than one processor a second thread
// takes pieces too; the caller still sees the pieces finish in order.

#include "platform/core/AnsiString.h"
#include "platform/core/Stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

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

// Reads a document's enciphered bytes from a stream into a buffer and deciphers them
// there, piece by piece in order, on a second thread while the caller reads the pieces
// already done. Without a second processor (or thread) the caller's waits do the work.
class TBackgroundDecipher
{
public:
    // Data has room for Size bytes made whole blocks: the last block is completed with zero
    // bytes. Input holds exactly Size bytes from its position: one more, or one less, is a
    // failure (the file changed while it was read). Then, when given, runs once every piece
    // is done: on the second thread, or in Finish when there is none. Its result is Finish's.
    TBackgroundDecipher(const AnsiString& Password, TStream& Input, std::uint8_t* Data, std::size_t Size,
                        std::function<bool(const std::uint8_t* Data, std::size_t Size)> Then = {});
    TBackgroundDecipher(const TBackgroundDecipher&) = delete;
    TBackgroundDecipher& operator=(const TBackgroundDecipher&) = delete;
    // Stops the second thread and waits for it: neither the buffer nor Input is touched
    // afterwards.
    ~TBackgroundDecipher();

    // Waits until the first Bytes bytes (all of them, when there are fewer) are deciphered and
    // returns how many are. A read or piece that failed before them raises its exception.
    std::size_t Await(std::size_t Bytes);
    // Waits for every piece and for Then, and returns Then's result (true without one).
    bool Finish();

private:
    struct TState;
    std::unique_ptr<TState> F;
};
