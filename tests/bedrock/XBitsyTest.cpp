/*
 * Tests XBitsy's bit reading. Values are read most significant bit first across byte boundaries;
 * exact reads that would pass the end throw and leave the position where it was; plain reads past
 * the end fill with zero bits and stop at the end; and NeededBits reports how many bits a value
 * takes.
 */
#include <Bedrock/XBitsy.h>
#include <Bedrock/XException.h>

#include <gtest/gtest.h>

using Bedrock::XBitsy;

TEST(XBitsyTest, ReadsMostSignificantBitFirstAcrossBytes)
{
    const unsigned char data[] = {0xA5, 0x3C, 0xFF, 0x01, 0x80};
    XBitsy bits(data, sizeof data);
    // 0xA5 is 1010 0101: one bit gives 1, the next three give 010, and the next eight take 0101
    // from it and 0011 from 0x3C to make 0x53.
    EXPECT_EQ(bits.GetExactBits(1), 1u);
    EXPECT_EQ(bits.GetExactBits(3), 0x2u);
    EXPECT_EQ(bits.GetExactBits(8), 0x53u);
    EXPECT_EQ(bits.GetExactBits(0), 0u);
    EXPECT_EQ(bits.GetExactBits(20), 0xCFF01u);
    EXPECT_EQ(bits.GetBitsRemaining(), 8u);
    EXPECT_EQ(bits.GetBits(8), 0x80u);

    XBitsy whole(data, sizeof data);
    whole.GetExactBits(4);
    // After 4 bits are skipped, the 32 bits span five bytes and end with the top nibble, 1000, of
    // 0x80.
    EXPECT_EQ(whole.GetExactBits(32), 0x53CFF018u);
}

TEST(XBitsyTest, ExactReadsThrowWithoutConsumingWhenShort)
{
    const unsigned char data[] = {0xF0};
    XBitsy bits(data, 1);
    bits.GetExactBits(5);
    // Five of 0xF0's eight bits are already used, so 4 more do not fit.
    EXPECT_THROW(bits.GetExactBits(4), Bedrock::XException);
    EXPECT_EQ(bits.GetBitPosition(), 5u);
    EXPECT_EQ(bits.GetExactBits(3), 0u);
    EXPECT_THROW(bits.GetExactBits(1), Bedrock::XException);
    EXPECT_THROW(XBitsy(nullptr, 4).GetExactBits(1), Bedrock::XException);
}

TEST(XBitsyTest, ReadsPastTheEndGiveZeroBitsAndStopAtTheEnd)
{
    const unsigned char data[] = {0xFF, 0xFF};
    XBitsy bits(data, 2);
    bits.GetBits(12);
    EXPECT_EQ(bits.GetBits(8), 0xF0u); // four real bits, then zeros
    // The position stops at the end instead of moving on by the full 8.
    EXPECT_EQ(bits.GetBitPosition(), 16u);
    EXPECT_EQ(bits.GetBits(16), 0u);
    EXPECT_EQ(bits.GetBitsRemaining(), 0u);
}

TEST(XBitsyTest, NeededBits)
{
    const struct
    {
        uint32_t value;
        unsigned bits;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {15, 4}, {16, 5}, {30000, 15}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(XBitsy::NeededBits(c.value), c.bits) << c.value;
}
