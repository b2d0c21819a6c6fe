#include "TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

std::string TestDataPath(const std::string& name)
{
    return std::string(METASCOPE_TEST_DATA) + "/" + name;
}

std::vector<unsigned char> ReadTestData(const std::string& name)
{
    std::ifstream in(TestDataPath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing test data " << name;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
