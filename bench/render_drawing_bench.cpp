// RenderDrawingData over a busy frame (200 primitives, 32 of them tracked objects with
// full trails) through a host whose drawing operations do nothing, against a baseline
// that only walks the same primitives. The ratio is what rendering costs on top of
// decoding.
#include <MetaScope/DrawingData.h>
#include <MetaScope/MetaDataRenderer.h>

#include <benchmark/benchmark.h>

#include "FrameWriter.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

using MetaScope::_COLOR;
using MetaScope::_VERTEX;
using P = MetaScope::DrawingPrimitive;
using Bytes = FrameWriter::Bytes;

// kPrimitives is the total. The first kTracked of them are tracked objects, and the rest cycle
// through five other kinds.
constexpr int kPrimitives = 200;
constexpr int kTracked = 32;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Every draw call returns at once, so the timed cost is the renderer's own work before it calls
// the host. DrawPolygon receives its points by value, and DoNotOptimize on them keeps that vector
// from being dropped.
class NullRenderer : public MetaScope::MetaDataRenderer
{
public:
    void DrawLine(const _VERTEX&, const _VERTEX&, _COLOR) override {}
    void DrawRectangle(const _VERTEX&, const _VERTEX&, _COLOR, bool) override {}
    void DrawPolygon(std::vector<_VERTEX> points, _COLOR, _COLOR, bool) override
    {
        benchmark::DoNotOptimize(points.data());
    }
    void DrawText(const Bedrock::XString&, const _VERTEX&, _COLOR) override {}
};

// The frame as the camera sends it at `step` (objects move 250 units a step, so every
// report stores a trail point).
Bytes Frame(int step)
{
    namespace FW = FrameWriter;
    std::vector<FW::Primitive> primitives;
    for (int id = 0; id < kTracked; ++id)
    {
        // Objects sit on an 8 by 4 grid, spaced 1200 apart in x and 2400 in y, and shift 250 per
        // step, wrapping at 1000 in x and 2000 in y. For example, id 9 at step 5 is at x 100 +
        // 1200 + 250 = 1550 and y 100 + 2400 + 1250 = 3750.
        const auto x = static_cast<int16_t>(100 + (id % 8) * 1200 + (step * 250) % 1000);
        const auto y = static_cast<int16_t>(100 + (id / 8) * 2400 + (step * 250) % 2000);
        primitives.push_back(FW::Track(static_cast<uint8_t>(id), {x, y},
                                       {static_cast<int16_t>(x + 600), static_cast<int16_t>(y + 900)},
                                       static_cast<uint8_t>(id % 16), 0));
    }
    for (int i = kTracked; i < kPrimitives; ++i)
    {
        const auto id = static_cast<uint8_t>(i);
        // Positions are scattered by multipliers 37 and 53 modulo 9000. For example, i = 40 gives
        // x 1480 and y 2120, and since i % 5 = 0 it becomes a line.
        const auto x = static_cast<int16_t>((i * 37) % 9000);
        const auto y = static_cast<int16_t>((i * 53) % 9000);
        const auto at = [&](int dx, int dy) {
            return std::pair<int16_t, int16_t>{static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy)};
        };
        // Over i = 32 to 199, this gives 33 lines, 33 polygons, and 34 each of filled polygons,
        // texts and arrows, 168 in all.
        switch (i % 5)
        {
        case 0:
            primitives.push_back(FW::Line(id, at(0, 0), at(800, 300), P::RED));
            break;
        case 1:
            primitives.push_back(FW::Polygon(id, {at(0, 0), at(900, 0), at(900, 700), at(0, 700)}, P::CYAN));
            break;
        case 2:
            primitives.push_back(FW::FilledPolygon(id, {at(0, 0), at(500, 900), at(1000, 0)}, P::WHITE, P::NAVY));
            break;
        case 3:
            primitives.push_back(FW::Text(id, at(0, 0), "Zone A", P::GREEN));
            break;
        default:
            primitives.push_back(FW::Arrow(id, at(0, 0), static_cast<uint8_t>(i % 8), P::ORANGE));
            break;
        }
    }
    return FW::DrawingPayload(primitives);
}

// The walk baseline uses the last of these steps (59), so both benchmarks see the same primitives.
constexpr int kWarmUpSteps = 60;

// Each warm-up frame is set and rendered, which builds up the renderer's state over 60 steps. The
// timed loop then re-renders without new data, so each call costs rendering alone.
void BM_RenderDrawingData(benchmark::State& state)
{
    NullRenderer renderer;
    // Trails at their longest: 50 stored points each.
    for (int step = 0; step < kWarmUpSteps; ++step)
    {
        Bytes frame = Frame(step);
        renderer.SetDrawingData(frame.data(), static_cast<unsigned int>(frame.size()));
        renderer.RenderDrawingData(kWidth, kHeight);
    }
    for (auto _ : state)
        renderer.RenderDrawingData(kWidth, kHeight);
    // Items are calls, so the console's items/s reads as renders per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_WalkPrimitivesBaseline(benchmark::State& state)
{
    Bytes frame = Frame(kWarmUpSteps - 1);
    MetaScope::DrawingData drawing;
    drawing.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
    int count = 0;
    for (auto _ : state)
    {
        // ResetPosition rewinds the walk, so every pass reads all primitives from the start
        // instead of finding the end at once.
        drawing.ResetPosition();
        count = 0;
        while (Bedrock::XRef<P> primitive = drawing.GetNextPrimitive())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    // Checked after timing: any count other than kPrimitives marks the run as failed. The reporter
    // then does not record it, and main prints no ratio.
    if (count != kPrimitives)
        state.SkipWithError("the payload does not hold the expected primitives");
    state.SetItemsProcessed(state.iterations());
}

// Registration order sets the run order, so the baseline runs first.
BENCHMARK(BM_WalkPrimitivesBaseline);
BENCHMARK(BM_RenderDrawingData);

// Prints the usual table and keeps each benchmark's CPU time per call for the ratio (steadier than
// wall time on a shared machine).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // CPU nanoseconds per call, keyed by benchmark name. GetAdjustedCPUTime is in the run's time
    // unit, so dividing by that unit's multiplier gives seconds, and multiplying by 1e9 gives
    // nanoseconds; 2.5 µs gives 2500.
    std::map<std::string, double> nanosPerCall;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Only plain iterations without error are kept; a later run with the same name replaces
        // the earlier one.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nanosPerCall[run.benchmark_name()] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // If either benchmark was filtered out or failed, the program ends with status 0 after the
    // table.
    const auto render = reporter.nanosPerCall.find("BM_RenderDrawingData");
    const auto walk = reporter.nanosPerCall.find("BM_WalkPrimitivesBaseline");
    if (render == reporter.nanosPerCall.end() || walk == reporter.nanosPerCall.end())
        return 0;
    // 1e9 divided by nanoseconds per call gives calls per second. The ratio is render time over
    // walk time, so 3.00 means one render costs three walks.
    std::printf("\nRenderDrawingData (%d primitives, %d tracked objects): %.0f calls/s\n", kPrimitives, kTracked,
                1e9 / render->second);
    std::printf("Baseline, walking the same primitives:               %.0f passes/s\n", 1e9 / walk->second);
    std::printf("Ratio render / walk (time per call):                 %.2f\n", render->second / walk->second);
    return 0;
}
