#pragma once

// Reinforces a squad with one missing member: the first loadout entry with fewer members than
// the squad has had of it gives the blueprint; the new member appears near a reinforce point of
// the owner's game team that serves the squad (from the point towards the squad) and walks to
// within 3 m (in x and z, 'RFAJ' draws) of the squad's first member.
//
//   <actions\ability\reinforcement_action> {},
//
// The reinforce points and the player's purse are the match's (ModMatchRules). The cost is
// checked, not paid.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;
class Squad;

class ReinforcementAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\reinforcement_action";

    bool Load(AttributesInterface&) override { return true; }
    // A squad target without unconscious members, a reinforce point for the owner's player, a
    // missing member, a spawn position and (for a squad with a player) an affordable cost.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The blueprint of the first loadout entry the squad lacks a member of; null when none.
    static const PropertyBagGroup* FindMissingMember(const Squad& squad);
};
