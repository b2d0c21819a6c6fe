/*
 * Checks how MotionData parses a motion payload: a column byte, a row byte, then a bitmask with
 * one bit per cell, whose length SetData must match exactly. Payload and SetExact build and load
 * such buffers. The fixture's RejectionOf feeds a bad length, catches the MetaScopeException and
 * checks the single log record that the throw writes. Parameterised suites cover grid sizes and
 * single-bit positions, and the other tests cover the minimum length, the empty state,
 * replacement, copying and lookups outside the grid.
 */
#include <MetaScope/MetaScopeException.h>
#include <MetaScope/MotionData.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"

using MetaScope::MetaScopeException;
using MetaScope::MotionData;

namespace
{

using Bytes = std::vector<unsigned char>;

// A payload for a grid with the given mask bytes.
Bytes Payload(unsigned char columns, unsigned char rows, Bytes mask)
{
    // Columns and rows take one byte each, so neither can exceed 255, and the mask follows
    // directly at offset 2.
    Bytes out{columns, rows};
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

// SetData on a buffer of exactly the payload's size, so that any read past it is seen.
void SetExact(MotionData& motion, const Bytes& payload)
{
    std::vector<unsigned char> exact(payload.begin(), payload.end());
    exact.shrink_to_fit();
    motion.SetData(exact.data(), static_cast<unsigned int>(exact.size()));
}

// Builds the text SetData reports when the given length differs from 2 plus one bit per cell
// rounded up to whole bytes, with the expected value first.
std::string Mismatch(unsigned int expected, unsigned int actual)
{
    return "MotionData: The expectedLength " + std::to_string(expected) + " was not equal to the actual length " +
           std::to_string(actual);
}

class MotionDataTest : public ::testing::Test
{
protected:
    // The message of the MetaScopeException that SetData throws, after checking the
    // record the throw wrote.
    std::string RejectionOf(const Bytes& payload, unsigned int length)
    {
        // Cleared first so that the record count below covers only this call.
        log.Clear();
        std::string message;
        try
        {
            motion.SetData(payload.data(), length);
            // ADD_FAILURE does not return, so the log checks below still run and show whether
            // anything was written.
            ADD_FAILURE() << "no exception for length " << length;
        }
        catch (const MetaScopeException& e)
        {
            message = e.GetMsg();
            EXPECT_STREQ(e.GetTypeName(), "MetaScopeException");
        }
        // Each rejection must write exactly one level 4 record whose text quotes the exception
        // message, so the message taken in the catch is also the expected log text.
        const auto records = log.Messages();
        EXPECT_EQ(records.size(), 1u);
        if (!records.empty())
        {
            EXPECT_EQ(records[0].level, 4);
            EXPECT_EQ(records[0].module, "Bedrock:DefaultModule");
            EXPECT_NE(records[0].text.find("MetaScopeException thrown. Msg: \"" + message + "\""), std::string::npos)
                << records[0].text;
        }
        return message;
    }

    LogCapture log;
    MotionData motion;
};

// maskLength is the mask size SetData expects for columns times rows cells, that is the cell count
// divided by 8 and rounded up.
struct GridCase
{
    unsigned char columns;
    unsigned char rows;
    unsigned int maskLength;
};

// GoogleTest uses this to name a case in its output; int{} prints the byte values as numbers
// rather than as characters.
void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << int{c.columns} << "x" << int{c.rows};
}

class MotionGridSizes : public MotionDataTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(MotionGridSizes, AcceptsExactlyTheExpectedLength)
{
    const GridCase c = GetParam();
    Bytes mask(c.maskLength);
    // Gives distinct byte values, wrapping modulo 256 for the large grid, so a mask copied from
    // the wrong offset would not compare equal.
    for (unsigned int i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<unsigned char>(i * 7 + 1);
    const Bytes payload = Payload(c.columns, c.rows, mask);

    SetExact(motion, payload);
    EXPECT_EQ(motion.Columns(), c.columns);
    EXPECT_EQ(motion.Rows(), c.rows);
    ASSERT_EQ(motion.BitmaskLength(), c.maskLength);
    ASSERT_NE(motion.Bitmask(), nullptr);
    EXPECT_EQ(Bytes(motion.Bitmask(), motion.Bitmask() + c.maskLength), mask);

    // One byte more or less is refused, the expected length reported first.
    Bytes longer = payload;
    longer.push_back(0);
    // For a 3x3 grid with maskLength 2, a length of 5 is refused with expected 4 and actual 5.
    EXPECT_EQ(RejectionOf(longer, c.maskLength + 3), Mismatch(c.maskLength + 2, c.maskLength + 3));
    if (c.maskLength + 1 >= 3) // shorter than that meets the minimum check first
    {
        // For maskLength 1 the shorter length would be 2, below the minimum of 3, so that case is
        // left to the minimum test.
        EXPECT_EQ(RejectionOf(payload, c.maskLength + 1), Mismatch(c.maskLength + 2, c.maskLength + 1));
    }
}

// 255x255 is 65025 cells, which rounds up to 8129 mask bytes; 17x1 needs 17 bits and so 3 bytes.
INSTANTIATE_TEST_SUITE_P(EdgeSizes, MotionGridSizes,
                         ::testing::Values(GridCase{1, 1, 1}, GridCase{8, 1, 1}, GridCase{1, 8, 1}, GridCase{3, 3, 2},
                                           GridCase{9, 1, 2}, GridCase{4, 4, 2}, GridCase{17, 1, 3},
                                           GridCase{255, 255, 8129}));

TEST_F(MotionDataTest, RejectsPayloadsBelowTheMinimum)
{
    // The bytes do not matter here, because a length below 3 is refused before the grid is read.
    const Bytes payload{0, 0, 0};
    for (unsigned int length : {0u, 1u, 2u})
        EXPECT_EQ(RejectionOf(payload, length),
                  "MotionData: The given length " + std::to_string(length) + " was less than our minimum 3");
}

TEST_F(MotionDataTest, GridWithoutCellsIsNeverAccepted)
{
    // Its expected length is 2, which the minimum already refuses.
    EXPECT_EQ(RejectionOf(Payload(0, 5, {0}), 3), Mismatch(2, 3));
    // A length of 2 would be caught by the minimum check instead, so no length passes for a grid
    // with zero columns or zero rows.
    EXPECT_EQ(RejectionOf(Payload(5, 0, {0}), 3), Mismatch(2, 3));
}

TEST_F(MotionDataTest, RejectedPayloadLeavesThePreviousGrid)
{
    SetExact(motion, Payload(3, 3, {0x08, 0x01}));
    const unsigned char* mask = motion.Bitmask();

    // Three different refusals: too long for 3x3 (5 against 4), below the minimum (2), and far too
    // short for 255x255 (3 against 8131).
    RejectionOf(Payload(3, 3, {0, 0, 0}), 5);
    RejectionOf(Payload(3, 3, {}), 2);
    RejectionOf(Payload(255, 255, {1}), 3);

    EXPECT_EQ(motion.Columns(), 3);
    EXPECT_EQ(motion.Rows(), 3);
    EXPECT_EQ(motion.BitmaskLength(), 2u);
    // The unchanged pointer shows that a refused call neither frees nor reallocates the stored
    // mask.
    ASSERT_EQ(motion.Bitmask(), mask);
    EXPECT_EQ(mask[0], 0x08);
    EXPECT_EQ(mask[1], 0x01);
}

TEST_F(MotionDataTest, NewAndClearedObjectsHoldNothing)
{
    EXPECT_EQ(motion.Columns(), 0);
    EXPECT_EQ(motion.Rows(), 0);
    EXPECT_EQ(motion.Bitmask(), nullptr);
    EXPECT_EQ(motion.BitmaskLength(), 0u);
    // On an empty object IsCellSet returns false instead of reading through a null mask.
    EXPECT_FALSE(motion.IsCellSet(0, 0));

    SetExact(motion, Payload(2, 2, {0x0F}));
    motion.Clear();
    EXPECT_EQ(motion.Columns(), 0);
    EXPECT_EQ(motion.Rows(), 0);
    EXPECT_EQ(motion.Bitmask(), nullptr);
    EXPECT_EQ(motion.BitmaskLength(), 0u);
    EXPECT_FALSE(motion.IsCellSet(0, 0));
}

TEST_F(MotionDataTest, SetDataReplacesAndCopiesTheMask)
{
    Bytes payload = Payload(2, 2, {0x01});
    motion.SetData(payload.data(), 3);
    // Cell (1,0) is bit 0x02 of the first mask byte; it stays clear because the stored mask no
    // longer depends on this vector.
    payload[2] = 0x02; // the object holds its own copy
    EXPECT_TRUE(motion.IsCellSet(0, 0));
    EXPECT_FALSE(motion.IsCellSet(1, 0));

    SetExact(motion, Payload(9, 1, {0x00, 0x01}));
    EXPECT_EQ(motion.Columns(), 9);
    EXPECT_EQ(motion.BitmaskLength(), 2u);
    EXPECT_FALSE(motion.IsCellSet(0, 0));
    // Cell (8,0) of a 9x1 grid is cell index 8, bit 0 of the second byte, and cell (0,0) from the
    // first grid is gone.
    EXPECT_TRUE(motion.IsCellSet(8, 0));
}

TEST_F(MotionDataTest, CopiesShareTheMaskBeyondTheOriginal)
{
    auto original = std::make_unique<MotionData>();
    SetExact(*original, Payload(3, 3, {0x08, 0x00}));
    MotionData copy(*original);
    MotionData assigned;
    assigned = *original;
    // Copy construction and assignment reuse the original's mask pointer instead of duplicating
    // the bytes.
    EXPECT_EQ(copy.Bitmask(), original->Bitmask());
    EXPECT_EQ(assigned.Bitmask(), original->Bitmask());

    // Destroying the original must leave the shared mask alive for both copies.
    original.reset();
    EXPECT_EQ(copy.Columns(), 3);
    EXPECT_EQ(copy.BitmaskLength(), 2u);
    EXPECT_EQ(copy.Bitmask()[0], 0x08);
    // Cell (0,1) of a 3x3 grid is index 3, which is the 0x08 bit of byte 0.
    EXPECT_TRUE(assigned.IsCellSet(0, 1));
}

struct CellCase
{
    unsigned char columns;
    unsigned char rows;
    int column;
    int row;
    unsigned int byteIndex;
    unsigned char bit;
};

void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << "cell " << c.column << "," << c.row << " of " << int{c.columns} << "x" << int{c.rows};
}

class MotionCellBits : public MotionDataTest, public ::testing::WithParamInterface<CellCase>
{
};

// Each case sets one mask bit; exactly the named cell reports motion.
TEST_P(MotionCellBits, OneBitMarksOneCell)
{
    const CellCase c = GetParam();
    // The cell at column col and row r is bit (r * columns + col) % 8 of byte (r * columns + col)
    // / 8; for example, (4,3) of 5x4 is index 19, byte 2, bit 0x08.
    const unsigned int cells = unsigned{c.columns} * c.rows;
    Bytes mask((cells + 7) / 8);
    mask[c.byteIndex] = c.bit;
    SetExact(motion, Payload(c.columns, c.rows, mask));

    for (int r = 0; r < c.rows; ++r)
        for (int col = 0; col < c.columns; ++col)
            ASSERT_EQ(motion.IsCellSet(col, r), col == c.column && r == c.row) << "cell " << col << "," << r;
}

// The 255x255 cases use the last cell, index 65024 in byte 8128, and cell (0,1), index 255, which
// is the top bit of byte 31.
INSTANTIATE_TEST_SUITE_P(RowMajorLowBitFirst, MotionCellBits,
                         ::testing::Values(CellCase{3, 3, 0, 0, 0, 0x01}, CellCase{3, 3, 0, 1, 0, 0x08},
                                           CellCase{3, 3, 1, 2, 0, 0x80}, CellCase{3, 3, 2, 2, 1, 0x01},
                                           CellCase{8, 1, 7, 0, 0, 0x80}, CellCase{1, 8, 0, 5, 0, 0x20},
                                           CellCase{5, 4, 4, 3, 2, 0x08}, CellCase{255, 255, 254, 254, 8128, 0x01},
                                           CellCase{255, 255, 0, 1, 31, 0x80}));

TEST_F(MotionDataTest, PaddingBitsAndCellsOutsideTheGridReportNoMotion)
{
    // The ninth cell is bit 0 of the second byte; 0xFE sets only the seven padding bits after it,
    // and none of them may show as motion.
    SetExact(motion, Payload(3, 3, {0x00, 0xFE}));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FALSE(motion.IsCellSet(c, r));

    SetExact(motion, Payload(3, 3, {0xFF, 0xFF}));
    EXPECT_TRUE(motion.IsCellSet(2, 2));
    // Coordinates equal to the grid size, or negative ones, report no motion even though every
    // mask bit is set.
    EXPECT_FALSE(motion.IsCellSet(3, 0));
    EXPECT_FALSE(motion.IsCellSet(0, 3));
    EXPECT_FALSE(motion.IsCellSet(-1, 0));
    EXPECT_FALSE(motion.IsCellSet(0, -1));
}

} // namespace
