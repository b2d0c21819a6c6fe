// Arbitrary bytes as one frame: parse, read every result, walk the decoded objects to
// their end and verify the signature with a fixed key.
#include <Bedrock/XException.h>
#include <Bedrock/XLog.h>
#include <MetaScope/MetaDataParser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// The public half of a throwaway 1024-bit key, Base64; no frame is expected to verify.
const char* const kModulus =
    "6QV7F0igkV2EghOIBsr2LI1+bcYh3aWT7lUiy+4IYMf3qX1PveB5ZVpskE5AkIGF9PHaQ7djq25cDBG/v36Nqamy3C+"
    "tweRojyZiHQKPGic4MgZd2QXjJLzYsv9Mw1rHEGvUCX9RWbZvuHeRZaDGBzHIAjT4FOpKJhYTEeA2DVM=";
const char* const kExponent = "AQAB";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Bedrock::XLog::SetLevel(0); // the records themselves are not under test here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MetaScope::MetaDataParser parser;
    try
    {
        parser.SetData(data, static_cast<unsigned int>(size));
    }
    catch (const Bedrock::XException&)
    {
        // Malformed input is reported by exception; what was stored up to then stays readable.
    }

    timeval tv{};
    tm broken{};
    unsigned int a = 0, b = 0;
    parser.GetTimestamp(true, &tv, &broken, &b, &a);
    parser.GetTimestamp(false, &tv, &broken, &b, &a);
    (void)parser.HasTimestamp();
    (void)parser.HasSignature();

    const auto& info = parser.GetMediaInfo();
    for (const auto& unit : info.GetNALUnits())
        if (unit.length && (unit.data[0] ^ unit.data[unit.length - 1]) == 0x5A) // touch both ends
            (void)info.GetFrameWidth();

    try
    {
        if (auto motion = parser.GetMotionData(); motion)
            for (int r = 0; r < motion->Rows(); ++r)
                for (int c = 0; c < motion->Columns(); ++c)
                    (void)motion->IsCellSet(c, r);
    }
    catch (const Bedrock::XException&)
    {
    }
    try
    {
        if (auto drawing = parser.GetDrawingData(); drawing)
            while (auto primitive = drawing->GetNextPrimitive())
                for (unsigned int i = 0; i < primitive->GetPointCount(); ++i)
                    (void)primitive->GetPoint(static_cast<int>(i));
    }
    catch (const Bedrock::XException&)
    {
    }
    (void)parser.GetMotionDataRaw();
    (void)parser.GetDrawingDataRaw();
    (void)parser.VerifySignature(kModulus, kExponent);
    return 0;
}
