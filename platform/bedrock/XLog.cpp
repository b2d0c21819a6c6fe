/*
 * Filters log records against one process-wide level threshold and passes those that get through
 * to a single replaceable sink, or to stderr when no sink is set. Write and LogBacktrace both
 * build an XLogRecord and hand it to Deliver, which holds the sink mutex so that records from
 * different threads do not interleave. The threshold is read once from BEDROCK_LOG_LEVEL and
 * defaults to 3.
 */
#include <Bedrock/XLog.h>

#include "FormatI64.h"
#include "StackTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Bedrock
{

namespace
{

int InitialLevel()
{
    if (const char* env = std::getenv("BEDROCK_LOG_LEVEL"))
    {
        char* end = nullptr;
        const long value = std::strtol(env, &end, 10);
        // A value is taken only when the whole string is a decimal number, so "4" gives 4 and "4x"
        // falls back to 3.
        if (end != env && *end == '\0')
            return static_cast<int>(value);
    }
    return 3;
}

std::atomic<int>& Threshold()
{
    static std::atomic<int> level{InitialLevel()};
    return level;
}

struct SinkState
{
    std::mutex mutex;
    XLog::Sink sink;
};

SinkState& State()
{
    static SinkState state;
    return state;
}

void WriteToStderr(const XLogRecord& r)
{
    std::string text = r.text;
    // Drops one trailing newline so that a message ends on exactly one line whether or not its
    // format had one.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::fprintf(stderr, "[%s:%d] %s(%d): %s\n", r.module.c_str(), r.level, r.file.c_str(), r.line, text.c_str());
}

// The backtrace belongs to the record written just before it on the same thread, so it
// takes that record's level and is kept or dropped with it.
thread_local int t_lastLevel = 4;

void Deliver(XLogRecord&& record)
{
    SinkState& state = State();
    // The sink runs while this lock is held, so it must not log or call SetSink itself, because
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.sink)
        state.sink(record);
    else
        WriteToStderr(record);
}

} // namespace

void XLog::Write(const char* module, int level, int line, const char* file, const char* format, ...)
{
    t_lastLevel = level;
    if (!IsEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    std::string text = Platform::VFormat(format, args);
    va_end(args);
    Deliver(XLogRecord{module ? module : "", level, line, file ? file : "", std::move(text)});
}

void XLog::LogBacktrace()
{
    const int level = t_lastLevel;
    if (!IsEnabled(level))
        return;
    Deliver(XLogRecord{X_DEFAULT_MODULE, level, 0, "", "Backtrace:\n" + Platform::CaptureStackText(1)});
}

void XLog::SetLevel(int level)
{
    Threshold().store(level);
}

int XLog::GetLevel()
{
    return Threshold().load();
}

bool XLog::IsEnabled(int level)
{
    // Lower levels get through more easily: with a threshold of 3, levels 3 and below are
    // delivered and 4 is dropped.
    return level <= Threshold().load(std::memory_order_relaxed);
}

XLog::Sink XLog::SetSink(Sink sink)
{
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Returns the sink being replaced so that a caller can put it back later; passing an empty
    // sink sends records to stderr again.
    Sink previous = std::move(state.sink);
    state.sink = std::move(sink);
    return previous;
}

} // namespace Bedrock
