// Start-code search and stream parsing on encoder-made frames, each against memchr walking
// the same bytes for zero bytes (the floor of a zero-byte search). Prints the ratios last.

#include "H264MediaParser.h"
#include "MPEG4MediaParser.h"

#include <benchmark/benchmark.h>

#include "BenchData.h"
#include "RatioReporter.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace MEDIA_PARSER;

namespace
{

using BenchData::Bytes;
using BenchData::Frames;

// The frame bytes one pass reads, used for every throughput figure so that all kinds on a case
// report the same byte count.
int64_t TotalBytes(const std::vector<Bytes>& frames)
{
    int64_t total = 0;
    for (const Bytes& f : frames)
        total += static_cast<int64_t>(f.size());
    return total;
}

// Each memchr hit resumes the search one byte past it, so every zero byte is counted once; a frame
// 00 00 01 65 gives 2. Passing the count to DoNotOptimize keeps the loop from being removed.
void MemchrZeros(benchmark::State& state, const std::vector<Bytes>& frames)
{
    for (auto _ : state)
    {
        size_t zeros = 0;
        for (const Bytes& f : frames)
        {
            const unsigned char* p = f.data();
            const unsigned char* const end = p + f.size();
            while (const void* hit = std::memchr(p, 0, static_cast<size_t>(end - p)))
            {
                ++zeros;
                p = static_cast<const unsigned char*>(hit) + 1;
            }
        }
        benchmark::DoNotOptimize(zeros);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(frames));
}

void H264Split(benchmark::State& state, const std::vector<Bytes>& frames)
{
    for (auto _ : state)
    {
        size_t units = 0;
        for (const Bytes& f : frames)
        {
            size_t position = 0, start = 0, length = 0;
            // start and length are treated as offsets from the pointer passed in. Adding both to
            // position moves past the unit just found, and the loop ends when no further unit is
            // reported.
            while (H264MediaParser::FindNextUnit(f.data() + position, f.size() - position, start, length))
            {
                ++units;
                position += start + length;
            }
        }
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(frames));
}

template <class Reader>
void ParseFrames(benchmark::State& state, const std::vector<Bytes>& frames)
{
    for (auto _ : state)
    {
        for (const Bytes& f : frames)
        {
            // A fresh reader and MediaInfo for each frame, so construction is part of the timed
            // cost and no state carries from one frame to the next.
            Reader reader(f.data(), f.size());
            MediaInfo info;
            // SkipWithError marks the run as failed, and the reporter then leaves it out of the
            // ratios. The remaining frames of the current pass still run.
            if (!reader.Parse(info))
                state.SkipWithError("a frame did not parse");
            benchmark::DoNotOptimize(info);
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(frames));
}

// Console output as usual, then each measurement over its memchr baseline on the same
// frames. CPU time, as the machine may be shared; with --benchmark_repetitions the medians.

} // namespace

int main(int argc, char** argv)
{
    // Frames(..., 0) and Frames(..., 1) keep a single packet each, so the idr and p cases time one
    // picture, while the 60-frames case times every packet of the small stream.
    const std::vector<std::pair<std::string, std::vector<Bytes>>> h264 = {
        {"h264-1080p-idr", Frames("h264-main-1080p.264", 0)},
        {"h264-1080p-p", Frames("h264-main-1080p.264", 1)},
        {"h264-320x240-60-frames", Frames("h264-stream.264")},
    };
    const std::vector<std::pair<std::string, std::vector<Bytes>>> mpeg4 = {
        {"mpeg4-320x240-60-frames", Frames("mpeg4-stream.m4v")},
    };
    for (const auto& [name, frames] : h264)
    {
        // Each case registers its memchr baseline under the same case name, which is the key the
        // reporter uses to pair a kind with memchr_zeros.
        benchmark::RegisterBenchmark(("memchr_zeros/" + name).c_str(), MemchrZeros, frames);
        benchmark::RegisterBenchmark(("h264_split/" + name).c_str(), H264Split, frames);
        benchmark::RegisterBenchmark(("h264_parse/" + name).c_str(), ParseFrames<H264MediaParser>, frames);
    }
    for (const auto& [name, frames] : mpeg4)
    {
        benchmark::RegisterBenchmark(("memchr_zeros/" + name).c_str(), MemchrZeros, frames);
        benchmark::RegisterBenchmark(("mpeg4_parse/" + name).c_str(), ParseFrames<MPEG4MediaParser>, frames);
    }

    // Initialize runs after registration and removes the benchmark flags from argv; the filter it
    // reads decides which registered cases run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(
        {{"h264_split", "memchr_zeros"}, {"h264_parse", "memchr_zeros"}, {"mpeg4_parse", "memchr_zeros"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
