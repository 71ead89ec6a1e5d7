#pragma once

// Whether a structure blueprint may stand at a transform, and the layouts of fences (a line of
// copies) and fields (copies over an area). Used by the player's construction plans, the
// scripts' construction commands and the placement ghost alike, so every caller gets the same
// answer. Deterministic: the random rotations and offsets of a layout come from a generator
// seeded with the blueprint group's id.
//
// Result codes: 0 placeable; 3 out of the anchor's build range; 5 the footprint is blocked
// (impassable cells, entities in the way, or an allied structure of the same blueprint within
// its "spacing_distance"); 6 not revealed although asked; 7 must be in line of sight and is not
// visible; 8 inside one of the player's no-build markers; 9 invalid (no "construction_ext" or
// "structure_ext", outside the world, or no automatic offset fits).
//
// The blocking tests take an entity callback (DoesEntityBlockCB): which entities stand in the
// way of a footprint. The footprint's cells are tested over the pathfinder's maps (the
// can-build map, its occupancy grid and the buildings of its sectors).

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class Entity;
class ModPlayer;
class PlayerFOW;
class PropertyBagGroup;

namespace PathfinderQuery
{
// Whether an entity standing on a footprint blocks it.
class DoesEntityBlockCB
{
public:
    virtual ~DoesEntityBlockCB() = default;
    virtual bool Blocks(const Entity* entity) = 0;
};

// Every entity blocks but those in `ignore`; each blocker is recorded once in `blockers` when
// one is given.
class DoesEntityBlockCBImp : public DoesEntityBlockCB
{
public:
    DoesEntityBlockCBImp(std::vector<const Entity*> ignore, std::vector<const Entity*>* blockers)
        : m_ignore(std::move(ignore)), m_blockers(blockers)
    {
    }
    bool Blocks(const Entity* entity) override;

private:
    std::vector<const Entity*> m_ignore;
    std::vector<const Entity*>* m_blockers;
};

// As DoesEntityBlockCBImp, but only entities visible in the fog-of-war map (none: every one).
class DoesEntityBlockVisibleOnlyCBImp : public DoesEntityBlockCBImp
{
public:
    DoesEntityBlockVisibleOnlyCBImp(std::vector<const Entity*> ignore, const PlayerFOW* fow,
                                    std::vector<const Entity*>* blockers)
        : DoesEntityBlockCBImp(std::move(ignore), blockers), m_fow(fow)
    {
    }
    bool Blocks(const Entity* entity) override;

private:
    const PlayerFOW* m_fow;
};

// Every entity with an owning player.
class DoesEntityBlockAnyCBImp : public DoesEntityBlockCB
{
public:
    bool Blocks(const Entity* entity) override;
};

// Every entity with an owning player that the player sees.
class DoesEntityBlockVisibleAnyCBImp : public DoesEntityBlockCB
{
public:
    explicit DoesEntityBlockVisibleAnyCBImp(const ModPlayer* player) : m_player(player) {}
    bool Blocks(const Entity* entity) override;

private:
    const ModPlayer* m_player;
};
}  // namespace PathfinderQuery

// A copy of a layout: its transform and whether it may be placed there.
struct PlacementRecord
{
    Math::Matrix43f transform;
    bool ok = false;
};

enum PlacementResult : int32_t
{
    PR_Ok = 0,
    PR_OutOfRange = 3,
    PR_Blocked = 5,
    PR_NotRevealed = 6,
    PR_NotInSight = 7,
    PR_NoBuildZone = 8,
    PR_Invalid = 9,
};

// The entry point: automatic placement when the blueprint asks for it (the transform may move
// to the offset that fits), else CheckPlacementAt. `extraHalfSize` widens the footprint on x
// and z (null: none); `ignore` lists entities that never block.
int32_t CheckBlueprintPlacement(const PropertyBagGroup* group,
                                const std::vector<const Entity*>& ignore, const ModPlayer* player,
                                Math::Matrix43f& transform, bool checkVisibility,
                                bool ignoreFogOfWar, const float* extraHalfSize,
                                const Entity* anchor);
int32_t CheckPlacementAt(const PropertyBagGroup* group, const ModPlayer* player,
                         Math::Matrix43f& transform, bool checkVisibility, bool ignoreFogOfWar,
                         const std::vector<const Entity*>& ignore, const float* extraHalfSize,
                         const Entity* anchor);
// The footprint, the entities on it and the spacing from allied copies (steps 1 to 8 of the
// check); the transform's translation is put on the terrain.
int32_t CheckBlueprintSpot(const PropertyBagGroup& group, Math::Matrix43f& transform,
                           const ModPlayer* player, bool ignoreFogOfWar,
                           const std::vector<const Entity*>& ignore, const float* extraHalfSize);
// The eight spots 8 m around the transform, those toward the player's base first; the spot
// asked for itself is not tested.
int32_t AutoPlacement(const PropertyBagGroup* group, const ModPlayer* player,
                      Math::Matrix43f& transform, bool checkVisibility, bool ignoreFogOfWar,
                      const std::vector<const Entity*>& ignore, const float* extraHalfSize,
                      const Entity* anchor);
// A structure blueprint with "impass_ext" and "snap_to_grid" sits on the building grid (a cell
// centre that keeps its footprint, turned by the transform's heading, inside the map); any
// other the terrain's height at its x and z. The transform's translation follows, when given.
void SnapPlacementToTerrain(const PropertyBagGroup& group, Math::Matrix43f* transform,
                            Math::Vector3f& position);

// Layouts: records appended to `out` (a translation already there is not repeated); true when
// an appended record is ok. A line from `second` to `first` spaced by the blueprint's width plus
// its "spacing_distance"; a field of rows and columns spaced likewise over the rectangle.
bool PlanLinePlacement(const Math::Vector3f& first, const PropertyBagGroup& group,
                       const ModPlayer* player, const Math::Vector3f& second, bool checkVisibility,
                       std::vector<PlacementRecord>& out);
bool PlanAreaPlacement(const Math::Vector3f& first, const PropertyBagGroup& group,
                       const ModPlayer* player, const Math::Vector3f& second, bool checkVisibility,
                       std::vector<PlacementRecord>& out);
