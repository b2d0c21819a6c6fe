// The system's half of the fractional second: its range-checked construction and setters.
#include <Bedrock/XDuration.h>

#include <limits>

namespace Bedrock
{

namespace
{

// `value` in `units` as hnsecs, or false when the product leaves the 64-bit range.
bool ToHNSecs(TimeUnits units, int64 value, int64& hnsecs)
{
    if (units == NSECS)
    {
        // Nanoseconds are finer than hnsecs, so division is used instead; it cannot overflow and
        // truncates toward zero: 150 gives 1, -150 gives -1.
        hnsecs = value / 100;
        return true;
    }
    const int64 per = hnsecsPer(units);
    // The bounds are checked by dividing the limits, so the product is never formed when it would
    // overflow int64.
    if (value > std::numeric_limits<int64>::max() / per || value < std::numeric_limits<int64>::min() / per)
        return false;
    hnsecs = value * per;
    return true;
}

} // namespace

XFracSec::XFracSec(TimeUnits units, int64 value) : _hnsecs(0)
{
    int64 hnsecs = 0;
    // The message reports the caller's value in its own units, not the converted hnsecs.
    if (!ToHNSecs(units, value, hnsecs) || !IsValid(hnsecs))
        X_THROW_TYPED(XException, "Attempted to create XFracSec with invalid number of hnsecs: %I64d", value);
    // IsValid has already been checked on the 64-bit value, before it is narrowed to int.
    _hnsecs = static_cast<int>(hnsecs);
}

void XFracSec::HNSecs(int hnsecs)
{
    if (!IsValid(hnsecs))
        X_THROW_TYPED(XException, "Attempted to set XFracSec to invalid number of hnsecs: %I64d",
                      static_cast<int64>(hnsecs));
    _hnsecs = hnsecs;
}

void XFracSec::USecs(int usecs)
{
    // The product is formed in 64 bits so that IsValid sees it before narrowing: 300000000 usecs
    // gives 3000000000, which does not fit an int.
    const int64 hnsecs = static_cast<int64>(usecs) * 10;
    if (!IsValid(hnsecs))
        X_THROW_TYPED(XException, "Attempted to set XFracSec to invalid number of usecs: %d", usecs);
    _hnsecs = static_cast<int>(hnsecs);
}

void XFracSec::MSecs(int msecs)
{
    const int64 hnsecs = static_cast<int64>(msecs) * 10000;
    if (!IsValid(hnsecs))
        X_THROW_TYPED(XException, "Attempted to set XFracSec to invalid number of msecs: %d", msecs);
    _hnsecs = static_cast<int>(hnsecs);
}

void XFracSec::NSecs(int64 nsecs)
{
    // Truncates toward zero like the NSECS constructor, so 199 ns sets 1 hnsec.
    const int64 hnsecs = nsecs / 100;
    if (!IsValid(hnsecs))
        X_THROW_TYPED(XException, "Attempted to set XFracSec to invalid number of nsecs: %I64d", nsecs);
    _hnsecs = static_cast<int>(hnsecs);
}

} // namespace Bedrock
