#ifndef TESTS_SUPPORT_LOGCAPTURE_H
#define TESTS_SUPPORT_LOGCAPTURE_H

#include <Bedrock/XLog.h>

#include <string>
#include <vector>

// Collects every log record written while it lives (all levels), then puts the
// previous sink and threshold back.
class LogCapture
{
public:
    LogCapture()
        : _previousLevel(Bedrock::XLog::GetLevel()),
          _previousSink(Bedrock::XLog::SetSink([this](const Bedrock::XLogRecord& r) { _records.push_back(r); }))
    {
        Bedrock::XLog::SetLevel(100);
    }
    ~LogCapture()
    {
        Bedrock::XLog::SetSink(std::move(_previousSink));
        Bedrock::XLog::SetLevel(_previousLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Bedrock::XLogRecord>& Records() const { return _records; }
    void Clear() { _records.clear(); }

    // Records other than the backtraces that follow throws.
    std::vector<Bedrock::XLogRecord> Messages() const
    {
        std::vector<Bedrock::XLogRecord> out;
        for (const auto& r : _records)
            if (r.text.rfind("Backtrace:", 0) != 0)
                out.push_back(r);
        return out;
    }

private:
    int _previousLevel;
    Bedrock::XLog::Sink _previousSink;
    std::vector<Bedrock::XLogRecord> _records;
};

#endif
