#ifndef METASCOPE_TRACKPATHCACHE_H
#define METASCOPE_TRACKPATHCACHE_H

#include <Bedrock/XExport.h>
#include <Bedrock/XRef.h>
#include <MetaScope/DrawingData.h>
#include <MetaScope/TrackPath.h>

#include <cstddef>
#include <map>

namespace MetaScope
{

// The paths of the objects a camera tracks, keyed by their 8-bit object id (so never
// more than 256). Fed with TRACK primitives frame after frame; objects that stop being
// reported are forgotten by Purge once their path is no longer current.
//
// Not copyable: copies would share, and so move, each other's paths.
class METASCOPE_API TrackPathCache
{
public:
    TrackPathCache();
    TrackPathCache(const TrackPathCache&) = delete;
    TrackPathCache& operator=(const TrackPathCache&) = delete;
    virtual ~TrackPathCache();

    // Records a TRACK primitive with exactly two points and returns its object's path,
    // new or updated. Anything else gives an empty reference and changes nothing. When
    // a new path cannot be allocated this is the allocation throw (XException, level 1)
    // and the cache is left without it.
    Bedrock::XRef<TrackPath> Update(Bedrock::XRef<DrawingPrimitive> primitive);

    // Forgets every object whose path is no longer current.
    void Purge();

    // The path of `objectId`, or an empty reference.
    Bedrock::XRef<TrackPath> Find(unsigned char objectId) const;
    std::size_t Size() const;

private:
    std::map<unsigned char, Bedrock::XRef<TrackPath>> _paths;
};

} // namespace MetaScope

#endif
