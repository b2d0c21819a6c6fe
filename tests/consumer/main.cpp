/*
 * Checks that a separate program can link against and use the libraries: string splitting, Base64
 * decoding, the hash table, calendar time, an invalid fraction that must throw, and a typed
 * exception thrown and caught across the library boundary. Every failed check returns 1; only the
 * caught MetaScope exception returns 0.
 */
#include <Bedrock/XHash.h>
#include <Bedrock/XMemory.h>
#include <Bedrock/XString.h>
#include <Bedrock/XTime.h>
#include <MetaScope/MetaScopeException.h>

#include <cstdio>

int main()
{
    Bedrock::XString text("a,b");
    if (text.Split(',').size() != 2)
        return 1;
    // Four Base64 characters decode to three bytes.
    Bedrock::XIRef<Bedrock::XMemory> bytes = Bedrock::XString("AAEC").FromBase64();
    if (!bytes || bytes->GetDataSize() != 3)
        return 1;

    // The containers instantiated in the library, and calendar time.
    Bedrock::XHash<Bedrock::XString> table;
    table.Add("key", "value");
    if (!table.Find("key") || table.GetElemCount() != 1)
        return 1;
    const Bedrock::XTime epoch(Bedrock::kUnixEpochTicks, Bedrock::XUTC::Instance());
    if (epoch.Year() != 1970 || Bedrock::XSimpleTimeZone(-300, 60).UTCOffset() != -300)
        return 1;
    try
    {
        // Expected to throw; if the call returns, the next line reports failure.
        Bedrock::XFracSec(Bedrock::SECONDS, 1);
        return 1;
    }
    catch (const Bedrock::XException&)
    {
    }

    try
    {
        X_THROW_TYPED(MetaScope::MetaScopeException, "consumer %d", 1);
    }
    catch (const MetaScope::MetaScopeException& e)
    {
        std::printf("consumer linked: %s (%s)\n", e.GetMsg(), e.GetTypeName());
        return 0;
    }
    return 1;
}
