/*
 * Answers whether a target has a given armour type, unit type or race. Loading resolves the
 * configured name once, to a type index or a race group pointer, so that a check compares numbers
 * or pointers instead of text. The checks share one helper that applies a per-entity test to a
 * single entity or to a whole squad. An index of -1 marks a type that could not be resolved, and
 * both index-based checks refuse it before they look at the target.
 */
#include "game/gamemod/simulation/actions/typetargetvalidation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{

// The entity answers for itself, a squad through every member (an empty squad passes); other
// kinds fail.
template <typename Test>
bool CheckEntityOrMembers(const ConstTarget& target, Test test)
{
    if (const Entity* entity = target.GetEntity())
    {
        return test(*entity);
    }
    const Squad* squad = target.GetSquad();
    if (squad == nullptr)
    {
        return false;
    }
    for (const Entity* member : GetSquadMembers(squad, false))
    {
        // The first missing or failing member settles the answer: with members that pass, fail and
        // pass, the loop returns false at the second and leaves the third untested.
        if (member == nullptr || !test(*member))
        {
            return false;
        }
    }
    return true;
}

// The index of a family type name; -1 without the family tables or the name.
int32_t FindTypeIndex(FamilyManager::Family family, std::string_view name)
{
    const FamilyManager* families = FamilyManager::Instance();
    // The count is compared first so that GetFamily is not asked for a family beyond the loaded
    // tables; with 4 families, index 4 already gives -1.
    if (families == nullptr || static_cast<size_t>(family) >= families->GetFamilyCount())
    {
        return -1;
    }
    return FindFamilyTypeIndex(families->GetFamily(static_cast<size_t>(family)), name);
}

// The name of the key, or none (-1 follows) when it is longer than the tables' names can be.
int32_t ReadTypeIndex(const AttributesInterface& attributes, std::string_view key,
                      FamilyManager::Family family, size_t maxLength, std::string& name)
{
    // The name goes back through the reference as well, so that a caller can quote it in a message
    // when the index is -1.
    if (!ReadBoundedName(attributes, key, "", maxLength, name))
    {
        return -1;
    }
    return FindTypeIndex(family, name);
}
}  // namespace

bool HasArmourTypeTargetValidation::Check(const ConstOwnerPointer&, const ConstTarget& target) const
{
    // This must come before the cast below, where -1 would turn into 4294967295 and be compared as
    // a real armour type. It also makes an empty squad fail when the type is unresolved, although
    // the helper alone would let it pass.
    if (m_armourType < 0)
    {
        return false;
    }
    return CheckEntityOrMembers(
        target,
        [this](const Entity& entity)
        {
            const EntityController* controller = entity.GetController();
            // An entity without a controller or without the type extension has no armour type to
            // compare, so it fails the test.
            const auto* type = controller != nullptr
                                   ? ExtensionCast<const TypeExt*>(controller->QI(EXTID_Type))
                                   : nullptr;
            return type != nullptr && type->GetArmorType() == static_cast<uint32_t>(m_armourType);
        });
}

void HasArmourTypeTargetValidation::Load(AttributesInterface& attributes, uint32_t)
{
    std::string name;
    m_armourType =
        ReadTypeIndex(attributes, "armour_type", FamilyManager::kTypeArmour, kMaxNameLength, name);
}

bool HasUnitTypeTargetValidation::Check(const ConstOwnerPointer&, const ConstTarget& target) const
{
    // Refused before the squad walk, since an empty squad would otherwise pass for a unit type
    // that does not exist.
    if (m_unitType < 0)
    {
        return false;
    }
    return CheckEntityOrMembers(
        target,
        [this](const Entity& entity)
        {
            const BlueprintAccess& access = BlueprintAccess::Instance();
            // The unit types come from the blueprint, not from the entity's extensions. A
            // blueprint without the bag has no list to read, so the entity fails before the
            // lookup.
            if (!access.HasBag(entity.GetBlueprint(), "type_ext"))
            {
                return false;
            }
            const std::vector<int32_t> types =
                access.GetIndexList(entity.GetBlueprint(), "type_ext", "unit_type_list");
            // One match is enough: a blueprint listing types 2 and 5 passes a validation for 5.
            return std::find(types.begin(), types.end(), m_unitType) != types.end();
        });
}

void HasUnitTypeTargetValidation::Load(AttributesInterface& attributes, uint32_t)
{
    std::string name;
    m_unitType =
        ReadTypeIndex(attributes, "unit_type", FamilyManager::kTypeUnitClass, kMaxNameLength, name);
    // Every cause of -1 ends here, including absent family tables, so the message can also name a
    // type that the data does define. The validation stays usable and refuses each target.
    if (m_unitType < 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(), "unit_type %s doesn't exist",
                              name.c_str());
    }
}

HasRaceTypeTargetValidation::HasRaceTypeTargetValidation(std::string_view raceName)
    : TargetValidation(TV_HasRaceType)
{
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    m_race = database != nullptr ? database->GetGroup(raceName) : nullptr;
    // Both cases are only logged and construction goes on. A group without bags stays in m_race,
    // while a failed lookup leaves it null.
    if (m_race == nullptr || m_race->GetBagCount() == 0)
    {
        // A string_view need not end in a null character, which the %s below relies on, so the
        // name is copied into a string first.
        const std::string name(raceName);
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              "HasRaceTypeTargetValidation", "Invalid race name instance %s",
                              name.c_str());
    }
}

bool HasRaceTypeTargetValidation::Check(const ConstOwnerPointer&, const ConstTarget& target) const
{
    return CheckEntityOrMembers(target,
                                [this](const Entity& entity)
                                {
                                    const TypeExtInfo* type =
                                        GetTypeExtInfoOrNull(entity.GetBlueprint());
                                    // Races are compared by group pointer, so two groups count as
                                    // the same race only when they are the same object.
                                    return type != nullptr && type->race == m_race;
                                });
}

void HasRaceTypeTargetValidation::Load(AttributesInterface& attributes, uint32_t)
{
    m_race = prop::GetPropertyBagGroup(attributes, "race", BGT_Race);
}
