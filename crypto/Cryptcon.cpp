/*
 * Enciphers and deciphers byte arrays, strings, files and streams in ECB, CBC or CFB mode, around
 * a block cipher that works in place on BlockBuffer. Run checks the settings, prepares key and IV
 * register, and brings the input into WorkBuffer in pieces of at most ChunkSize; the mode's
 * routine then writes the result to OutputArray. FInputLength carries the length in and, after
 * padding, the length out. The IV register keeps the chaining state between chunks and calls, so
 * the first call must pass IsKeySetup as false, and later ones pass true to continue.
 */
#include "crypto/Cryptcon.h"

#include "platform/core/FileStream.h"
#include "platform/core/Wipe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace {

void FillRandom(std::uint8_t* Data, std::size_t Size)
{
    while (Size > 0) {
        const ssize_t got = ::getrandom(Data, Size, 0);
        // A signal may interrupt the call before any byte arrives; that is no failure, so it is
        // tried again. Fewer bytes than asked for are also normal, hence the loop.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw ECryptoError(std::string("The system's random source failed: ") + std::strerror(errno));
        Data += got;
        Size -= std::size_t(got);
    }
}

} // namespace

TCrypto::TCrypto(std::uint8_t BlockSize) : FBlockSize(BlockSize)
{
    // Every chunk but the last must be a whole number of blocks, and the padding of a
    // full chunk must stay inside the work buffer.
    if (BlockSize == 0 || BlockSize > 64 || ChunkSize % BlockSize != 0)
        throw ECryptoError("Unsupported cipher block size " + std::to_string(BlockSize));
}

TCrypto::~TCrypto()
{
    SecureWipe(FKey);
    SecureWipe(FInputString);
    if (FIVBuffer)
        SecureWipe(FIVBuffer.get(), FBlockSize);
    SecureWipe(WorkBuffer, sizeof WorkBuffer);
    SecureWipe(BlockBuffer, sizeof BlockBuffer);
}

void TCrypto::SetKey(const AnsiString& Key)
{
    // When the key is passed its own storage, the wipe below would destroy it before it is copied.
    // SetInputString has the same guard.
    if (&Key == &FKey)
        return;
    SecureWipe(FKey);
    FKey = Key;
}

void TCrypto::SetInputString(const AnsiString& Value)
{
    if (&Value == &FInputString)
        return;
    SecureWipe(FInputString);
    FInputString = Value;
}

void TCrypto::EncipherData(bool IsKeySetup)
{
    Run(IsKeySetup, true);
}

void TCrypto::DecipherData(bool IsKeySetup)
{
    Run(IsKeySetup, false);
}

void TCrypto::Run(bool IsKeySetup, bool Enciphering)
{
    // Misuse is refused before the key schedule or the IV register change.
    CheckInput();
    Setup(IsKeySetup);
    switch (FInputType) {
    case SourceFile:
        RunFileLoop(Enciphering);
        break;
    case SourceByteArray:
        // An empty input may come with a null InputArray, which must not reach memcpy.
        if (FInputLength > 0)
            std::memcpy(WorkBuffer, InputArray, FInputLength);
        Transform(Enciphering);
        break;
    case SourceString:
        // The narrowing loses nothing, as CheckInput has already refused strings longer than
        // ChunkSize.
        FInputLength = std::uint16_t(FInputString.size());
        if (FInputLength > 0)
            std::memcpy(WorkBuffer, FInputString.data(), FInputLength);
        Transform(Enciphering);
        break;
    case SourceStream:
        RunStreamLoop(*FInputStream, *FOutputStream, Enciphering);
        break;
    }
}

void TCrypto::CheckInput() const
{
    // An unknown mode would pass the input through untransformed: plaintext written
    // where ciphertext is expected.
    if (FCipherMode != ECBMode && FCipherMode != CBCMode && FCipherMode != CFBMode)
        throw ECryptoError("Unknown cipher mode " + std::to_string(int(FCipherMode)));
    switch (FInputType) {
    case SourceFile:
        break;
    case SourceByteArray:
        if (FInputLength > ChunkSize)
            throw ECryptoError("A byte array input holds at most 4096 bytes, not " +
                               std::to_string(FInputLength));
        if (FInputLength > 0 && InputArray == nullptr)
            throw ECryptoError("No input array to read");
        if (FInputLength > 0 && OutputArray == nullptr)
            throw ECryptoError("No output array to write");
        break;
    case SourceString:
        if (FInputString.size() > ChunkSize)
            throw ECryptoError("A string input holds at most 4096 bytes, not " +
                               std::to_string(FInputString.size()));
        if (!FInputString.empty() && OutputArray == nullptr)
            throw ECryptoError("No output array to write");
        break;
    case SourceStream:
        if (FInputStream == nullptr || FOutputStream == nullptr)
            throw ECryptoError("No input or output stream");
        break;
    default:
        throw ECryptoError("Unknown input type " + std::to_string(int(FInputType)));
    }
}

// With IsKeySetup true the existing key schedule and register are used as the last call left them,
// so chained data goes on as one message. With false both are prepared anew and a new message
// begins.
void TCrypto::Setup(bool IsKeySetup)
{
    if (IsKeySetup) {
        if (!FKeyReady)
            throw ECryptoError("No key set up to continue from: the first call must set up the key");
        // The key can be ready without a register when the earlier calls used ECB, which loads
        // none.
        if ((FCipherMode == CBCMode || FCipherMode == CFBMode) && !FIVBuffer)
            throw ECryptoError("No IV register to continue from: the first chained call must set it up");
        return;
    }
    SetupKey();
    FKeyReady = true;
    if (FCipherMode == CBCMode || FCipherMode == CFBMode)
        LoadIVRegister();
}

void TCrypto::LoadIVRegister()
{
    // A generated vector stays in FIVector. Deciphering needs the same bytes, or the first block
    // comes out wrong.
    if (FIVector.empty())
        GenerateIVector();
    if (!FIVBuffer)
        FIVBuffer = std::make_unique<std::uint8_t[]>(FBlockSize);
    // A short IVector is completed with zero bytes.
    std::memset(FIVBuffer.get(), 0, FBlockSize);
    // A vector longer than a block is cut to the block size.
    std::memcpy(FIVBuffer.get(), FIVector.data(), std::min<std::size_t>(FBlockSize, FIVector.size()));
}

void TCrypto::GenerateIVector()
{
    // Characters "!" to "}": 93 values; bytes from 186 up are dropped so that each is
    // equally likely.
    AnsiString text;
    std::uint8_t pool[64];
    while (text.size() < FBlockSize) {
        FillRandom(pool, sizeof pool);
        // The 186 accepted values are exactly two rounds of 93; byte 100, for example, gives 100 %
        // 93 = 7 and so character 40, "(". Dropped bytes can leave the text short, and the outer
        // loop then draws another pool.
        for (const std::uint8_t byte : pool)
            if (byte < 186 && text.size() < FBlockSize)
                text.push_back(char(33 + byte % 93));
    }
    FIVector = text;
}

void TCrypto::RunStreamLoop(TStream& In, TStream& Out, bool Enciphering)
{
    for (;;) {
        // A stream may hand over less than asked before its end; only a read of nothing
        // ends the input, so a short read never cuts the output short or pads its middle.
        std::int32_t got = 0;
        while (got < ChunkSize) {
            const std::int32_t n = In.Read(WorkBuffer + got, ChunkSize - got);
            if (n < 0 || n > ChunkSize - got)
                throw EReadError();
            if (n == 0)
                break;
            got += n;
        }
        FInputLength = std::uint16_t(got);
        // The chunk is transformed in place, so the mode routines must not overwrite input they
        // still need. Any array pointers set before are replaced.
        InputArray = WorkBuffer;
        OutputArray = WorkBuffer;
        // ECB and CBC may raise FInputLength by padding, and the raised length is what gets
        // written. With 8-byte blocks, 4100 bytes of input become chunks of 4096 and 8.
        Transform(Enciphering);
        // A short write raises EWriteError: the output must not look complete when it is not.
        Out.WriteBuffer(WorkBuffer, FInputLength);
        // A chunk that is not full is the last. An input of exactly 8192 bytes takes a third,
        // empty round, which adds nothing to the output.
        if (got != ChunkSize)
            break;
    }
}

void TCrypto::RunFileLoop(bool Enciphering)
{
    // The input is held against writers, so naming it as the output too fails to
    // create the output instead of emptying the input.
    TFileStream in(FInputFilePath, fmOpenRead | fmShareDenyWrite);
    TFileStream out(FOutputFilePath, fmCreate);
    RunStreamLoop(in, out, Enciphering);
    in.Close();
    out.Close();
}

void TCrypto::Transform(bool Enciphering)
{
    if (Enciphering)
        EncipherBuffer();
    else
        DecipherBuffer();
}

void TCrypto::EncipherBuffer()
{
    CheckBuffer();
    switch (FCipherMode) {
    case ECBMode:
        RunECB(true);
        break;
    case CBCMode:
        EncipherCBC();
        break;
    case CFBMode:
        RunCFB(true);
        break;
    }
}

void TCrypto::DecipherBuffer()
{
    CheckBuffer();
    switch (FCipherMode) {
    case ECBMode:
        RunECB(false);
        break;
    case CBCMode:
        DecipherCBC();
        break;
    case CFBMode:
        RunCFB(false);
        break;
    }
}

void TCrypto::CheckBuffer() const
{
    if (FInputLength > ChunkSize)
        throw ECryptoError("The work buffer holds at most 4096 bytes, not " + std::to_string(FInputLength));
    if (FInputLength > 0 && OutputArray == nullptr)
        throw ECryptoError("No output array to write");
    if ((FCipherMode == CBCMode || FCipherMode == CFBMode) && !FIVBuffer)
        throw ECryptoError("No IV register: the key must be set up first");
}

std::uint16_t TCrypto::PadToBlocks()
{
    // Fills the last block with zero bytes: 13 bytes with 8-byte blocks become 16. The caller's
    // OutputArray needs room for the padded length, and deciphering does not take the zeros off
    // again.
    while (FInputLength % FBlockSize != 0)
        WorkBuffer[FInputLength++] = 0;
    return FInputLength;
}

void TCrypto::RunECB(bool Enciphering)
{
    const std::size_t length = PadToBlocks();
    if (length == 0)
        return;
    // For streams and files the output is the work buffer itself, and there is nothing to copy.
    if (OutputArray != WorkBuffer)
        std::memmove(OutputArray, WorkBuffer, length);
    if (Enciphering)
        EncryptBlocks(OutputArray, length / FBlockSize);
    else
        DecryptBlocks(OutputArray, length / FBlockSize);
}

void TCrypto::EncipherCBC()
{
    const std::size_t length = PadToBlocks();
    std::uint8_t* iv = FIVBuffer.get();
    for (std::size_t at = 0; at < length; at += FBlockSize) {
        for (std::size_t j = 0; j < FBlockSize; ++j)
            BlockBuffer[j] = WorkBuffer[at + j] ^ iv[j];
        EncryptBlock();
        // The cipher block just made is mixed into the next plain block. As it stays in the
        // register, the chain continues across chunks and calls.
        std::memcpy(iv, BlockBuffer, FBlockSize);
        std::memcpy(OutputArray + at, BlockBuffer, FBlockSize);
    }
}

void TCrypto::DecipherCBC()
{
    const std::size_t length = PadToBlocks();
    std::uint8_t* iv = FIVBuffer.get();
    for (std::size_t at = 0; at < length; at += FBlockSize) {
        std::memcpy(BlockBuffer, WorkBuffer + at, FBlockSize);
        DecryptBlock();
        for (std::size_t j = 0; j < FBlockSize; ++j)
            BlockBuffer[j] ^= iv[j];
        // The cipher block must be saved before the next line, which overwrites it when
        // OutputArray is the work buffer. The old register value has already been used by the loop
        // above.
        std::memcpy(iv, WorkBuffer + at, FBlockSize);
        std::memcpy(OutputArray + at, BlockBuffer, FBlockSize);
    }
}

// Makes a key stream by encrypting the register, so both directions use EncryptBlock and no
// padding is needed: 13 bytes with 8-byte blocks are handled as 8 and 5.
void TCrypto::RunCFB(bool Enciphering)
{
    std::uint8_t* iv = FIVBuffer.get();
    std::size_t at = 0;
    std::size_t left = FInputLength;
    while (left > 0) {
        const std::size_t count = std::min<std::size_t>(FBlockSize, left);
        std::memcpy(BlockBuffer, iv, FBlockSize);
        EncryptBlock();
        if (Enciphering) {
            for (std::size_t j = 0; j < count; ++j)
                OutputArray[at + j] = WorkBuffer[at + j] ^ BlockBuffer[j];
            FeedBack(OutputArray + at, count);
        } else {
            // Fed back before the XOR, because an in-place output would replace the cipher bytes
            // with plain ones. Enciphering must do it the other way round, as its cipher bytes
            // exist only after the XOR.
            FeedBack(WorkBuffer + at, count);
            for (std::size_t j = 0; j < count; ++j)
                OutputArray[at + j] = WorkBuffer[at + j] ^ BlockBuffer[j];
        }
        at += count;
        left -= count;
    }
}

// Shifts the register left by Count and appends the cipher bytes. With 8-byte blocks and a Count
// of 5, bytes 5 to 7 move to 0 to 2 and the new bytes fill 3 to 7; a full block replaces the whole
// register.
void TCrypto::FeedBack(const std::uint8_t* Cipher, std::size_t Count)
{
    std::uint8_t* iv = FIVBuffer.get();
    if (Count < FBlockSize)
        std::memmove(iv, iv + Count, FBlockSize - Count);
    std::memcpy(iv + FBlockSize - Count, Cipher, Count);
}

// Handles each block on its own, without the register, so equal blocks give equal results. The
// detour through BlockBuffer is needed because EncryptBlock works there.
void TCrypto::EncryptBlocks(std::uint8_t* Data, std::size_t Blocks)
{
    for (std::size_t i = 0; i < Blocks; ++i, Data += FBlockSize) {
        std::memcpy(BlockBuffer, Data, FBlockSize);
        EncryptBlock();
        std::memcpy(Data, BlockBuffer, FBlockSize);
    }
}

void TCrypto::DecryptBlocks(std::uint8_t* Data, std::size_t Blocks)
{
    for (std::size_t i = 0; i < Blocks; ++i, Data += FBlockSize) {
        std::memcpy(BlockBuffer, Data, FBlockSize);
        DecryptBlock();
        std::memcpy(Data, BlockBuffer, FBlockSize);
    }
}
