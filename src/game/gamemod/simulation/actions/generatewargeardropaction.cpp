/*
 * Turns a content table of drop weights into at most one wargear drop per execution. Load lays the
 * weights out in the order of the drop type family, and Execute finds the receiving player through
 * the entity's health extension, then lets the installed selector choose from those weights. The
 * selector is shared by all actions of this class, so it has to be set before Execute can drop
 * anything.
 */
#include "game/gamemod/simulation/actions/generatewargeardropaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
WargearDropSelector s_selector = nullptr;
}  // namespace

void SetWargearDropSelector(WargearDropSelector selector)
{
    s_selector = selector;
}

// The index into probabilities is the index into the family's typeNames, which is how a selector
// can tell the weights apart. With type names { infantry_drop, boss } and a table holding only
// boss = 1, the result is { 0, 1 }. Without a family manager the vector ends up empty.
bool GenerateWargearDropAction::Load(AttributesInterface& attributes)
{
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable* family =
        families != nullptr ? &families->GetFamily(FamilyManager::kUnitWargearDropType) : nullptr;
    const size_t types = family != nullptr ? family->typeNames.size() : 0;
    probabilities.assign(types, 0.0f);
    attributes.EnterTable("wargear_drop_probabilities");
    for (size_t type = 0; type < types; ++type)
    {
        prop::GetFloatWithDefault(attributes, family->typeNames[type], 0.0f, probabilities[type]);
    }
    attributes.LeaveTable();
    return true;
}

std::unique_ptr<Action> GenerateWargearDropAction::Execute(const ConstOwnerPointer& owner,
                                                           const Target&,
                                                           const ActionExecuteContext&) const
{
    Entity* entity = owner.GetEntity();
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const auto* health = controller != nullptr
                             ? ExtensionCast<const HealthExt*>(controller->QI(EXTID_Health))
                             : nullptr;
    const Player* player = health != nullptr ? health->GetWargearDropReceiver(true) : nullptr;
    // An entity without a controller or health extension also ends here, since player then stays
    // null.
    if (player == nullptr || s_selector == nullptr)
    {
        return nullptr;
    }
    const int32_t level = static_cast<int32_t>(GetLevel(entity));
    // A null pick is a normal outcome and means no drop this time.
    if (const PropertyBagGroup* wargear = s_selector(*player, probabilities, level))
    {
        CreateWargearDrop(entity->GetPosition(), player, wargear, entity);
    }
    return nullptr;
}
