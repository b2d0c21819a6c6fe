// metascope: prints the camera metadata of every frame of an H.264 or MPEG-4 elementary
// stream and checks the frames' signatures.

#include "FrameAnalyser.h"
#include "RenderWriter.h"
#include "FrameSplitter.h"
#include "StreamFile.h"
#include "Writers.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace MetaScopeTool;

namespace
{

// Exit statuses.
constexpr int kAllWell = 0;
// Returned when any frame failed its signature check or was malformed.
constexpr int kFrameFailed = 1;
constexpr int kBadInput = 2;

// Prints to standard error with the tool's prefix and returns kBadInput, so callers can write
// "return Fail(...)".
int Fail(const std::string& message)
{
    std::fprintf(stderr, "metascope: %s\n", message.c_str());
    return kBadInput;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Prints the camera metadata (timestamp, motion grid, drawings, signature) of every frame of an "
                 "H.264 Annex B or MPEG-4 Part 2 elementary stream.",
                 "metascope"};
    std::string input;
    bool json = false, quiet = false;
    std::string keyFile, modulus, exponent, format = "auto", renderDir;
    app.add_flag("--json", json, "One JSON object per frame (JSON Lines), then a summary object");
    app.add_flag("--quiet,-q", quiet, "Print only the summary");
    auto* keyOption = app.add_option("--key", keyFile, "Public key file: the Base64 modulus and exponent, one a line");
    auto* modulusOption = app.add_option("--modulus", modulus, "Base64 RSA modulus (with --exponent)");
    auto* exponentOption = app.add_option("--exponent", exponent, "Base64 RSA public exponent (with --modulus)");
    // Modulus and exponent must come together, and --key cannot be combined with either of them.
    modulusOption->needs(exponentOption);
    exponentOption->needs(modulusOption);
    keyOption->excludes(modulusOption)->excludes(exponentOption);
    app.add_option("--format", format, "Stream kind; auto tells it from the first megabyte")
        ->check(CLI::IsMember({"auto", "h264", "mpeg4"}));
    app.add_option("--render", renderDir,
                   "Write one PNG per frame into this directory: motion cells and drawings (tracked objects with "
                   "their trails) on a canvas of the picture's size");
    app.add_option("FILE", input, "The stream, or - for standard input")->required();
    app.footer("Exit status: 0 all went well; 1 a frame failed (malformed, or with a key: its signature did not "
               "verify or is missing); 2 bad usage or unreadable input.");

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        // CLI11's app.exit prints the help text and gives the status for it.
        return app.exit(e);
    }
    catch (const CLI::ParseError& e)
    {
        return Fail(std::string(e.what()) + " (see --help)");
    }

    std::optional<PublicKey> key;
    try
    {
        // With no key option the optional stays empty, and signatures are then reported but not
        // checked.
        if (!keyFile.empty())
            key = LoadPublicKey(keyFile);
        else if (!modulus.empty() || !exponent.empty())
            key = MakePublicKey(modulus, exponent);
    }
    catch (const std::runtime_error& e)
    {
        return Fail(e.what());
    }

    // Held in an optional so that the non-copyable StreamFile can be built inside the try block
    // and still live after it.
    std::optional<StreamFile> in;
    try
    {
        in.emplace(input, StreamFile::Read);
    }
    catch (const std::runtime_error& e)
    {
        return Fail(e.what());
    }

    // "auto" maps to Unknown, which leaves the splitter to work out the stream kind itself.
    const StreamKind kind = format == "h264"    ? StreamKind::H264
                            : format == "mpeg4" ? StreamKind::Mpeg4
                                                : StreamKind::Unknown;
    FrameSplitter splitter(ReadFromFile(in->Get()), kind);
    FrameAnalyser analyser(key);

    // Full buffering with a 64 KiB buffer; it is static so it outlives every write to stdout,
    // including the final flush.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    // Every per-frame output is a sink.
    std::vector<std::unique_ptr<FrameSink>> sinks;
    std::unique_ptr<FrameSink> printer;
    if (json)
        printer = std::make_unique<JsonWriter>(stdout);
    else
        printer = std::make_unique<TableWriter>(stdout, key.has_value());
    // --quiet wraps only the printer, so a render sink still receives every frame.
    sinks.push_back(quiet ? std::make_unique<SummaryOnly>(std::move(printer)) : std::move(printer));
    if (!renderDir.empty())
    {
        try
        {
            sinks.push_back(std::make_unique<RenderWriter>(renderDir));
        }
        catch (const std::runtime_error& e)
        {
            return Fail(e.what());
        }
    }

    Summary summary;
    summary.keyGiven = key.has_value();
    std::string readError;
    try
    {
        Frame frame;
        for (uint64_t index = 0; splitter.Next(frame); ++index)
        {
            // The count of skipped leading bytes is known once Next has found the first frame, so
            // it is reported there, once.
            if (index == 0 && splitter.SkippedLeadingBytes() > 0)
                std::fprintf(stderr, "metascope: %llu bytes before the first start code skipped\n",
                             static_cast<unsigned long long>(splitter.SkippedLeadingBytes()));
            const FrameReport report = analyser.Analyse(frame, index);
            summary.Add(report);
            for (const auto& sink : sinks)
                sink->Frame(report);
        }
    }
    catch (const std::runtime_error& e)
    {
        // A read error ends the loop, but the frames read so far are still summarised and printed
        // before the tool exits with status 2.
        readError = "cannot read " + input + ": " + e.what();
    }

    // If the kind is still Unknown after reading, no start code was found; then no summary is
    // printed.
    if (readError.empty() && splitter.Kind() == StreamKind::Unknown)
        return Fail(input + ": no H.264 or MPEG-4 start code found; not an elementary stream");
    for (const auto& sink : sinks)
        sink->Finish(summary);
    // Flushed before ferror so that a write failure held in the buffer is still detected.
    std::fflush(stdout);
    if (!readError.empty())
        return Fail(readError);
    if (std::ferror(stdout))
        return Fail("cannot write the output");
    return summary.failed > 0 || summary.malformed > 0 ? kFrameFailed : kAllWell;
}
