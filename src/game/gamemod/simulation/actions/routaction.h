#pragma once

// Sends a suppressed enemy squad into retreat.
//
//   <actions\ability\rout_action> {},

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Squad;

class RoutAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\rout_action";

    bool Load(AttributesInterface&) override { return true; }
    uint32_t GetExecutionMask() const override { return 2; }
    bool CheckOwner(const ConstOwnerPointer&) const override { return false; }
    // A squad target that is suppressed (when it has combat behaviour) and whose player is an
    // enemy of the owner's.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Squad retreat order with flag data 1; suppression is not looked at again.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

// A squad world command for the squad's player with flag data, handed to the world at once;
// false when there is no world or squad.
bool IssueSquadFlagCommand(const Squad* squad, uint32_t commandID, uint32_t flags);
