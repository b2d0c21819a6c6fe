#ifndef TESTS_SUPPORT_TESTDATA_H
#define TESTS_SUPPORT_TESTDATA_H

#include <string>
#include <vector>

// Path of a file under tests/data.
std::string TestDataPath(const std::string& name);

// The bytes of a file under tests/data; fails the calling test when it is missing.
std::vector<unsigned char> ReadTestData(const std::string& name);

// The packets (frames) of a committed stream under tests/data/media, cut at the offsets
// the manifest records for it.
std::vector<std::vector<unsigned char>> ReadTestPackets(const std::string& streamFile);

#endif
