#pragma once

// Squad state 6: engineers build the structures of their player's construction plans. The state
// picks an item of the plan, walks there (nested squad move), clears the site and places the
// structure when it is not placed yet, then runs its chain: ConstructionMoveToState brings each
// member to its construction spot, ConstructionFaceToState turns it to the work and
// ConstructionState gives it CMD_BuildStructure (processor options (true, false)). With the
// item done it takes the next item of the plan, then a structure under construction nearby
// (within the members' largest sight radius) whose plan it may start; with nothing left it
// finishes: the members stop.
//
// Orders: SCMD_BuildStructure or SCMD_DefaultAction naming a structure of one of the squad
// player's plans that the squad can work on; SCMD_BuildStructure with a plan handle (flag data)
// of the squad player's own plans, which has items and whose first item can be worked on or
// started. A handle of another player's plan, or an order from another player than the
// squad's owner, is refused with a trace.
//
// Items are taken first to last, or last to first when the last one is nearer than the first
// (*in order*). An item already worked on by the plan's recorded squad is skipped when the
// structure's "max_engineers" cannot take both squads; with every item full, the first not yet
// placed or still under construction is taken. The squad's own work never counts against it.
//
// Site clearing: up to 5 attempts 10 ticks apart move the player's units off the footprint
// (out to its half-diagonal + 3 m); an entity that is not the player's or an ally's, or cannot
// move, drops the item from the plan. After the attempts the structure is placed anyway and
// the placement decides.
//
// Internal states: 0 "STATE_MOVE" (nested squad state 1), 1 "STATE_PLACE_STRUCTURE", 2
// "STATE_CONSTRUCT".
//
// Sync token: section "SquadStateConstruction": the core part, the processor's token,
// "HandleConstruction", "HandleStructure", the target's token, "InOrder",
// "m_evacuationRetriesLeft", "m_evacuationWaitTicks".

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/constructionfacetostate.h"
#include "game/gamemod/simulation/states/constructionmovetostate.h"
#include "game/gamemod/simulation/states/constructionstate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateConstruction : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Construction;
    static constexpr uint32_t kInvalidHandle = ConstructionPlanView::kInvalidHandle;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_PLACE_STRUCTURE = 1,
        STATE_CONSTRUCT = 2,
    };
    static constexpr uint32_t kEvacuationRetries = 5;
    static constexpr uint32_t kEvacuationWaitTicks = 10;
    static constexpr float kEvacuationMargin = 3.0f;
    static constexpr float kDefaultReplaceGhostDistance = 5.0f;

    explicit SquadStateConstruction(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the plan, the item, the target, the direction, the site clearing, the
    // chain's links and the processor. A damaged record is refused whole.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // The squad may build the structure: alive and spawned, construction in progress, its own
    // or an ally's, and some member can build it.
    bool CanWorkOnStructure(const Entity* structure) const;
    // The plan's structure may be started by the squad: its construction checks pass, or fail
    // only for reasons that waiting can mend (resources, population, availability, energy).
    bool CanStartPlan(const ConstructionPlanView& plan) const;
    // The index of the item to build next, -1 for none.
    int32_t SelectItem(const ConstructionPlanView& plan, bool inOrder) const;

    uint32_t GetPlanHandle() const { return m_planID; }
    uint32_t GetItemHandle() const { return m_itemID; }
    const Target& GetTarget() const { return m_target; }
    bool IsInOrder() const { return m_inOrder; }
    const ConstructionMoveToState& GetMoveTo() const { return m_moveTo; }
    const ConstructionState& GetConstruction() const { return m_construction; }

private:
    bool GetPlan(ConstructionPlanView& plan) const;
    static const ConstructionPlanView::Item* FindItem(const ConstructionPlanView& plan,
                                                      uint32_t structureHandle);
    // A structure plan or handle from the command; false for another command or payload.
    bool ReadStructure(const WorldCommand& command, const Entity*& structure) const;
    bool ReadPlan(const WorldCommand& command, uint32_t& handle) const;

    void SetUpItem(const ConstructionPlanView& plan, const ConstructionPlanView::Item& item);
    // The links toward the target: the move-to and build radius "no_build_distance".
    void ConfigureLinks();
    // The first items of the plan as *in order* wants them.
    void ChooseDirection(const ConstructionPlanView& plan, const Math::Vector3f& from);
    int32_t AdoptPlan(uint32_t handle);
    int32_t AdoptStructure(uint32_t handle, const Entity& structure);
    int32_t PickNext();
    int32_t Finish();
    // A structure under construction near the squad whose plan it may start; kInvalidHandle
    // when none.
    uint32_t FindNearbyPlan() const;
    enum SiteResult
    {
        SITE_CLEAR,
        SITE_PUSHED,
        SITE_BLOCKED,
    };
    SiteResult ClearStructureSite(const ConstructionPlanView& plan,
                                  const ConstructionPlanView::Item& item) const;

    int32_t OnMove(const Event& event);
    int32_t OnPlaceStructure(const Event& event);
    int32_t OnConstruct(const Event& event);

    ConstructionMoveToState m_moveTo;
    ConstructionFaceToState m_faceTo;
    ConstructionState m_construction;
    ModSquadParallelStateProcessor m_processor;
    uint32_t m_planID = kInvalidHandle;
    uint32_t m_itemID = kInvalidHandle;
    Target m_target;
    bool m_inOrder = true;
    uint32_t m_evacuationWaitTicks = 0;
    uint32_t m_evacuationRetriesLeft = 0;
};
