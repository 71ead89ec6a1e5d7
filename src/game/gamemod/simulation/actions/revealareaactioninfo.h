#pragma once

// Reveals a disc of the fog of war around the target's position for a while: for the owner's
// game team, or with "all_player" for the teams of every player still in the match.
//
//   <actions\ability\reveal_area> { radius = 20, duration = 10, all_player = false,
//                                   fire_and_forget = false },
//
// "radius" 0.01 to 10000.01 (default 5), "duration" in seconds 0 to 1000 (default 5, kept as
// ticks). The running action (RevealAreaAction) takes the reveal back when it ends; with
// "fire_and_forget" the fog of war drops the reveal by itself after the duration.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class RevealAreaActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\reveal_area";

    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    // The owner has a player.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // That, and the target is not a player.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float radius = 5.0f;
    int32_t durationTicks = 50;
    bool allPlayers = false;
    bool fireAndForget = false;
};
