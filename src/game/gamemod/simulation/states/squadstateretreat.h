#pragma once

// Squad state 10: the squad runs back to a retreat target (a position or entity given with
// SCMD_Retreat, or its owner's retreat point), first packing away weapons that need set-up, and
// runs the morale tuning's retreat actions on the way. It ends on arrival, when stuck, or when
// the squad may no longer retreat.
//
// Internal states: 1 "STATE_MOVE" (nested squad move, radii 10 and 10), 0
// "STATE_WEAPONTRANSITION" (nested squad weapon transition), 2 "STATE_RETREAT_END".
// - A move that has ended arrived when every member stands within 400 (ground distance) of the
//   target; otherwise it starts again, and after 200 such restarts each member reports
//   "cannot path" (game event 38) and the retreat ends.
// - While the move runs, a squad that has moved less than 20 in 200 ticks is stuck: each member
//   reports "cannot path" and the retreat ends. A target whose object is gone becomes its last
//   position.
//
// Saved members: the target, the retreat type, the retreat ticks and the last position, so a
// loaded retreat runs on to the same target (the running actions are not saved).
//
// Sync token: section "SquadStateRetreat": the core part, the target's entries,
// "Retreat Type", "Retreat Ticks".

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/retreatstaterecord.h"
#include "game/gamemod/simulation/states/stateids.h"

class SquadStateRetreat : public ModSquadState, public RetreatStateRecord
{
public:
    static constexpr int32_t kStateID = SSID_Retreat;
    enum InternalState : int32_t
    {
        STATE_WEAPONTRANSITION = 0,
        STATE_MOVE = 1,
        STATE_RETREAT_END = 2,
    };
    static constexpr float kMoveRadius = 10.0f;
    static constexpr float kArrivalDistance = 400.0f;
    static constexpr int32_t kStuckTicks = 200;
    static constexpr float kStuckDistanceSqr = 400.0f;

    explicit SquadStateRetreat(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    // SCMD_Retreat while the squad may retreat: with a position, entity or squad target; with
    // flag data or none, when the squad's owner has a retreat point for it.
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    const Target& GetRetreatStateTarget() const override { return m_target; }
    int32_t GetRetreatType() const { return m_retreatType; }
    int32_t GetRetreatTicks() const { return m_retreatTicks; }
    const ActionUpdater& GetActions() const { return m_actions; }
    // The squad's retreat state runs with its ticks at 1: the first tick of its move, and again
    // on the first tick after each stuck check that found it moving on.
    static bool IsStartingRetreat(const Squad* squad);

private:
    // The morale tuning's list for this match's game type (toggled or moving); null without it.
    static const ActionList* RetreatActions(bool moving);
    void RunActions(const ActionList* list);
    // Every member "cannot path" (game event 38), in member order.
    void ReportStuck() const;
    bool HasArrived() const;
    int32_t StartMove();
    int32_t OnWeaponTransition(const Event& event);
    int32_t OnMove(const Event& event);
    int32_t OnEnd(const Event& event);

    Target m_target;
    ActionUpdater m_actions;
    int32_t m_retreatType = 0;
    int32_t m_retreatTicks = 0;
    Math::Vector3f m_lastPosition{0.0f, 0.0f, 0.0f};
    bool m_restartingMove = false;  // STATE_MOVE entered again: its entry actions ran already
};
