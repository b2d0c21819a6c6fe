/*
 * Follows one tracked object across frames. Each track primitive's two corners set the current box
 * and colour and stamp the update time. Box centres that move far enough are appended to a bounded
 * point history. The constructor seeds that history with the first centre, Update extends it,
 * IsCurrent checks its age, and GetPoints returns the history plus the live centre.
 */
#include <MetaScope/TrackPath.h>

#include <Bedrock/XTimeZone.h>

#include <cmath>

namespace MetaScope
{

namespace
{

Bedrock::XTime Now()
{
    return Bedrock::Clock::currTime(Bedrock::XLocalTime::Instance());
}

} // namespace

// The track must be non-null, because it is dereferenced before anything else.
TrackPath::TrackPath(Bedrock::XRef<DrawingPrimitive> track)
    : _lastUpdate(), _objectId(track->GetObjectId()), _box{}, _path(), _color(DrawingPrimitive::RED)
{
    // One spare slot: Update appends before it drops the oldest point, and must not
    // allocate once the path exists.
    _path.reserve(kMaxStoredPoints + 1);
    Take(*track);
    _path.push_back(Centre(_box[0], _box[1]));
}

TrackPath::~TrackPath() = default;

void TrackPath::Take(const DrawingPrimitive& track)
{
    _lastUpdate = Now();
    _color = track.GetDrawColor();
    _box[0] = track.GetPoint(0);
    _box[1] = track.GetPoint(1);
}

void TrackPath::Update(Bedrock::XRef<DrawingPrimitive> track)
{
    if (!track)
        return;
    Take(*track);
    const _VERTEX centre = Centre(_box[0], _box[1]);
    const _VERTEX& last = _path.back();
    // A centre is stored only when it moves more than kMinimumStep along x or y. After that, the
    // oldest point is dropped once the count passes kMaxStoredPoints.
    if (std::fabs(centre.x - last.x) > kMinimumStep || std::fabs(centre.y - last.y) > kMinimumStep)
        _path.push_back(centre);
    if (_path.size() > kMaxStoredPoints)
        _path.erase(_path.begin());
}

bool TrackPath::IsCurrent() const
{
    return Now() - _lastUpdate <= Bedrock::XDuration(Bedrock::HNSECS, kLifetime);
}

std::vector<_VERTEX> TrackPath::GetPoints() const
{
    std::vector<_VERTEX> points;
    points.reserve(_path.size() + 1);
    points.assign(_path.begin(), _path.end());
    points.push_back(Centre(_box[0], _box[1]));
    return points;
}

unsigned char TrackPath::GetObjectId() const
{
    return _objectId;
}

void TrackPath::GetBox(_POINT& corner, _POINT& oppositeCorner) const
{
    corner = _box[0];
    oppositeCorner = _box[1];
}

DrawingPrimitive::PRIMITIVE_COLOR TrackPath::GetColor() const
{
    return _color;
}

Bedrock::XTime TrackPath::GetLastUpdate() const
{
    return _lastUpdate;
}

_VERTEX TrackPath::Centre(_POINT corner, _POINT oppositeCorner)
{
    // Takes the midpoint of the two corners in double precision, and corner order doesn't matter:
    // (10, 20) and (30, 60) give (20, 40).
    const double x = (static_cast<double>(oppositeCorner.x) - corner.x) * 0.5 + corner.x;
    const double y = (static_cast<double>(oppositeCorner.y) - corner.y) * 0.5 + corner.y;
    return _VERTEX{static_cast<float>(x), static_cast<float>(y), 0.0f};
}

} // namespace MetaScope
