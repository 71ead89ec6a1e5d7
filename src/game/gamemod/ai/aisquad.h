#pragma once

// The computer player's record of one of its own squads: a resource that tasks take and give
// back, with two command senders (one for the task that holds the squad, paused while a tactic
// runs, which sends through the other), the military target the squad registry gives it, its
// aggression and the retreat and fallback rolls drawn from it, and the squad queries the tasks,
// tactics and scripts ask.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/constsquadpointer.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiobject.h"
#include "game/gamemod/ai/airesource.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aithinkingturn.h"

class AITactic;
class CommandProxy;
class Random;
class Squad;

class AISquad : public AIResource
{
public:
    // Pauses the task's sender while the squad runs a tactic.
    class PauseTaskCommandSendingPred final : public AICommandSenderImp::PauseCommandSendingPred
    {
    public:
        explicit PauseTaskCommandSendingPred(const AISquad& squad) : m_squad(squad) {}
        bool IsPaused() const override { return m_squad.GetCurrentTactic() != nullptr; }

    private:
        const AISquad& m_squad;
    };

    // The squad belongs to the owner of `stats` (its own player when null); the senders issue
    // through `proxy`, which outlives the record.
    AISquad(AIManagerBase* manager, AIPlayer* player, CommandProxy& proxy, const Squad& squad,
            AIStatsSquad* stats);
    ~AISquad() override;

    int32_t GetType() const override { return AIOT_Squad; }
    // The squad exists, has a member and belongs to the computer player's player.
    bool IsValid() const override;

    // Once per registry update: the counter, the senders (tactics first, then the task's) and
    // the rolls; nothing more once the record is invalid.
    void Update();

    // Null unless valid.
    const Squad* GetSquad() const;
    const AIStatsSquad* GetStats() const;

    // The military point the squad registry gave the squad; null once it is gone.
    AIStatsMilitaryPoint* GetMilitaryTarget() const { return m_militaryTarget.Get(); }
    void SetMilitaryTarget(AIStatsMilitaryPoint* point) { m_militaryTarget.Reset(point); }
    void ReleaseMilitaryTarget() { m_militaryTarget.Reset(); }

    AICommandSenderImp& GetTaskSender() { return m_taskSender; }
    AICommandSenderImp& GetTacticSender() { return m_tacticSender; }
    // The tactic that pauses the task's sender while set (null: none runs).
    AITactic* GetCurrentTactic() const { return m_currentTactic; }
    void SetCurrentTactic(AITactic* tactic) { m_currentTactic = tactic; }
    // The squad's tactics in the order they are tried (built once with the record).
    const std::vector<std::unique_ptr<AITactic>>& GetTactics() const { return m_tactics; }
    // The largest reach of the tactics that use a target; 0 when none does.
    float GetTacticReach() const { return m_tacticReach; }
    // The task's state runs in `tacticClass` (AITuningInfo::TacticClass; another value enables
    // none): the tactics whose info lists it are enabled, the others disabled, and a current
    // tactic no longer enabled stops.
    void ApplyTacticClass(int32_t tacticClass);
    // The current tactic stops: its sender empties without a stop order, Stop runs and the
    // task's pending command may go out at once.
    void StopCurrentTactic();
    // Replaces the tactic list (tests and tools; the record builds its own).
    void SetTactics(std::vector<std::unique_ptr<AITactic>> tactics);

    // A tactic stays current at most this long; the list is re-sorted every
    // kTacticSortInterval updates (staggered by the squad id).
    static constexpr uint32_t kTacticSortInterval = 15;

    // Aggression 0..1 (0.5 at first): a change is stored limited and both rolls are redrawn,
    // fallback first.
    void SetAggression(float aggression);
    float GetAggression() const { return m_aggression; }
    float GetFallbackRoll() const { return m_fallbackRoll; }
    float GetRetreatRoll() const { return m_retreatRoll; }
    uint32_t GetUpdateCount() const { return m_updateCount; }

    // Squad queries: false for an invalid record.
    // Valid, no member unconscious, its tactics entry of the tuning has an attack or defend
    // priority above 0, it can move and, when asked for a rating, its rating deals damage.
    bool IsCombatant(bool requireRating) const;
    // Its blueprint can capture and its tactics entry's capture priority is above 0.
    bool CanCapture() const;
    // Some member attacked within the last `ticks` ticks.
    bool HasFiredWeapon(uint32_t ticks) const;
    // Not idle and fired within 32 ticks.
    bool HasRecentCombat() const;
    // The attack and the defend priority of its tuning entry, summed (the default entry's when
    // the tuning lists none); 0 for an invalid record.
    float GetCombatPriority() const;
    // 0 when the squad may take a new task; else 1 invalid, 2 held by a task or a script, 3 a
    // tactic runs.
    int32_t GetTaskEligibility() const;
    // In a fight: either not idle, fired within kEngagedTicks and some member's target can be
    // killed within the kill-time limit; or its combat behaviour recorded an attack and holds
    // attack memories within kEngagedTicks (twice that while the squad sits in a hold).
    bool IsEngaged() const;
    // Not idle and some member's target is worth attacking with the squad's rating.
    bool IsFightingKillableTarget() const;
    // Its blueprint's "can_retreat" (true without a combat behaviour bag).
    bool CanRetreat() const;
    // The player may control the squad, its reinforcement item passes its check for the squad
    // (or, with `withInProgress`, a reinforcement is under way) and an allied reinforcing
    // entity serves the squad's blueprint at its position.
    bool CanBeReinforced(bool withInProgress) const;
    // The squad's production queue holds a reinforcement.
    bool IsReinforcementInProgress() const;
    // The player may control it, it has a reinforcement item and its health fraction is below
    // kWantsReinforcingHealth.
    bool WantsReinforcing() const;

    // Waiting for reinforcement: entered by a combat sub-machine, left for good (state 2) after
    // kReinforceGiveUpTicks without a reinforcement under way, or (state 0) once it cannot be
    // reinforced any more.
    enum ReinforcementWait : int32_t
    {
        RW_None = 0,
        RW_Waiting = 1,
        RW_GaveUp = 2,
    };
    void EnterReinforcementWait();
    int32_t GetReinforcementWaitState() const { return m_reinforceWait; }
    uint32_t GetReinforcementWaitTick() const { return m_reinforceWaitTick; }

    // A task's sub-machine switches the squad's tactics off: the current tactic stops without a
    // stop order and the task's pending command may go out at once.
    void SwitchOffTactics();

    // The squad's close enemies and allies (ids, no duplicates, at most kNearbyCapacity),
    // rebuilt every kNearbyInterval updates; split into their squads and the loose entities.
    const std::vector<uint32_t>& GetNearbyEntities() const { return m_nearby; }
    const std::vector<uint32_t>& GetNearbySquads() const { return m_nearbySquads; }
    const std::vector<uint32_t>& GetNearbyLooseEntities() const { return m_nearbyLoose; }

    static constexpr uint32_t kEngagedTicks = 32;
    static constexpr uint32_t kReinforceGiveUpTicks = 1200;
    static constexpr float kWantsReinforcingHealth = 0.9f;
    static constexpr uint32_t kNearbyInterval = 10;
    static constexpr size_t kNearbyCapacity = 24;

    // The route the host's path request last wrote (AIPathPlanner::RequestSquadPath): its
    // status (0 found, 1 partial, 2 deferred to the squad's turn, 3 none; 3 at first) and its
    // waypoints (x, z), the squad's sector first.
    enum RouteStatus : int32_t
    {
        RS_Found = 0,
        RS_Partial = 1,
        RS_Deferred = 2,
        RS_None = 3,
    };
    int32_t GetRouteStatus() const { return m_routeStatus; }
    const std::vector<Math::Vector2f>& GetRoutePoints() const { return m_routePoints; }
    void SetRoute(int32_t status, const std::vector<Math::Vector2f>& points)
    {
        m_routeStatus = status;
        m_routePoints = points;
    }
    // A deferred answer keeps the points of the last one.
    void SetRouteStatus(int32_t status) { m_routeStatus = status; }

protected:
    // A task gave the squad back: the tactic stops and both queues empty without a stop.
    void OnReleased() override;

private:
    void DrawRolls();
    void RefreshNearby();
    void UpdateReinforcementWait();
    void UpdateTactics();
    // A roll between the bounds the aggression gives, from the host's generator.
    float Roll(Random& random) const;

    ConstSquadPointer m_squad;
    uint32_t m_playerID;
    AIObjectRef<AIStatsSquad> m_stats;
    AIObjectRef<AIStatsMilitaryPoint> m_militaryTarget;
    CommandProxy* m_proxy;
    PauseTaskCommandSendingPred m_pausePred;
    AICommandSenderImp m_taskSender;
    AICommandSenderImp m_tacticSender;
    std::vector<std::unique_ptr<AITactic>> m_tactics;
    AITactic* m_currentTactic = nullptr;
    float m_tacticReach = 0.0f;
    uint32_t m_updateCount = 0;
    float m_aggression = 0.5f;
    float m_retreatRoll = 0.0f;
    uint32_t m_retreatRollTick = 0;
    float m_fallbackRoll = 0.0f;
    uint32_t m_fallbackRollTick = 0;
    int32_t m_reinforceWait = RW_None;
    uint32_t m_reinforceWaitTick = 0;
    std::vector<uint32_t> m_nearby;
    mutable AITurnCached<bool> m_ableToFight;
    std::vector<uint32_t> m_nearbySquads;
    std::vector<uint32_t> m_nearbyLoose;
    int32_t m_routeStatus = RS_None;
    std::vector<Math::Vector2f> m_routePoints;
};
