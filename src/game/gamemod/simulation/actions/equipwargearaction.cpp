/*
 * Turns the stored wargear name into a property bag group at the moment of use and hands that
 * group to a squad's list or to a lone entity's extension. Execute depends on CheckTarget for the
 * target kind and on FindWargear for a usable group. The change is made at once, so no running
 * action is ever returned.
 */
#include "game/gamemod/simulation/actions/equipwargearaction.h"

#include <variant>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

bool EquipWargearAction::Load(AttributesInterface& attributes)
{
    prop::GetStringWithDefault(attributes, "wargear", "", 259, wargear);
    return true;
}

bool EquipWargearAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return !wargear.empty() &&
           (target.GetKind() == Target::TK_Entity || target.GetKind() == Target::TK_Squad);
}

void EquipWargearAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    // Adds the named group whatever its type or load state; a name that finds no group adds
    // nothing.
    if (const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance())
    {
        if (const PropertyBagGroup* group = groups->GetGroup(wargear))
        {
            collector.AddGroup(group);
        }
    }
}

const PropertyBagGroup* EquipWargearAction::FindWargear() const
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(wargear) : nullptr;
    // Existence alone is not enough: a name that leads to a group of another type, or to one still
    // loading, also gives null, and Execute then equips nothing.
    return group != nullptr && group->GetType() == Wargear::kGroupType && group->IsLoadComplete()
               ? group
               : nullptr;
}

std::unique_ptr<Action> EquipWargearAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& target,
                                                    const ActionExecuteContext&) const
{
    // CheckTarget runs first, so past the null test the target kind is either entity or squad,
    // which the choice below relies on.
    const PropertyBagGroup* group = CheckTarget(owner, target) ? FindWargear() : nullptr;
    if (group == nullptr)
    {
        return nullptr;
    }
    // An entity that belongs to a squad is redirected to that squad, so targeting one member
    // changes the squad's list.
    const Squad* squad = target.GetKind() == Target::TK_Squad ? target.GetSquad()
                                                              : GetEntitySquad(*target.GetEntity());
    if (squad != nullptr)
    {
        // A squad without this extension equips nothing; there is no fallback to the entity's own
        // WargearExt, which serves only entities without a squad.
        if (SquadWargearExt* list = QuerySquadWargearExt(squad))
        {
            list->Equip(group);
        }
    }
    else if (WargearExt* worn = WargearExt::Of(*target.GetEntity()))
    {
        worn->EquipWargear(group);
    }
    return nullptr;
}

bool EquipWargearAction::Gather(const ConstOwnerPointer&, int32_t queryKind,
                                const ActionQueryOutput& output, int32_t) const
{
    if (queryKind != AQ_Wargear)
    {
        return false;
    }
    // get_if yields null when the output holds another alternative. Nothing is appended then, but
    // the query still counts as answered because its kind matched.
    auto* const* list = std::get_if<std::vector<const PropertyBagGroup*>*>(&output);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(wargear) : nullptr;
    if (list != nullptr && *list != nullptr && group != nullptr)
    {
        (*list)->push_back(group);
    }
    return true;
}
