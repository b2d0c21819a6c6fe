#ifndef METASCOPE_TOOL_FRAMEANALYSER_H
#define METASCOPE_TOOL_FRAMEANALYSER_H

#include "FrameReport.h"

#include <MetaScope/MetaDataParser.h>

#include <Bedrock/XLog.h>
#include <Bedrock/XString.h>

#include <optional>
#include <string>
#include <vector>

namespace MetaScopeTool
{

// An RSA public key as the parser takes it: the Base64 of the modulus and of the exponent.
struct PublicKey
{
    Bedrock::XString modulus;
    Bedrock::XString exponent;
};

// Checks both texts are Base64 of a non-empty integer. Throws std::runtime_error naming the
// part that is not.
PublicKey MakePublicKey(const std::string& modulus, const std::string& exponent);
// A key file: the modulus on the first line, the exponent on the second, both Base64.
// Throws std::runtime_error with a one-line message.
PublicKey LoadPublicKey(const std::string& path);

// Runs the metadata parser over one frame at a time and reports what it finds. Holds one
// parser for the whole stream, and remembers the picture size and rate from the last frame
// that carried them.
//
// While it lives it takes the log's records (level 4 and below) to report the conditions
// the parser tolerates; the previous sink and level come back when it is destroyed.
class FrameAnalyser
{
public:
    explicit FrameAnalyser(std::optional<PublicKey> key);
    ~FrameAnalyser();
    FrameAnalyser(const FrameAnalyser&) = delete;
    FrameAnalyser& operator=(const FrameAnalyser&) = delete;

    FrameReport Analyse(const Frame& frame, uint64_t index);

private:
    void Describe(FrameReport& report);
    void TakeNotes(FrameReport& report);

    MetaScope::MetaDataParser _parser;
    std::optional<PublicKey> _key;
    unsigned int _width = 0;
    unsigned int _height = 0;
    double _frameRate = 0.0;
    std::vector<std::string> _records;
    Bedrock::XLog::Sink _previousSink;
    int _previousLevel;
};

} // namespace MetaScopeTool

#endif
