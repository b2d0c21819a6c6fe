/*
 * Checks XHash, a table of XString values keyed by strings, together with its two hash functions.
 * A reference computation redoes both functions with 64-bit arithmetic. The table tests add keys
 * key0, key1 and so on with values v0, v1, and read them back through Find and the table's own
 * iterator. A table doubles its bucket count before the insertion that finds it half full, and it
 * keeps insertion order unless it is given a comparator. It refuses empty and duplicate keys, and
 * it is left as it was when an allocation fails, which FailAllocation forces on a chosen
 * allocation.
 */
#include <Bedrock/XHash.h>
#include <Bedrock/XString.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "Iteration.h"
#include "LogCapture.h"
#include "Thrown.h"

using namespace Bedrock;

namespace
{

using Table = XHash<XString>;
using Strings = std::vector<std::string>;

// The two hash functions computed another way: 64-bit sums cut to 32 bits, bytes made
// signed by hand.
std::uint32_t ReferenceHash(bool alternative, std::uint32_t bucketCount, const std::string& key)
{
    // The default hash starts from 5381 and takes h * 33 + byte. The alternative starts from the
    // bucket count, takes h * 16 + byte, and then flips the lowest bit of any nonzero result.
    std::uint64_t h = alternative ? bucketCount : 5381;
    for (unsigned char byte : key)
    {
        // Bytes of 128 and up count as negative, as a signed char would, so 0xE9 is -23. Adding
        // such a byte as a wrapped 64-bit value and masking to 32 bits gives the same result as
        // 32-bit arithmetic.
        const std::int64_t value = byte >= 128 ? static_cast<std::int64_t>(byte) - 256 : byte;
        if (alternative)
        {
            h = ((h << 4) + static_cast<std::uint64_t>(value)) & 0xFFFFFFFFu;
            if (h != 0)
                h = (h & ~std::uint64_t{1}) | (~h & 1);
        }
        else
            h = (h * 33 + static_cast<std::uint64_t>(value)) & 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(h);
}

// Plain byte order for sorted tables; the context argument is not used.
int ByteOrder(const XString& a, const XString& b, void*)
{
    return a.compare(b);
}

std::string Key(int i)
{
    return "key" + std::to_string(i);
}

// Keys key0.. in that order, each with the value "v" + its number.
void Fill(Table& table, int from, int to)
{
    for (int i = from; i < to; ++i)
        table.Add(Key(i), ("v" + std::to_string(i)).c_str());
}

// Walks the table's own cursor, which is why the table cannot be const.
Strings Keys(Table& table, bool forward = true)
{
    Strings keys;
    for (table.IterStart(forward); table.IterValid(); table.Iterate())
        keys.emplace_back(table.IterKey());
    return keys;
}

Strings KeyRange(int from, int to)
{
    Strings keys;
    for (int i = from; i < to; ++i)
        keys.push_back(Key(i));
    return keys;
}

// Every key finds its own value.
void ExpectAllFound(const Table& table, int from, int to)
{
    for (int i = from; i < to; ++i)
    {
        // Find returns a pointer to the stored value, or null for a key that is not present.
        const XString* value = table.Find(Key(i));
        ASSERT_NE(value, nullptr) << Key(i);
        EXPECT_EQ(*value, "v" + std::to_string(i));
    }
}

} // namespace

TEST(XHashFunctionTest, KnownValues)
{
    unsigned int index = 0;
    // "a" is 97, so 5381 * 33 + 97 = 177670. Both functions return 0 here and write the bucket
    // index through the pointer.
    EXPECT_EQ(XHashDefaultFunc(20, "a", &index), 0);
    EXPECT_EQ(index, 10u); // 177670 % 20
    EXPECT_EQ(XHashAlternativeFunc(20, "a", &index), 0);
    EXPECT_EQ(index, 16u); // 417 with its lowest bit flipped: 416
    // With 4294967295 buckets the modulo leaves the full 32-bit hash visible.
    XHashDefaultFunc(4294967295u, "a", &index);
    EXPECT_EQ(index, 177670u);
    // 0xE9 counts as -23.
    XHashDefaultFunc(4294967295u, "\xE9", &index);
    EXPECT_EQ(index, 5381u * 33 - 23);
    XHashDefaultFunc(4294967295u, "", &index);
    // The empty key leaves the start value unchanged.
    EXPECT_EQ(index, 5381u);
}

TEST(XHashFunctionTest, MatchesAReferenceComputation)
{
    const std::string keys[] = {"a",
                                "k",
                                "key42",
                                "\xE9t\xE9",
                                "\x80\xFF\x7F",
                                std::string(40, 'z'),
                                "the quick brown fox jumps over the lazy dog, twice over"};
    // Counts of 1, 2^31 and 2^32 - 1 test the modulo at its edges.
    const unsigned int counts[] = {1, 7, 20, 40, 1u << 31, 4294967295u};
    for (const auto& key : keys)
    {
        for (unsigned int count : counts)
        {
            unsigned int index = 0;
            XHashDefaultFunc(count, key.c_str(), &index);
            EXPECT_EQ(index, ReferenceHash(false, count, key) % count) << key << " in " << count;
            XHashAlternativeFunc(count, key.c_str(), &index);
            EXPECT_EQ(index, ReferenceHash(true, count, key) % count) << key << " in " << count;
        }
    }
}

TEST(XHashFunctionTest, StopAtTheFirstZeroByte)
{
    unsigned int whole = 0, cut = 0;
    XHashDefaultFunc(1000, "ab", &whole);
    // The functions take a C string, so the bytes after the zero never reach them.
    XHashDefaultFunc(1000, std::string("ab\0cd", 5).c_str(), &cut);
    EXPECT_EQ(whole, cut);
}

TEST(XHashTest, GrowsBeforeTheInsertionThatFindsItHalfFull)
{
    Table table;
    // A new table has 20 buckets and the default hash.
    EXPECT_EQ(table.GetBucketCount(), 20u);
    EXPECT_EQ(table.GetHashFunc(), &XHashDefaultFunc);
    const struct
    {
        int elements;
        unsigned int buckets;
    } steps[] = {{10, 20}, {11, 40}, {20, 40}, {21, 80}, {41, 160}};
    int added = 0;
    for (const auto& step : steps)
    {
        Fill(table, added, step.elements);
        added = step.elements;
        EXPECT_EQ(table.GetBucketCount(), step.buckets) << step.elements << " elements";
        EXPECT_EQ(table.GetElemCount(), static_cast<unsigned int>(added));
    }
    // Growing moved every node: all are found, and the keys keep their order.
    ExpectAllFound(table, 0, added);
    EXPECT_EQ(Keys(table), KeyRange(0, added));
    // A backward iterator starts at the last key added.
    auto it = table.GetIterator(false);
    EXPECT_EQ(it.GetElemCount(), static_cast<unsigned int>(added));
    ASSERT_TRUE(it.IterValid());
    EXPECT_EQ(it.IterKey(), Key(added - 1));
    EXPECT_EQ(*it.IterData(), "v" + std::to_string(added - 1));
}

TEST(XHashTest, SmallAndZeroBucketCounts)
{
    // The arguments are the comparator, its context, the bucket count and a choice of hash
    // function. A bucket count of 0 becomes 1, and one bucket doubles four times, to 16, over five
    // keys.
    Table one(nullptr, nullptr, 1, 0);
    Table zero(nullptr, nullptr, 0, 1);
    EXPECT_EQ(zero.GetBucketCount(), 1u);
    Fill(one, 0, 5);
    Fill(zero, 0, 5);
    EXPECT_EQ(one.GetBucketCount(), 16u);
    ExpectAllFound(one, 0, 5);
    ExpectAllFound(zero, 0, 5);
}

TEST(XHashTest, RefusesEmptyAndDuplicateKeys)
{
    Table table;
    Fill(table, 0, 10);
    LogCapture log;
    const std::string emptyMessage = "XHash keys must have a Length greater than 0.";
    // Both Add and Find throw on an empty key, and each writes a level-4 record.
    EXPECT_EQ(ThrownMessage([&] { table.Add("", "x"); }), emptyMessage);
    EXPECT_EQ(ThrownMessage([&] { table.Find(""); }), emptyMessage);
    // Find looks up the key up to its first zero byte.
    EXPECT_EQ(ThrownMessage([&] { table.Find(XString(std::string("\0k", 2))); }), emptyMessage);
    // The empty-key check comes before any growth: with 10 keys in 20 buckets, an accepted Add
    // would have doubled the table.
    EXPECT_EQ(table.GetBucketCount(), 20u);

    // The duplicate is refused after the growth it triggered.
    EXPECT_EQ(ThrownMessage([&] { table.Add(Key(3), "again"); }),
              "An object with key [key3] already exists in the table.");
    EXPECT_EQ(table.GetElemCount(), 10u);
    EXPECT_EQ(table.GetBucketCount(), 40u);
    EXPECT_EQ(*table.Find(Key(3)), "v3");
    EXPECT_EQ(Keys(table), KeyRange(0, 10));

    const auto records = log.Messages();
    // Three empty-key refusals plus the duplicate make four records.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].level, 4);
    EXPECT_EQ(records[3].text.rfind("Exception thrown. Msg: \"An object with key [key3]", 0), 0u);
}

TEST(XHashTest, FindGivesAChangeableValueOrNull)
{
    Table table;
    table.Add("k", "v");
    EXPECT_EQ(table.Find("absent"), nullptr);
    *table.Find("k") = "changed";
    EXPECT_EQ(*table.Find("k"), "changed");
    // Lookup uses the key only up to its first zero byte, so "k\0tail" finds "k".
    EXPECT_EQ(table.Find(XString(std::string("k\0tail", 6))), table.Find("k"));
    // A key stored with a zero byte in it is compared in full.
    table.Add(XString(std::string("k\0x", 3)), "zero");
    EXPECT_EQ(*table.Find("k"), "changed");
    EXPECT_EQ(table.GetElemCount(), 2u);
}

TEST(XHashTest, IteratesInComparatorOrderWhenGivenOne)
{
    // With a comparator, iteration follows its order; without one, keys come back in insertion
    // order.
    Table sorted(&ByteOrder);
    Table unsorted;
    for (const char* k : {"pear", "apple", "fig", "banana"})
    {
        sorted.Add(k, XString("of ") + k);
        unsorted.Add(k, XString("of ") + k);
    }
    EXPECT_EQ(Keys(sorted), (Strings{"apple", "banana", "fig", "pear"}));
    EXPECT_EQ(Keys(sorted, false), (Strings{"pear", "fig", "banana", "apple"}));
    EXPECT_EQ(Keys(unsorted), (Strings{"pear", "apple", "fig", "banana"}));
    EXPECT_EQ(Visit(sorted), (Strings{"of apple", "of banana", "of fig", "of pear"}));

    auto it = sorted.GetIterator(true);
    EXPECT_EQ(Visit(it), (Strings{"of apple", "of banana", "of fig", "of pear"}));
    EXPECT_FALSE(it.IterValid());
    // Past the end, the iterator gives null data and an empty key, and stepping it again throws
    // the XInternalList message.
    EXPECT_EQ(it.IterData(), nullptr);
    EXPECT_EQ(it.IterKey(), "");
    EXPECT_EQ(ThrownMessage([&] { it.Iterate(); }),
              "Bedrock::XInternalList::Iterate(): Cannot iterate an invalid iterator.");
}

TEST(XHashTest, ClearReturnsToTheMinimumTable)
{
    // Built with 20 buckets and the alternative hash; 21 keys grow it twice, to 80.
    Table table(nullptr, nullptr, 20, 7);
    Fill(table, 0, 21);
    ASSERT_EQ(table.GetBucketCount(), 80u);
    // Clear drops every key and returns to 20 buckets, but it keeps the hash function.
    table.Clear();
    EXPECT_EQ(table.GetBucketCount(), 20u);
    EXPECT_EQ(table.GetElemCount(), 0u);
    EXPECT_TRUE(table.Empty());
    EXPECT_FALSE(table.IterValid());
    EXPECT_EQ(table.Find(Key(1)), nullptr);
    EXPECT_EQ(table.GetHashFunc(), &XHashAlternativeFunc);
    Fill(table, 5, 8);
    ExpectAllFound(table, 5, 8);
    EXPECT_EQ(Keys(table), KeyRange(5, 8));
}

TEST(XHashTest, CopyTakesTheDefaultHashAndKeepsTheOrder)
{
    Table alternative(nullptr, nullptr, 7, 1);
    Fill(alternative, 0, 25);
    const Table copy(alternative);
    // A copy takes the default hash whatever the source used, and it takes every key in the
    // source's order.
    EXPECT_EQ(copy.GetHashFunc(), &XHashDefaultFunc);
    EXPECT_EQ(copy.GetBucketCount(), 80u); // 20, grown at the 11th and the 21st key
    EXPECT_EQ(copy.GetElemCount(), 25u);
    ExpectAllFound(copy, 0, 25);
    // Keys needs a non-const table to move its cursor, hence this second copy.
    Table copyToWalk(copy);
    EXPECT_EQ(Keys(copyToWalk), KeyRange(0, 25));

    *alternative.Find(Key(0)) = "changed";
    EXPECT_EQ(*copy.Find(Key(0)), "v0");
}

TEST(XHashTest, CopyOfASortedTableStaysSorted)
{
    Table sorted(&ByteOrder);
    for (const char* k : {"m", "c", "x"})
        sorted.Add(k, k);
    // The copy keeps the comparator, so new keys slot into sorted order, and the source stays
    // unchanged.
    Table copy(sorted);
    copy.Add("a", "a");
    copy.Add("p", "p");
    EXPECT_EQ(Keys(copy), (Strings{"a", "c", "m", "p", "x"}));
    EXPECT_EQ(Keys(sorted), (Strings{"c", "m", "x"}));

    Table assigned;
    assigned.Add("old", "old");
    // Assignment replaces every key, including "old", and takes the comparator along with them.
    assigned = copy;
    EXPECT_EQ(Keys(assigned), (Strings{"a", "c", "m", "p", "x"}));
    assigned.Add("b", "b");
    EXPECT_EQ(Keys(assigned), (Strings{"a", "b", "c", "m", "p", "x"}));
    EXPECT_EQ(assigned.Find("old"), nullptr);
    const auto& self = assigned;
    // Self-assignment must leave all six keys in place.
    assigned = self; // self-assignment, spelled so compilers do not flag it
    EXPECT_EQ(assigned.GetElemCount(), 6u);
}

TEST(XHashTest, FailedAllocationsLeaveTheTableWhole)
{
    Table table(&ByteOrder);
    Fill(table, 0, 5);
    const XString key("new"), value("value");
    LogCapture log;
    {
        // The first allocation of Add is the chain node.
        FailAllocation fail(1);
        // A failed Add throws its own message and leaves behind neither a node nor the key.
        EXPECT_EQ(ThrownMessage([&] { table.Add(key, value); }), "Unable to allocate new XHashList object.");
    }
    {
        // The second is the key list's node: the chain node must go again.
        FailAllocation fail(2);
        EXPECT_EQ(ThrownMessage([&] { table.Add(key, value); }),
                  "Bedrock::XInternalList::_Append() memory allocation failed.");
        EXPECT_TRUE(fail.Happened());
    }
    // After both failures the table holds the same five keys, in the same order.
    EXPECT_EQ(table.Find(key), nullptr);
    EXPECT_EQ(table.GetElemCount(), 5u);
    EXPECT_EQ(Keys(table), KeyRange(0, 5));
    {
        FailAllocation fail(1);
        // A failed Clear keeps all five keys, as the checks below show.
        EXPECT_EQ(ThrownMessage([&] { table.Clear(); }), "Unable to allocate new minimum table.");
    }
    EXPECT_EQ(table.GetElemCount(), 5u);
    ExpectAllFound(table, 0, 5);
    {
        FailAllocation fail(1);
        // Even building an empty table allocates memory.
        EXPECT_EQ(ThrownMessage([&] { Table failed; }), "libc malloc() failed.");
    }
    {
        // Part way through a copy: nothing may leak (the sanitizer build checks).
        FailAllocation fail(6);
        EXPECT_EQ(ThrownMessage([&] { Table failed(table); }), "Unable to allocate new XHashList object.");
    }
    // Once allocations succeed again, the same Add goes through.
    table.Add(key, value);
    EXPECT_EQ(*table.Find(key), "value");
}

TEST(XHashTest, FailedGrowthKeepsTheTableAndInsertsAnyway)
{
    Table table;
    Fill(table, 0, 10);
    {
        // When the growth allocation of the 11th Add fails, no exception escapes Fill, and the key
        // is stored anyway.
        FailAllocation fail(1);
        Fill(table, 10, 11);
        EXPECT_TRUE(fail.Happened());
    }
    // The table stays at 20 buckets with 11 keys, already past half full, and the next Add grows
    // it to 40.
    EXPECT_EQ(table.GetBucketCount(), 20u);
    EXPECT_EQ(table.GetElemCount(), 11u);
    ExpectAllFound(table, 0, 11);
    Fill(table, 11, 12);
    EXPECT_EQ(table.GetBucketCount(), 40u);
    ExpectAllFound(table, 0, 12);
}
