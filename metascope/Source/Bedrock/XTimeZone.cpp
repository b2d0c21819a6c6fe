// The system's half of the fixed-offset zone: the checks of its offsets.
#include <Bedrock/XTimeZone.h>

namespace Bedrock
{

XSimpleTimeZone::XSimpleTimeZone(int utcOffset, int dstOffset) : _utcOffset(utcOffset), _dstOffset(dstOffset)
{
    if (dstOffset < 0)
        X_THROW_TYPED(XException, "DST offsets cannot be negative. utcOffset [%d] dstOffset [%d]", utcOffset,
                      dstOffset);
    // In 64 bits, so that no offset, however wild, overflows on its way to the check.
    const int64 standard = utcOffset;
    const int64 total = standard + dstOffset;
    constexpr int64 kLimit = 13 * 60;
    if (standard > kLimit || standard < -kLimit || total > kLimit || total < -kLimit)
        X_THROW_TYPED(XException, "Total offset must be within range [-13:00 - +13:00]. utcOffset [%d] dstOffset [%d]",
                      utcOffset, dstOffset);
}

} // namespace Bedrock
