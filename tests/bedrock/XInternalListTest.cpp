/*
 * Checks XInternalList, a doubly linked list of XString that runs in one of two modes. An unsorted
 * list is filled with Append in insertion order. A sorted list is filled with InsertSorted, which
 * goes through a comparator and the context pointer handed to it. Besides the separate iterators
 * from GetIterator, the list carries its own cursor, moved by IterStart and Iterate. RemoveAtIter
 * unlinks the element under a forward iterator and returns an iterator on the next one. Misuse and
 * failed allocations throw an XException with a level-4 record and leave the list as it was.
 */
#include <Bedrock/XInternalList.h>
#include <Bedrock/XString.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationFailure.h"
#include "Iteration.h"
#include "LogCapture.h"
#include "Thrown.h"

using namespace Bedrock;

namespace
{

using List = XInternalList<XString>;
using Strings = std::vector<std::string>;

int ByteOrder(const XString& a, const XString& b, void*)
{
    return a.compare(b);
}

// Orders by the first byte only, so that values it calls equal stay distinguishable.
int FirstByte(const XString& a, const XString& b, void* context)
{
    // Counts each call through the context, so a test can see that the comparator ran.
    ++*static_cast<int*>(context);
    // Bytes compare as unsigned values of the first byte only.
    return static_cast<unsigned char>(a[0]) - static_cast<unsigned char>(b[0]);
}

void AppendAll(List& list, const Strings& values)
{
    for (const auto& v : values)
        list.Append(v.c_str());
}

void InsertAll(List& list, const Strings& values)
{
    for (const auto& v : values)
        list.InsertSorted(v.c_str());
}

} // namespace

TEST(XInternalListTest, UnsortedKeepsInsertionOrderBothWays)
{
    List list;
    AppendAll(list, {"b", "a", "c"});
    EXPECT_FALSE(list.IsSorted());
    EXPECT_EQ(list.GetElemCount(), 3u);
    // Visiting backward follows the reverse links, so both directions must agree.
    EXPECT_EQ(Visit(list, true), (Strings{"b", "a", "c"}));
    EXPECT_EQ(Visit(list, false), (Strings{"c", "a", "b"}));

    auto it = list.GetIterator(false);
    EXPECT_EQ(it.GetElemCount(), 3u);
    EXPECT_EQ(Visit(it, false), (Strings{"c", "a", "b"}));
    EXPECT_EQ(Visit(it, true), (Strings{"b", "a", "c"}));
}

TEST(XInternalListTest, SortedPutsAnEqualValueBeforeThoseAlreadyThere)
{
    int calls = 0;
    List list(&FirstByte, &calls);
    // a2 compares equal to a1 by its first byte, and it lands before a1: an equal value goes ahead
    // of those already there.
    InsertAll(list, {"b", "a1", "c", "a2"});
    EXPECT_TRUE(list.IsSorted());
    EXPECT_EQ(list.GetCompFunc(), &FirstByte);
    EXPECT_EQ(list.GetCompContext(), &calls);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Visit(list), (Strings{"a2", "a1", "b", "c"}));
    EXPECT_EQ(Visit(list, false), (Strings{"c", "b", "a1", "a2"}));
}

TEST(XInternalListTest, SortedByByteOrder)
{
    List list(&ByteOrder);
    InsertAll(list, {"b", "a", "c", "a", "\xE9", "B", ""});
    // Byte order puts the empty string first, "B" (66) before "a" (97), and 0xE9 after "c";
    // duplicates stay in the list.
    EXPECT_EQ(Visit(list), (Strings{"", "B", "a", "a", "b", "c", "\xE9"}));
}

TEST(XInternalListTest, EachModeRefusesTheOtherModesInsertion)
{
    List unsorted;
    List sorted(&ByteOrder);
    LogCapture log;
    // A refused insertion adds nothing, and it writes one level-4 record under
    // Bedrock:DefaultModule.
    EXPECT_EQ(ThrownMessage([&] { unsorted.InsertSorted("x"); }),
              "Bedrock::XInternalList::InsertSorted() Not Supported: The list is not sorted.");
    EXPECT_EQ(ThrownMessage([&] { sorted.Append("x"); }),
              "Bedrock::XInternalList::Append() Not Supported: The list is sorted.");
    EXPECT_TRUE(unsorted.Empty());
    EXPECT_TRUE(sorted.Empty());

    const auto records = log.Messages();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, 4);
    EXPECT_EQ(records[0].module, "Bedrock:DefaultModule");
    EXPECT_EQ(records[0].text.rfind("Exception thrown. Msg: \"Bedrock::XInternalList::InsertSorted()", 0), 0u);
}

TEST(XInternalListTest, EmptyListHasNoElementToIterate)
{
    List list;
    // On an empty list, both iterators and the list's own cursor start invalid with null data, and
    // stepping any of them throws.
    auto it = list.GetIterator(true);
    EXPECT_FALSE(it.IterValid());
    EXPECT_EQ(it.IterData(), nullptr);
    EXPECT_FALSE(list.GetIterator(false).IterValid());
    EXPECT_FALSE(list.IterValid());
    EXPECT_EQ(list.IterData(), nullptr);
    const std::string message = "Bedrock::XInternalList::Iterate(): Cannot iterate an invalid iterator.";
    EXPECT_EQ(ThrownMessage([&] { it.Iterate(); }), message);
    EXPECT_EQ(ThrownMessage([&] { list.Iterate(); }), message);
}

TEST(XInternalListTest, IteratingPastTheEndInvalidatesAndThenThrows)
{
    List list;
    AppendAll(list, {"x"});
    auto it = list.GetIterator(true);
    // Stepping past the last element makes the iterator invalid without throwing; only the step
    // after that throws.
    it.Iterate();
    EXPECT_FALSE(it.IterValid());
    EXPECT_NE(ThrownMessage([&] { it.Iterate(); }), "<nothing thrown>");
}

TEST(XInternalListTest, RemovingTheOnlyElementEmptiesTheList)
{
    List list;
    AppendAll(list, {"only"});
    // RemoveAtIter returns an iterator on the element after the removed one; here there is none.
    auto next = list.RemoveAtIter(list.GetIterator(true));
    EXPECT_FALSE(next.IterValid());
    EXPECT_EQ(list.GetElemCount(), 0u);
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.GetIterator(true).IterValid());
    EXPECT_FALSE(list.GetIterator(false).IterValid());
    // Both ends are usable again.
    AppendAll(list, {"x", "y"});
    EXPECT_EQ(Visit(list, false), (Strings{"y", "x"}));
}

TEST(XInternalListTest, RemovingRelinksBothDirections)
{
    struct Case
    {
        int position;
        Strings left;
        const char* next; // null when the returned iterator is invalid
    };
    // Removes the first, a middle and the last element in turn. The returned iterator sits on the
    // next element, or is invalid after the last one.
    const Case cases[] = {
        {0, {"b", "c", "d"}, "b"},
        {1, {"a", "c", "d"}, "c"},
        {3, {"a", "b", "c"}, nullptr},
    };
    for (const auto& c : cases)
    {
        List list;
        AppendAll(list, {"a", "b", "c", "d"});
        auto it = list.GetIterator(true);
        for (int i = 0; i < c.position; ++i)
            it.Iterate();
        auto next = list.RemoveAtIter(it);
        EXPECT_EQ(Visit(list, true), c.left) << c.position;
        Strings backward(c.left.rbegin(), c.left.rend());
        // Checking backward too shows that the previous links were rejoined, not only the next
        // ones.
        EXPECT_EQ(Visit(list, false), backward) << c.position;
        EXPECT_EQ(list.GetElemCount(), 3u);
        if (c.next)
        {
            ASSERT_TRUE(next.IterValid());
            EXPECT_EQ(*next.IterData(), c.next);
            // The returned iterator goes forward.
            next.Iterate();
        }
        else
            EXPECT_FALSE(next.IterValid());
    }
}

TEST(XInternalListTest, RemoveAtIterChecksInOrderAndChangesNothingOnFailure)
{
    List list, other;
    AppendAll(list, {"a", "b"});
    AppendAll(other, {"z"});
    auto invalidOther = other.GetIterator(true);
    invalidOther.Iterate();
    auto backwardOther = other.GetIterator(false);

    struct Case
    {
        List::InternalListIter it;
        std::string message;
    };
    // backwardOther fails both the container check and the direction check, and it gets the
    // container message, so the container is checked first. RemoveAtIter accepts forward iterators
    // only.
    const Case cases[] = {
        {invalidOther, "Bedrock::XInternalList::RemoveAtIter() Given iterator is invalid."},
        {backwardOther, "Bedrock::XInternalList::RemoveAtIter() Given iterator points to a different container."},
        {list.GetIterator(false), "Bedrock::XInternalList::RemoveAtIter() You cannot insert with a reverse iterator."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ThrownMessage([&] { list.RemoveAtIter(c.it); }), c.message);
        EXPECT_EQ(Visit(list), (Strings{"a", "b"}));
        EXPECT_EQ(Visit(other), (Strings{"z"}));
    }
}

TEST(XInternalListTest, OwnCursorMovesOnWhenItsElementIsRemoved)
{
    for (bool forward : {true, false})
    {
        List list;
        AppendAll(list, {"a", "b", "c"});
        list.IterStart(forward);
        // From "a" forward, or from "c" backward, one step lands on "b".
        list.Iterate(); // on "b" either way
        auto it = list.GetIterator(true);
        it.Iterate();
        // Removing the element under the list's own cursor moves that cursor one step on, in its
        // own direction.
        list.RemoveAtIter(it);
        ASSERT_TRUE(list.IterValid());
        EXPECT_EQ(*list.IterData(), forward ? "c" : "a");
    }
}

TEST(XInternalListTest, ClearKeepsTheMode)
{
    List sorted(&ByteOrder);
    InsertAll(sorted, {"b", "a"});
    sorted.IterStart(false);
    // Clear empties the list and invalidates the cursor but keeps the sorted mode, so Append is
    // still refused.
    sorted.Clear();
    EXPECT_TRUE(sorted.Empty());
    EXPECT_FALSE(sorted.IterValid());
    EXPECT_TRUE(sorted.IsSorted());
    InsertAll(sorted, {"d", "c"});
    EXPECT_EQ(Visit(sorted), (Strings{"c", "d"}));
    EXPECT_NE(ThrownMessage([&] { sorted.Append("e"); }), "<nothing thrown>");

    List unsorted;
    AppendAll(unsorted, {"x", "y"});
    unsorted.Clear();
    AppendAll(unsorted, {"z"});
    EXPECT_EQ(Visit(unsorted), (Strings{"z"}));
}

TEST(XInternalListTest, CopiesAreIndependent)
{
    int calls = 0;
    List sorted(&FirstByte, &calls);
    InsertAll(sorted, {"c", "a"});
    // A copy keeps the comparator and its context but holds nodes of its own.
    List copy(sorted);
    EXPECT_TRUE(copy.IsSorted());
    EXPECT_EQ(copy.GetCompContext(), &calls);
    InsertAll(copy, {"b"});
    EXPECT_EQ(Visit(copy), (Strings{"a", "b", "c"}));
    EXPECT_EQ(Visit(sorted), (Strings{"a", "c"}));

    List unsorted;
    AppendAll(unsorted, {"q"});
    // Assignment takes over the source's mode, so this unsorted list becomes sorted.
    unsorted = copy;
    EXPECT_TRUE(unsorted.IsSorted());
    EXPECT_EQ(Visit(unsorted), (Strings{"a", "b", "c"}));
    // The returned iterator reports the list's count after the removal, 2, while the source still
    // holds 3.
    EXPECT_EQ(unsorted.RemoveAtIter(unsorted.GetIterator(true)).GetElemCount(), 2u);
    EXPECT_EQ(copy.GetElemCount(), 3u);
}

TEST(XInternalListTest, FailedAllocationLeavesTheListAsItWas)
{
    List unsorted;
    AppendAll(unsorted, {"a", "b"});
    List sorted(&ByteOrder);
    InsertAll(sorted, {"a", "c"});
    LogCapture log;
    {
        FailAllocation fail(1);
        EXPECT_EQ(ThrownMessage([&] { unsorted.Append("x"); }),
                  "Bedrock::XInternalList::_Append() memory allocation failed.");
        EXPECT_TRUE(fail.Happened());
    }
    {
        FailAllocation fail(1);
        // "b" falls between "a" and "c", so it goes through InsertBeforeIter. "z" sorts last, so
        // it goes through _Append. Each path has its own failure message.
        EXPECT_EQ(ThrownMessage([&] { sorted.InsertSorted("b"); }),
                  "Bedrock::XInternalList::InsertBeforeIter() memory allocation failed.");
    }
    {
        FailAllocation fail(1);
        EXPECT_EQ(ThrownMessage([&] { sorted.InsertSorted("z"); }),
                  "Bedrock::XInternalList::_Append() memory allocation failed.");
    }
    // All three failures leave the links intact in both directions.
    EXPECT_EQ(Visit(unsorted), (Strings{"a", "b"}));
    EXPECT_EQ(Visit(unsorted, false), (Strings{"b", "a"}));
    EXPECT_EQ(Visit(sorted), (Strings{"a", "c"}));
    EXPECT_EQ(Visit(sorted, false), (Strings{"c", "a"}));
    EXPECT_EQ(sorted.GetElemCount(), 2u);
    // Plain throws: level 4.
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages()[0].level, 4);
}
