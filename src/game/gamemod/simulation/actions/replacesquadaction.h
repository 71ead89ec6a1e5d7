#pragma once

// Turns a squad into a squad of another blueprint, entity by entity: each member whose
// blueprint has a loadout entry is replaced by an entity of the new blueprint's entry of the
// same index (its first entry when the new loadout is shorter), in the member's place and
// orientation, with its health carried over by the chosen rule; the new squad takes the old
// one's courage and energy. Members without a loadout entry stay in the old squad. The
// replacement happens in the first update of the running action, which then ends. The new
// squad takes the old one's place in the local interface's hotkey group (the last group holding
// one of its members), and a held squad's successor stands by its members' places and is loaded
// into the same hold at once.
//
//   <actions\upgrade\replace_squad_action> {
//       squad_to_create = "sbps\\veterans", health_change_type = "proportional",
//   },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;
class Squad;

class ReplaceSquadAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\replace_squad_action";
    static constexpr size_t kMaxNameLength = 255;

    enum HealthRule : int32_t
    {
        HR_Keep = 0,
        HR_Proportional = 1,
        HR_DirectIncrease = 2,
        HR_SetToMaximum = 3,
    };

    // An unknown "squad_to_create" is a content warning; the action then takes no target.
    bool Load(AttributesInterface& attributes) override;
    // A squad target and a blueprint to create.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // The replacement of the squad; the new squad, or null when nothing was replaced.
    Squad* Replace(Squad& old) const;
    // The new entity's hit points (before the health extension clamps them).
    static float CarryHealth(int32_t rule, float current, float oldMaximum, float newMaximum);

    const PropertyBagGroup* squadToCreate = nullptr;
    int32_t healthRule = HR_Keep;
};
