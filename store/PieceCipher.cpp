#include "store/PieceCipher.h"

#include "crypto/Ideaunit.h"
#include "platform/core/Exception.h"
#include "platform/core/Wipe.h"
#include "store/DocumentFile.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <exception>
#include <limits>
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

namespace {

constexpr const char* SEndedEarly = "the file ended before its size: it changed while it was read";
constexpr const char* SWentOn =
    "the file goes on past its size: it changed while it was read, or is not a regular file";

} // namespace

struct TBackgroundDecipher::TState
{
    TState(const AnsiString& Key, TStream& AInput, std::uint8_t* AData, std::size_t AStored,
           std::function<bool(const std::uint8_t*, std::size_t)> AThen)
        : Cipher(Key), Input(AInput), Data(AData), Stored(AStored), Size((AStored + 7) / 8 * 8),
          // Never no piece: the last one also finds the input's end.
          Count(std::max<std::size_t>((Size + TPieceCipher::PieceSize - 1) / TPieceCipher::PieceSize, 1)),
          Then(std::move(AThen))
    {
    }

    // Piece k: its bytes read (the last completed with zero bytes), then deciphered.
    void RunPiece(std::size_t k)
    {
        const std::size_t at = k * TPieceCipher::PieceSize;
        const std::size_t end = std::min(at + TPieceCipher::PieceSize, Size);
        const std::size_t stored = std::min(end, Stored);
        // A short read is not the end: only a read that hands over nothing is.
        for (std::size_t got = at; got < stored;) {
            const std::int32_t n = Input.Read(Data + got, std::int32_t(stored - got));
            if (n < 0 || std::size_t(n) > stored - got)
                throw EReadError();
            if (n == 0)
                throw EReadError(SEndedEarly);
            got += std::size_t(n);
        }
        if (end == Size) {
            if (Size > Stored)
                std::memset(Data + Stored, 0, Size - Stored);
            std::uint8_t more = 0;
            if (Input.Read(&more, 1) > 0)
                throw EReadError(SWentOn);
        }
        Cipher.Run(Data + at, end - at, false);
    }

    // Runs the pieces up to Pieces not yet done, unless one has failed.
    void RunUpTo(std::size_t Pieces)
    {
        for (std::size_t k = Progress.load(std::memory_order_relaxed); k < Pieces && !Failure; ++k) {
            try {
                RunPiece(k);
            } catch (...) {
                Failure = std::current_exception();
                Progress.store(k | FailedMark, std::memory_order_release);
                Progress.notify_all();
                return;
            }
            Progress.store(k + 1, std::memory_order_release);
            Progress.notify_all();
        }
    }

    // The pieces done in order, once the first Pieces are; a failure before them raises.
    std::size_t AwaitPieces(std::size_t Pieces)
    {
        if (!Helper.joinable())
            RunUpTo(Pieces);
        std::size_t progress = Progress.load(std::memory_order_acquire);
        // Woken by each piece done, and by a failure.
        while (progress < Pieces) {
            Progress.wait(progress, std::memory_order_acquire);
            progress = Progress.load(std::memory_order_acquire);
        }
        if ((progress & FailedMark) != 0 && (progress & ~FailedMark) < Pieces)
            std::rethrow_exception(Failure);
        return progress & ~FailedMark;
    }

    void Help(const std::stop_token& Stop)
    {
        for (std::size_t k = 0; k < Count && !Stop.stop_requested() && !Failure; ++k)
            RunUpTo(k + 1);
        std::uint8_t outcome = CheckLeft;
        if (!Stop.stop_requested() && !Failure && Then) {
            try {
                ThenResult = Then(Data, Size);
            } catch (...) {
                ThenFailure = std::current_exception();
            }
            outcome = CheckDone;
        }
        Checked.store(outcome, std::memory_order_release);
        Checked.notify_all();
    }

    enum : std::uint8_t { CheckPending, CheckDone, CheckLeft };

    TInPlaceCipher Cipher;
    TStream& Input;
    std::uint8_t* Data;
    std::size_t Stored;
    std::size_t Size;
    std::size_t Count;
    std::function<bool(const std::uint8_t*, std::size_t)> Then;
    // The pieces done, in order, with FailedMark added once the next one has failed. The
    // one thread doing pieces writes Failure before the mark.
    static constexpr std::size_t FailedMark = std::size_t(1) << (std::numeric_limits<std::size_t>::digits - 1);
    std::atomic<std::size_t> Progress{0};
    std::exception_ptr Failure;
    bool ThenResult = false;
    std::exception_ptr ThenFailure;
    std::atomic<std::uint8_t> Checked{CheckPending};
    // Last, so that it is stopped and joined before what it uses goes.
    std::jthread Helper;
};

TBackgroundDecipher::TBackgroundDecipher(const AnsiString& Password, TStream& Input, std::uint8_t* Data,
                                         std::size_t Size,
                                         std::function<bool(const std::uint8_t*, std::size_t)> Then)
{
    AnsiString key = DocumentKeyText(Password);
    try {
        F = std::make_unique<TState>(key, Input, Data, Size, std::move(Then));
    } catch (...) {
        SecureWipe(key);
        throw;
    }
    SecureWipe(key);
    if (F->Count <= 1 || !SeveralProcessors())
        return;
    try {
        F->Helper = std::jthread([State = F.get()](std::stop_token Stop) { State->Help(Stop); });
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread does every piece.
    }
}

TBackgroundDecipher::~TBackgroundDecipher() = default;

std::size_t TBackgroundDecipher::Await(std::size_t Bytes)
{
    TState& f = *F;
    const std::size_t done =
        f.AwaitPieces((std::min(Bytes, f.Size) + TPieceCipher::PieceSize - 1) / TPieceCipher::PieceSize);
    return std::min(done * TPieceCipher::PieceSize, f.Size);
}

bool TBackgroundDecipher::Finish()
{
    TState& f = *F;
    f.AwaitPieces(f.Count);
    if (!f.Then)
        return true;
    if (f.Helper.joinable()) {
        f.Checked.wait(TState::CheckPending, std::memory_order_acquire);
        if (f.Checked.load(std::memory_order_acquire) == TState::CheckDone) {
            if (f.ThenFailure)
                std::rethrow_exception(f.ThenFailure);
            return f.ThenResult;
        }
    }
    return f.Then(f.Data, f.Size);
}
