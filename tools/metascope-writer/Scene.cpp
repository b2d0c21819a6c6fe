/*
 * Turns a JSON scene description into the metadata sections written with each video frame. Parse
 * checks the description and stores the settings, static drawings and tracked objects whose
 * positions follow keyframed paths; its checks throw SceneError naming a path such as
 * drawings[2].color. SetStreamRate can supply a frame rate when the description gives none. For
 * each frame index, Sections computes the frame's time and interpolates every object's position.
 * It then emits a timestamp section, a motion section with cells lit under the objects' boxes, and
 * a drawing section with the static drawings plus a box, label and arrow per object.
 */
#include "Scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace MetaScopeWriter
{

using FrameWriter::Section;
using nlohmann::json;

namespace
{

// A colour's number is its index here.
constexpr const char* kColorNames[] = {"RED",  "BLUE",  "GREEN",  "MAGENTA", "ORANGE", "CYAN",  "DARK_GREEN", "MAROON",
                                       "NAVY", "OLIVE", "PURPLE", "GREY",    "TEAL",   "BLACK", "WHITE",      "SILVER"};
// Index 8, NO_DIRECTION, is the default for drawings and the value given to objects that are not
// moving.
constexpr const char* kDirectionNames[] = {"NORTH",      "NORTH_EAST", "EAST",       "SOUTH_EAST",  "SOUTH",
                                           "SOUTH_WEST", "WEST",       "NORTH_WEST", "NO_DIRECTION"};

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw SceneError(where + ": " + what);
}

// A name from `names` or its number.
template <size_t N>
uint8_t Named(const json& value, const char* const (&names)[N], const std::string& where)
{
    // Integers from 0 to 255 pass through unchanged, even past the number of names. Strings match
    // without regard to case and with '-' read as '_', so "dark-green" gives 6. Anything else,
    // including fractional numbers, ends in Fail.
    if (value.is_number_integer())
    {
        const int64_t n = value.get<int64_t>();
        if (n < 0 || n > 255)
            Fail(where, "must be 0 to 255");
        return static_cast<uint8_t>(n);
    }
    if (value.is_string())
    {
        std::string text = value.get<std::string>();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return c == '-' ? '_' : static_cast<char>(std::toupper(c)); });
        for (size_t i = 0; i < N; ++i)
            if (text == names[i])
                return static_cast<uint8_t>(i);
    }
    Fail(where, "unknown value " + value.dump());
}

// A missing key yields `fallback` without a range check, so a caller can pass a fallback outside
// [low, high] to detect absence, as the path parser does with -1.
int64_t Integer(const json& object, const char* key, int64_t fallback, int64_t low, int64_t high,
                const std::string& where)
{
    if (!object.contains(key))
        return fallback;
    const json& value = object[key];
    if (!value.is_number_integer())
        Fail(where + "." + key, "must be an integer");
    const int64_t n = value.get<int64_t>();
    if (n < low || n > high)
        Fail(where + "." + key, "must be " + std::to_string(low) + " to " + std::to_string(high));
    return n;
}

std::pair<int16_t, int16_t> Point(const json& value, const std::string& where)
{
    // The range is checked before rounding to the nearest integer, so 32767.4 is accepted and
    // becomes 32767.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        Fail(where, "a point is [x, y]");
    const double x = value[0].get<double>(), y = value[1].get<double>();
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        Fail(where, "coordinates are 16-bit (10000 is the full width or height)");
    return {static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y))};
}

// "2024-05-01T12:00:00Z" or with a fraction, "2024-05-01T12:00:00.040Z".
void ParseUtc(const std::string& text, int64_t& seconds, uint32_t& micros)
{
    int y, mo, d, h, mi, s, consumed = 0;
    // %n records how many characters the six fields used, so the fraction and zone suffix can be
    // examined separately.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6)
        Fail("start", "expected UTC time such as 2024-05-01T12:00:00Z");
    std::string rest = text.substr(static_cast<size_t>(consumed));
    micros = 0;
    if (!rest.empty() && rest[0] == '.')
    {
        // Fraction digits are padded or cut to six: .04 gives 40000 µs, .1234567 gives 123456, and
        // a bare dot gives 0.
        size_t digits = 1;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
            ++digits;
        std::string fraction = rest.substr(1, digits - 1);
        fraction.resize(6, '0');
        micros = static_cast<uint32_t>(std::stoul(fraction.substr(0, 6)));
        rest = rest.substr(digits);
    }
    if (rest != "Z")
        Fail("start", "the time must be UTC, ending in Z");
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // year_month_day::ok rejects dates such as February 30, and second 60 is refused.
    if (!date.ok() || h > 23 || mi > 59 || s > 59)
        Fail("start", "not a valid date and time");
    // Days since 1970 times 86400, plus the time of day: 2024-05-01T12:00:00Z gives 1714564800.
    seconds = sys_days{date}.time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + s;
    if (seconds < 0 || seconds > std::numeric_limits<uint32_t>::max())
        Fail("start", "must lie between 1970 and 2106");
}

void Replace(std::string& text, const std::string& key, const std::string& value)
{
    // Each new search starts after the inserted value, so a value that contains the key is not
    // expanded again.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

} // namespace

const char* Scene::DemoDescription()
{
    // A ready-made scene using the {time}, {frame} and {id} placeholders. Every object path ends
    // at frame 74, so with repeat each one loops every 75 frames.
    return R"({
  "start": "2024-05-01T12:00:00Z",
  "rate": 25,
  "offsetMinutesA": -60,
  "offsetMinutesB": 0,
  "motion": {"columns": 16, "rows": 12},
  "drawings": [
    {"type": "line", "id": 20, "points": [[500, 9200], [9500, 9200]], "color": "CYAN"},
    {"type": "polygon", "id": 21, "points": [[600, 4200], [4400, 3800], [4800, 8800], [800, 8800]], "color": "BLUE"},
    {"type": "filled-polygon", "id": 22, "points": [[7800, 7800], [9400, 7800], [9400, 9000], [7800, 9000]],
     "color": "ORANGE", "fill": "MAROON"},
    {"type": "text", "id": 23, "points": [[300, 600]], "text": "Camera 1 {time} #{frame}", "color": "WHITE"},
    {"type": "arrow", "id": 24, "points": [[5000, 9200]], "direction": "EAST", "color": "MAGENTA"}
  ],
  "objects": [
    {"id": 1, "objectType": 1, "color": "GREEN", "size": [1200, 3000], "label": "person {id}",
     "path": [{"frame": 0, "at": [1500, 6200]}, {"frame": 74, "at": [8500, 5600]}], "repeat": true},
    {"id": 2, "objectType": 2, "color": "RED", "size": [2600, 1600], "label": "car {id}",
     "path": [{"frame": 0, "at": [8600, 2400]}, {"frame": 49, "at": [3000, 3200]}, {"frame": 74, "at": [1800, 2200]}],
     "repeat": true},
    {"id": 3, "objectType": 3, "color": "SILVER", "size": [900, 900], "label": "object {id}", "arrowColor": "CYAN",
     "path": [{"frame": 0, "at": [6000, 1000]}, {"frame": 74, "at": [6600, 8000]}], "repeat": true}
  ]
})";
}

Scene Scene::Parse(const json& d)
{
    if (!d.is_object())
        Fail("scene", "must be a JSON object");
    Scene scene;
    scene._startSeconds = 1714564800; // 2024-05-01T12:00:00Z
    if (d.contains("start"))
    {
        if (!d["start"].is_string())
            Fail("start", "must be a text");
        ParseUtc(d["start"].get<std::string>(), scene._startSeconds, scene._startMicros);
    }
    if (d.contains("rate"))
    {
        // The negated test also rejects NaN; rates above 1000 fail too.
        if (!d["rate"].is_number() || !(d["rate"].get<double>() > 0) || d["rate"].get<double>() > 1000)
            Fail("rate", "must be a number of frames per second above 0");
        scene._rate = d["rate"].get<double>();
        // A rate from the description also becomes the effective rate, and SetStreamRate then
        // leaves it alone.
        scene._effectiveRate = scene._rate;
    }
    scene._offsetA = static_cast<int16_t>(Integer(d, "offsetMinutesA", 0, -32768, 32767, "scene"));
    scene._offsetB = static_cast<int16_t>(Integer(d, "offsetMinutesB", 0, -32768, 32767, "scene"));
    if (d.contains("motion"))
    {
        const json& m = d["motion"];
        // Both sizes default to 16 by 12 when a motion object omits them, and each must be 1 to
        // 255.
        scene._columns = static_cast<uint8_t>(Integer(m, "columns", 16, 1, 255, "motion"));
        scene._rows = static_cast<uint8_t>(Integer(m, "rows", 12, 1, 255, "motion"));
    }

    const json drawings = d.value("drawings", json::array());
    for (size_t i = 0; i < drawings.size(); ++i)
    {
        const json& p = drawings[i];
        const std::string where = "drawings[" + std::to_string(i) + "]";
        static const std::pair<const char*, FrameWriter::PrimitiveType> kTypes[] = {
            {"line", FrameWriter::kLine},
            {"polygon", FrameWriter::kPolygon},
            {"filled-polygon", FrameWriter::kFilledPolygon},
            {"text", FrameWriter::kText},
            {"track", FrameWriter::kTrack},
            {"arrow", FrameWriter::kArrow}};
        const std::string type = p.value("type", "");
        const auto found =
            std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& entry) { return type == entry.first; });
        if (found == std::end(kTypes))
            Fail(where + ".type", "one of line, polygon, filled-polygon, text, track, arrow");
        Drawing drawing;
        drawing.type = found->second;
        drawing.id = static_cast<uint8_t>(Integer(p, "id", 0, 0, 255, where));
        for (const json& point : p.value("points", json::array()))
            drawing.points.push_back(Point(point, where + ".points"));
        // Lines and tracks need exactly two points, text and arrows exactly one, and polygons at
        // least three, up to the 255 a primitive can hold.
        const size_t needed = drawing.type == FrameWriter::kLine || drawing.type == FrameWriter::kTrack   ? 2
                              : drawing.type == FrameWriter::kText || drawing.type == FrameWriter::kArrow ? 1
                                                                                                          : 3;
        if (drawing.points.size() < needed || drawing.points.size() > 255 ||
            ((needed <= 2) && drawing.points.size() != needed))
            Fail(where + ".points",
                 type + " takes " + (needed < 3 ? "exactly " : "at least ") + std::to_string(needed) + " point(s)");
        // Every drawing gets a colour, fill, direction and object type whether its type uses them
        // or not; the defaults are colour 0 and direction 8.
        drawing.color = Named(p.value("color", json(0)), kColorNames, where + ".color");
        drawing.fill = Named(p.value("fill", json(0)), kColorNames, where + ".fill");
        drawing.direction = Named(p.value("direction", json(8)), kDirectionNames, where + ".direction");
        drawing.objectType = static_cast<uint8_t>(Integer(p, "objectType", 0, 0, 3, where));
        drawing.text = p.value("text", "");
        scene._drawings.push_back(std::move(drawing));
    }

    const json objects = d.value("objects", json::array());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const json& o = objects[i];
        const std::string where = "objects[" + std::to_string(i) + "]";
        TrackedObject object;
        // Ids default to the object's position plus one, so the first object gets 1.
        object.id = static_cast<uint8_t>(Integer(o, "id", static_cast<int64_t>(i + 1), 0, 255, where));
        object.objectType = static_cast<uint8_t>(Integer(o, "objectType", 0, 0, 3, where));
        object.color = Named(o.value("color", json("GREEN")), kColorNames, where + ".color");
        object.labelColor = Named(o.value("labelColor", json("WHITE")), kColorNames, where + ".labelColor");
        object.arrowColor = Named(o.value("arrowColor", json("ORANGE")), kColorNames, where + ".arrowColor");
        if (o.contains("size"))
        {
            const auto [w, h] = Point(o["size"], where + ".size");
            if (w <= 0 || h <= 0)
                Fail(where + ".size", "width and height must be above 0");
            object.width = w;
            object.height = h;
        }
        object.label = o.value("label", "");
        object.arrow = o.value("arrow", true);
        object.repeat = o.value("repeat", true);
        for (const json& k : o.value("path", json::array()))
        {
            // -1 lies outside the allowed range and marks a missing frame, which the next line
            // rejects.
            const int64_t frame = Integer(k, "frame", -1, 0, std::numeric_limits<int32_t>::max(), where + ".path");
            if (frame < 0 || !k.contains("at"))
                Fail(where + ".path", "each point is {\"frame\": n, \"at\": [x, y]}");
            const auto [x, y] = Point(k["at"], where + ".path");
            object.path.push_back(Keyframe{static_cast<uint64_t>(frame), double(x), double(y)});
        }
        if (object.path.empty())
            Fail(where + ".path", "needs at least one point");
        // Sorting by frame lets At walk the keyframes in order, whatever order the description
        // used.
        std::sort(object.path.begin(), object.path.end(),
                  [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
        scene._objects.push_back(std::move(object));
    }
    return scene;
}

void Scene::SetStreamRate(double rate)
{
    // The stream's rate is taken only while the scene's own rate is not above zero, and 25 is used
    // when the given rate is not positive either.
    if (_rate <= 0)
        _effectiveRate = rate > 0 ? rate : 25.0;
}

std::pair<double, double> Scene::TrackedObject::At(uint64_t frame) const
{
    // With repeat and a last keyframe above 0, the frame wraps modulo last + 1: with last 74,
    // frame 75 becomes 0 and frame 100 becomes 25. Before the first keyframe and after the last,
    // the position holds still. Between two keyframes it is linear, so 1500 at frame 0 and 8500 at
    // frame 74 give 5000 at frame 37.
    const uint64_t last = path.back().frame;
    if (repeat && last > 0)
        frame %= last + 1;
    if (frame <= path.front().frame)
        return {path.front().x, path.front().y};
    for (size_t k = 1; k < path.size(); ++k)
    {
        if (frame <= path[k].frame)
        {
            const Keyframe& a = path[k - 1];
            const Keyframe& b = path[k];
            // b.frame exceeds a.frame here, because a frame equal to a.frame would have returned
            // at an earlier keyframe, so the divisor is never zero.
            const double t = double(frame - a.frame) / double(b.frame - a.frame);
            return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
    }
    return {path.back().x, path.back().y};
}

void Scene::FrameTime(uint64_t frame, uint32_t& seconds, uint32_t& micros) const
{
    // Elapsed time is the frame index over the effective rate, rounded to whole microseconds and
    // added to the start's microseconds before carrying into seconds. At 25 frames per second,
    // frame 30 adds 1200000 µs, which is one second and 200000 µs.
    const uint64_t elapsed = static_cast<uint64_t>(std::llround(double(frame) * 1e6 / _effectiveRate));
    const uint64_t total = uint64_t(_startMicros) + elapsed;
    seconds = static_cast<uint32_t>(uint64_t(_startSeconds) + total / 1000000);
    micros = static_cast<uint32_t>(total % 1000000);
}

std::string Scene::Expand(const std::string& text, uint64_t frame, uint8_t id) const
{
    std::string out = text;
    // Text without '{' is returned as it is.
    if (out.find('{') == std::string::npos)
        return out;
    uint32_t seconds, micros;
    FrameTime(frame, seconds, micros);
    char clock[16];
    // The UTC time of day of the frame: frame 25 of the demo gives 12:00:01.
    std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    Replace(out, "{frame}", std::to_string(frame));
    Replace(out, "{time}", clock);
    Replace(out, "{id}", std::to_string(id));
    // Cut to 255 bytes so FrameWriter::Text accepts the result.
    if (out.size() > 255)
        out.resize(255);
    return out;
}

std::vector<Section> Scene::Sections(uint64_t index) const
{
    using FrameWriter::Primitive;
    std::vector<Section> sections;
    uint32_t seconds, micros;
    // The timestamp section always comes first.
    FrameTime(index, seconds, micros);
    sections.push_back(
        Section{FrameWriter::kTimestampSection, FrameWriter::TimestampPayload(seconds, micros, _offsetA, _offsetB)});

    // Cells start unlit each frame; only this frame's boxes light them.
    std::vector<bool> cells(size_t(_columns) * _rows, false);
    std::vector<Primitive> primitives;
    for (const Drawing& d : _drawings)
    {
        switch (d.type)
        {
        case FrameWriter::kLine:
            primitives.push_back(FrameWriter::Line(d.id, d.points[0], d.points[1], d.color));
            break;
        case FrameWriter::kPolygon:
            primitives.push_back(FrameWriter::Polygon(d.id, d.points, d.color));
            break;
        case FrameWriter::kFilledPolygon:
            primitives.push_back(FrameWriter::FilledPolygon(d.id, d.points, d.color, d.fill));
            break;
        case FrameWriter::kText:
            primitives.push_back(FrameWriter::Text(d.id, d.points[0], Expand(d.text, index, d.id), d.color));
            break;
        case FrameWriter::kTrack:
            primitives.push_back(FrameWriter::Track(d.id, d.points[0], d.points[1], d.color, d.objectType));
            break;
        case FrameWriter::kArrow:
            primitives.push_back(FrameWriter::Arrow(d.id, d.points[0], d.direction, d.color));
            break;
        }
    }

    for (const TrackedObject& o : _objects)
    {
        // The box is centred on the interpolated position, the label sits 350 units above its top
        // edge, and every coordinate is clamped to 16 bits.
        const auto [x, y] = o.At(index);
        const auto clamp16 = [](double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); };
        const double left = x - o.width / 2.0, top = y - o.height / 2.0;
        const double right = x + o.width / 2.0, bottom = y + o.height / 2.0;
        primitives.push_back(FrameWriter::Track(o.id, {clamp16(left), clamp16(top)}, {clamp16(right), clamp16(bottom)},
                                                o.color, o.objectType));
        if (!o.label.empty())
            primitives.push_back(FrameWriter::Text(o.id, {clamp16(left), clamp16(top - 350)},
                                                   Expand(o.label, index, o.id), o.labelColor));
        if (o.arrow)
        {
            // The heading comes from where the object will be one frame later; moves of 0.5 units
            // or less count as standing still.
            const auto [nx, ny] = o.At(index + 1);
            uint8_t direction = 8; // standing still
            if (std::hypot(nx - x, ny - y) > 0.5)
            {
                // Clockwise from north (smaller y) in 45-degree steps.
                const double degrees = std::atan2(nx - x, -(ny - y)) * 180.0 / M_PI;
                // atan2(dx, -dy) gives 0 for north and 90 for east. Rounding to a 45-degree step
                // and wrapping into 0 to 7 maps -90 to 6 (WEST) and 180 to 4 (SOUTH).
                direction = static_cast<uint8_t>((std::lround(degrees / 45.0) % 8 + 8) % 8);
            }
            primitives.push_back(FrameWriter::Arrow(o.id, {clamp16(x), clamp16(y)}, direction, o.arrowColor));
        }
        // Light the motion cells the box covers.
        for (int row = 0; row < _rows; ++row)
        {
            // Cells split the 0 to 10000 space evenly, and the strict comparisons leave a cell
            // unlit when a box only touches its edge. With 16 columns each cell is 625 wide, so a
            // box from 900 to 2100 lights columns 1 to 3.
            const double cellTop = row * 10000.0 / _rows, cellBottom = (row + 1) * 10000.0 / _rows;
            for (int column = 0; column < _columns; ++column)
            {
                const double cellLeft = column * 10000.0 / _columns, cellRight = (column + 1) * 10000.0 / _columns;
                if (left < cellRight && right > cellLeft && top < cellBottom && bottom > cellTop)
                    cells[size_t(row) * _columns + size_t(column)] = true;
            }
        }
    }

    // A grid with no cells gets no motion section, and the drawing section appears only when there
    // is something to draw.
    if (_columns > 0 && _rows > 0)
        sections.push_back(Section{FrameWriter::kMotionSection, FrameWriter::MotionPayload(_columns, _rows, cells)});
    if (!primitives.empty())
        sections.push_back(Section{FrameWriter::kDrawingSection, FrameWriter::DrawingPayload(primitives)});
    return sections;
}

} // namespace MetaScopeWriter
