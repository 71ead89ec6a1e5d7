#pragma once

// The cover a simulation decision compares: the cover type an entity stands in (kept by its
// cover extension) and the cover type of the area at a world position (the area map). The
// subsystems that keep them install an implementation; without one every cover is unknown (-1),
// which the cover tuning ranks as unlisted. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

class Entity;
struct EntityCover;
class ObjCoverExtInfo;
class Squad;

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

// The questions of the simulation about the cover at a place, answered the same way on every
// station: they read the installed cover spots' terrain cover types (cover/coverspotmanager.h;
// none installed: no terrain cover grid), the cover objects around a position and the cover
// tuning's priorities (lower ranks higher). Where several answers rank equal the nearer object
// wins, then the lower entity id, so neither the order of a group nor of a collision query
// decides. The entity, position and extra-entity forms share one scratch group: they are not
// re-entrant, and a call made while one runs is a fatal stop. Simulation thread, inside the
// step or between steps.

// The cover at a position: its cover type, the object giving it and the object's blueprint
// data (both null for the terrain's cover). Type kNone is the empty result.
struct CoverAtPosition
{
    static constexpr uint32_t kNone = 255;

    uint32_t coverType = kNone;
    const Entity* object = nullptr;
    const ObjCoverExtInfo* info = nullptr;

    bool IsEmpty() const { return coverType == kNone; }
};

// The terrain's cover type at the position, then every object of the group that is not under
// construction and is object cover whose type ranks at least as high (an object ranking equal
// to the terrain replaces it; among equal objects the rule above). Empty without a terrain
// cover grid or where the terrain's type is unknown.
CoverAtPosition GetCoverAtPosition(const std::vector<const Entity*>& objects,
                                   const Math::Vector3f& position);
// The same over the cover objects around the entity's position (GatherCoverObjectsAt).
CoverAtPosition GetCoverForEntity(const Entity& entity);
// The same over the cover objects around the position and then `extra` (each once).
CoverAtPosition GetCoverForPosition(const Math::Vector3f& position,
                                    const std::vector<const Entity*>& extra);
CoverAtPosition GetCoverForPosition(const Math::Vector3f& position);

// The terrain cover type at the entity's position; the open type ("tp_open") without a terrain
// cover grid or where the type is unknown.
uint32_t GetTerrainCoverTypeOfEntity(const Entity& entity);

// The cover most members of the squad stand in, as their cover extensions keep it (the object
// and the cover type): the highest count; among equal counts the cover of the member with the
// lowest entity id, into `cover`. False (`cover` untouched) when no member has a cover extension.
bool FindMostUsedCoverSpot(const Squad& squad, EntityCover& cover);

// Appends the cover objects around the entity (GatherCoverObjectsAt) other than the entity
// itself that give cover where it stands: object cover by blueprint, the entity's position in
// the object's cover rectangle and, for directional cover, the object ahead of the entity along
// its heading. Nearest first, then by entity id.
void CollectObjectsCoveringEntity(const Entity& entity, std::vector<const Entity*>& out);
