/*
 * Loads and checks the ability lists of two bags, one for squads and one for entities, through the
 * same two helpers. Load only collects the ability groups, and PostLoadValidate later removes
 * those without an AbilityBag. The entity bag also reports abilities whose caster is a squad.
 * Problems are only logged, so neither check stops the loading.
 */
#include "game/gamemod/simulation/propertybags/squadabilityextinfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"

const PropertyBagKey SquadAbilityExtInfo::kKey{"squad_ability_ext"};
const PropertyBagKey AbilityExtInfo::kKey{"ability_ext"};

namespace
{
}  // namespace

void LoadAbilityList(AttributesInterface& attributes, std::vector<const PropertyBagGroup*>& list)
{
    // Starts from an empty list, so entries of an earlier load cannot remain.
    list.clear();
    prop::LoadPropertyBagGroupList(attributes, "abilities", BGT_Ability, list);
}

void ValidateAbilityList(const PropertyBagGroup& owner, std::vector<const PropertyBagGroup*>& list)
{
    const auto missing = [&owner](const PropertyBagGroup* ability)
    {
        // The null test has to come first, because the query dereferences the pointer.
        if (ability != nullptr && Query<AbilityBag>(*ability) != nullptr)
        {
            return false;
        }
        prop::Warning(owner.GetFilename().c_str(), "AbilityBagGroup %s, missing AbilityBag",
                      ability != nullptr ? ability->GetFilename().c_str() : "");
        return true;
    };
    // remove_if moves the kept abilities forward in their order and erase cuts off the leftover
    // tail. The predicate runs exactly once per entry, so a bad entry is warned about once per
    // call.
    list.erase(std::remove_if(list.begin(), list.end(), missing), list.end());
}

void SquadAbilityExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadAbilityList(attributes, abilities);
}

void SquadAbilityExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateAbilityList(group, abilities);
}

void AbilityExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    LoadAbilityList(attributes, abilities);
}

void AbilityExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    // Has to run before the loop, which dereferences each entry and requires its AbilityBag. Both
    // hold only once the bad entries are gone.
    ValidateAbilityList(group, abilities);
    for (const PropertyBagGroup* ability : abilities)
    {
        // Abilities with another caster pass silently. One with the squad caster is reported below
        // but stays in the list.
        if (Require<AbilityBag>(*ability)->squadCaster != AbilityBag::SC_Squad)
        {
            continue;
        }
        // Looked up only to name the entity in the message. A group without this bag, or with an
        // empty art name, is reported as "UnknownABP".
        const EntityExtInfo* entity = Query<EntityExtInfo>(group);
        const std::string caster = entity != nullptr && !entity->artName.empty()
                                       ? entity->artName
                                       : std::string("UnknownABP");
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              ability->GetFilename().c_str(),
                              "Entity Ability has unexpected caster '%s'!", caster.c_str());
    }
}
