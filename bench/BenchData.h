/*
 * Loads benchmark input from the test data tree. ReadPath reads a whole file into bytes, and
 * ReadFile roots a name at METASCOPE_TEST_DATA. Frames reads media/manifest.json and cuts one
 * media file into packets by each packet's byte offset and size.
 */
#ifndef BENCH_BENCHDATA_H
#define BENCH_BENCHDATA_H

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Encoder-made frames from tests/data for the benchmarks.
namespace BenchData
{

using Bytes = std::vector<unsigned char>;

inline Bytes ReadPath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened is fatal: its path goes to standard error and the process exits
    // with status 1, so no benchmark starts on input it could not read.
    if (!in)
    {
        std::fprintf(stderr, "missing %s\n", path.c_str());
        std::exit(1);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file under tests/data.
inline Bytes ReadFile(const std::string& name)
{
    return ReadPath(std::string(METASCOPE_TEST_DATA) + "/" + name);
}

// The packets of a stream in tests/data/media, as ffprobe delimited them; `only` picks one.
inline std::vector<Bytes> Frames(const std::string& file, int only = -1)
{
    const Bytes text = ReadFile("media/manifest.json");
    const nlohmann::json manifest = nlohmann::json::parse(text.begin(), text.end());
    const Bytes bytes = ReadFile("media/" + file);
    std::vector<Bytes> frames;
    // Every manifest stream naming this file contributes packets. i counts packets within each
    // stream, so `only` = 1 keeps the second packet of every matching stream.
    for (const auto& stream : manifest["streams"])
    {
        if (stream["file"] != file)
            continue;
        int i = 0;
        for (const auto& packet : stream["packets"])
        {
            const size_t pos = packet["pos"];
            const size_t size = packet["size"];
            // A negative `only` keeps every packet. The manifest's pos and size must describe a
            // range inside the file's bytes.
            if (only < 0 || i == only)
                frames.emplace_back(bytes.begin() + static_cast<long>(pos),
                                    bytes.begin() + static_cast<long>(pos + size));
            ++i;
        }
    }
    return frames;
}

} // namespace BenchData

#endif
