/*
 * Extends the console reporter to record each successful run's adjusted CPU time under its run
 * name. After the usual table, it prints, for each configured pair, a kind's time divided by its
 * baseline kind's time on the same case. The ratios are computed in Finalize, after every run has
 * passed through ReportRuns.
 */
#ifndef BENCH_RATIOREPORTER_H
#define BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Console output plus, at the end, each measurement's CPU time divided by its baseline's.
// Benchmarks are named "<kind>/<case>"; a pair {kind, baselineKind} compares
// "<kind>/<case>" with "<baselineKind>/<case>" (medians when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : _pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            // Plain iterations are stored by run name. Of the aggregates, only the median is kept,
            // so mean and stddev rows never enter a ratio. A later run with the same name replaces
            // the earlier one.
            if (run.run_type == Run::RT_Iteration)
                _times[run.run_name.str()] = run.GetAdjustedCPUTime();
            else if (run.aggregate_name == "median")
                _medians[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Medians take over as soon as any exist. With --benchmark_repetitions every ratio
        // compares medians; without it, every ratio compares the single iteration times.
        const auto& times = _medians.empty() ? _times : _medians;
        std::printf("\nRatio to the baseline (CPU time%s, lower is better):\n", _medians.empty() ? "" : ", medians");
        for (const auto& [name, time] : times)
        {
            const size_t slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            for (const auto& [kind, baselineKind] : _pairs)
            {
                // The prefix must equal kind exactly: with kind "parse", the name "parse2/x" fails
                // the size check. The baseline is found by swapping the prefix, so with the pair
                // {parse, memcpy}, "parse/1080p-I" looks up "memcpy/1080p-I".
                if (name.compare(0, slash, kind) != 0 || slash != kind.size())
                    continue;
                const auto baseline = times.find(baselineKind + name.substr(slash));
                // A baseline that did not run, or that has zero time, prints no line instead of
                // dividing by zero.
                if (baseline != times.end() && baseline->second > 0)
                    std::printf("  %-50s %6.2fx  (baseline %s)\n", name.c_str(), time / baseline->second,
                                baselineKind.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> _pairs;
    std::map<std::string, double> _times;
    std::map<std::string, double> _medians;
};

#endif
