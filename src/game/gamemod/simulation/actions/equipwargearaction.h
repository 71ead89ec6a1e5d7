#pragma once

// Equips a wargear item ("actions\upgrade\equip_wargear_action"): an entity without a squad
// wears it itself (WargearExt), a squad or a squad member's squad takes it into its equipped
// list (SquadWargearExt); what conflicts with it comes off first. The name is kept as text and
// looked up at each use.
//
//   <actions\upgrade\equip_wargear_action> { wargear = "wargear\wargear\ember_flamer" },

#include <string>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class EquipWargearAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\equip_wargear_action";

    // "wargear" (text, default empty); always true.
    bool Load(AttributesInterface& attributes) override;
    // A name, and an entity or squad target.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool CheckOwner(const ConstOwnerPointer&) const override { return false; }
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    // AQ_Wargear: appends the named wargear when it exists.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The loaded wargear group of the name, or null.
    const PropertyBagGroup* FindWargear() const;

    std::string wargear;
};
