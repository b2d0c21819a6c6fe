#ifndef TESTS_TOOLS_TOOLRUN_H
#define TESTS_TOOLS_TOOLRUN_H

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

// Runs the built tools as a user does, and the temporary files the tests hand them.

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
    long maxRssKiB = 0; // peak resident memory of the child
};

struct RunOptions
{
    std::string stdinPath;            // empty: /dev/null
    std::string stdoutPath;           // empty: captured into RunResult::out
    bool smallAsanQuarantine = false; // freed memory is not held back (for memory measurements)
};

RunResult RunTool(const std::vector<std::string>& args, const RunOptions& options = {});

std::string ToolPath();   // metascope
std::string WriterPath(); // metascope-writer
std::string SourcePath(const std::string& relative);

// The JSON Lines the tool printed.
std::vector<nlohmann::json> JsonLines(const std::string& text);
// The lines that describe frames, and the summary line.
std::vector<nlohmann::json> FrameRecords(const std::string& text);
nlohmann::json SummaryRecord(const std::string& text);

// A directory removed with everything in it when the test ends.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

std::vector<unsigned char> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
void WriteFile(const std::string& path, const std::string& text);

#endif
