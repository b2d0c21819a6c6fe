// The metascope tool as a user runs it: on the encoder streams of tests/data, on the
// samples, on tampered and broken input, and on a long stream.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestData.h"
#include "ToolRun.h"

using nlohmann::json;

namespace
{

using Bytes = std::vector<unsigned char>;

const std::string kH264Sample = SourcePath("samples/sample-h264.264");
const std::string kMpeg4Sample = SourcePath("samples/sample-mpeg4.m4v");
const std::string kPublicKey = SourcePath("samples/public-key.txt");
constexpr int64_t kSampleStart = 1714564800; // 2024-05-01T12:00:00Z, samples/scene.json

// The first line of the key file is taken as the modulus and the second as the exponent, as
// --modulus and --exponent take them; a missing file yields two empty strings.
std::vector<std::string> KeyLines()
{
    std::ifstream in(kPublicKey);
    std::string modulus, exponent;
    std::getline(in, modulus);
    std::getline(in, exponent);
    return {modulus, exponent};
}

// Counts newline characters, so one message line ending in a newline counts 1, and two lines count
// 2.
size_t LineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The first byte at or after `from` inside [from, end) that can be flipped without making
// or breaking a start code or an emulation prevention byte.
size_t FlippableByte(const Bytes& bytes, size_t from, size_t end)
{
    // A byte qualifies only if it and its value after XOR 0x40 are both above 3, so neither can be
    // a 0..3 byte of a 00 00 01 start code or a 00 00 03 emulation prevention sequence; e.g. 0x41
    // is skipped because it would become 0x01, while 0x45 is taken and becomes 0x05.
    for (size_t i = from; i < end; ++i)
        if (bytes[i] > 3 && (bytes[i] ^ 0x40) > 3)
            return i;
    // Returning `from` lets the caller go on; the failure is already recorded.
    ADD_FAILURE() << "no byte to flip";
    return from;
}

// Offset of the last picture start code inside a frame: an H.264 slice or an MPEG-4 VOP.
size_t PictureStart(const Bytes& bytes, size_t from, size_t end)
{
    size_t last = from;
    // i + 4 <= end keeps the read of bytes[i + 3] inside the frame.
    for (size_t i = from; i + 4 <= end; ++i)
    {
        const unsigned char value = bytes[i + 3];
        // Top bit clear and NAL unit type 1 or 5: 0x65 (type 5) counts, 0x67 (type 7) does not.
        const bool slice = value < 0x80 && ((value & 0x1F) == 1 || (value & 0x1F) == 5);
        // Later matches overwrite earlier ones, so the last picture in the frame wins.
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (slice || value == 0xB6))
            last = i;
    }
    EXPECT_NE(last, from) << "no picture in the frame";
    return last;
}

} // namespace

TEST(MetascopeToolTest, FramesAreTheOnesFfprobeReports)
{
    const Bytes text = ReadTestData("media/manifest.json");
    const json manifest = json::parse(text.begin(), text.end());
    for (const json& stream : manifest["streams"])
    {
        const std::string file = stream["file"];
        SCOPED_TRACE(file);
        // No --key here, so only frame delimiting is compared, not signatures.
        const RunResult run = RunTool({ToolPath(), "--json", TestDataPath("media/" + file)});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<json> frames = FrameRecords(run.out);
        const json& packets = stream["packets"];
        // ASSERT rather than EXPECT, so the loop below never indexes past the packet list.
        ASSERT_EQ(frames.size(), packets.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ(frames[i]["offset"], packets[i]["pos"]) << "frame " << i;
            EXPECT_EQ(frames[i]["size"], packets[i]["size"]) << "frame " << i;
            EXPECT_EQ(frames[i]["keyFrame"], packets[i]["key"]) << "frame " << i;
            EXPECT_EQ(frames[i]["width"], stream["ffprobe"]["width"]);
            EXPECT_TRUE(frames[i]["error"].is_null()) << frames[i]["error"];
        }
        EXPECT_EQ(SummaryRecord(run.out)["frames"], packets.size());
    }
}

TEST(MetascopeToolTest, SamplesShowEveryFrameWithItsMetadataVerified)
{
    struct Case
    {
        std::string file;
        std::string stream;
        std::string hash;
        bool delimiterDropped;
    } cases[] = {{kH264Sample, "H.264", "SHA256", true}, {kMpeg4Sample, "MPEG-4", "SHA1", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const RunResult run = RunTool({ToolPath(), "--json", "--key", kPublicKey, c.file});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<json> frames = FrameRecords(run.out);
        // 75 frames at 40000 microseconds each (the table's 25.00 fps) span three seconds from
        // kSampleStart.
        ASSERT_EQ(frames.size(), 75u);
        std::vector<int> firstTrackX;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            SCOPED_TRACE(i);
            const json& f = frames[i];
            EXPECT_EQ(f["index"], i);
            EXPECT_EQ(f["mediaType"], c.stream);
            EXPECT_EQ(f["width"], 320);
            EXPECT_EQ(f["height"], 240);
            EXPECT_EQ(f["delimiterDropped"], c.delimiterDropped);
            EXPECT_EQ(f["signature"]["result"], "verified");
            EXPECT_EQ(f["signature"]["hash"], c.hash);
            const json& t = f["timestamp"];
            ASSERT_TRUE(t.is_object());
            // Compared in microseconds so a carry between the two fields can't hide; frame 30
            // expects kSampleStart seconds plus 1200000 microseconds.
            EXPECT_EQ(t["seconds"].get<int64_t>() * 1000000 + t["microseconds"].get<int64_t>(),
                      kSampleStart * 1000000 + int64_t(i) * 40000);
            EXPECT_EQ(t["offsetMinutesA"], -60);
            EXPECT_EQ(t["offsetMinutesB"], 0);
            EXPECT_EQ(f["motion"]["columns"], 16);
            EXPECT_EQ(f["motion"]["rows"], 12);
            EXPECT_FALSE(f["motion"]["cells"].empty());

            std::set<std::string> types;
            for (const json& p : f["drawings"])
            {
                types.insert(p["type"].get<std::string>());
                // Collects one x per frame: the first point of object 1's track.
                if (p["type"] == "TRACK" && p["objectId"] == 1)
                    firstTrackX.push_back(p["points"][0][0]);
                if (p["objectId"] == 23)
                {
                    // Seconds come from i / 25: frame 0 gives "Camera 1 12:00:00 #0", frame 30
                    // "Camera 1 12:00:01 #30", frame 74 "Camera 1 12:00:02 #74".
                    EXPECT_EQ(p["text"], "Camera 1 12:00:0" + std::to_string(i / 25) + " #" + std::to_string(i));
                }
            }
            EXPECT_EQ(types, (std::set<std::string>{"LINE", "POLYGON", "FILLED_POLYGON", "TEXT", "TRACK", "ARROW"}));
        }
        ASSERT_EQ(firstTrackX.size(), 75u);
        // The x values at frames 0, 37 and 73 must strictly increase.
        EXPECT_LT(firstTrackX.front(), firstTrackX[37]) << "the tracked person walks east";
        EXPECT_LT(firstTrackX[37], firstTrackX[73]);

        const json summary = SummaryRecord(run.out);
        EXPECT_EQ(summary["frames"], 75);
        EXPECT_EQ(summary["withMetadata"], 75);
        EXPECT_EQ(summary["signed"], 75);
        EXPECT_EQ(summary["verified"], 75);
        EXPECT_EQ(summary["failed"], 0);
        EXPECT_EQ(summary["malformed"], 0);
    }
}

TEST(MetascopeToolTest, TableHasAHeaderALinePerFrameAndTheSummary)
{
    // Without --json the tool prints the table: the header first, frame 0 second, the summary
    // last.
    const RunResult run = RunTool({ToolPath(), "--key", kPublicKey, kH264Sample});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string header, first, last;
    std::getline(lines, header);
    std::getline(lines, first);
    for (std::string line; std::getline(lines, line);)
        last = line;
    for (const char* column : {"frame", "offset", "bytes", "stream", "kind", "picture", "fps", "timestamp (UTC)",
                               "A/B min", "motion", "draw", "signature"})
        EXPECT_NE(header.find(column), std::string::npos) << column;
    for (const char* value :
         {"H.264", "key", "320x240", "25.00", "2024-05-01T12:00:00.000000Z", "-60/+0", "16x12:", "verified SHA256"})
        EXPECT_NE(first.find(value), std::string::npos) << value << " in " << first;
    // Drawing lines are matched anywhere in the output, spacing included.
    EXPECT_NE(run.out.find("  arrow           #24  (5000,9200)  MAGENTA  EAST\n"), std::string::npos);
    EXPECT_NE(run.out.find("  filled-polygon  #22  (7800,7800) (9400,7800) (9400,9000) (7800,9000)  ORANGE  fill "
                           "MAROON\n"),
              std::string::npos);
    EXPECT_EQ(last, "frames 75, with metadata 75, signed 75, verified 75, failed 0, malformed 0");

    // The key given on the command line instead of in a file.
    const std::vector<std::string> key = KeyLines();
    // The same key given as two arguments must give byte-identical output.
    const RunResult inline_ = RunTool({ToolPath(), "--modulus", key[0], "--exponent", key[1], kH264Sample});
    EXPECT_EQ(inline_.exitCode, 0);
    EXPECT_EQ(inline_.out, run.out);
}

TEST(MetascopeToolTest, StandardInputReadsLikeAFile)
{
    const RunResult fromFile = RunTool({ToolPath(), "--json", "--key", kPublicKey, kMpeg4Sample});
    RunOptions options;
    options.stdinPath = kMpeg4Sample;
    // "-" as the file makes the tool read standard input, which RunTool opens on the sample.
    const RunResult fromStdin = RunTool({ToolPath(), "--json", "--key", kPublicKey, "-"}, options);
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, fromFile.out);
}

TEST(MetascopeToolTest, ExitStatusAndOneLineMessages)
{
    TempDir dir;
    WriteFile(dir / "notes.txt", "not a video stream\n");
    WriteFile(dir / "empty", "");
    WriteFile(dir / "bad-key.txt", "%%%\n@@@\n");
    WriteFile(dir / "short-key.txt", "AQAB\n");
    const std::vector<std::string> key = KeyLines();

    // Exit 0 is success, 1 means frames failed or were malformed, 2 means the options or input
    // were refused; a null message leaves standard error unchecked.
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* message; // part of the one line on standard error
    } cases[] = {
        {{kH264Sample}, 0, nullptr},
        {{"--key", kPublicKey, kH264Sample}, 0, nullptr},
        {{"--help"}, 0, nullptr},
        {{dir / "missing.264"}, 2, "cannot open"},
        {{dir / ""}, 2, "cannot read"},
        {{dir / "notes.txt"}, 2, "no H.264 or MPEG-4 start code"},
        {{dir / "empty"}, 2, "no H.264 or MPEG-4 start code"},
        {{}, 2, "FILE is required"},
        {{"--frobnicate", kH264Sample}, 2, "--frobnicate"},
        {{"--modulus", key[0], kH264Sample}, 2, "--exponent"},
        {{"--key", kPublicKey, "--modulus", key[0], "--exponent", key[1], kH264Sample}, 2, "excludes"},
        {{"--key", dir / "missing-key.txt", kH264Sample}, 2, "cannot read the key file"},
        {{"--key", dir / "bad-key.txt", kH264Sample}, 2, "modulus is not Base64"},
        {{"--key", dir / "short-key.txt", kH264Sample}, 2, "needs two lines"},
        {{"--format", "vp8", kH264Sample}, 2, "--format"},
        {{"--format", "mpeg4", kH264Sample}, 1, nullptr}, // every frame malformed
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args{ToolPath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const RunResult run = RunTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Standard error must be exactly one line and begin with "metascope: ".
        if (c.message)
        {
            EXPECT_EQ(LineCount(run.err), 1u) << run.err;
            EXPECT_EQ(run.err.rfind("metascope: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
    }
}

TEST(MetascopeToolTest, ATamperedPictureFailsOnlyItsOwnFrame)
{
    for (const std::string& sample : {kH264Sample, kMpeg4Sample})
    {
        SCOPED_TRACE(sample);
        // This first run, without a key, only locates frame 30's offset and size.
        const std::vector<json> frames = FrameRecords(RunTool({ToolPath(), "--json", sample}).out);
        ASSERT_EQ(frames.size(), 75u);
        Bytes bytes = ReadFile(sample);
        const size_t begin = frames[30]["offset"], end = begin + frames[30]["size"].get<size_t>();
        // Inside the picture data: past the last start code's header and a few bytes of it.
        const size_t target = FlippableByte(bytes, PictureStart(bytes, begin, end) + 8, end);
        ASSERT_LT(target, end);
        // FlippableByte's choice means no start code is made or broken, so the frame count stays
        // 75 and only frame 30's signature can fail.
        bytes[target] ^= 0x40;
        TempDir dir;
        WriteFile(dir / "tampered", bytes);

        const RunResult run = RunTool({ToolPath(), "--json", "--key", kPublicKey, dir / "tampered"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::vector<json> checked = FrameRecords(run.out);
        ASSERT_EQ(checked.size(), 75u);
        for (size_t i = 0; i < checked.size(); ++i)
            EXPECT_EQ(checked[i]["signature"]["result"], i == 30 ? "failed" : "verified") << "frame " << i;
        const json summary = SummaryRecord(run.out);
        EXPECT_EQ(summary["verified"], 74);
        EXPECT_EQ(summary["failed"], 1);
        EXPECT_EQ(summary["malformed"], 0);

        // Without a key nothing is checked, and nothing fails.
        EXPECT_EQ(RunTool({ToolPath(), "--quiet", dir / "tampered"}).exitCode, 0);
    }
}

TEST(MetascopeToolTest, AMalformedFrameIsReportedWithTheParsersMessage)
{
    const std::vector<json> frames = FrameRecords(RunTool({ToolPath(), "--json", kMpeg4Sample}).out);
    ASSERT_EQ(frames.size(), 75u);
    Bytes bytes = ReadFile(kMpeg4Sample);
    const size_t begin = frames[5]["offset"];
    // Finds the first "VMTO" tag at or after frame 5's offset; end minus 1 leaves out the
    // literal's terminating NUL.
    const auto tag = std::search(bytes.begin() + long(begin), bytes.end(), std::begin("VMTO"), std::end("VMTO") - 1);
    ASSERT_NE(tag, bytes.end());
    // The four bytes after the tag become 0x01; the parser's message below reports 16842497.
    std::fill(tag + 4, tag + 8, 0x01); // container length 0x01010101
    TempDir dir;
    WriteFile(dir / "broken.m4v", bytes);

    const RunResult run = RunTool({ToolPath(), "--json", "--key", kPublicKey, dir / "broken.m4v"});
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<json> checked = FrameRecords(run.out);
    ASSERT_EQ(checked.size(), 75u);
    EXPECT_EQ(checked[5]["error"], "MetaDataParser: Invalid data length of 16842497");
    // The malformed frame has no signature result, yet the summary counts it as failed as well as
    // malformed, and the exit status is 1.
    EXPECT_EQ(checked[5]["signature"]["result"], "none");
    EXPECT_TRUE(checked[6]["error"].is_null());
    EXPECT_EQ(checked[6]["signature"]["result"], "verified");
    const json summary = SummaryRecord(run.out);
    EXPECT_EQ(summary["malformed"], 1);
    EXPECT_EQ(summary["verified"], 74);
    EXPECT_EQ(summary["failed"], 1);

    const RunResult table = RunTool({ToolPath(), dir / "broken.m4v"});
    EXPECT_EQ(table.exitCode, 1);
    // In the table the error sits on an indented line of its own.
    EXPECT_NE(table.out.find("        error: MetaDataParser: Invalid data length of 16842497\n"), std::string::npos);
}

TEST(MetascopeToolTest, ALongStreamRunsInMemoryThatDoesNotGrowWithIt)
{
    const Bytes sample = ReadFile(kH264Sample);
    TempDir dir;
    const std::string longStream = dir / "long.264";
    // The inner block closes the ofstream, so every byte is flushed before the tool reads the
    // file.
    size_t copies = 0;
    {
        std::ofstream out(longStream, std::ios::binary);
        // Whole copies are appended until at least 40 MiB (41943040 bytes), so the long run must
        // report exactly 75 frames per copy.
        for (; copies * sample.size() < (size_t{40} << 20); ++copies)
            out.write(reinterpret_cast<const char*>(sample.data()), static_cast<std::streamsize>(sample.size()));
    }
    RunOptions options;
    // A 1 MB quarantine keeps ASan from holding freed memory, so peak RSS reflects memory in use.
    options.smallAsanQuarantine = true;
    const RunResult shortRun = RunTool({ToolPath(), "--quiet", "--key", kPublicKey, kH264Sample}, options);
    const RunResult longRun = RunTool({ToolPath(), "--quiet", "--key", kPublicKey, longStream}, options);
    ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
    EXPECT_EQ(longRun.out, "frames " + std::to_string(75 * copies) + ", with metadata " + std::to_string(75 * copies) +
                               ", signed " + std::to_string(75 * copies) + ", verified " + std::to_string(75 * copies) +
                               ", failed 0, malformed 0\n");
    const long streamKiB = static_cast<long>(copies * sample.size() / 1024);
    // Printed for information only; the check is below.
    std::printf("peak memory: %ld KiB for %zu bytes, %ld KiB for a %ld KiB stream\n", shortRun.maxRssKiB, sample.size(),
                longRun.maxRssKiB, streamKiB);
    // The reader holds the frame being delimited and a chunk or two of the input.
    EXPECT_LT(longRun.maxRssKiB, shortRun.maxRssKiB + 8 * 1024);
}

TEST(MetascopeToolTest, RenderWritesAPicturePerFrameOfThePictureSize)
{
    TempDir dir;
    const std::string pictures = dir / "pictures/h264"; // made by the tool, parents included
    const RunResult run = RunTool({ToolPath(), "--quiet", "--render", pictures, kH264Sample});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const int frame : {0, 74})
    {
        char name[32];
        // Six-digit zero-padded indices: frame-000000.png to frame-000074.png.
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        const Bytes png = ReadFile(pictures + name);
        // 24 bytes reach the end of the height field.
        ASSERT_GE(png.size(), 24u) << name;
        // PNG signature, then the IHDR chunk with the width and height, big-endian.
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
        // Width sits at 16 and height at 20: the 8-byte signature, then the chunk's 4-byte length
        // and 4-byte type.
        const auto be32 = [&](size_t at)
        { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
        EXPECT_EQ(be32(16), 320);
        EXPECT_EQ(be32(20), 240);
    }
    // Index 75 is one past the last of the 75 frames.
    std::ifstream past(pictures + "/frame-000075.png");
    EXPECT_FALSE(past.good()) << "one picture per frame, no more";

    WriteFile(dir / "file", Bytes{1});
    // dir/file is a regular file, so no directory can be made under it.
    const RunResult bad = RunTool({ToolPath(), "--quiet", "--render", dir / "file/pictures", kH264Sample});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("cannot make the picture directory"), std::string::npos) << bad.err;
}
