#pragma once

// Squad state 14: a whole squad fights hand to hand with a target entity or squad. A squad far
// from the target first walks up (the nested move state, stop distance the combat tuning's
// "melee_begin_fighting_distance"); then every member is given an opponent (the entity target,
// or one of the target squad's members), charges when it may, closes in, sidesteps crowding
// squad mates, faces its opponent and strikes through its entity melee state (CMD_MeleeAttack).
//
// Internal states: 0 "STATE_MOVE" (nested squad state 1), 1 "STATE_MELEE" (the parallel
// sub-states MeleeGetCloseState, MeleeMoveToState, MeleeState), 2 "STATE_PLANMELEE" (nested
// squad state 18: skipped while the squad has no plan state), 3 "STATE_BAIL".
//
// A target the squad's leader cannot walk to (CanReachMeleeTarget) is given up (3). Members
// share out a target squad (PickOpponentInSquad); one that may no longer fight its opponent or
// cannot walk to it takes another, or the melee target the squad search finds for it
// (FindNearestMeleeTarget).
// Caught in melee with set-up weapons deployed, the squad tears them down at once.
//
// Entered by SCMD_Melee, SCMD_Attack and SCMD_DefaultAction (kind-1 or kind-2 data) and by the
// squad combat state (SetupNested, then its nested entry). Orders from a player go only to the
// player's own squad, and the target must be a live entity or squad of the world; anything else is
// refused (traced) and the current order goes on. Every way the fight ends clears each member's
// melee engagement first.
//
// Sync token "SquadStateMelee": the core part, the target, "hasLeash", "isForcedTarget"; the
// parallel sub-states write theirs through the processor. A saved game keeps the target, the
// flags and the sub-states.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/states/meleegetclosestate.h"
#include "game/gamemod/simulation/states/meleemovetostate.h"
#include "game/gamemod/simulation/states/meleestate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class Squad;
class SquadController;

class SquadStateMelee : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Melee;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_MELEE = 1,
        STATE_PLANMELEE = 2,
        STATE_BAIL = 3,
    };
    // Members are looked at by AnyMemberReadyToCharge on ticks where (now + id) % this is 0.
    static constexpr uint32_t kChargeStagger = 3;

    explicit SquadStateMelee(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // ModState slots
    std::unique_ptr<WorldCommand> ReissueCommand() const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    // SCMD_Melee for an entity with an owner player that some member can melee; 0 otherwise.
    uint32_t DefaultCommand(const Entity* target, const Math::Vector3f& position) const override;
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The target, its flags and the three sub-states with the processor.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // The fight's start (also from the squad combat state): answers the first internal state.
    int32_t StartMelee(const Target& target, bool isForced);
    // StartMelee for a nested start: the squad combat state calls it before it enters this
    // state as its sub-state, and the entry (Begin without a command) takes the answer.
    void SetupNested(const Target& target, bool isForced);

    // Queries (the squad's and its members')
    const Target& GetTarget() const { return m_target; }
    bool IsForcedTarget() const { return m_isForcedTarget; }
    bool HasLeash() const { return m_hasLeash; }
    // Some member is engaged with its opponent within 0.7 of the fighting distance, or every
    // member stands within it of the target.
    static bool IsSquadCloseToMeleeTarget(const Squad& squad, const Target& target);
    // Every member's charge stopped, its opponent dropped (and it off its opponent's
    // attackers).
    static void ClearSquadMeleeEngagements(const Squad& squad);
    // Whether some member, looked at on its stagger tick, may charge the opponent it would get.
    bool AnyMemberReadyToCharge() const;
    // The opponent the member would get for the target (its excluded list emptied first): the
    // entity, or for a squad the member of it that PickOpponentInSquad chooses; null for none.
    static Entity* PickMemberMeleeTarget(const Entity& member, const Target& target);
    // The fighting distance of the combat tuning.
    static float GetMeleeBeginFightingDistance();

    // Developer drawing on "TerrainLine" while the state runs: around each member that can
    // charge, its charge range (yellow) and its charge's minimum range (red); a green line from
    // each member to its opponent and a small magenta ring on each engaged member; then the
    // drawing of the nested plan or move state while one runs.
    void DebugRender() const override;

private:
    int32_t OnMove(const Event& event);
    int32_t OnMelee(const Event& event);
    int32_t OnPlanMelee(const Event& event);
    int32_t OnBail(const Event& event);
    // The saved record, field by field in one order.
    void WriteMembers(WorldCommandWriteStream& stream) const;
    void ReadMembers(WorldCommandReadStream& stream);

    // False (engagements cleared) when the fight must end.
    bool CheckMeleeTransitions();
    int32_t ChooseMeleeState(bool skipCloseness, bool endInsteadOfBail) const;
    bool IsTargetValid() const;
    void AssignMeleeTargets();
    // Each member not animating a swing drops an opponent it may no longer fight or cannot walk
    // to (excluded for this choice), takes the entity target or a member of the target squad,
    // else the nearest enemy it can fight, and charges when it may.
    void UpdateMeleeTargets();
    // PickOpponentInSquad over the target squad's members, told whether that squad moves.
    static Entity* PickOpponentAmong(const Entity& member, const Squad& targetSquad);
    // The command's target (kind 1 or 2); false for none or another payload.
    static bool ReadTarget(const WorldCommand& command, Target& target);
    // A player's order is for its own squad, and its target names a live object of the world.
    bool IsOrderAllowed(const WorldCommand& command, const Target& target) const;

    int32_t m_nestedStart = NO_TRANSITION;
    Target m_target;
    bool m_isForcedTarget = false;
    bool m_hasLeash = false;
    MeleeGetCloseState m_getClose;
    MeleeMoveToState m_moveTo;
    MeleeState m_strike;
    ModSquadParallelStateProcessor m_processor;
};
