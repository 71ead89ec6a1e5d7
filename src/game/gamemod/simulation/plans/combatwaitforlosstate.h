#pragma once

// Squad parallel sub-state in front of the line-of-sight movement of a "move_los" step: it
// holds members that have no line of fire to the target for a start delay, so they first get
// the chance to gain it where they stand. A member is held while it has no line of fire and its
// countdown (start delay, counted down each update) has not run out; a member that gains line
// of fire is released at once. Once a member's countdown reaches 0 it stays at 0, and the
// member stays released. A position target, or a start delay of 0, holds nobody.
//
// Its owner sets the target, the start delay and the group it counts down for (the members the
// owner's processor runs) before the first update.
//
// Sync token: the SquadParallelState token, the section "Delay Entities" with "DelayingEntID"
// and "TicksLeft" for each countdown, the target's token, "Start Delay".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"

class CombatWaitForLOSState : public SquadParallelState
{
public:
    // A member's countdown: its entity id and the ticks left.
    using Countdown = savedmembers::IdTicks;

    CombatWaitForLOSState();

    void SetTarget(const Target& target) { m_target = target; }
    const Target& GetTarget() const { return m_target; }
    void SetStartDelay(int32_t ticks) { m_startDelay = ticks; }
    int32_t GetStartDelay() const { return m_startDelay; }
    // The ascending ids the owner's processor runs (not owned; kept for the update).
    void SetGroup(const std::vector<uint32_t>* group) { m_group = group; }
    const std::vector<Countdown>& GetCountdowns() const { return m_countdowns; }

    void Enter() override;
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;
    const char* GetName() const { return "CombatWaitForLOSState"; }

private:
    const Countdown* Find(uint32_t entityID) const;

    std::vector<Countdown> m_countdowns;  // ascending entity ids
    Target m_target;
    int32_t m_startDelay = 0;
    const std::vector<uint32_t>* m_group = nullptr;
};
