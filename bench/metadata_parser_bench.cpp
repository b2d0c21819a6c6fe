// The parser's main job on real 1080p frames carrying metadata, an I frame of 393 KB and a
// P frame of 33 KB (bench/data, made by scripts/make-bench-frames):
//   setdata/<frame> Clear + SetData, and
//   parse/<frame>   Clear + SetData + GetMotionData + GetDrawingData (walked to the end),
//                   each against memcpy/<frame> of the same bytes;
//   verify/<frame>  VerifySignature (RSA-2048, SHA256), against gcrypt/<frame>: libgcrypt's
//                   own SHA256 of the same bytes plus one gcry_pk_verify.
// Prints the ratios last.

#include <MetaScope/MetaDataParser.h>

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include "BenchData.h"
#include "FrameWriter.h"
#include "RatioReporter.h"
#include "RsaKey.h"

#include <cstring>
#include <stdexcept>

using BenchData::Bytes;

namespace
{

// What a camera with analytics sends: a timestamp, a 40 x 30 motion grid and 50 primitives
// (boxes of tracked objects, lines, zones, labels, arrows).
std::vector<FrameWriter::Section> Metadata()
{
    // Every 7th of the 1200 cells is set: indices 0, 7, … 1197, which is 172 cells.
    std::vector<bool> cells(40 * 30);
    for (size_t i = 0; i < cells.size(); i += 7)
        cells[i] = true;
    std::vector<FrameWriter::Primitive> primitives;
    // Ten ids times five kinds give the 50 primitives. x steps by 900, so id 9 places its shapes
    // between x 8100 and 8700, within int16_t.
    for (uint8_t id = 0; id < 10; ++id)
    {
        const auto x = static_cast<int16_t>(id * 900);
        primitives.push_back(FrameWriter::Track(id, {x, 1000}, {static_cast<int16_t>(x + 600), 2500}, id, 1));
        primitives.push_back(FrameWriter::Line(id, {x, 3000}, {static_cast<int16_t>(x + 500), 3500}, 2));
        primitives.push_back(FrameWriter::FilledPolygon(
            id, {{x, 4000}, {static_cast<int16_t>(x + 400), 4000}, {static_cast<int16_t>(x + 200), 4600}}, 3, 4));
        primitives.push_back(FrameWriter::Text(id, {x, 5000}, "person " + std::to_string(id), 14));
        primitives.push_back(FrameWriter::Arrow(id, {x, 6000}, static_cast<uint8_t>(id % 8), 5));
    }
    return {{FrameWriter::kTimestampSection, FrameWriter::TimestampPayload(1700000000, 250000, 0, 60)},
            {FrameWriter::kMotionSection, FrameWriter::MotionPayload(40, 30, cells)},
            {FrameWriter::kDrawingSection, FrameWriter::DrawingPayload(primitives)}};
}

// One 2048-bit key per process, generated on the first call. Being a function-local static, it is
// shared by the signed frames, Verify and the gcrypt baseline, and its generation stays out of
// every timed loop.
const FrameWriter::RsaKey& Key()
{
    static const FrameWriter::RsaKey key = FrameWriter::RsaKey::Generate(2048);
    return key;
}

// The destination is allocated once, outside the loop, so only the copy is timed. ClobberMemory
// makes the copied bytes count as observed on every iteration.
void Memcpy(benchmark::State& state, const Bytes& frame)
{
    Bytes copy(frame.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

void Parse(benchmark::State& state, const Bytes& frame)
{
    // One parser is reused, with Clear at the start of each pass, so a pass measures a reset and a
    // full parse but not construction.
    MetaScope::MetaDataParser parser;
    size_t primitives = 0;
    for (auto _ : state)
    {
        parser.Clear();
        parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
        auto motion = parser.GetMotionData();
        auto drawing = parser.GetDrawingData();
        // GetNextPrimitive yields an empty reference when the walk ends. The count accumulates
        // across passes and goes to DoNotOptimize once, after the loop.
        while (auto primitive = drawing->GetNextPrimitive())
            ++primitives;
        benchmark::DoNotOptimize(motion.Get());
    }
    benchmark::DoNotOptimize(primitives);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

// SetData alone, the figure the 4x target is about.
void SetDataOnly(benchmark::State& state, const Bytes& frame)
{
    MetaScope::MetaDataParser parser;
    for (auto _ : state)
    {
        parser.Clear();
        parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
        // Reading HasDrawingPrimitives gives SetData an observable result, so the parse is not
        // optimised away.
        benchmark::DoNotOptimize(parser.HasDrawingPrimitives());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}

// The frame is parsed once, before timing, and only VerifySignature repeats. A frame that fails to
// verify throws before the loop, so no timing is reported for it.
void Verify(benchmark::State& state, const Bytes& frame)
{
    MetaScope::MetaDataParser parser;
    parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
    // VerifySignature takes modulus and exponent as Base64 text, while the baseline below scans
    // the raw bytes.
    const Bedrock::XString n(Key().ModulusBase64()), e(Key().ExponentBase64());
    if (!parser.VerifySignature(n, e))
        throw std::logic_error("benchmark frame does not verify");
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.VerifySignature(n, e));
}

// The floor: one digest of the frame's bytes and one raw RSA verification, nothing else.
void GcryptBaseline(benchmark::State& state, const Bytes& frame)
{
    unsigned char digest[32];
    // This first digest only serves to produce a valid signature over the frame; the loop
    // recomputes it, so hashing is inside every timed pass.
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, frame.data(), frame.size());
    const Bytes signature = Key().Sign(FrameWriter::ByteView(digest, sizeof digest));
    gcry_mpi_t n = nullptr, e = nullptr, s = nullptr;
    // GCRYMPI_FMT_USG reads the bytes as an unsigned big-endian integer. The key and signature
    // s-expressions are built once, before the loop, and so are not timed.
    gcry_mpi_scan(&n, GCRYMPI_FMT_USG, Key().Modulus().data(), Key().Modulus().size(), nullptr);
    gcry_mpi_scan(&e, GCRYMPI_FMT_USG, Key().Exponent().data(), Key().Exponent().size(), nullptr);
    gcry_mpi_scan(&s, GCRYMPI_FMT_USG, signature.data(), signature.size(), nullptr);
    gcry_sexp_t key = nullptr, sig = nullptr;
    gcry_sexp_build(&key, nullptr, "(public-key(rsa(n %m)(e %m)))", n, e);
    gcry_sexp_build(&sig, nullptr, "(sig-val(rsa(s %m)))", s);
    for (auto _ : state)
    {
        gcry_md_hash_buffer(GCRY_MD_SHA256, digest, frame.data(), frame.size());
        gcry_mpi_t m = nullptr;
        gcry_mpi_scan(&m, GCRYMPI_FMT_USG, digest, sizeof digest, nullptr);
        gcry_sexp_t data = nullptr;
        // The digest goes in as a bare MPI with no hash or padding flags in the s-expression, so
        // gcry_pk_verify does a raw RSA check against it.
        gcry_sexp_build(&data, nullptr, "(%m)", m);
        if (gcry_pk_verify(sig, data, key) != 0)
            state.SkipWithError("baseline signature does not verify");
        // The MPI and s-expression made in each pass are released inside the loop, so memory stays
        // flat over any number of iterations.
        gcry_sexp_release(data);
        gcry_mpi_release(m);
    }
    // The key, signature and their MPIs, built before the loop, are released only after it.
    gcry_sexp_release(key);
    gcry_sexp_release(sig);
    gcry_mpi_release(n);
    gcry_mpi_release(e);
    gcry_mpi_release(s);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before Key() or any gcrypt call below.
    FrameWriter::RsaKey::InitialiseGcrypt();
    std::vector<std::pair<std::string, Bytes>> frames;
    for (const char* kind : {"I", "P"})
    {
        // Each camera picture from METASCOPE_BENCH_DATA is wrapped with the same metadata from
        // Metadata() and signed with the shared key under SHA256.
        const Bytes picture =
            BenchData::ReadPath(std::string(METASCOPE_BENCH_DATA) + "/h264-1080p-camera-" + kind + ".264");
        frames.emplace_back(std::string("1080p-") + kind,
                            FrameWriter::BuildH264Frame(picture, Metadata(), &Key(), "SHA256"));
    }
    // All five kinds register under the same case name; the reporter pairs setdata and parse with
    // memcpy, and verify with gcrypt.
    for (const auto& [name, frame] : frames)
    {
        benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), Memcpy, frame);
        benchmark::RegisterBenchmark(("setdata/" + name).c_str(), SetDataOnly, frame);
        benchmark::RegisterBenchmark(("parse/" + name).c_str(), Parse, frame);
        benchmark::RegisterBenchmark(("gcrypt/" + name).c_str(), GcryptBaseline, frame);
        benchmark::RegisterBenchmark(("verify/" + name).c_str(), Verify, frame);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"setdata", "memcpy"}, {"parse", "memcpy"}, {"verify", "gcrypt"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
