#pragma once

// The sniper task runs one long-range squad: it heads for the attack or defend target where its
// ranged damage finds the most to shoot at, fires at the nearby enemy it beats most clearly,
// runs for home when it is threatened, retreats when it is badly hurt and, in the defend style,
// waits at its position for targets. It takes, when it starts, the first free squad of the
// squad registry that can fight with a rating that deals damage.
//
// The four squad queries below are open for tests; each answers false (or null) for a missing
// or invalid squad.

#include <cstdint>
#include <string>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/ai/aisquadtask.h"

class AIPlayer;
class AISquad;
class Entity;

class AISniperTask final : public AISquadTask
{
public:
    enum Style : int32_t
    {
        SNIPER_Attack = 0,
        SNIPER_Defend = 1,
    };
    enum StateID : int32_t
    {
        STATE_Move = 0,
        STATE_Fire = 1,
        STATE_RunForIt = 2,
        STATE_Retreat = 3,
        STATE_Defend = 4,
    };
    // How recent an attack on the squad counts (ticks).
    static constexpr int32_t kAttackedTicks = 16;
    // Below this health share a recently attacked squad runs.
    static constexpr float kRunHealth = 0.2f;
    // Below this health share a threatened squad weighs the threat with kHurtThreatLimit.
    static constexpr float kHurtHealth = 0.4f;
    // The squad is threatened when its durability lasts fewer "rounds" of the remembered
    // enemies' ranged damage than the limit: kThreatLimit in the open, kHoldThreatLimit in a
    // hold, kHurtThreatLimit when hurt.
    static constexpr float kThreatLimit = 4.0f;
    static constexpr float kHoldThreatLimit = 2.5f;
    static constexpr float kHurtThreatLimit = 8.0f;
    // Moves longer than this many updates look for a better position.
    static constexpr uint32_t kMoveRethinkUpdates = 50;
    // Fire keeps its order this many updates; in a hold it keeps firing this many.
    static constexpr uint32_t kAttackUpdates = 30;
    static constexpr uint32_t kHoldAttackUpdates = 200;
    // Defend waits this many updates without a target before it moves on.
    static constexpr uint32_t kDefendUpdates = 121;
    // The arrival radius of the run home.
    static constexpr float kRunArrival = 5.0f;
    // Scoring a position target: the squad's ranged damage on an armour type must exceed
    // kMinRangedDamage and the target's enemy durability on it kMinDurability; the target
    // value adds kTargetValueWeight times a draw in [0, 1]; the current target starts at
    // kInertiaScore.
    static constexpr float kMinRangedDamage = 4.0f;
    static constexpr float kMinDurability = 1.0f;
    static constexpr float kTargetValueWeight = 0.25f;
    static constexpr float kInertiaScore = 3.0f;

    // A style of 2 (or above) is taken as SNIPER_Defend.
    AISniperTask(AIPlayer* owner, int32_t style, float priority);
    ~AISniperTask() override;

    int32_t GetStyle() const { return m_style; }
    // "SNIPER_Attack" or "SNIPER_Defend".
    static const char* GetStyleName(int32_t style);
    const Entity* GetFireTarget() const { return m_fireTarget.Get(); }
    const Target& GetPositionTarget() const { return m_positionTarget; }
    uint32_t GetAttackTime() const { return m_attackTime; }
    uint32_t GetDefendTime() const { return m_defendTime; }
    uint32_t GetMoveTime() const { return m_moveTime; }

    // The squad queries.
    // Attacked within kAttackedTicks and below kRunHealth (or without maximum health).
    static bool ShouldSniperRun(const AISquad* squad);
    // Attacked within kAttackedTicks and the remembered enemies' ranged damage on the squad's
    // primary armour type would wear its durability down within the limit.
    static bool IsSniperThreatened(const AISquad* squad);
    // Of the squad's close enemies with a statistics record, the entity whose squad the own
    // squad beats by the greatest combat ratio above 0; null when none.
    static const Entity* FindBestSniperTarget(const AISquad* squad);
    // Some close enemy's squad beats the own squad (combat ratio above 0).
    static bool CanVisibleEnemyKillSquad(const AISquad* squad);

    // A new position target from the target lists (the base without a scoring entry): 0 when
    // it changed; when it is the same, STATE_STAY if `stayWhenUnchanged`, else 0.
    int32_t ChooseSniperTarget(bool stayWhenUnchanged);

    // AITaskState
    int32_t GetInitialState() const override;
    // "sniper style: <name> defendTime:<n> attacktime:<n> moveTime:<n>".
    void AppendDebugSummary(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_Sniper; }
    const char* GetTypeName() const override { return "AISniperTask"; }
    // The first valid free squad in registry order that can fight with the rating check:
    // taken, ready; not now without one.
    int32_t TryStart(const ResourceAmount& available) override;
    // An invalid squad is given back; true while a squad is held.
    bool IsStillValid() override;

private:
    void AddStates();
    // The tactic class the squad runs in a state.
    int32_t GetStateTacticClass(int32_t state) const;
    void EnterMove();
    int32_t UpdateMove();
    void EnterFire();
    int32_t UpdateFire();
    void EnterRunForIt();
    int32_t UpdateRunForIt();
    void EnterRetreat();
    int32_t UpdateRetreat();
    void EnterDefend();
    int32_t UpdateDefend();
    // The base entity, else the base position (empty without a statistics record).
    Target GetBaseTarget() const;

    int32_t m_style;
    ConstEntityPointer m_fireTarget;
    uint32_t m_attackTime = 0;
    uint32_t m_defendTime = 0;
    uint32_t m_moveTime = 0;
    Target m_positionTarget;
};
