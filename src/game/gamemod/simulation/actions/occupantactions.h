#pragma once

// Actions on the occupants of a held building: the sub-actions run once on every living,
// spawned entity of every squad the target's hold keeps (its own list, or for a shared hold the
// owning player's), with the action's owner. The hold-slot form first disables the hold slot
// nearest the owner entity for "disable_duration" seconds.
//
//   <actions\ability\occupants> { subactions = { ... } },
//   <actions\ability\hold_slot_action> { disable_duration = 10, subactions = { ... } },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class OccupantDamageAction : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\occupants";

    // "subactions".
    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    // For an entity target with a hold: the sub-actions on its occupants.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The sub-actions on every living, spawned entity of the squads the hold keeps, squads in
    // the hold's order and members in member order.
    void RunOnOccupants(const Entity& hold, const ConstOwnerPointer& owner) const;

    ActionList subactions;
};

class HoldSlotAction final : public OccupantDamageAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\hold_slot_action";

    // "subactions" and "disable_duration" (seconds, 0 to 10000, default 0, kept in ticks).
    bool Load(AttributesInterface& attributes) override;
    // For an entity target with a hold and an entity owner: disables the slot nearest the owner,
    // then the sub-actions on the occupants.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t disableTicks = 0;
};
