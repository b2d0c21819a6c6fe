// metascope-writer: puts camera metadata (timestamp, motion grid, drawings) into every
// frame of an H.264 or MPEG-4 elementary stream and signs each frame, the way a camera
// does. Makes the sample streams and test streams.

#include "FrameSplitter.h"
#include "FrameWriter.h"
#include "RsaKey.h"
#include "Scene.h"
#include "StreamFile.h"

#include <MetaScope/MetaDataParser.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace MetaScopeTool;
using MetaScopeWriter::Scene;

namespace
{

// Exit status that Fail returns, both for bad options and for any exception a command throws.
constexpr int kBadInput = 2;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "metascope-writer: %s\n", message.c_str());
    return kBadInput;
}

// Reads the scene JSON from path, or the built-in demo when path is empty, then parses it. JSON
// syntax errors and SceneError both come back as runtime_error naming the scene, so main reports
// them through Fail.
Scene LoadScene(const std::string& path)
{
    nlohmann::json description;
    try
    {
        if (path.empty())
        {
            description = nlohmann::json::parse(Scene::DemoDescription());
        }
        else
        {
            std::ifstream in(path);
            if (!in)
                throw std::runtime_error("cannot read the scene " + path);
            description = nlohmann::json::parse(in);
        }
    }
    catch (const nlohmann::json::exception& e)
    {
        // Only JSON errors land here; the unreadable-file runtime_error thrown above passes
        // through unchanged.
        throw std::runtime_error("scene " + path + " is not JSON: " + e.what());
    }
    try
    {
        return Scene::Parse(description);
    }
    catch (const MetaScopeWriter::SceneError& e)
    {
        // Names the source as "(built in)" when no path was given, so the message still says which
        // scene failed.
        throw std::runtime_error("scene " + (path.empty() ? std::string("(built in)") : path) + ": " + e.what());
    }
}

// The frame rate the stream's own headers give, or 0.
double StreamRate(const Frame& frame)
{
    // Parser exceptions are swallowed so that a first frame without usable headers gives 0 instead
    // of stopping the write.
    try
    {
        MetaScope::MetaDataParser parser;
        parser.SetData(frame.parserInput.data(), static_cast<unsigned int>(frame.parserInput.size()));
        return parser.GetMediaInfo().GetFrameRate();
    }
    catch (const std::exception&)
    {
        return 0.0;
    }
}

struct WriteOptions
{
    // Defaults match the values shown by capture_default_str in main: SHA256 signatures, MPEG-4
    // signed from the frame start, and automatic format detection.
    std::string input, output, scene, key, hash = "SHA256", signedFrom = "frame", format = "auto";
};

// The scene and key are loaded before either stream file is opened, so a bad scene or key fails
// before any output is created.
int Write(const WriteOptions& options)
{
    Scene scene = LoadScene(options.scene);
    std::optional<FrameWriter::RsaKey> key;
    if (!options.key.empty())
        key = FrameWriter::RsaKey::Load(options.key);
    // "-" is exempt because as input it means standard input and as output standard output, which
    // are different streams.
    if (options.input != "-" && options.input == options.output)
        throw std::runtime_error("the output would overwrite the input");

    StreamFile in(options.input, StreamFile::Read);
    // "auto" maps to Unknown, which leaves the splitter to find the kind from start codes.
    const StreamKind kind = options.format == "h264"    ? StreamKind::H264
                            : options.format == "mpeg4" ? StreamKind::Mpeg4
                                                        : StreamKind::Unknown;
    FrameSplitter splitter(ReadFromFile(in.Get()), kind);
    StreamFile out(options.output, StreamFile::Write);

    // Anything but "picture" signs from the frame start; only BuildMpeg4Frame receives this
    // choice.
    const auto signedFrom = options.signedFrom == "picture" ? FrameWriter::Mpeg4SignedFrom::Picture
                                                            : FrameWriter::Mpeg4SignedFrom::FrameStart;
    uint64_t written = 0, unchanged = 0;
    Frame frame;
    // index counts every frame, including ones kept unchanged, so timestamps follow stream
    // position: the third frame is index 2 even if the second had no picture.
    for (uint64_t index = 0; splitter.Next(frame); ++index)
    {
        if (!frame.error.empty())
            throw std::runtime_error("frame at byte " + std::to_string(frame.offset) + ": " + frame.error);
        // The stream's rate is taken once, from the first frame, and only when the scene gave
        // none. This happens before Sections is first called.
        if (index == 0 && scene.Rate() <= 0)
            scene.SetStreamRate(StreamRate(frame));
        FrameWriter::Bytes bytes;
        try
        {
            const auto sections = scene.Sections(index);
            // Without --key the builders get a null signer, and frames are written unsigned as the
            // option's help says.
            const FrameWriter::RsaKey* signer = key ? &*key : nullptr;
            bytes = frame.kind == StreamKind::H264
                        ? FrameWriter::BuildH264Frame(frame.bytes, sections, signer, options.hash)
                        : FrameWriter::BuildMpeg4Frame(frame.bytes, sections, signer, options.hash, signedFrom);
            ++written;
        }
        catch (const std::invalid_argument&)
        {
            // No picture to carry metadata (parameter sets alone at the end, say): kept as is.
            bytes.assign(frame.bytes.begin(), frame.bytes.end());
            // Counted apart from written so the closing summary can report them.
            ++unchanged;
        }
        // A short write is checked on every frame, and errno gives the cause.
        if (std::fwrite(bytes.data(), 1, bytes.size(), out.Get()) != bytes.size())
            throw std::runtime_error("cannot write " + options.output + ": " + std::strerror(errno));
    }
    // The kind is only settled once the splitter has been run, so this check must follow the loop.
    if (splitter.Kind() == StreamKind::Unknown)
        throw std::runtime_error(options.input + ": no H.264 or MPEG-4 start code found; not an elementary stream");
    // Flushing explicitly reports buffered write errors that would otherwise go unnoticed at
    // close.
    if (std::fflush(out.Get()) != 0)
        throw std::runtime_error("cannot write " + options.output + ": " + std::strerror(errno));
    // The temporary strings from the concatenations live until the end of the full expression, so
    // their c_str pointers stay valid throughout fprintf.
    std::fprintf(stderr, "metascope-writer: %s: %llu frames with metadata%s%s\n", StreamKindName(splitter.Kind()),
                 static_cast<unsigned long long>(written), key ? (", signed with " + options.hash).c_str() : "",
                 unchanged ? (", " + std::to_string(unchanged) + " without a picture kept as they were").c_str() : "");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Puts camera metadata into every frame of an H.264 or MPEG-4 elementary stream and signs the "
                 "frames.",
                 "metascope-writer"};
    // Exactly one subcommand must be given, which lets the dispatch after parsing treat demo-scene
    // as the only remaining case.
    app.require_subcommand(1);

    WriteOptions write;
    CLI::App* writeCommand = app.add_subcommand("write", "Add metadata (and signatures) to a stream");
    writeCommand->add_option("INPUT", write.input, "Encoder output: an elementary stream, or - for standard input")
        ->required();
    writeCommand->add_option("OUTPUT", write.output, "The stream to write, or - for standard output")->required();
    writeCommand->add_option("--scene", write.scene, "JSON description of the metadata (default: the demo scene)");
    writeCommand->add_option("--key", write.key,
                             "Private key file (Base64 n, e, d, one a line); without it frames "
                             "are not signed");
    writeCommand->add_option("--hash", write.hash, "Digest the signatures are made over")
        ->check(CLI::IsMember({"MD5", "SHA1", "RMD160", "SHA256", "CRC32"}))
        ->capture_default_str();
    writeCommand
        ->add_option("--mpeg4-signed-from", write.signedFrom,
                     "MPEG-4: sign from the frame start or from the picture (the first VOP)")
        ->check(CLI::IsMember({"frame", "picture"}))
        ->capture_default_str();
    writeCommand->add_option("--format", write.format, "Stream kind")
        ->check(CLI::IsMember({"auto", "h264", "mpeg4"}))
        ->capture_default_str();

    std::string privatePath, publicPath;
    unsigned int bits = 2048;
    CLI::App* keygen = app.add_subcommand("keygen", "Make an RSA key pair: a private and a public key file");
    keygen->add_option("PRIVATE", privatePath, "Private key file to write")->required();
    keygen->add_option("PUBLIC", publicPath, "Public key file to write (what metascope --key reads)")->required();
    keygen->add_option("--bits", bits, "Modulus size")->check(CLI::Range(1024u, 8192u))->capture_default_str();

    std::string fromPrivate, toPublic;
    CLI::App* publicCommand = app.add_subcommand("public", "Write the public key file of a private key file");
    publicCommand->add_option("PRIVATE", fromPrivate, "Private key file")->required();
    publicCommand->add_option("PUBLIC", toPublic, "Public key file to write")->required();

    app.add_subcommand("demo-scene", "Print the built-in scene description, a starting point for your own");

    try
    {
        // Parse errors never reach the commands: help exits through CLI11, and everything else
        // goes to Fail with a hint.
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        // CLI11 prints the help text and returns the exit code that goes with it.
        return app.exit(e);
    }
    catch (const CLI::ParseError& e)
    {
        return Fail(std::string(e.what()) + " (see --help)");
    }

    try
    {
        // A subcommand converts to true only when it appeared on the command line.
        if (*writeCommand)
            return Write(write);
        if (*keygen)
        {
            const FrameWriter::RsaKey key = FrameWriter::RsaKey::Generate(bits);
            key.Save(privatePath);
            key.SavePublic(publicPath);
            return 0;
        }
        if (*publicCommand)
        {
            // Loads the private key file and writes only its public half, the file metascope --key
            // reads.
            FrameWriter::RsaKey::Load(fromPrivate).SavePublic(toPublic);
            return 0;
        }
        // Reached only for demo-scene, because require_subcommand(1) leaves no other case.
        std::fputs(Scene::DemoDescription(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    catch (const std::exception& e)
    {
        // Scene, key, file and frame errors thrown by any command all end here with exit status 2.
        return Fail(e.what());
    }
}
