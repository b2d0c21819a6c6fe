/*
 * Builds paths under the directory named by METASCOPE_TEST_DATA, reads files from it, and cuts a
 * stream file into packets at the offsets a JSON manifest records for it. Problems are reported as
 * non-fatal gtest failures of the calling test, so the functions still return whatever they could
 * read.
 */
#include "TestData.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

std::string TestDataPath(const std::string& name)
{
    return std::string(METASCOPE_TEST_DATA) + "/" + name;
}

std::vector<unsigned char> ReadTestData(const std::string& name)
{
    std::ifstream in(TestDataPath(name), std::ios::binary);
    // A missing file fails the test but does not stop it: the empty stream yields an empty vector.
    EXPECT_TRUE(in.good()) << "missing test data " << name;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::vector<unsigned char>> ReadTestPackets(const std::string& streamFile)
{
    std::ifstream in(TestDataPath("media/manifest.json"));
    const nlohmann::json manifest = nlohmann::json::parse(in);
    const std::vector<unsigned char> stream = ReadTestData("media/" + streamFile);
    std::vector<std::vector<unsigned char>> packets;
    for (const auto& entry : manifest["streams"])
    {
        // Only manifest entries for this file contribute. Should several match, their packets are
        // appended in manifest order.
        if (entry["file"] != streamFile)
            continue;
        for (const auto& packet : entry["packets"])
        {
            const size_t pos = packet["pos"], size = packet["size"];
            // A packet reaching past the end fails the test and is left out, so the copy below
            // never reads outside the stream. For example, pos 100 with size 50 on a 120-byte
            // stream is dropped.
            EXPECT_LE(pos + size, stream.size());
            if (pos + size <= stream.size())
                packets.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                                     stream.begin() + static_cast<std::ptrdiff_t>(pos + size));
        }
    }
    EXPECT_FALSE(packets.empty()) << "no packets for " << streamFile;
    return packets;
}
