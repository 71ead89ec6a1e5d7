#include "game/gamemod/simulation/extensions/abilityext.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

AbilityExt::AbilityExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    RecreateBlueprintAbilities();
}

std::unique_ptr<Extension> AbilityExt::Make(EntityController& controller,
                                            const EntityExtensionEntry&)
{
    return std::make_unique<AbilityExt>(controller);
}

int32_t AbilityExt::GetExtensionID() const
{
    return EXTID_Ability;
}

void AbilityExt::RecreateBlueprintAbilities()
{
    if (const AbilityExtInfo* bag = GetAbilityExtInfoOrNull(GetEntity().GetBlueprint()))
    {
        for (const PropertyBagGroup* ability : bag->abilities)
        {
            m_abilities.AddAbility(ability, 0);
        }
    }
}

void AbilityExt::ClearForSave()
{
    m_abilities.Clear(false);
    m_pending = false;
}
