/*
 * Wraps a C stream for the tool. A path of "-" selects standard input or output, switched to
 * binary mode on Windows. Any other path is opened in binary mode and closed again by the
 * destructor.
 */
#include "StreamFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#    include <fcntl.h>
#    include <io.h>
#endif

namespace MetaScopeTool
{

StreamFile::StreamFile(const std::string& path, Mode mode)
{
    if (path == "-")
    {
        _file = mode == Read ? stdin : stdout;
#if defined(_WIN32)
        _setmode(_fileno(_file), _O_BINARY);
#endif
        return;
    }
    _file = std::fopen(path.c_str(), mode == Read ? "rb" : "wb");
    if (!_file)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    // Only a file opened here is marked as owned, so the standard streams stay open after the
    // object is destroyed.
    _owned = true;
}

StreamFile::~StreamFile()
{
    if (_owned)
        std::fclose(_file);
}

} // namespace MetaScopeTool
