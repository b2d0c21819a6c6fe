// metascope-writer as a camera vendor or tester uses it, checked through metascope: what
// the scene says is what every frame carries, and the signatures verify.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestData.h"
#include "ToolRun.h"

using nlohmann::json;

namespace
{

// One object walking east for ten frames, then standing still; a day boundary at frame 1.
const char* const kScene = R"({
  "start": "2020-02-29T23:59:59.9Z", "rate": 10, "offsetMinutesA": 30, "offsetMinutesB": -90,
  "motion": {"columns": 4, "rows": 3},
  "drawings": [{"type": "line", "id": 9, "points": [[0, 0], [10000, 10000]], "color": 14}],
  "objects": [{"id": 7, "objectType": 2, "color": "teal", "size": [200, 200], "label": "obj {id} f{frame}",
               "path": [{"frame": 0, "at": [1000, 1000]}, {"frame": 9, "at": [1900, 1000]}], "repeat": false}]
})";

// Packet count the manifest lists for a test stream; an unknown file records a failure and returns
// 0.
size_t PacketCount(const std::string& file)
{
    const std::vector<unsigned char> text = ReadTestData("media/manifest.json");
    const json manifest = json::parse(text.begin(), text.end());
    for (const json& stream : manifest["streams"])
        if (stream["file"] == file)
            return stream["packets"].size();
    ADD_FAILURE() << file;
    return 0;
}

} // namespace

class WriterToolTest : public testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test gets its own directory with the
    // scene and a fresh 1024-bit key pair: private.txt for the writer, public.txt for metascope.
    void SetUp() override
    {
        WriteFile(_dir / "scene.json", kScene);
        const RunResult keygen =
            RunTool({WriterPath(), "keygen", "--bits", "1024", _dir / "private.txt", _dir / "public.txt"});
        ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    }

    // Constructed before SetUp, removed with everything in it when the test ends.
    TempDir _dir;
};

TEST_F(WriterToolTest, EveryFrameCarriesTheSceneAndVerifies)
{
    struct Case
    {
        std::string input;
        std::string hash;
        std::string signedFrom;
    } cases[] = {{"h264-stream.264", "SHA256", "frame"},
                 {"h264-baseline.264", "CRC32", "frame"},
                 {"mpeg4-stream.m4v", "MD5", "picture"},
                 {"mpeg4-xvid-16fps.m4v", "RMD160", "frame"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        const std::string output = _dir / ("out-" + c.input);
        const RunResult write =
            RunTool({WriterPath(), "write", "--scene", _dir / "scene.json", "--key", _dir / "private.txt", "--hash",
                     c.hash, "--mpeg4-signed-from", c.signedFrom, TestDataPath("media/" + c.input), output});
        ASSERT_EQ(write.exitCode, 0) << write.err;

        const RunResult run = RunTool({ToolPath(), "--json", "--key", _dir / "public.txt", output});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<json> frames = FrameRecords(run.out);
        // One frame record per packet in the manifest.
        ASSERT_EQ(frames.size(), PacketCount(c.input));
        for (size_t i = 0; i < frames.size(); ++i)
        {
            SCOPED_TRACE(i);
            const json& f = frames[i];
            EXPECT_EQ(f["signature"]["result"], "verified");
            EXPECT_EQ(f["signature"]["hash"], c.hash);
            const json& t = f["timestamp"];
            EXPECT_EQ(t["offsetMinutesA"], 30);
            EXPECT_EQ(t["offsetMinutesB"], -90);
            if (i < 2)
            {
                // Frame 0 sits at the scene's 23:59:59.9 on 29 February; at rate 10, frame 1 comes
                // 0.1 s later, on 1 March.
                EXPECT_EQ(t["utc"], i == 0 ? "2020-02-29T23:59:59.900000Z" : "2020-03-01T00:00:00.000000Z");
            }
            EXPECT_EQ(t["seconds"].get<int64_t>() * 1000000 + t["microseconds"].get<int64_t>(),
                      int64_t{1583020799} * 1000000 + 900000 + int64_t(i) * 100000);
            EXPECT_EQ(f["motion"], json::parse(R"({"columns": 4, "rows": 3, "cells": [[0, 0]]})"));

            const json& d = f["drawings"];
            // Four drawings, in order: the scene's line, the object's track, its label text and
            // its arrow.
            ASSERT_EQ(d.size(), 4u);
            EXPECT_EQ(d[0]["type"], "LINE");
            // The scene's color number 14 is reported as WHITE.
            EXPECT_EQ(d[0]["drawColorName"], "WHITE");
            // The path goes from 1000 at frame 0 to 1900 at frame 9, 100 per frame, and with
            // repeat false it holds at 1900 afterwards; frame 4 gives 1400.
            const int x = 1000 + 100 * int(std::min<size_t>(i, 9));
            EXPECT_EQ(d[1]["type"], "TRACK");
            EXPECT_EQ(d[1]["objectId"], 7);
            EXPECT_EQ(d[1]["objectType"], 2);
            EXPECT_EQ(d[1]["drawColorName"], "TEAL");
            // A 200 by 200 box around (x, 1000): frame 4 gives [[1300,900],[1500,1100]].
            EXPECT_EQ(d[1]["points"],
                      json::parse("[[" + std::to_string(x - 100) + ",900],[" + std::to_string(x + 100) + ",1100]]"));
            // {id} and {frame} are filled in: frame 3 reads "obj 7 f3".
            EXPECT_EQ(d[2]["text"], "obj 7 f" + std::to_string(i));
            EXPECT_EQ(d[3]["type"], "ARROW");
            EXPECT_EQ(d[3]["points"][0][0], x);
            // EAST while the object moves, NO_DIRECTION from frame 9, where it stands still.
            EXPECT_EQ(d[3]["direction"], i < 9 ? "EAST" : "NO_DIRECTION");
        }
    }
}

TEST_F(WriterToolTest, WithoutAKeyFramesAreUnsignedAndFailOnlyWhenAKeyIsGiven)
{
    const std::string output = _dir / "unsigned.264";
    // No scene and no key: every frame still carries metadata, but none is signed.
    ASSERT_EQ(RunTool({WriterPath(), "write", TestDataPath("media/h264-stream.264"), output}).exitCode, 0);

    const RunResult plain = RunTool({ToolPath(), "--json", output});
    EXPECT_EQ(plain.exitCode, 0);
    const json summary = SummaryRecord(plain.out);
    EXPECT_EQ(summary["withMetadata"], 60);
    EXPECT_EQ(summary["signed"], 0);
    EXPECT_EQ(FrameRecords(plain.out)[0]["signature"]["result"], "none");

    const RunResult checked = RunTool({ToolPath(), "--quiet", "--key", _dir / "public.txt", output});
    // Given a key, each unsigned frame counts as failed, and the exit status is 1.
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_EQ(checked.out, "frames 60, with metadata 60, signed 0, verified 0, failed 60, malformed 0\n");
}

TEST_F(WriterToolTest, ABadSceneOrKeyIsRefusedWithOneLine)
{
    // Each bad scene must be refused with exit 2 and one line on standard error that names the
    // offending field.
    struct Case
    {
        const char* scene;
        const char* message;
    } cases[] = {
        {"{", "is not JSON"},
        {R"({"start": "yesterday"})", "start"},
        {R"({"drawings": [{"type": "circle"}]})", "drawings[0].type"},
        {R"({"drawings": [{"type": "line", "points": [[0, 0]]}]})", "drawings[0].points"},
        {R"({"drawings": [{"type": "text", "points": [[0, 0]], "color": "PINK"}]})", "drawings[0].color"},
        {R"({"objects": [{"id": 1}]})", "objects[0].path"},
        {R"({"objects": [{"path": [{"frame": 0, "at": [0, 40000]}]}]})", "16-bit"},
        {R"({"motion": {"columns": 0}})", "motion.columns"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        WriteFile(_dir / "bad.json", c.scene);
        const RunResult run = RunTool({WriterPath(), "write", "--scene", _dir / "bad.json",
                                       TestDataPath("media/h264-stream.264"), _dir / "out.264"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }

    const RunResult publicKeyAsPrivate = RunTool(
        {WriterPath(), "write", "--key", _dir / "public.txt", TestDataPath("media/h264-stream.264"), _dir / "out.264"});
    // The public key file is given where the private key belongs; a private key needs three lines.
    EXPECT_EQ(publicKeyAsPrivate.exitCode, 2);
    EXPECT_NE(publicKeyAsPrivate.err.find("needs three lines"), std::string::npos) << publicKeyAsPrivate.err;
}

TEST_F(WriterToolTest, KeysMadeByOpensslWorkThroughTheConversionScript)
{
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl is not installed";
    const std::string pem = _dir / "key.pem", publicPem = _dir / "public.pem";
    // Run through /usr/bin/env because RunTool's execv takes a path, not a command name.
    ASSERT_EQ(RunTool({"/usr/bin/env", "openssl", "genrsa", "-out", pem, "2048"}).exitCode, 0);
    ASSERT_EQ(RunTool({"/usr/bin/env", "openssl", "rsa", "-in", pem, "-pubout", "-out", publicPem}).exitCode, 0);

    const std::string script = SourcePath("scripts/key-from-openssl");
    const RunResult privateKey = RunTool({"/bin/bash", script, pem});
    const RunResult publicKey = RunTool({"/bin/bash", script, "--public", publicPem});
    ASSERT_EQ(privateKey.exitCode, 0) << privateKey.err;
    ASSERT_EQ(publicKey.exitCode, 0) << publicKey.err;
    // The converted private key must be three lines, the form the writer reads.
    EXPECT_EQ(std::count(privateKey.out.begin(), privateKey.out.end(), '\n'), 3);
    WriteFile(_dir / "converted-private.txt", privateKey.out);
    WriteFile(_dir / "converted-public.txt", publicKey.out);

    // The public half the writer derives from the converted private key is the converted public key.
    ASSERT_EQ(RunTool({WriterPath(), "public", _dir / "converted-private.txt", _dir / "derived.txt"}).exitCode, 0);
    const std::vector<unsigned char> derived = ReadFile(_dir / "derived.txt");
    EXPECT_EQ(std::string(derived.begin(), derived.end()), publicKey.out);

    const std::string output = _dir / "signed.m4v";
    ASSERT_EQ(RunTool({WriterPath(), "write", "--key", _dir / "converted-private.txt",
                       TestDataPath("media/mpeg4-stream.m4v"), output})
                  .exitCode,
              0);
    const RunResult run = RunTool({ToolPath(), "--quiet", "--key", _dir / "converted-public.txt", output});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // All 60 frames of the stream signed with the converted key verify with the converted public
    // key.
    EXPECT_EQ(run.out, "frames 60, with metadata 60, signed 60, verified 60, failed 0, malformed 0\n");
}
