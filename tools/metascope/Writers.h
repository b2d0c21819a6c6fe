#ifndef METASCOPE_TOOL_WRITERS_H
#define METASCOPE_TOOL_WRITERS_H

#include "FrameReport.h"

#include <cstdio>
#include <memory>

namespace MetaScopeTool
{

// A readable table: one line per frame, then a line per motion grid, drawing primitive,
// note and error, and the summary at the end.
class TableWriter : public FrameSink
{
public:
    TableWriter(std::FILE* out, bool keyGiven);
    void Frame(const FrameReport& report) override;
    void Finish(const Summary& summary) override;

private:
    std::FILE* _out;
    bool _keyGiven;
    bool _headerWritten = false;
};

// JSON Lines: one object per frame ("record": "frame"), then one for the summary
// ("record": "summary").
class JsonWriter : public FrameSink
{
public:
    explicit JsonWriter(std::FILE* out);
    void Frame(const FrameReport& report) override;
    void Finish(const Summary& summary) override;

private:
    std::FILE* _out;
};

// Passes on only the summary (--quiet).
class SummaryOnly : public FrameSink
{
public:
    explicit SummaryOnly(std::unique_ptr<FrameSink> inner) : _inner(std::move(inner)) {}
    void Frame(const FrameReport&) override {}
    void Finish(const Summary& summary) override { _inner->Finish(summary); }

private:
    std::unique_ptr<FrameSink> _inner;
};

} // namespace MetaScopeTool

#endif
