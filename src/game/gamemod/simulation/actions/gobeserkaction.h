#pragma once

// Makes the owner's squad berserk for "duration" seconds (0: until its group stops it). The
// running state clears the flag when it is stopped or destroyed.
//
//   <actions\ability\go_beserk_action> { duration = 10 },

#include <cstdint>
#include <string>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class GoBeserkAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\go_beserk_action";

    // "duration" (seconds, 0 to 1000, default 0, SecondsToTicks).
    bool Load(AttributesInterface& attributes) override;
    // The owner has a squad with a combat behaviour.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t durationTicks = 0;
};

class GoBeserkActionState final : public ActionState
{
public:
    // -1 ticks: unlimited.
    GoBeserkActionState(const Target& owner, int32_t ticks);
    ~GoBeserkActionState() override;

    void Stop() override;
    // Unlimited goes on; otherwise true while ticks remain, counting one down.
    bool Update() override;
    const char* GetName() const override { return "GoBeserkActionState"; }
    // "GoBeserkActionState": target, owner, "duration".
    void GetSyncToken(CRCBlock& block) const override;
    void AppendDebugDetails(std::string& text) const override;

    int32_t GetRemainingTicks() const { return m_remainingTicks; }

private:
    void ClearBerserk();

    int32_t m_remainingTicks;
};
