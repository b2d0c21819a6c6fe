#ifndef METASCOPE_TOOL_STREAMFILE_H
#define METASCOPE_TOOL_STREAMFILE_H

#include <cstdio>
#include <string>

namespace MetaScopeTool
{

// A stream file opened in binary mode, or standard input or output for "-". Closes what it
// opened.
class StreamFile
{
public:
    enum Mode
    {
        Read,
        Write,
    };

    // Throws std::runtime_error "cannot open PATH: reason".
    StreamFile(const std::string& path, Mode mode);
    ~StreamFile();
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    std::FILE* Get() const { return _file; }

private:
    std::FILE* _file = nullptr;
    bool _owned = false;
};

} // namespace MetaScopeTool

#endif
