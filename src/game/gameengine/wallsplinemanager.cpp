/*
 * Keeps a world's walls in a list that is searched from the front, by wall id or by entity, and
 * stores them as nested chunks. Save and Load must follow the same order: a wall's data chunk with
 * id, segment entities and terrain flag, then a flag chunk and perhaps a visual chunk for each
 * segment. Load creates walls through AddSpline by setting the id counter first. Texture variants
 * are not stored but worked out again after each wall is read.
 */
#include "game/gameengine/wallsplinemanager.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entityreference.h"
#include "engine/filesystem/chunky.h"
#include "game/gameengine/worldchunk.h"

namespace
{
constexpr fs::ChunkId kWallsChunk("WALS");
constexpr fs::ChunkId kWallChunk("WALL");
constexpr fs::ChunkId kDataChunk("DATA");
constexpr fs::ChunkId kVisualFlagChunk("VALD");
constexpr fs::ChunkId kVisualChunk("OREF");
constexpr uint32_t kWallsVersion = 0;
// Save writes version 1 of both the wall folder and its data; Load also takes version 0, where the
// folder has no visual chunks and the data no terrain flag.
constexpr uint32_t kWallVersion = 1;
constexpr uint32_t kWallDataVersion = 1;
constexpr uint32_t kVisualFlagVersion = 0;
constexpr uint32_t kVisualVersion = 1;
// The smallest chunk: a header without name or payload.
constexpr uint64_t kChunkHeaderBytes = 24;
constexpr uint64_t kEntityReferenceBytes = 4;
// Would leave no id for the next wall.
constexpr uint32_t kNoSplineId = 0xFFFFFFFFu;
}  // namespace

uint32_t WallSplineManager::AddSpline()
{
    // Each wall is allocated on its own, so a pointer from FindSpline stays good when the list
    // grows.
    auto spline = std::make_unique<WallSpline>();
    spline->id = m_nextId++;
    m_splines.push_back(std::move(spline));
    return m_splines.back()->id;
}

WallSpline* WallSplineManager::FindSpline(uint32_t id)
{
    for (const auto& spline : m_splines)
    {
        if (spline != nullptr && spline->id == id)
        {
            return spline.get();
        }
    }
    return nullptr;
}

const WallSpline* WallSplineManager::FindSpline(uint32_t id) const
{
    // The other overload changes nothing, so the const one can share its search.
    return const_cast<WallSplineManager*>(this)->FindSpline(id);
}

void WallSplineManager::SetSegmentEntity(WallSpline& spline, uint32_t index, const Entity* entity)
{
    if (index >= spline.segments.size())
    {
        // Setting index 3 on a wall without segments creates four; 0 to 2 hold no entity.
        spline.segments.resize(static_cast<size_t>(index) + 1);
    }
    WallSegment& segment = spline.segments[index];
    // A null entity becomes the invalid id, so passing null empties the segment. When the id is
    // the one already held, the reference is left alone.
    const uint32_t id = entity != nullptr ? entity->GetID() : Entity::InvalidID;
    if (segment.entity.GetID() != id)
    {
        segment.entity = ConstEntityPointer(entity);
    }
}

bool WallSplineManager::FindEntity(const Entity* entity, int32_t& splineId, int32_t& index) const
{
    splineId = -1;
    index = -1;
    if (entity == nullptr)
    {
        return false;
    }
    for (const auto& spline : m_splines)
    {
        for (size_t i = 0; i < spline->segments.size(); ++i)
        {
            // Compared by id, without resolving the segment's entity. If several segments hold the
            // entity, the earliest wall and then the lowest index win.
            if (spline->segments[i].entity.GetID() == entity->GetID())
            {
                splineId = static_cast<int32_t>(spline->id);
                index = static_cast<int32_t>(i);
                return true;
            }
        }
    }
    return false;
}

bool WallSplineManager::GetSegmentEntity(uint32_t splineId, uint32_t index,
                                         const Entity*& entity) const
{
    entity = nullptr;
    const WallSpline* spline = FindSpline(splineId);
    if (spline == nullptr)
    {
        return false;
    }
    if (index < spline->segments.size())
    {
        // An index past the end leaves the entity null and still returns true, since the result
        // tells only whether the wall exists.
        entity = spline->segments[index].entity.Get();
    }
    return true;
}

uint32_t WallSplineManager::GetSegmentVariant(size_t index)
{
    // Index 0 gives 5, index 4 gives 1 and index 5 gives 5 again. The result is never 0, which
    // therefore still marks a segment that has not been fitted.
    return kFirstVariant - static_cast<uint32_t>(index % kFirstVariant);
}

void WallSplineManager::FitSpline(WallSpline& spline)
{
    for (size_t i = 0; i < spline.segments.size(); ++i)
    {
        spline.segments[i].variant = GetSegmentVariant(i);
    }
}

void WallSplineManager::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk(kWallsChunk, kWallsVersion);
    // The wall count has a data chunk of its own, closed before the first wall folder is opened.
    chunky.WriteDataChunk(kDataChunk, kWallsVersion);
    chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(m_splines.size()));
    chunky.PopChunk();
    for (const auto& spline : m_splines)
    {
        chunky.WriteFolderChunk(kWallChunk, kWallVersion);
        chunky.WriteDataChunk(kDataChunk, kWallDataVersion);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteUInt32(spline->id);
        out.WriteUInt32(static_cast<uint32_t>(spline->segments.size()));
        for (const WallSegment& segment : spline->segments)
        {
            // The entity is resolved at this moment, so the world being saved must be the current
            // one.
            SaveEntity(out, segment.entity.Get());
        }
        out.WriteUInt8(spline->followsTerrain ? 1 : 0);
        chunky.PopChunk();
        for (const WallSegment& segment : spline->segments)
        {
            // Every segment gets a flag chunk, even without a visual, because the flag tells Load
            // whether a visual chunk follows.
            chunky.WriteDataChunk(kVisualFlagChunk, kVisualFlagVersion);
            chunky.GetAdapter().WriteUInt8(segment.hasVisual ? 1 : 0);
            chunky.PopChunk();
            if (segment.hasVisual)
            {
                chunky.WriteDataChunk(kVisualChunk, kVisualVersion);
                chunky.GetAdapter().WriteUInt32(segment.visualId);
                chunky.PopChunk();
            }
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

std::unique_ptr<WallSplineManager> WallSplineManager::Load(fs::Chunky& chunky, const World& world)
{
    auto manager = std::make_unique<WallSplineManager>();
    fs::Chunky::ChunkHeader next;
    // The header is peeked before the folder is entered, because its size is needed below to check
    // the wall count.
    if (!worldchunk::NextIsFolder(chunky, kWallsChunk) || !chunky.PeekNextChunk(next))
    {
        return manager;
    }
    worldchunk::ReadFolder(chunky, kWallsChunk, kWallsVersion, kWallsVersion);
    worldchunk::ReadData(chunky, kDataChunk, kWallsVersion, kWallsVersion);
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    // Each wall is a folder of its own, so the folder's size bounds the count.
    worldchunk::CheckCount(count, next.GetSize(), kChunkHeaderBytes, "wall");
    // Memory is reserved only after the check: 100 walls need a folder of at least 2400 bytes.
    manager->m_splines.reserve(count);
    uint32_t nextId = 0;

    for (uint32_t s = 0; s < count; ++s)
    {
        const fs::Chunky::ChunkHeader wall =
            worldchunk::ReadFolder(chunky, kWallChunk, 0, kWallVersion);
        const fs::Chunky::ChunkHeader data =
            worldchunk::ReadData(chunky, kDataChunk, 0, kWallDataVersion);
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        const uint32_t id = in.ReadUInt32();
        const uint32_t segmentCount = in.ReadUInt32();
        worldchunk::CheckCount(segmentCount, worldchunk::DataBytesLeft(chunky),
                               kEntityReferenceBytes, "wall segment");
        // Checked before the id is used, as id + 1 below would wrap to 0.
        if (id == kNoSplineId)
        {
            throw fs::Chunky::Exception("wall id out of range");
        }
        // The wall keeps its saved id; the next new wall takes an id above every loaded one.
        manager->m_nextId = id;
        manager->AddSpline();
        // The highest id is tracked apart from the manager's counter, which is overwritten for
        // each wall. Ids 7 and 3, in either order, lead to 8.
        nextId = std::max(nextId, id + 1);
        WallSpline& spline = *manager->m_splines.back();
        spline.segments.resize(segmentCount);
        for (WallSegment& segment : spline.segments)
        {
            segment.entity = ConstEntityPointer(LoadEntity(in, world));
        }
        // Version 0 has no byte to read here, and such walls follow the terrain.
        spline.followsTerrain = data.GetVersion() >= 1 ? in.ReadUInt8() != 0 : true;
        chunky.PopChunk();

        if (wall.GetVersion() >= 1)
        {
            for (WallSegment& segment : spline.segments)
            {
                worldchunk::ReadData(chunky, kVisualFlagChunk, 0, kVisualFlagVersion);
                // Only the value 1 announces a visual chunk, whereas the terrain flag takes any
                // value but 0 as true.
                segment.hasVisual = chunky.GetAdapter().ReadUInt8() == 1;
                chunky.PopChunk();
                if (segment.hasVisual)
                {
                    worldchunk::ReadData(chunky, kVisualChunk, kVisualVersion, kVisualVersion);
                    segment.visualId = chunky.GetAdapter().ReadUInt32();
                    chunky.PopChunk();
                }
            }
        }
        chunky.PopChunk();
        FitSpline(spline);
    }
    chunky.PopChunk();
    // Replaces the counter left by the last wall, whose id need not be the highest. Without walls
    // it is 0.
    manager->m_nextId = nextId;
    return manager;
}
