// IDEA-ECB through the framework's stream loop over a 64 MiB memory stream, and MD5 over
// 64 bytes and 1 MiB, each beside libgcrypt doing the same work (the *_libgcrypt peers).
// The vector routines alone, and the portable one, show what the kernel itself runs at.
// On the console a summary follows: MB/s (10^6 bytes) of each pair and their ratio.

#include "crypto/IdeaKernels.h"
#include "crypto/Ideaunit.h"
#include "crypto/Md5unit.h"
#include "platform/core/MemoryStream.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 64 << 20 is 67,108,864 bytes, or 8,388,608 blocks of 8 bytes, so ECB needs no padding. The size
// also has to stay below 2^31, because it is cast to std::int32_t for WriteBuffer.
constexpr std::int64_t StreamSize = 64 << 20;
const char KeyText[] = "Bench key text!";
// The same characters as KeyText, with the zero written out to fill the 16 bytes of an IDEA key.
// Change the two together, so that both sides keep the same key text.
std::uint8_t CipherKey[16] = {'B', 'e', 'n', 'c', 'h', ' ', 'k', 'e', 'y', ' ', 't', 'e', 'x', 't', '!', 0};

std::vector<std::uint8_t> RandomBytes(std::size_t Size)
{
    // The seed is fixed, so each run and both sides of a pair work on the same bytes.
    std::mt19937 random(42);
    std::vector<std::uint8_t> out(Size);
    for (auto& b : out)
        b = std::uint8_t(random());
    return out;
}

// Made at the first call and then shared by the IDEA stream benchmarks, which call it before their
// loops, so generating the 64 MiB is not timed. The decipher cases use it as input too: in ECB any
// whole block can be deciphered.
const std::vector<std::uint8_t>& Plaintext()
{
    static const std::vector<std::uint8_t> data = RandomBytes(StreamSize);
    return data;
}

void InitGcrypt()
{
    // The static local makes the set-up run once, however many peers call this function. If the
    // version check throws, the variable stays uninitialised and a later call tries again.
    static const bool ready = [] {
        // libgcrypt wants this call before its other functions. It returns null when the library
        // is older than the headers used to build this program.
        if (!gcry_check_version(GCRYPT_VERSION))
            throw std::runtime_error("libgcrypt version mismatch");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        // Has to be the last step of the set-up, after secure memory has been switched off.
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

void IdeaEcb(benchmark::State& state, bool Encipher)
{
    TMemoryStream in, out;
    in.WriteBuffer(Plaintext().data(), std::int32_t(StreamSize));
    out.SetSize(StreamSize); // the output grows once, outside the timing
    TIDEA idea;
    idea.SetKey(KeyText);
    idea.SetInputType(SourceStream);
    idea.SetCipherMode(ECBMode);
    idea.SetInputStream(&in);
    idea.SetOutputStream(&out);
    for (auto _ : state) {
        // A pass leaves both streams at their end. Going back to 0 makes the next one read the
        // whole input again and write over the output instead of adding to it.
        in.SetPosition(0);
        out.SetPosition(0);
        if (Encipher)
            idea.EncipherData(false);
        else
            idea.DecipherData(false);
        // Makes the result count as used, so that the compiler cannot drop the work.
        benchmark::DoNotOptimize(out.Memory());
    }
    state.SetBytesProcessed(state.iterations() * StreamSize);
}

void IdeaEcbGcrypt(benchmark::State& state, bool Encipher)
{
    InitGcrypt();
    gcry_cipher_hd_t h = nullptr;
    // A libgcrypt build may lack IDEA. The benchmark is then reported as skipped with an error,
    // and the summary leaves the pair out.
    if (gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_ECB, 0) != 0 ||
        gcry_cipher_setkey(h, CipherKey, 16) != 0) {
        state.SkipWithError("libgcrypt has no IDEA");
        return;
    }
    // A separate output buffer keeps the shared plaintext unchanged, as the other side does with
    // its second stream.
    std::vector<std::uint8_t> out(StreamSize);
    const std::uint8_t* in = Plaintext().data();
    for (auto _ : state) {
        if (Encipher)
            gcry_cipher_encrypt(h, out.data(), out.size(), in, StreamSize);
        else
            gcry_cipher_decrypt(h, out.data(), out.size(), in, StreamSize);
        benchmark::DoNotOptimize(out.data());
    }
    gcry_cipher_close(h);
    state.SetBytesProcessed(state.iterations() * StreamSize);
}

void IdeaEcbEncipher(benchmark::State& state)
{
    IdeaEcb(state, true);
}
void IdeaEcbEncipher_libgcrypt(benchmark::State& state)
{
    IdeaEcbGcrypt(state, true);
}
void IdeaEcbDecipher(benchmark::State& state)
{
    IdeaEcb(state, false);
}
void IdeaEcbDecipher_libgcrypt(benchmark::State& state)
{
    IdeaEcbGcrypt(state, false);
}

// The block routines alone over 4096-byte chunks of a 1 MiB buffer that stays in cache.
void IdeaBlocks(benchmark::State& state, IdeaKernel::Routine Routine, bool Usable)
{
    // Checked before the routine is called, since running instructions the processor lacks would
    // end the whole program. The callers only pass the function's address, which is harmless on
    // any processor.
    if (!Usable) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    // IDEA uses 52 subkeys of 16 bits: six for each of its eight rounds and four for the final
    // step. Here they are filled with varied numbers, cut to 16 bits, instead of being derived
    // from a key; for i = 1, 81,006 becomes 15,470.
    std::uint16_t keys[52];
    for (int i = 0; i < 52; ++i)
        keys[i] = std::uint16_t(0x9E37 * (i + 1));
    std::vector<std::uint8_t> data = RandomBytes(1 << 20);
    for (auto _ : state) {
        // 4096 bytes are 512 blocks of 8 bytes, so one iteration makes 256 calls. The buffer's
        // size has to stay a multiple of 4096, or the last call would run past its end. The
        // routine works in place, so each iteration starts from the previous one's output.
        for (std::size_t at = 0; at < data.size(); at += 4096)
            Routine(keys, data.data() + at, 512);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(data.size()));
}

void IdeaBlocksPortable(benchmark::State& state)
{
    IdeaBlocks(state, IdeaKernel::CryptPortable, true);
}
void IdeaBlocksSse2(benchmark::State& state)
{
    IdeaBlocks(state, IdeaKernel::CryptSse2, IdeaKernel::HasSse2());
}
void IdeaBlocksAvx2(benchmark::State& state)
{
    IdeaBlocks(state, IdeaKernel::CryptAvx2, IdeaKernel::HasAvx2());
}

void Md5(benchmark::State& state)
{
    const std::vector<std::uint8_t> data = RandomBytes(std::size_t(state.range(0)));
    std::uint8_t digest[16];
    TMD5 md5;
    md5.InputKind = 1;
    // The object is given plain pointers to the input and to digest, so both have to outlive the
    // loop. They are set once, and each ComputeDigest hashes the same input into the same 16
    // bytes.
    md5.InputBuffer = data.data();
    md5.InputSize = std::int32_t(data.size());
    md5.Digest = digest;
    for (auto _ : state) {
        md5.ComputeDigest();
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Md5_libgcrypt(benchmark::State& state)
{
    InitGcrypt();
    const std::vector<std::uint8_t> data = RandomBytes(std::size_t(state.range(0)));
    std::uint8_t digest[16];
    for (auto _ : state) {
        // One call opens, feeds and finishes the hash, so for 64 bytes its fixed cost weighs far
        // more than for 1 MiB.
        gcry_md_hash_buffer(GCRY_MD_MD5, digest, data.data(), data.size());
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The summary finds pairs by name: a peer needs the name of its counterpart plus "_libgcrypt" and
// the same arguments. The IdeaBlocks cases have no peer and appear only in the normal table.
BENCHMARK(IdeaEcbEncipher)->Unit(benchmark::kMillisecond);
BENCHMARK(IdeaEcbEncipher_libgcrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(IdeaEcbDecipher)->Unit(benchmark::kMillisecond);
BENCHMARK(IdeaEcbDecipher_libgcrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(IdeaBlocksPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdeaBlocksSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdeaBlocksAvx2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Md5)->Arg(64)->Arg(1 << 20);
BENCHMARK(Md5_libgcrypt)->Arg(64)->Arg(1 << 20);

// The console reporter, followed by MB/s and the ratio of every pair "X" / "X_libgcrypt".
class TPairReporter : public benchmark::ConsoleReporter
{
public:
    explicit TPairReporter(OutputOptions Options) : ConsoleReporter(Options) {}

    // Prints the runs as usual, then keeps one rate for each benchmark name for the table that
    // Finalize prints.
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        // One figure per benchmark: the median when repetitions are asked for.
        for (const Run& run : Runs) {
            // The library adds this counter for benchmarks that call SetBytesProcessed. Runs
            // without it, and failed ones, leave no rate behind.
            const auto found = run.counters.find("bytes_per_second");
            if (run.error_occurred || found == run.counters.end())
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // A single run's rate is stored until a median has been seen, and the median then
            // replaces it for good. With five repetitions the runs overwrite one another and the
            // median has the last word; mean and stddev are ignored.
            if (median || (run.run_type == Run::RT_Iteration && !FMedians.count(run.run_name.str())))
                FRates[run.run_name.str()] = found->second.value;
            if (median)
                FMedians.insert(run.run_name.str());
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::string peer = "_libgcrypt";
        bool header = false;
        for (const auto& [name, rate] : FRates) {
            // The suffix is cut out of the middle, because arguments follow it: "Md5_libgcrypt/64"
            // gives "Md5" + "/64", the name of its counterpart.
            const auto at = name.find(peer);
            if (at == std::string::npos)
                continue;
            const std::string ours = name.substr(0, at) + name.substr(at + peer.size());
            const auto mine = FRates.find(ours);
            // The counterpart may have been filtered out or have failed; the pair is then passed
            // over.
            if (mine == FRates.end())
                continue;
            // Printed with the first complete pair, so a run without pairs shows no empty table.
            if (!header) {
                std::printf("\n%-28s %12s %12s %8s\n", "pair", "ours MB/s", "peer MB/s", "ratio");
                header = true;
            }
            // The ratio is this program's rate divided by the peer's, so above 1 means faster than
            // libgcrypt: 300 against 150 MB/s prints as 2.00x.
            std::printf("%-28s %12.1f %12.1f %7.2fx\n", ours.c_str(), mine->second / 1e6, rate / 1e6,
                        mine->second / rate);
        }
        std::fflush(stdout);
    }

private:
    // Bytes per second by benchmark name. The map is sorted, which sets the order of the summary's
    // lines.
    std::map<std::string, double> FRates;
    // Names whose entry in FRates is a median and must not be overwritten by a single run.
    std::set<std::string> FMedians;
};

// The console options the library would pick: colour on a terminal unless
// --benchmark_color says otherwise, tabular counters when asked for.
benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv)
{
    bool color = isatty(STDOUT_FILENO) != 0, tabular = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_color=", 0) == 0) {
            const std::string v = arg.substr(18);
            // 18 is the length of the prefix. "auto" keeps the answer of the terminal check, and a
            // value not listed here turns colour off.
            color = v == "true" || v == "yes" || v == "1" || v == "always" || (v == "auto" && color);
        } else if (arg.rfind("--benchmark_counters_tabular=", 0) == 0) {
            const std::string v = arg.substr(29);
            tabular = v == "true" || v == "yes" || v == "1";
        }
    }
    // Kept as an int because combining the flags with | gives an int; the cast below turns it back
    // into the enum.
    int options = benchmark::ConsoleReporter::OO_None;
    if (color)
        options |= benchmark::ConsoleReporter::OO_Color;
    if (tabular)
        options |= benchmark::ConsoleReporter::OO_Tabular;
    return benchmark::ConsoleReporter::OutputOptions(options);
}

} // namespace

int main(int argc, char** argv)
{
    // The summary goes with the console format only; other formats get the library's reporters.
    bool console = true;
    // 19 is the length of "--benchmark_format=". Without the option, console stays true, as it is
    // the library's default format.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 &&
            std::strcmp(argv[i] + 19, "console") != 0)
            console = false;
    // Has to come before Initialize, which removes the options it recognises from argv.
    const auto options = ConsoleOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (console) {
        // A reporter passed in takes the place of the library's own, which is why the colour and
        // tabular choices had to be worked out by hand.
        TPairReporter reporter(options);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
