#ifndef TESTS_SUPPORT_MANUALCLOCK_H
#define TESTS_SUPPORT_MANUALCLOCK_H

#include <Bedrock/XDuration.h>
#include <Bedrock/XTime.h>

// Replaces the clock behind win32_gettimeofday (and so Clock::currTick and currTime)
// with one that only moves when told, then puts the previous source back. Its
// resolution is the clock's: whole microseconds.
class ManualClock
{
public:
    // Starts at the given UTC ticks (rounded down to the microsecond).
    explicit ManualClock(Bedrock::int64 startTicks = Bedrock::unixTimeToTicks(1600000000))
        : _usecs(FloorDiv(Bedrock::ticksToUnixTimeEpoch(startTicks), 10)),
          _previous(Bedrock::SetTimeSource([this](timeval& now) { Fill(now); }))
    {
    }
    ~ManualClock() { Bedrock::SetTimeSource(std::move(_previous)); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Advance(const Bedrock::XDuration& by) { _usecs += by.Total(Bedrock::USECS); }
    void SetTicks(Bedrock::int64 ticks) { _usecs = FloorDiv(Bedrock::ticksToUnixTimeEpoch(ticks), 10); }
    Bedrock::int64 Ticks() const { return Bedrock::unixTimeEpochToTicks(_usecs * 10); }

private:
    static Bedrock::int64 FloorDiv(Bedrock::int64 a, Bedrock::int64 b) { return a / b - (a % b < 0 ? 1 : 0); }
    void Fill(timeval& now) const
    {
        now.tv_sec = static_cast<decltype(now.tv_sec)>(FloorDiv(_usecs, 1000000));
        now.tv_usec = static_cast<decltype(now.tv_usec)>(_usecs - FloorDiv(_usecs, 1000000) * 1000000);
    }

    Bedrock::int64 _usecs;
    Bedrock::XTimeSource _previous;
};

#endif
