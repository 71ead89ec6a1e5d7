#pragma once

// A player's construction plans: the structures it has ordered a builder squad to put down and
// that are not finished yet. Making a plan pays for its structures at once (cost, reserved
// population and, for a structure that brings a limited squad, one pending squad); the squad
// places them one by one; a structure abandoned before it is placed is refunded. Handles are
// (player id & 0x7f) x 1,000,000 upward, so players' handles never collide. The plans are saved
// with the player ("CNPL"), so paid, unplaced structures survive a load. Simulation thread.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class CRCBlock;
class Entity;
class ModPlayer;
class PropertyBagGroup;
class Squad;
namespace fs
{
class Chunky;
}

struct StructurePlan
{
    uint32_t structureHandle = 0xFFFFFFFFu;  // the placement's index in its plan's layout
    Math::Matrix43f transform;
    uint32_t entityID = 0;  // the placed structure; 0 before placement
    bool paid = false;
    bool placed = false;
};

struct ConstructionPlan
{
    static constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;

    uint32_t constructionHandle = kInvalidHandle;
    const PropertyBagGroup* blueprint = nullptr;
    std::vector<StructurePlan> structurePlans;
    uint32_t builderSquadID = 0;

    StructurePlan* FindStructurePlan(uint32_t structureHandle);
};

// One placement of a layout and whether the ground takes it.
struct StructurePlacement
{
    Math::Matrix43f transform;
    bool valid = false;
};

// Layouts: 0 one structure at the position facing the facing point, 1 a fence line from the
// position to the facing point, 2 a field of copies over the rectangle between the two
// (PlanLinePlacement, PlanAreaPlacement). Each placement carries the answer of the one spot
// check (CheckBlueprintPlacement); `allEntitiesBlock` makes every entity block a single
// structure, not only those the player sees, and a single structure built onto an `anchor`
// (a strategic point) must stand within its build range. False (nothing added) for a single
// structure that does not fit and for a layout with no valid placement; true with nothing for
// an unknown kind.
bool ComputeStructurePlacements(int32_t kind, const Math::Vector3f& facingPoint,
                                const ModPlayer* player, const PropertyBagGroup& blueprint,
                                const Math::Vector3f& position, bool allEntitiesBlock,
                                std::vector<StructurePlacement>& out,
                                const Entity* anchor = nullptr);

class ConstructionPlanManager
{
public:
    explicit ConstructionPlanManager(ModPlayer& player);

    static uint32_t FirstHandle(uint32_t playerID) { return (playerID & 0x7fu) * 1000000u; }

    // Lays out and pays structure by structure (with `pay`): when the resources run out part
    // way, the earlier ones are planned. The invalid handle when the layout fails.
    uint32_t CreatePlan(int32_t kind, const PropertyBagGroup& blueprint,
                        const Math::Vector3f& position, const Math::Vector3f& facingPoint, bool pay,
                        const Squad* builder);
    ConstructionPlan* FindPlan(uint32_t handle);
    // The plan one of whose placed structures is the entity; null when none (and for id 0).
    const ConstructionPlan* FindPlanByEntity(uint32_t entityID) const;
    // Refunds a structure plan not placed yet and drops it.
    void CancelStructurePlan(uint32_t handle, uint32_t structureHandle);
    // Places the structure: an entity under construction at the plan's transform, owned by the
    // player and tied to the builder squad; its reservation is released. A structure whose
    // squad is gone, whose ground no longer takes it (the spot check, every entity blocking) or
    // whose requirements the squad no longer meets is refunded and dropped (false).
    bool PlaceStructurePlan(uint32_t handle, uint32_t structureHandle);
    // The player's structure at the transform, under construction in its building state, with
    // its builder squad (may be null); `release` gives back the population reserved for it. The
    // blueprint's "on_construction_squad" is made with it (off the map until it is finished; a
    // member of the structure's blueprint is the structure), the recharge timer starts and game
    // event 28 tells of it. Null when the world makes no entity.
    static Entity* PlaceStructure(ModPlayer& player, const Squad* builder,
                                  const PropertyBagGroup& blueprint,
                                  const Math::Matrix43f& transform, bool release);
    // Once a step: a placed structure leaves its plan when finished (game event 8 when the plan
    // has a builder squad) or gone; an
    // unplaced one whose squad no longer works on the plan (no queued SCMD_BuildStructure, no
    // construction state) is refunded; an empty plan goes. Then the recharge timers tick.
    void Update();
    // The heir of a killed player takes its plans, handles unchanged.
    void AppendPlans(const ConstructionPlanManager& other);
    // The killed player's side of that: its plans are dropped without refunds (the heir
    // follows and refunds them now).
    void DropPlans() { m_plans.clear(); }
    const std::vector<ConstructionPlan>& GetPlans() const { return m_plans; }
    uint32_t GetNextHandle() const { return m_nextHandle; }

    void GetSyncToken(CRCBlock& block) const;
    void Save(fs::Chunky& chunky) const;
    // Reads all before it changes anything (a damaged chunk throws fs::Chunky::Exception);
    // the pending squads of the loaded paid plans are counted again on the player.
    void Load(fs::Chunky& chunky);

    // Payment helpers.
    // The structure's charges, all or nothing: its cost from the player, its "cost_ext" energy
    // from the squad's energy (a structure that costs energy needs a squad with enough), and one
    // use of the construction bag's "use_slot_item" from the container the item designates for
    // the squad (a container without a ready copy refuses; without a container nothing is
    // taken). False, with nothing taken, when any of them cannot be paid.
    static bool PayStructureCost(const PropertyBagGroup& blueprint, ModPlayer& player,
                                 const Squad* squad);
    // PayStructureCost (`takeCost`), then the population and pending squad reserved
    // (`reserve`).
    static bool PayForStructure(ModPlayer& player, const Squad* squad, bool takeCost, bool reserve,
                                const PropertyBagGroup& blueprint);
    // Gives the charges back (`giveCost`: the cost to the player, the slot item and energy to
    // the squad) and releases the reservation (`release`) of a structure that was to stand at
    // `position`; game event 29.
    static void RefundStructure(ModPlayer& player, const Math::Vector3f& position, bool giveCost,
                                bool release, const Squad* squad,
                                const PropertyBagGroup& blueprint);
    // The population reserved for the structure and its squad's pending count, given back.
    static void ReleaseReservation(ModPlayer& player, const PropertyBagGroup& blueprint);

private:
    void Refund(const ConstructionPlan& plan, const StructurePlan& structure) const;
    bool IsSquadStillBuilding(const ConstructionPlan& plan) const;

    ModPlayer& m_player;
    std::vector<ConstructionPlan> m_plans;
    uint32_t m_nextHandle;
};

// Structures placed at once, without a builder (a command without a squad): every valid
// placement of the layout (every entity blocks; within the `anchor`'s build range when one is
// given), paid one by one when `pay` (the ones the player cannot afford are left out). The
// structures placed, in order.
std::vector<Entity*> PlaceStructuresNow(ModPlayer& player, int32_t kind,
                                        const PropertyBagGroup& blueprint,
                                        const Math::Vector3f& position,
                                        const Math::Vector3f& facingPoint, bool pay,
                                        const Entity* anchor = nullptr);

// A structure order without a builder squad, onto the strategic point `point` when one is
// given. Nothing is placed when the point already lists an add-on or a structure still being
// built on it, when a target is given that is not a strategic point, or when the structure
// checks (ValidateStructureConstruction) give a code that blocks: every code but those of
// cost, population, squad availability and unavailability (2, 3, 4, 6, 8 to 12), which an
// `instant` order waives. Otherwise the structures are placed at once (paid unless instant)
// and those built onto the point are tied to it: its add-ons, and its constructions until
// they are finished and secure it. The structures placed, in order. A point that already has
// an add-on or a construction takes nothing more and sets `busyPoint` when given.
std::vector<Entity*> PlaceStructuresWithoutBuilder(ModPlayer& player, int32_t kind,
                                                   const PropertyBagGroup& blueprint,
                                                   const Math::Vector3f& position,
                                                   const Math::Vector3f& facingPoint,
                                                   const Entity* point, bool instant,
                                                   bool* busyPoint = nullptr);

// A player's structure, fence or field order (kind 0, 1 or 2): with a builder squad of the
// player's that passes the construction checks, a plan is made (paid unless `free`) and the
// squad is told SCMD_BuildStructure with the plan's handle (behind its orders when `queued`);
// without a squad the structures are placed at once (PlaceStructuresWithoutBuilder, onto
// `point` when given). A squad of another player, or one the checks refuse, orders nothing
// (traced). Placed when something was planned or placed; ignored without a world or for a
// point that takes no more structures; failed otherwise (the player is told of it).
enum class PlacementOutcome
{
    Placed,
    Failed,
    Ignored,
};
PlacementOutcome OrderStructureConstruction(ModPlayer& player, int32_t kind,
                                            const PropertyBagGroup& blueprint,
                                            const Math::Vector3f& position,
                                            const Math::Vector3f& facingPoint, const Squad* squad,
                                            bool free, bool queued, const Entity* point = nullptr);
