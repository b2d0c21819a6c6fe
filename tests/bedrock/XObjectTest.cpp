/*
 * Tests the reference-counted object base, its interface query and proxy, the two smart holders
 * XIRef and XRef, and the XMemory byte buffer. XIRef drives the count kept inside each
 * XBaseObject. XRef keeps a separate counter beside any pointer, so the XRef tests read the count
 * from the holder and the XIRef tests read it from the object. The helper types report their
 * destruction through int counters owned by each test. This lets a test check that an object died
 * exactly once, and in the right order, after its last holder let go.
 */
#include <Bedrock/XBaseObject.h>
#include <Bedrock/XMemory.h>
#include <Bedrock/XRef.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "LogCapture.h"

using namespace Bedrock;

namespace
{

// Counts its own destructions, and the CleanUp that must come before.
class Tracked : public XBaseObject
{
public:
    Tracked(int& destroyed, int& cleaned) : _destroyed(destroyed), _cleaned(cleaned) {}
    ~Tracked() override { ++_destroyed; }

protected:
    // Runs during the last Release. Finding _destroyed still 0 here proves it is called before the
    // destructor, and the tests then check that both counters reached 1.
    void CleanUp() override
    {
        EXPECT_EQ(_destroyed, 0) << "CleanUp must run before destruction";
        ++_cleaned;
    }

private:
    // Held by reference so the counts outlive the object and the test can read them after
    // deletion.
    int& _destroyed;
    int& _cleaned;
};

// Not an XBaseObject, so only XRef can hold it. The virtual destructor lets an XRef<Plain> delete
// a Derived through the base.
struct Plain
{
    explicit Plain(int& deleted) : _deleted(deleted) {}
    virtual ~Plain() { ++_deleted; }
    int& _deleted;
};

struct Derived : Plain
{
    Derived(int& deleted, int& derivedDeleted) : Plain(deleted), _derivedDeleted(derivedDeleted) {}
    ~Derived() override { ++_derivedDeleted; }
    int& _derivedDeleted;
};

} // namespace

TEST(XBaseObjectTest, CountsFromZeroAndDestroysOnceAtLastRelease)
{
    int destroyed = 0, cleaned = 0;
    auto* obj = new Tracked(destroyed, cleaned);
    // A fresh object starts at zero. The first XIRef makes it one, so no extra Release is needed
    // to balance the constructor.
    EXPECT_EQ(obj->GetReferenceCount(), 0);
    {
        XIRef<Tracked> a(obj);
        EXPECT_EQ(obj->GetReferenceCount(), 1);
        {
            XIRef<Tracked> b = a;
            EXPECT_EQ(obj->GetReferenceCount(), 2);
            // AddRef and Release return the new count: 2 plus 1 is 3, then back to 2.
            EXPECT_EQ(obj->AddRef(), 3);
            EXPECT_EQ(obj->Release(), 2);
        }
        EXPECT_EQ(obj->GetReferenceCount(), 1);
        // Assigning the pointer it already holds must not drop the count first, or the object
        // would reach zero and be destroyed before being taken back.
        a = obj; // the object it already holds
        EXPECT_EQ(obj->GetReferenceCount(), 1);
        const XIRef<Tracked>& self = a;
        a = self; // self-assignment, spelled so compilers do not flag it
        EXPECT_EQ(obj->GetReferenceCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(cleaned, 1);
}

TEST(XBaseObjectTest, AssignmentMovesTheReference)
{
    int d1 = 0, c1 = 0, d2 = 0, c2 = 0;
    XIRef<Tracked> a(new Tracked(d1, c1));
    XIRef<Tracked> b(new Tracked(d2, c2));
    // a's first object loses its only reference and is destroyed at once, while b's object gains a
    // second holder.
    a = b;
    EXPECT_EQ(d1, 1);
    EXPECT_EQ(b->GetReferenceCount(), 2);
    a = nullptr;
    EXPECT_EQ(b->GetReferenceCount(), 1);
    // Moving hands over the reference without changing the count, and leaves b empty.
    XIRef<Tracked> moved = std::move(b);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(moved->GetReferenceCount(), 1);
}

TEST(XBaseObjectTest, QueryInterfaceByClassId)
{
    XIRef<XMemory> mem(new XMemory(8));
    // Preset to a non-null value so the test can see that a failed query writes nullptr rather
    // than leaving it alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_TRUE(mem->QueryInterface(kXMemoryClassId, &out));
    EXPECT_EQ(out, static_cast<XBaseObject*>(mem.Get()));
    EXPECT_EQ(mem->GetReferenceCount(), 2); // the query hands out a reference
    // Each successful query adds a reference, so each is balanced by a Release to keep the count
    // at one.
    mem->Release();
    EXPECT_TRUE(mem->QueryInterface(kXBaseObjectClassId, &out));
    mem->Release();
    // An XMemory does not answer to the proxy's class id, and the failed query clears out.
    EXPECT_FALSE(mem->QueryInterface(kXObjectProxyClassId, &out));
    EXPECT_EQ(out, nullptr);

    // A const plain object still hands out its proxy, whose class id differs from the object's.
    const XBaseObject plain;
    EXPECT_TRUE(plain.GetClassId() == kXBaseObjectClassId);
    EXPECT_TRUE(mem->GetClassId() == kXMemoryClassId);
    EXPECT_TRUE(plain.GetProxy()->GetClassId() == kXObjectProxyClassId);
}

TEST(XBaseObjectTest, QueryInterfaceWithNullOutIsAQuietThrow)
{
    LogCapture log;
    XIRef<XMemory> mem(new XMemory(8));
    // The line of the QueryInterface call three lines below, used to show that the exception's
    // line number points elsewhere.
    const int line = __LINE__ + 3;
    try
    {
        mem->QueryInterface(kXMemoryClassId, nullptr);
        FAIL() << "expected a throw";
    }
    catch (const XException& e)
    {
        EXPECT_STREQ(e.GetMsg(), "Null pointer passed to XBaseObject::QueryInterface");
        EXPECT_NE(e.GetLineNum(), 0);
        EXPECT_NE(e.GetLineNum(), line); // thrown inside the header, not here
    }
    // This throw leaves no log record.
    EXPECT_TRUE(log.Records().empty());
}

TEST(XBaseObjectTest, ProxyReadsNullOnceTheObjectIsGone)
{
    int destroyed = 0, cleaned = 0;
    XIRef<XObjectProxy> proxy;
    {
        XIRef<Tracked> obj(new Tracked(destroyed, cleaned));
        proxy = obj->GetProxy();
        EXPECT_EQ(proxy->GetObjectPtr(), static_cast<XBaseObject*>(obj.Get()));
        EXPECT_EQ(obj->GetProxy().Get(), proxy.Get()) << "one proxy per object";
        EXPECT_EQ(obj->GetReferenceCount(), 1) << "a proxy holds no strong reference";
    }
    EXPECT_EQ(destroyed, 1);
    // The proxy outlives the object through its own XIRef, and afterwards reports nullptr instead
    // of the old address.
    EXPECT_EQ(proxy->GetObjectPtr(), nullptr);
}

TEST(XBaseObjectTest, CountsAreSafeAcrossThreads)
{
    int destroyed = 0, cleaned = 0;
    XIRef<Tracked> obj(new Tracked(destroyed, cleaned));
    std::vector<std::thread> threads;
    // Four threads each copy the shared holder 20000 times. Any lost increment or decrement would
    // leave the final count off one or destroy the object early.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    XIRef<Tracked> copy = obj;
                    // XRef's separate counter runs under the same contention, with each copy on
                    // its own int.
                    XRef<int> shared(new int(i));
                    XRef<int> other = shared;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(obj->GetReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(XRefTest, SharesAndDeletesExactlyOnce)
{
    int deleted = 0;
    {
        // XRef reads the count from the holder, since a plain struct has no count of its own.
        XRef<Plain> a(new Plain(deleted));
        EXPECT_EQ(a.GetReferenceCount(), 1);
        {
            XRef<Plain> b = a;
            EXPECT_EQ(a.GetReferenceCount(), 2);
            EXPECT_EQ(b.Get(), a.Get());
        }
        EXPECT_EQ(deleted, 0);
        const XRef<Plain>& self = a;
        a = self;
        EXPECT_EQ(a.GetReferenceCount(), 1);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(XRefTest, EmptyHoldersDeleteNothing)
{
    XRef<Plain> fromNull(nullptr);
    XRef<Plain> byDefault;
    EXPECT_FALSE(fromNull.IsValid());
    // An empty XRef reports a count of 0 and has nothing to delete.
    EXPECT_EQ(byDefault.GetReferenceCount(), 0);
    int deleted = 0;
    XRef<Plain> full(new Plain(deleted));
    full = byDefault; // assigning an empty holder empties the target
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(full.IsValid());
}

TEST(XRefTest, DeletesThroughTheVirtualDestructor)
{
    int deleted = 0, derivedDeleted = 0;
    {
        XRef<Derived> derived(new Derived(deleted, derivedDeleted));
        // Converting to a base holder shares the same counter, so both holders show 2. The Derived
        // is deleted once, through Plain's virtual destructor, when both are gone.
        XRef<Plain> base = derived;
        EXPECT_EQ(base.GetReferenceCount(), 2);
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(derivedDeleted, 1);
}

TEST(SmartPointerDeathTest, EmptyHoldersFailTheirAssertions)
{
    XIRef<XMemory> emptyI;
    XRef<Plain> emptyR;
    // Dereferencing an empty holder aborts on an assertion, and the expected text names each
    // holder's checked condition.
    EXPECT_DEATH((void)emptyI->GetDataSize(), "_ptr != NULL");
    EXPECT_DEATH((void)emptyR.operator->(), "_ptr && _counter");
}

TEST(XMemoryTest, CapacityDataSizeAndExtend)
{
    XIRef<XMemory> def(new XMemory());
    // Default capacity is 1024 bytes. Capacity and data size are tracked apart.
    EXPECT_EQ(def->GetBufferSize(), 1024u);

    XIRef<XMemory> mem(new XMemory(16));
    EXPECT_EQ(mem->GetBufferSize(), 16u);
    EXPECT_EQ(mem->GetDataSize(), 0u);
    EXPECT_TRUE(mem->empty());
    // Extend grows the data size and returns the first new byte, here the start of the buffer.
    unsigned char& first = mem->Extend(4);
    EXPECT_EQ(&first, mem->begin());
    std::memcpy(&first, "abcd", 4);
    EXPECT_EQ(mem->GetDataSize(), 4u);
    EXPECT_EQ(mem->end(), mem->begin() + 4);
    EXPECT_FALSE(mem->empty());

    // Growing past the capacity keeps the bytes already there.
    unsigned char& more = mem->Extend(100);
    // The new bytes begin right after the old 4, and the capacity grows to at least 4 + 100 = 104.
    EXPECT_EQ(&more, mem->begin() + 4);
    EXPECT_GE(mem->GetBufferSize(), 104u);
    EXPECT_EQ(std::memcmp(mem->Map(), "abcd", 4), 0);
    EXPECT_EQ(mem->Index(3), 'd');

    // Zero capacity is allowed, and the first Extend grows it.
    XIRef<XMemory> zero(new XMemory(0));
    zero->Extend(3) = 7;
    EXPECT_EQ(zero->Index(0), 7);
}

TEST(XMemoryTest, ExtendPastFourGiBThrowsBadAlloc)
{
    XIRef<XMemory> mem(new XMemory(4));
    mem->Extend(4);
    // 4 bytes plus 0xFFFFFFFF passes the 32-bit size limit, so Extend throws bad_alloc and keeps
    // the 4 bytes already there.
    EXPECT_THROW(mem->Extend(0xFFFFFFFFu), std::bad_alloc);
    EXPECT_EQ(mem->GetDataSize(), 4u);
}

TEST(XMemoryTest, CloneIsDeep)
{
    XIRef<XMemory> mem(new XMemory(8));
    std::memcpy(&mem->Extend(3), "xyz", 3);
    // Clone returns a new object with a single reference and its own copy of the bytes, so writing
    // to the copy leaves the original unchanged.
    XIRef<XMemory> copy = mem->Clone();
    ASSERT_NE(copy.Get(), mem.Get());
    EXPECT_EQ(copy->GetReferenceCount(), 1);
    EXPECT_EQ(copy->GetDataSize(), 3u);
    copy->Index(0) = 'Q';
    EXPECT_EQ(mem->Index(0), 'x');
    EXPECT_EQ(copy->Index(1), 'y');
}
