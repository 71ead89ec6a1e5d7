#pragma once

// The cover an object gives (entity extension 21, on entities whose blueprint has
// "obj_cover_ext"): soldiers next to a wall, crate or wreck stand in its cover type.
//
// The blueprint's data is ObjCoverExtInfo (propertybags/objcoverextinfo.h). The cover
// rectangle: the simulation box grown by the tuning's "cover_spot_size" on every side (plus
// spots; centred on the object's position moved by the cover box offset), or the simulation box
// itself (simbox range), else the cover box of the object's art around the offset position.
//
// The spots: rows at "cover_spot_spacing" along the sides of the simulation box, 0.1 away from
// them (1.0 for an object that can move), centred on each side; behind and in front unless
// lengthwise spots are asked for and the box is not longer across, left and right unless they
// are asked for and the box is not longer along. A spot outside the cover rectangle is dropped.
// A shot-blocking object ("line_of_sight_ext" "is_shot_blocking") gets none.
//
// Cover is active while the enable count is above 0, the requirement lists have it enabled and
// the object is not moving. Each change of the cover state puts the blueprint's animator state
// machine (when it names one) into the cover enabled or disabled state. The spots are placed at
// spawn (for an object being built, when its construction ends: the structure notice of code
// 0), follow the cover state each step for an object that can move, and go when it is despawned
// or destroyed. Per step, only where needed: the requirement lists (both non-empty; the first
// failing requirement ends a step's check), the cover of a movable object, and every other step
// for a deep cover box the announcing of the object to the soldiers inside its box (their
// CoverExt, which takes it as a candidate at its next evaluation). The world's cover spots are
// not saved: a loaded game lays them out again from the saved state.
//
// Sync token: the base's entries, then "Type: ObjCoverExt": "CoverSpotsPlaced",
// "PosSpotsAdded", "TicksSinceCreation", "UpdateActiveCoverTick". Saved in "OCVX" (version 2)
// with the same fields, the enable count and the cover enabled flag.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;
class CoverSpotManager;
class ObjCoverExtInfo;

class ObjCoverExt : public EntityExtension, public ModEventObserver
{
public:
    explicit ObjCoverExt(EntityController& controller);
    ~ObjCoverExt() override;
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
    // The structure notice of code 0: the object under construction is finished.
    void OnModEvent(const ModEvent& event) override;

    bool IsCoverActive() const;
    // Places or removes the spots as the cover is active or not.
    void UpdateCoverState();
    void PlaceSpots();
    void RemoveSpots();
    bool AreSpotsPlaced() const { return m_spotsPlaced; }
    // The object-cover action: -1 while it disables the cover, +1 when it stops.
    void ChangeEnableCount(int32_t delta);
    int32_t GetEnableCount() const { return m_enableCount; }
    // Whether the requirement lists have the cover enabled.
    bool IsCoverEnabled() const { return m_coverEnabled; }
    // Alive and object cover by its blueprint.
    bool IsLiveObjectCover() const;

private:
    bool NeedsExecution() const;
    // Switches the cover off or on when every requirement of the list for the current state
    // is met.
    void CheckRequirements();
    // Announces the object to the soldiers inside its deep cover box.
    void AnnounceDeepCover();
    void ObserveConstruction(bool observe);

    Math::Vector2f m_spotsPosition{3.4028235e38f, 3.4028235e38f};
    uint32_t m_ticksSinceCreation = 0;
    bool m_spotsPlaced = false;
    int32_t m_enableCount = 1;
    int32_t m_updateCountdown = 0;
    bool m_coverEnabled = true;
    bool m_observingConstruction = false;
};

// What an object's blueprint says of its cover; `isObjectCover` false for an entity without
// object cover data.
struct ObjectCoverData
{
    const ObjCoverExtInfo* info = nullptr;
    bool isObjectCover = false;
    int32_t coverType = 0;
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

// Accepts the soldiers (alive, spawned, with a CoverExt) standing inside the cover rectangle of
// an object whose cover is active; nothing for another object.
class ObjectCoverFilter final : public AreaInfoUtil::Functor
{
public:
    explicit ObjectCoverFilter(const Entity& object);
    bool Accept(const Entity* entity) const override;
    // The entities with health.
    uint32_t GetQueryMask() const override;

private:
    const Entity* m_object = nullptr;
    Math::OBB2f m_rect;
};
