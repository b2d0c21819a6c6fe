#include <MetaScope/TrackPathCache.h>

#include <Bedrock/XException.h>

#include <array>
#include <limits>
#include <utility>

namespace MetaScope
{

TrackPathCache::TrackPathCache() = default;

TrackPathCache::~TrackPathCache() = default;

Bedrock::XRef<TrackPath> TrackPathCache::Update(Bedrock::XRef<DrawingPrimitive> primitive)
{
    if (!primitive || primitive->GetPrimitiveType() != DrawingPrimitive::TRACK || primitive->GetPointCount() != 2)
        return {};

    const unsigned char id = primitive->GetObjectId();
    const auto found = _paths.find(id);
    if (found != _paths.end())
    {
        found->second->Update(std::move(primitive));
        return found->second;
    }

    Bedrock::XRef<TrackPath> path;
    // Both the path and its map node are made before anything is kept, so a failure
    // leaves the cache as it was.
    X_TRY_ALLOC({
        path = Bedrock::XRef<TrackPath>(new TrackPath(primitive));
        _paths.emplace(id, path);
    });
    return path;
}

void TrackPathCache::Purge()
{
    // Ids first, erasing afterwards, so the walk never runs over an erased node; a
    // fixed array, since the key range is known and purging must not allocate.
    std::array<unsigned char, std::numeric_limits<unsigned char>::max() + 1> stale{};
    std::size_t staleCount = 0;
    for (const auto& [id, path] : _paths)
        if (!path->IsCurrent())
            stale[staleCount++] = id;
    for (std::size_t i = 0; i < staleCount; ++i)
        _paths.erase(stale[i]);
}

Bedrock::XRef<TrackPath> TrackPathCache::Find(unsigned char objectId) const
{
    const auto found = _paths.find(objectId);
    return found != _paths.end() ? found->second : Bedrock::XRef<TrackPath>();
}

std::size_t TrackPathCache::Size() const
{
    return _paths.size();
}

} // namespace MetaScope
