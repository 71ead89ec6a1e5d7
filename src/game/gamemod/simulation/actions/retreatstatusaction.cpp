/*
 * Switches retreat on or off for one squad blueprint of one player by changing the match rules,
 * with no running action left behind. Load looks the blueprint up once by name, and Execute passes
 * just the IDs of player and blueprint to ModMatchRules.
 */
#include "game/gamemod/simulation/actions/retreatstatusaction.h"

#include <string>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

bool RetreatStatusAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "retreat_allowed", true, retreatAllowed);
    std::string name;
    prop::GetStringWithDefault(attributes, "squad_type", "", kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // An empty name or an absent group manager leaves squadType null. Load still succeeds then,
    // and Execute returns before it would use the pointer.
    squadType = groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    return true;
}

std::unique_ptr<Action> RetreatStatusAction::Execute(const ConstOwnerPointer& owner, const Target&,
                                                     const ActionExecuteContext&) const
{
    const Player* player = owner.GetOwningPlayer();
    if (player == nullptr || squadType == nullptr)
    {
        return nullptr;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    if (retreatAllowed)
    {
        rules.EnableRetreat(player->GetID(), squadType->GetID());
    }
    else
    {
        rules.DisableRetreat(player->GetID(), squadType->GetID());
    }
    return nullptr;
}
