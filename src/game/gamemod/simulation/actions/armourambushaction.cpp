#include "game/gamemod/simulation/actions/armourambushaction.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/action.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

bool ArmourAmbushAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "identifying_type", "", kMaxNameLength, name);
    const FamilyManager* families = FamilyManager::Instance();
    identifyingType =
        families != nullptr && !name.empty()
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeUnitClass), name)
            : -1;
    return true;
}

std::unique_ptr<Action> ArmourAmbushAction::Execute(const ConstOwnerPointer& owner, const Target&,
                                                    const ActionExecuteContext&) const
{
    const Player* player = owner.GetOwningPlayer();
    if (player == nullptr || g_World == nullptr || identifyingType < 0)
    {
        return nullptr;
    }
    for (Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() != player->GetID() || entity->GetController() == nullptr)
        {
            continue;
        }
        const std::vector<int32_t> types = BlueprintAccess::Instance().GetIndexList(
            entity->GetBlueprint(), "type_ext", "unit_type_list");
        if (std::find(types.begin(), types.end(), identifyingType) != types.end())
        {
            entity->GetController()->SetEnabledExtension(EXTID_Camouflage, true);
        }
    }
    return nullptr;
}
