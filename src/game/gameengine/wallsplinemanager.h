#pragma once

// The walls of one world: chains of wall-segment entities along a line. Each wall has an id
// unique within the manager, its segments in wall order, and whether its segment ends follow
// the terrain. Game stamps add walls while a world is made; the world save carries them as the
// "WALS" chunk (layout in docs/formats/scenario.md).
//
// Loading fits every wall: each segment receives its texture variant (5, 4, 3, 2, 1, 5, ...
// along the wall). Bending the segment models to meet needs their visuals, which a headless
// match does not have; the saved visual of a segment is kept by its object id so that the
// next save writes it back.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/constentitypointer.h"
#include "game/gameengine/wallsplineinterface.h"

class World;

namespace fs
{
class Chunky;
}

struct WallSegment
{
    // Held by id and resolved through the current world; none once the entity is gone.
    ConstEntityPointer entity;
    // The segment's saved visual: the id of its viz object, when it has one.
    bool hasVisual = false;
    uint32_t visualId = 0;
    // The texture scroll variant given by the last fit (0 before one).
    uint32_t variant = 0;
};

struct WallSpline
{
    uint32_t id = 0;
    std::vector<WallSegment> segments;
    bool followsTerrain = true;
};

class WallSplineManager : public WallSplineInterface
{
public:
    // The first texture variant of a wall; the variant falls by one per segment and wraps.
    static constexpr uint32_t kFirstVariant = 5;

    WallSplineManager() = default;
    ~WallSplineManager() override = default;

    // A new wall without segments that follows the terrain; its id.
    uint32_t AddSpline();
    WallSpline* FindSpline(uint32_t id);
    const WallSpline* FindSpline(uint32_t id) const;
    // Grows the wall to index + 1 segments when needed, then sets the segment's entity.
    static void SetSegmentEntity(WallSpline& spline, uint32_t index, const Entity* entity);
    const std::vector<std::unique_ptr<WallSpline>>& GetSplines() const { return m_splines; }
    uint32_t GetNextId() const { return m_nextId; }

    // WallSplineInterface
    bool FindEntity(const Entity* entity, int32_t& splineId, int32_t& index) const override;
    bool GetSegmentEntity(uint32_t splineId, uint32_t index, const Entity*& entity) const override;

    // The variant of the index-th segment of a wall.
    static uint32_t GetSegmentVariant(size_t index);
    // Gives each segment its variant; the bending of the models is left to the visuals.
    static void FitSpline(WallSpline& spline);

    // Persistence: Load returns an empty manager when the next chunk is not "WALS"; the
    // segment entities are looked up in `world`. A damaged chunk throws the chunk or stream
    // exception and nothing is kept.
    void Save(fs::Chunky& chunky) const;
    static std::unique_ptr<WallSplineManager> Load(fs::Chunky& chunky, const World& world);

private:
    std::vector<std::unique_ptr<WallSpline>> m_splines;  // in creation order
    uint32_t m_nextId = 0;
};
