#include <Bedrock/XMemory.h>
#include <Bedrock/XString.h>
#include <MetaScope/MetaScopeException.h>

#include <cstdio>

int main()
{
    Bedrock::XString text("a,b");
    if (text.Split(',').size() != 2)
        return 1;
    Bedrock::XIRef<Bedrock::XMemory> bytes = Bedrock::XString("AAEC").FromBase64();
    if (!bytes || bytes->GetDataSize() != 3)
        return 1;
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
