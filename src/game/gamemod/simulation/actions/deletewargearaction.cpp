/*
 * Removes one wargear item from a squad in a single step. Load finds the blueprint by name,
 * PostLoadValidate confirms that it is loaded wargear and clears the pointer if not, and
 * CheckTarget refuses every target while the pointer is null. TargetSquad gives CheckTarget and
 * Execute the same squad to work on.
 */
#include "game/gamemod/simulation/actions/deletewargearaction.h"

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
// An entity stands for the squad it belongs to; a kind other than squad or entity gives null.
const Squad* TargetSquad(const Target& target)
{
    if (target.GetKind() == Target::TK_Squad)
    {
        return target.GetSquad();
    }
    return target.GetKind() == Target::TK_Entity ? GetEntitySquad(*target.GetEntity()) : nullptr;
}
}  // namespace

bool DeleteWargearAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "wargear", "", 259, name);
    // A missing name fails without a log message; a name that matches no wargear blueprint is
    // reported below.
    if (name.empty())
    {
        return false;
    }
    wargear = prop::GetPropertyBagGroup(attributes, "wargear", Wargear::kGroupType);
    if (wargear == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Invalid wargear (%s) in DeleteWargearAction.", name.c_str());
        return false;
    }
    return true;
}

bool DeleteWargearAction::PostLoadValidate(const PropertyBagGroup& group)
{
    if (wargear != nullptr && wargear->IsLoadComplete() && QueryWargearBag(wargear) != nullptr)
    {
        return true;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, group.GetFilename().c_str(),
                          "Invalid wargear (%s) in delete_wargear_action.",
                          wargear != nullptr ? wargear->GetFilename().c_str() : "");
    wargear = nullptr;
    return false;
}

bool DeleteWargearAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    // True does not mean the squad has the item equipped: just the blueprint pointer and the
    // squad's wargear extension are checked.
    return wargear != nullptr && QuerySquadWargearExt(TargetSquad(target)) != nullptr;
}

void DeleteWargearAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(wargear);
}

std::unique_ptr<Action> DeleteWargearAction::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    if (CheckTarget(owner, target))
    {
        // CheckTarget has just found this same extension, so the result is used without another
        // null test.
        QuerySquadWargearExt(TargetSquad(target))->Unequip(wargear);
    }
    return nullptr;
}
