#pragma once

// Squad melee sub-state: fine positioning near the opponent. It takes a member with melee and
// combat extensions and an opponent that is not in melee contact (allowance 0.1), or that a
// squad mate crowds while it walks nowhere else. Each update first counts every timer down
// (entries reaching 0 become ready to move again), then for each member in order: a member
// whose posture lock runs, or without what it needs, is skipped; one walking to its opponent
// but not facing it is left alone; one that cannot fire without set-up keeps its set-up
// weapons torn down; one with a running timer may cheer (5 %, draw 'CHER'); otherwise one in
// need of a move (or ready again) moves, sidestepping a crowding mate (a random angle within
// +-pi/2, draw 'OVLP', three units out) or walking to its opponent, and one whose move has
// failed gets a timer of 12 ticks and a face order.
//
// Sync token "MeleeMoveToState": the sub-state's token, "m_timers" ("Count", each "Timer" with
// "Entity ID" and "Value"), "m_readyToMoveAgain" ("Count", each "Entity ID").

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class MeleeMoveToState : public SquadParallelState
{
public:
    static constexpr int32_t kWaitTicks = 12;
    static constexpr float kCheerChance = 0.05f;
    static constexpr float kSidestepDistance = 3.0f;
    static constexpr float kSidestepAngle = 1.5707964f;
    static constexpr float kContactAllowance = 0.1f;

    MeleeMoveToState();
    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The wait timers and the members ready to move again, after the base's groups.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

    // Sidesteps ordered in this process (for the match summary).
    static uint32_t GetSidestepCount();

private:
    enum MoveStatus : int32_t
    {
        MS_LeaveAlone = 0,
        MS_Move = 1,
        MS_Failed = 2,
    };
    int32_t GetMeleeMoveStatus(const Entity& member, const Entity& opponent, bool crowded) const;
    void MoveMember(Entity& member, const Entity& opponent) const;
    bool HasTimer(uint32_t entityID) const;
    bool TakeReady(uint32_t entityID);

    std::vector<std::pair<uint32_t, int32_t>> m_timers;  // entity id, ticks left
    std::vector<uint32_t> m_readyToMoveAgain;
};
