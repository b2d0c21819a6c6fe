// Start-code search and stream parsing on encoder-made frames, each against memchr walking
// the same bytes for zero bytes (the floor of a zero-byte search). Prints the ratios last.

#include "H264MediaParser.h"
#include "MPEG4MediaParser.h"

#include <benchmark/benchmark.h>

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

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& name)
{
    std::ifstream in(std::string(METASCOPE_TEST_DATA) + "/" + name, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "missing %s\n", name.c_str());
        std::exit(1);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The packets of a stream in tests/data/media, as ffprobe delimited them; `only` picks one.
std::vector<Bytes> Frames(const std::string& file, int only = -1)
{
    const Bytes text = ReadFile("media/manifest.json");
    const nlohmann::json manifest = nlohmann::json::parse(text.begin(), text.end());
    const Bytes bytes = ReadFile("media/" + file);
    std::vector<Bytes> frames;
    for (const auto& stream : manifest["streams"])
    {
        if (stream["file"] != file)
            continue;
        int i = 0;
        for (const auto& packet : stream["packets"])
        {
            const size_t pos = packet["pos"];
            const size_t size = packet["size"];
            if (only < 0 || i == only)
                frames.emplace_back(bytes.begin() + static_cast<long>(pos),
                                    bytes.begin() + static_cast<long>(pos + size));
            ++i;
        }
    }
    return frames;
}

int64_t TotalBytes(const std::vector<Bytes>& frames)
{
    int64_t total = 0;
    for (const Bytes& f : frames)
        total += static_cast<int64_t>(f.size());
    return total;
}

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
            Reader reader(f.data(), f.size());
            MediaInfo info;
            if (!reader.Parse(info))
                state.SkipWithError("a frame did not parse");
            benchmark::DoNotOptimize(info);
        }
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(frames));
}

// Console output as usual, then each measurement over its memchr baseline on the same
// frames. CPU time, as the machine may be shared; with --benchmark_repetitions the medians.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                _times[run.run_name.str()] = run.GetAdjustedCPUTime();
            else if (run.aggregate_name == "median")
                _medians[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto& times = _medians.empty() ? _times : _medians;
        std::printf("\nRatio to memchr walking the same bytes for zeros (CPU time%s, lower is better):\n",
                    _medians.empty() ? "" : ", medians");
        for (const auto& [name, time] : times)
        {
            const size_t slash = name.find('/');
            const auto baseline = times.find("memchr_zeros" + name.substr(slash));
            if (name.rfind("memchr_zeros", 0) == 0 || baseline == times.end() || baseline->second <= 0)
                continue;
            std::printf("  %-40s %6.2fx\n", name.c_str(), time / baseline->second);
        }
    }

private:
    std::map<std::string, double> _times;
    std::map<std::string, double> _medians;
};

} // namespace

int main(int argc, char** argv)
{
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
        benchmark::RegisterBenchmark(("memchr_zeros/" + name).c_str(), MemchrZeros, frames);
        benchmark::RegisterBenchmark(("h264_split/" + name).c_str(), H264Split, frames);
        benchmark::RegisterBenchmark(("h264_parse/" + name).c_str(), ParseFrames<H264MediaParser>, frames);
    }
    for (const auto& [name, frames] : mpeg4)
    {
        benchmark::RegisterBenchmark(("memchr_zeros/" + name).c_str(), MemchrZeros, frames);
        benchmark::RegisterBenchmark(("mpeg4_parse/" + name).c_str(), ParseFrames<MPEG4MediaParser>, frames);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
