/*
 * Loads a chance and, on execution, writes it as an override to the target entity's combat
 * extension.
 */
#include "game/gamemod/simulation/actions/specialattackaction.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensions/combatext.h"

bool SpecialAttackAction::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "override_chance", -1.0f, 1.0f, -1.0f, overrideChance);
    return true;
}

bool SpecialAttackAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    return entity != nullptr && CombatExt::Of(*entity) != nullptr;
}

std::unique_ptr<Action> SpecialAttackAction::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    // The check guarantees an entity with a combat extension, so neither pointer below is tested
    // again.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    CombatExt* combat = CombatExt::Of(*target.GetEntity());
    // Load accepts the whole range from -1 to 1, so any negative value is folded to -1: -0.5 gives
    // -1, while 0.25 stays 0.25. Zero is an override of its own, not its removal.
    combat->SetSpecialAttackChanceOverride(
        overrideChance < 0.0f ? -1.0f : std::clamp(overrideChance, 0.0f, 1.0f));
    return nullptr;
}
