#include "store/PieceCipher.h"

#include "crypto/Ideaunit.h"
#include "platform/core/Wipe.h"
#include "store/DocumentFile.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// The cipher through its byte array input, one chunk a call, in place.
class TInPlaceCipher
{
public:
    explicit TInPlaceCipher(const AnsiString& Key)
    {
        FIdea.SetKey(Key);
        FIdea.SetInputType(SourceByteArray);
        FIdea.SetCipherMode(ECBMode);
    }

    void Run(std::uint8_t* Data, std::size_t Size, bool Enciphering)
    {
        for (std::size_t at = 0; at < Size; at += TCrypto::ChunkSize) {
            FIdea.InputArray = Data + at;
            FIdea.OutputArray = Data + at;
            FIdea.SetInputLength(std::uint16_t(std::min<std::size_t>(TCrypto::ChunkSize, Size - at)));
            // The key schedule is built by the first call only.
            if (Enciphering)
                FIdea.EncipherData(FKeyReady);
            else
                FIdea.DecipherData(FKeyReady);
            FKeyReady = true;
        }
    }

private:
    TIDEA FIdea;
    bool FKeyReady = false;
};

bool SeveralProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

enum : std::uint8_t { PieceWaiting, PieceReady, PieceFailed };

// The pieces both threads take in turn, and what became of each.
struct TPieces
{
    TPieces(std::uint8_t* AData, std::size_t ASize, bool AEnciphering)
        : Data(AData), Size(ASize), Count((ASize + TPieceCipher::PieceSize - 1) / TPieceCipher::PieceSize),
          Enciphering(AEnciphering), State(std::make_unique<std::atomic<std::uint8_t>[]>(Count)),
          Failure(std::make_unique<std::exception_ptr[]>(Count))
    {
    }

    std::uint8_t* Data;
    std::size_t Size;
    std::size_t Count;
    bool Enciphering;
    std::unique_ptr<std::atomic<std::uint8_t>[]> State;
    // A failed piece's exception, written before its state by the thread that ran it.
    std::unique_ptr<std::exception_ptr[]> Failure;
    std::atomic<std::size_t> Next{0};

    // Takes the next piece not yet taken and runs the cipher over it; false when none is
    // left or the piece failed.
    bool RunNext(TInPlaceCipher& Cipher)
    {
        const std::size_t k = Next.fetch_add(1);
        if (k >= Count)
            return false;
        std::uint8_t outcome = PieceReady;
        try {
            Cipher.Run(Data + k * TPieceCipher::PieceSize, Length(k), Enciphering);
        } catch (...) {
            Failure[k] = std::current_exception();
            outcome = PieceFailed;
        }
        State[k].store(outcome, std::memory_order_release);
        State[k].notify_all();
        return outcome == PieceReady;
    }

    std::size_t Length(std::size_t k) const
    {
        return std::min(TPieceCipher::PieceSize, Size - k * TPieceCipher::PieceSize);
    }
};

} // namespace

TPieceCipher::TPieceCipher(const AnsiString& Password) : FKey(DocumentKeyText(Password)) {}

TPieceCipher::~TPieceCipher()
{
    SecureWipe(FKey);
}

void TPieceCipher::Run(std::uint8_t* Data, std::size_t Size, bool Enciphering,
                       const std::function<void(const std::uint8_t*, std::size_t)>& Done)
{
    TInPlaceCipher cipher(FKey);
    TPieces pieces(Data, Size, Enciphering);

    {
        // Declared after what it uses, so that it is joined (and told to stop) first,
        // also when Done throws.
        std::jthread helper;
        if (pieces.Count > 1 && SeveralProcessors()) {
            try {
                helper = std::jthread([&pieces, this](std::stop_token Stop) {
                    try {
                        TInPlaceCipher second(FKey);
                        while (!Stop.stop_requested() && pieces.RunNext(second)) {
                        }
                    } catch (...) {
                        // Its pieces not taken are left to the calling thread.
                    }
                });
            } catch (const std::system_error&) {
                // No thread to be had: the calling thread does every piece.
            }
        }
        for (std::size_t k = 0; k < pieces.Count; ++k) {
            while (pieces.State[k].load(std::memory_order_acquire) == PieceWaiting) {
                // The piece is being done by the other thread: take a later one meanwhile.
                if (!pieces.RunNext(cipher))
                    pieces.State[k].wait(PieceWaiting, std::memory_order_acquire);
            }
            if (pieces.State[k].load(std::memory_order_acquire) == PieceFailed)
                std::rethrow_exception(pieces.Failure[k]);
            if (Done)
                Done(Data + k * PieceSize, pieces.Length(k));
        }
    }
}
