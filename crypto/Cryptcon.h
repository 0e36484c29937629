#pragma once
// A block cipher turned into a tool that enciphers or deciphers a whole input: a file,
// a byte array, a string or a stream, cut into chunks of 4096 bytes, in ECB, CBC or CFB
// mode. A derived class supplies the block size, the key schedule and the two block
// transforms.

#include "platform/core/AnsiString.h"
#include "platform/core/Exception.h"
#include "platform/core/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum TSourceType : std::uint8_t { SourceFile = 0, SourceByteArray = 1, SourceString = 2, SourceStream = 3 };
enum TCipherMode : std::uint8_t { ECBMode = 0, CBCMode = 1, CFBMode = 2 };

// Misuse of a cipher or digest object: an input larger than the work buffer, a chained
// call before any set-up, a missing output buffer.
class ECryptoError : public Exception
{
public:
    using Exception::Exception;
};

class TCrypto
{
public:
    static constexpr std::uint16_t ChunkSize = 4096;

    TCrypto(const TCrypto&) = delete;
    TCrypto& operator=(const TCrypto&) = delete;
    virtual ~TCrypto();

    // The component's name and free-use tag.
    const AnsiString& Name() const { return FName; }
    void SetName(const AnsiString& Value) { FName = Value; }
    std::intptr_t Tag() const { return FTag; }
    void SetTag(std::intptr_t Value) { FTag = Value; }

    // Write-only: only the derived cipher's SetupKey reads it. Wiped when replaced.
    void SetKey(const AnsiString& Key);

    const AnsiString& IVector() const { return FIVector; }
    void SetIVector(const AnsiString& Value) { FIVector = Value; }
    TSourceType InputType() const { return FInputType; }
    void SetInputType(TSourceType Value) { FInputType = Value; }
    TCipherMode CipherMode() const { return FCipherMode; }
    void SetCipherMode(TCipherMode Value) { FCipherMode = Value; }
    const std::string& InputFilePath() const { return FInputFilePath; }
    void SetInputFilePath(const std::string& Value) { FInputFilePath = Value; }
    const std::string& OutputFilePath() const { return FOutputFilePath; }
    void SetOutputFilePath(const std::string& Value) { FOutputFilePath = Value; }
    const AnsiString& InputString() const { return FInputString; }
    void SetInputString(const AnsiString& Value); // wipes the text it replaces
    std::uint16_t InputLength() const { return FInputLength; }
    void SetInputLength(std::uint16_t Value) { FInputLength = Value; }
    TStream* InputStream() const { return FInputStream; }
    void SetInputStream(TStream* Value) { FInputStream = Value; }
    TStream* OutputStream() const { return FOutputStream; }
    void SetOutputStream(TStream* Value) { FOutputStream = Value; }

    // SourceByteArray: the input bytes (not owned). Any input: where the buffer
    // transforms write (not owned; room for InputLength rounded up to BlockSize).
    const std::uint8_t* InputArray = nullptr;
    std::uint8_t* OutputArray = nullptr;

    // IsKeySetup false: build the key schedule and, in CBC and CFB mode, load the IV
    // register from IVector (generated when empty, completed with zero bytes when
    // shorter than BlockSize). True: continue the chain that the previous call left;
    // raises ECryptoError when there is none to continue.
    // Raises ECryptoError for a byte array or string longer than 4096 bytes, missing
    // buffers or streams and an unknown mode; a short write raises EWriteError.
    void EncipherData(bool IsKeySetup);
    // As EncipherData; SourceString deciphers the bytes of InputString into OutputArray.
    void DecipherData(bool IsKeySetup);

    std::uint8_t BlockSize() const { return FBlockSize; }
    // The chaining value of CBC and CFB: BlockSize bytes, or nullptr before the first
    // CBC or CFB set-up.
    const std::uint8_t* IVBuffer() const { return FIVBuffer.get(); }

protected:
    // BlockSize divides the 4096-byte chunk and is at most 64 bytes.
    explicit TCrypto(std::uint8_t BlockSize);

    virtual void EncryptBlock() = 0; // BlockBuffer in place
    virtual void DecryptBlock() = 0; // BlockBuffer in place
    virtual void SetupKey() = 0;     // from Key()

    // The first InputLength bytes of WorkBuffer into OutputArray in the current mode.
    virtual void EncipherBuffer();
    virtual void DecipherBuffer();

    // Several whole blocks in place, each one as EncryptBlock / DecryptBlock would.
    // The defaults go through BlockBuffer one block at a time; a cipher overrides them
    // with a faster path. ECB uses them.
    virtual void EncryptBlocks(std::uint8_t* Data, std::size_t Blocks);
    virtual void DecryptBlocks(std::uint8_t* Data, std::size_t Blocks);

    const AnsiString& Key() const { return FKey; }

    std::uint8_t WorkBuffer[ChunkSize + 1] = {};
    std::uint8_t BlockBuffer[65] = {};

private:
    void Run(bool IsKeySetup, bool Enciphering);
    void CheckInput() const;
    void Setup(bool IsKeySetup);
    void LoadIVRegister();
    void GenerateIVector();
    void RunStreamLoop(TStream& In, TStream& Out, bool Enciphering);
    void RunFileLoop(bool Enciphering);
    void Transform(bool Enciphering);
    void CheckBuffer() const;
    std::uint16_t PadToBlocks();
    void RunECB(bool Enciphering);
    void EncipherCBC();
    void DecipherCBC();
    void RunCFB(bool Enciphering);
    void FeedBack(const std::uint8_t* Cipher, std::size_t Count);

    AnsiString FIVector;
    std::unique_ptr<std::uint8_t[]> FIVBuffer;
    AnsiString FKey;
    TSourceType FInputType = SourceFile;
    TCipherMode FCipherMode = ECBMode;
    std::string FInputFilePath;
    std::string FOutputFilePath;
    TStream* FInputStream = nullptr;
    TStream* FOutputStream = nullptr;
    AnsiString FInputString;
    std::uint16_t FInputLength = 0;
    std::uint8_t FBlockSize = 0;
    bool FKeyReady = false;
    AnsiString FName;
    std::intptr_t FTag = 0;
};
