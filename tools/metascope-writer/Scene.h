#ifndef METASCOPE_WRITER_SCENE_H
#define METASCOPE_WRITER_SCENE_H

#include "FrameWriter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace MetaScopeWriter
{

// A description that cannot be used; the message names the field.
class SceneError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the writer puts into each frame: a timestamp that advances with the frame rate, a
// motion grid lit where the tracked objects are, the scene's fixed drawings and, for every
// tracked object, its box, label and direction arrow at its place on its path.
//
// Described in JSON (README, "The metadata writer"):
//   {"start": "2024-05-01T12:00:00Z", "rate": 25, "offsetMinutesA": -60, "offsetMinutesB": 0,
//    "motion": {"columns": 16, "rows": 12},
//    "drawings": [{"type": "line", "id": 20, "points": [[500, 9000], [9500, 9000]], "color": "CYAN"}, ...],
//    "objects": [{"id": 1, "objectType": 1, "color": "GREEN", "size": [1400, 2600], "label": "person {id}",
//                 "arrow": true, "path": [{"frame": 0, "at": [1000, 6000]}, {"frame": 74, "at": [8500, 5000]}],
//                 "repeat": true}, ...]}
// Texts may hold {frame} (the frame number), {time} (the frame's UTC time of day) and {id}.
class Scene
{
public:
    // Throws SceneError.
    static Scene Parse(const nlohmann::json& description);
    // The scene the samples use when none is given.
    static const char* DemoDescription();

    // The rate the description gives, or 0 when it leaves it to the stream.
    double Rate() const { return _rate; }
    // Used when the description gives no rate: the stream's own, else 25.
    void SetStreamRate(double rate);

    // The sections of frame `index` (counted from 0): timestamp, motion (when the scene has
    // a grid) and drawings (when there is anything to draw).
    std::vector<FrameWriter::Section> Sections(uint64_t index) const;

private:
    struct Keyframe
    {
        uint64_t frame;
        double x;
        double y;
    };
    struct TrackedObject
    {
        uint8_t id = 0;
        uint8_t objectType = 0;
        uint8_t color = 2;
        uint8_t labelColor = 14;
        uint8_t arrowColor = 4;
        int width = 1000;
        int height = 1000;
        std::string label;
        bool arrow = true;
        bool repeat = true;
        std::vector<Keyframe> path;

        std::pair<double, double> At(uint64_t frame) const;
    };
    struct Drawing
    {
        FrameWriter::PrimitiveType type;
        uint8_t id = 0;
        std::vector<std::pair<int16_t, int16_t>> points;
        uint8_t color = 0;
        uint8_t fill = 0;
        uint8_t direction = 8;
        uint8_t objectType = 0;
        std::string text;
    };

    std::string Expand(const std::string& text, uint64_t frame, uint8_t id) const;
    void FrameTime(uint64_t frame, uint32_t& seconds, uint32_t& micros) const;

    int64_t _startSeconds = 0;
    uint32_t _startMicros = 0;
    double _rate = 0.0;
    double _effectiveRate = 25.0;
    int16_t _offsetA = 0;
    int16_t _offsetB = 0;
    uint8_t _columns = 0;
    uint8_t _rows = 0;
    std::vector<Drawing> _drawings;
    std::vector<TrackedObject> _objects;
};

} // namespace MetaScopeWriter

#endif
