/*
 * Runs the built tools in a forked child and hands the tests what the child printed. RunTool
 * redirects the child's standard streams to files in a fresh TempDir, or to /dev/null and a
 * caller's file as RunOptions asks. It waits with wait4 to get the exit status and peak memory,
 * and only then reads the files back. JsonLines, FrameRecords and SummaryRecord parse the tool's
 * --json output line by line. ReadFile and WriteFile record a gtest failure instead of throwing
 * when a file can't be used.
 */
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace
{

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string ToolPath()
{
    // A compile-time macro, so the path is fixed when the tests are built.
    return METASCOPE_TOOL;
}

std::string WriterPath()
{
    return METASCOPE_WRITER;
}

std::string SourcePath(const std::string& relative)
{
    return std::string(METASCOPE_SOURCE_DIR) + "/" + relative;
}

TempDir::TempDir()
{
    std::random_device random;
    _path = std::filesystem::temp_directory_path() / ("metascope-tool-test-" + std::to_string(random()));
    std::filesystem::create_directories(_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(_path, ignored);
}

RunResult RunTool(const std::vector<std::string>& args, const RunOptions& options)
{
    TempDir dir;
    // The TempDir lives until the captured files have been read back below.
    const std::string outPath = options.stdoutPath.empty() ? dir / "stdout" : options.stdoutPath;
    const std::string errPath = dir / "stderr";

    const pid_t child = fork();
    if (child == 0)
    {
        const int in = open(options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (options.smallAsanQuarantine)
        {
            const char* current = std::getenv("ASAN_OPTIONS");
            // Appended after any ASAN_OPTIONS already set, so the other options stay in effect for
            // the child.
            const std::string asan = std::string(current ? current : "") + ":quarantine_size_mb=1";
            setenv("ASAN_OPTIONS", asan.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so args[0] must be a path; tests run openssl as /usr/bin/env
        // openssl for this reason.
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    EXPECT_GT(child, 0) << "fork failed";
    if (child <= 0)
        return result;
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    // A child killed by a signal reports 128 plus the signal number, so SIGSEGV (11) gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.maxRssKiB = usage.ru_maxrss;
    // With stdoutPath set, RunResult::out stays empty.
    if (options.stdoutPath.empty())
        result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
}

std::vector<nlohmann::json> JsonLines(const std::string& text)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<nlohmann::json> FrameRecords(const std::string& text)
{
    std::vector<nlohmann::json> frames;
    for (nlohmann::json& line : JsonLines(text))
        if (line["record"] == "frame")
            frames.push_back(std::move(line));
    return frames;
}

nlohmann::json SummaryRecord(const std::string& text)
{
    const std::vector<nlohmann::json> lines = JsonLines(text);
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return nlohmann::json::object();
    // The summary is expected to be the last line printed.
    EXPECT_EQ(lines.back()["record"], "summary");
    return lines.back();
}

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened records a failure and yields an empty vector.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}

void WriteFile(const std::string& path, const std::string& text)
{
    WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}
