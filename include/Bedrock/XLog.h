#ifndef BEDROCK_XLOG_H
#define BEDROCK_XLOG_H

#include <Bedrock/XExport.h>

#include <functional>
#include <string>

namespace Bedrock
{

// Module name under which the system's own records are written.
inline constexpr const char* X_DEFAULT_MODULE = "Bedrock:DefaultModule";

// One log record as handed to a sink.
struct XLogRecord
{
    std::string module;
    int level;
    int line;
    std::string file;
    std::string text;
};

// The log writer. Levels are severities: a lower number is more severe
// (1 allocation failures, 3 assertions, 4 ordinary throws and tolerated conditions,
// 6 chatter). A record is kept when its level is at or below the threshold.
//
// The threshold starts at 3, or at the value of the environment variable
// BEDROCK_LOG_LEVEL when it holds a number. Records go to standard error unless a
// sink is installed with SetSink.
class BEDROCK_API XLog
{
public:
    using Sink = std::function<void(const XLogRecord&)>;

    static void Write(const char* module, int level, int line, const char* file, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 5, 6)))
#endif
        ;

    // Writes the caller's stack as one record (module Bedrock:DefaultModule) at the level
    // of the last record this thread wrote, so a backtrace is kept exactly when its record is.
    static void LogBacktrace();

    static void SetLevel(int level);
    static int GetLevel();
    static bool IsEnabled(int level);

    // Replaces the destination of records; an empty sink restores standard error.
    // Returns the previous sink.
    static Sink SetSink(Sink sink);
};

} // namespace Bedrock

#endif
