#include "game/gamemod/simulation/extensions/squadabilityext.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

SquadAbilityExt::SquadAbilityExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None)
{
    RecreateBlueprintAbilities();
}

std::unique_ptr<Extension> SquadAbilityExt::Make(SquadController& controller,
                                                 const SquadExtensionEntry&)
{
    return std::make_unique<SquadAbilityExt>(controller);
}

int32_t SquadAbilityExt::GetExtensionID() const
{
    return SEXTID_Ability;
}

void SquadAbilityExt::RecreateBlueprintAbilities()
{
    const PropertyBagGroup* blueprint = GetSquad().GetBlueprint();
    // Only a squad blueprint (group type 1) carries the bag.
    const SquadAbilityExtInfo* bag = blueprint != nullptr && blueprint->GetType() == 1
                                         ? QuerySquadAbilityExtInfo(*blueprint)
                                         : nullptr;
    if (bag == nullptr)
    {
        return;
    }
    for (const PropertyBagGroup* ability : bag->abilities)
    {
        m_abilities.AddAbility(ability, 0);
    }
}

void SquadAbilityExt::ResetForSave()
{
    if (m_busy)
    {
        m_resetDeferred = true;
        m_useWaiting = false;
    }
    else
    {
        m_currentTimer = m_storedTimer;
        m_queued.clear();
        m_starting.clear();
    }
    m_pending = false;
}
