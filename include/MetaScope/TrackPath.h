#ifndef METASCOPE_TRACKPATH_H
#define METASCOPE_TRACKPATH_H

#include <Bedrock/XExport.h>
#include <Bedrock/XRef.h>
#include <Bedrock/XTime.h>
#include <MetaScope/DrawingData.h>
#include <MetaScope/DrawingTypes.h>

#include <vector>

namespace MetaScope
{

// Where one tracked object has been: the centres of its box as reported by successive
// TRACK primitives, in the normalised frame space (10000 = full size), oldest first.
// Only centres that moved more than kMinimumStep from the last stored one are kept, and
// at most kMaxStoredPoints of them, so a trail costs a bounded number of lines.
//
// Shared through XRef between the cache and a renderer drawing it.
class METASCOPE_API TrackPath
{
public:
    static constexpr unsigned int kMaxStoredPoints = 50;
    // Strictly more than this, in x or in y, stores a new centre.
    static constexpr float kMinimumStep = 200.0f;
    // An object not reported for longer than this (hnsecs) is no longer current.
    static constexpr Bedrock::int64 kLifetime = 30000000;

    // From a TRACK primitive with exactly two points (the cache checks that): stamps
    // the current local time and stores the box centre as the first point. An
    // allocation failure leaves as std::bad_alloc; the cache turns it into the
    // allocation throw.
    explicit TrackPath(Bedrock::XRef<DrawingPrimitive> track);
    TrackPath(const TrackPath&) = delete;
    TrackPath& operator=(const TrackPath&) = delete;
    virtual ~TrackPath();

    // A later report of the same object: new time stamp, box and colour; the centre is
    // stored when it moved far enough. Allocates nothing.
    void Update(Bedrock::XRef<DrawingPrimitive> track);

    // True while the last report is at most kLifetime old (exactly 3 s still counts).
    bool IsCurrent() const;

    // The stored centres followed by the centre of the current box: the trail as it is
    // drawn, always ending where the object is now. Never fewer than two points.
    std::vector<_VERTEX> GetPoints() const;

    unsigned char GetObjectId() const;
    // The two corners of the latest box, in the order they were sent.
    void GetBox(_POINT& corner, _POINT& oppositeCorner) const;
    // The draw colour of the latest report; the whole trail draws in it.
    DrawingPrimitive::PRIMITIVE_COLOR GetColor() const;
    Bedrock::XTime GetLastUpdate() const;

    // ((x2 - x1) * 0.5 + x1, (y2 - y1) * 0.5 + y1), z = 0; may end in .5.
    static _VERTEX Centre(_POINT corner, _POINT oppositeCorner);

private:
    void Take(const DrawingPrimitive& track);

    Bedrock::XTime _lastUpdate;
    unsigned char _objectId;
    _POINT _box[2];
    std::vector<_VERTEX> _path;
    DrawingPrimitive::PRIMITIVE_COLOR _color;
};

} // namespace MetaScope

#endif
