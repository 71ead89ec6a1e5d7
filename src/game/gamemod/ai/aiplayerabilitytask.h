#pragma once

// The task that casts one player ability (an ability of the player itself, not of a unit):
// without a target, on one target, or on a target with a second one that sets its facing. It
// holds no squad. It may start once the player can pay the ability's cost (the AI player's
// walk keeps that reserved while it waits), then has one state: it queues the ability order on
// the AI player's own command sender and ends once that order reports complete. The further
// targets of an ability on several targets are scattered around the first (aiabilitytargets.h).

#include <cstdint>
#include <string>

#include "engine/corvane/target/target.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class PropertyBagGroup;

class AIPlayerAbilityTask final : public AITask
{
public:
    static constexpr int32_t STATE_DoAbility = 0;
    enum Mode : int32_t
    {
        MODE_NoTarget = 0,
        MODE_SingleTarget = 1,
        MODE_DualTarget = 2,
    };
    // Two first targets closer than this (squared distance) are one spot: the second is moved
    // one unit along x.
    static constexpr float kSameSpotSquared = 1e-6f;

    AIPlayerAbilityTask(const PropertyBagGroup* ability, float priority, AIPlayer* owner);
    AIPlayerAbilityTask(const PropertyBagGroup* ability, const Target& target, float priority,
                        AIPlayer* owner);
    AIPlayerAbilityTask(const PropertyBagGroup* ability, const Target& target, float priority,
                        AIPlayer* owner, const Target& secondTarget);
    ~AIPlayerAbilityTask() override;

    const PropertyBagGroup* GetAbility() const { return m_ability; }
    int32_t GetMode() const { return m_mode; }
    const Target& GetTarget() const { return m_target; }
    const Target& GetSecondTarget() const { return m_secondTarget; }

    // AITaskState
    int32_t GetInitialState() const override { return STATE_DoAbility; }
    // "DoPlayerAbility:PBG: <ability file> \n"; nothing without an ability.
    void AppendDebugSummary(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_PlayerAbility; }
    const char* GetTypeName() const override { return "AIPlayerAbilityTask"; }
    // The ability's cost for the AI player's player; nothing without an ability.
    ResourceAmount GetCost() const override;
    // Ready when each of the four cost values is within what is available.
    int32_t TryStart(const ResourceAmount& available) override;
    // No target: always; one target: set and not gone; two: neither empty, a direction nor a
    // player.
    bool IsStillValid() override;

private:
    void AddDoAbilityState();
    // Builds the order from the targets and queues it on the AI player's command sender.
    void QueueAbilityCommand();
    int32_t UpdateDoAbility();

    const PropertyBagGroup* m_ability;
    int32_t m_mode;
    Target m_target;
    Target m_secondTarget;
    // The order of this task was taken up by the player (counted once for the host's tally).
    bool m_castCounted = false;
};
