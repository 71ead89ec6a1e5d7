#pragma once

// The cover an object gives (entity extension 21, on entities whose blueprint has
// "obj_cover_ext"): soldiers next to a wall, crate or wreck stand in its cover type.
//
// The blueprint's values (read by name): "is_obj_cover" (without it nothing is given),
// "cover_type" (a name of "type_cover"; an unknown one gives index 0), "lengthwise_spots",
// "use_simbox_range" and "use_simbox_range_plus_spots". The cover rectangle: the simulation box
// grown by the tuning's "cover_spot_size" on every side (plus spots), or the simulation box
// itself (simbox range), else the small default box of 0.01 x 0.01 at the object's position.
//
// The spots: rows at "cover_spot_spacing" along the sides of the simulation box, 0.1 away from
// them (1.0 for an object that can move), centred on each side; behind and in front unless
// lengthwise spots are asked for and the box is not longer across, left and right unless they
// are asked for and the box is not longer along. A spot outside the cover rectangle is dropped.
// A shot-blocking object ("line_of_sight_ext" "is_shot_blocking") gets none.
//
// Cover is active while the enable count is above 0 and the object is not moving. The spots are
// placed at spawn (at the end of construction for an object being built), follow the cover
// state each step for an object that can move, and go when it is despawned or destroyed. The
// world's cover spots are not saved: a loaded game lays them out again from the saved state.
//
// Sync token: the base's entries, then "Type: ObjCoverExt": "CoverSpotsPlaced",
// "PosSpotsAdded", "TicksSinceCreation", "UpdateActiveCoverTick". Saved in "OCVX" (version 1)
// with the same fields and the enable count.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/extensionentry.h"

class Entity;
class CoverSpotManager;

class ObjCoverExt : public EntityExtension
{
public:
    explicit ObjCoverExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's object cover extension, else null.
    static ObjCoverExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ObjCoverExt"; }
    // 0 spawned, 1 despawned, 2 destroyed, 4 the step, 10 created, 21 a game loaded.
    void OnEvent(const SimEvent& event) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    bool IsCoverActive() const;
    // Places or removes the spots as the cover is active or not.
    void UpdateCoverState();
    void PlaceSpots();
    void RemoveSpots();
    bool AreSpotsPlaced() const { return m_spotsPlaced; }
    // The object-cover action: -1 while it disables the cover, +1 when it stops.
    void ChangeEnableCount(int32_t delta);
    int32_t GetEnableCount() const { return m_enableCount; }

private:
    bool NeedsExecution() const;

    Math::Vector2f m_spotsPosition{3.4028235e38f, 3.4028235e38f};
    uint32_t m_ticksSinceCreation = 0;
    bool m_spotsPlaced = false;
    int32_t m_enableCount = 1;
    int32_t m_updateCountdown = 0;
};

// What an object's blueprint says of its cover; `isObjectCover` false for an entity without
// object cover data.
struct ObjectCoverData
{
    bool isObjectCover = false;
    int32_t coverType = 0;
    bool lengthwiseSpots = false;
    bool useSimboxRange = false;
    bool useSimboxRangePlusSpots = false;
    bool movable = false;
    bool shotBlocking = false;
};
ObjectCoverData GetObjectCoverData(const Entity& entity);

// The rectangle in which the object gives cover.
Math::OBB2f ComputeCoverRectangle(const ObjectCoverData& data, const Entity& entity);
// Lays out the object's spots into the manager; the number placed.
size_t AddObjectSpots(CoverSpotManager& manager, const Entity& entity);
// Whether the object gives cover at the point (x, z): object cover, active, the point inside
// its cover rectangle (bounds inclusive).
bool GivesCoverAt(const Math::Vector2f& point, const Entity* entity);
// Appends every object within the tuning's "cover_search_radius" of the point that gives cover
// there, in the collision query's order.
void GatherCoverObjectsAt(const Math::Vector2f& point, std::vector<const Entity*>& out);
