#pragma once

// The cover a simulation decision compares: the cover type an entity stands in (kept by its
// cover extension) and the cover type of the area at a world position (the area map). The
// subsystems that keep them install an implementation; without one every cover is unknown (-1),
// which the cover tuning ranks as unlisted. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class Entity;

class CoverQueries
{
public:
    static constexpr int32_t kNoCover = -1;

    virtual ~CoverQueries() = default;

    // The entity's current cover type (an index in "type_cover"), kNoCover when unknown.
    virtual int32_t GetEntityCoverType(const Entity& entity) const = 0;
    // The cover type of the area at the position (x, z), kNoCover when unknown.
    virtual int32_t GetCoverTypeAt(const Math::Vector2f& position) const = 0;
    // Appends the cover type of every cover object that the target's cover extension knows
    // between the target and the point, in the order it keeps them; none by default.
    virtual void CollectBlockingObjCoverTypes(const Entity& target, const Math::Vector3f& point,
                                              std::vector<int32_t>& coverTypes) const;

    // The installed queries (not owned; null: none).
    static void Install(const CoverQueries* queries);
    static const CoverQueries* Installed();
};
