/*
 * Loads an action list together with up to three filters and reduces the filters to at most one.
 * Execute checks the owner and creates a FilterActionState from this object, which does the work
 * on the units and is returned as the running action. GetFilterKind derives the active filter from
 * the loaded fields, and MatchesEntity builds on it. Validation, visiting and gathering are passed
 * on to the nested list.
 */
#include "game/gamemod/simulation/actions/filteraction.h"

#include <algorithm>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"
#include "game/gamemod/simulation/actions/filteractionstate.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
void Warn(const AttributesInterface& attributes, const std::string& text)
{
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          attributes.GetRelativeName().c_str(), "%s", text.c_str());
}
}  // namespace

bool FilterAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "apply_to_future_units", false, applyToFutureUnits);
    prop::GetBoolWithDefault(attributes, "apply_to_local_player", true, applyToLocalPlayer);
    LoadActionListInTable(actions, attributes, ActionInfoRegistry::Global(), "actions");
    entityBlueprint = ReadNamedBlueprint(attributes, "entity_type", kMaxNameLength);
    squadBlueprint = ReadNamedBlueprint(attributes, "squad_type", kMaxNameLength);
    // The entity filter wins. Clearing the squad blueprint leaves one blueprint at most for the
    // unit type check below and for GetFilterKind.
    if (entityBlueprint != nullptr && squadBlueprint != nullptr)
    {
        Warn(attributes,
             "A entity filter was already specified the entity filter will be used - "
             "the squad filter " +
                 squadBlueprint->GetFilename() + " will be ignored");
        squadBlueprint = nullptr;
    }
    std::string typeName;
    prop::GetStringWithDefault(attributes, "unit_class_type", "", kMaxNameLength, typeName);
    // -1 stands for no unit type, and stays when the name is empty, when there is no family
    // manager or when the lookup fails.
    unitType = -1;
    if (!typeName.empty())
    {
        const FamilyManager* families = FamilyManager::Instance();
        unitType =
            families != nullptr
                ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeUnitClass), typeName)
                : -1;
        // An unknown name is only reported, and loading goes on; without a blueprint the filter
        // then ends up as FK_None. A known name beside a blueprint is dropped: with an entity_type
        // and a type found at index 5, unitType goes from 5 back to -1.
        if (unitType < 0)
        {
            Warn(attributes, "Warning: FilterAction - The unit type " + typeName + ", is invalid.");
        }
        else if (entityBlueprint != nullptr || squadBlueprint != nullptr)
        {
            Warn(attributes,
                 std::string(entityBlueprint != nullptr ? "A entity" : "A squad") +
                     " filter was already specified the entity filter will be used - the unit "
                     "type filter " +
                     typeName + " will be ignored");
            unitType = -1;
        }
    }
    // The table is left again before the result is returned, so the reader ends at the level it
    // started from. The validation alone decides whether loading succeeds; the filter problems
    // above are just logged.
    attributes.EnterTable("target_info");
    validation = LoadTargetValidation(attributes);
    attributes.LeaveTable();
    return validation != nullptr;
}

FilterAction::FilterKind FilterAction::GetFilterKind() const
{
    // Load leaves at most one filter set, but the fields are public, so this order also settles
    // the case where several are filled in.
    if (entityBlueprint != nullptr)
    {
        return FK_EntityBlueprint;
    }
    if (squadBlueprint != nullptr)
    {
        return FK_SquadBlueprint;
    }
    return unitType >= 0 ? FK_UnitType : FK_None;
}

bool FilterAction::MatchesEntity(const Entity& entity) const
{
    // An entity that is not alive fails under every filter.
    if (!entity.HasEntityFlag(Entity::EF_Alive))
    {
        return false;
    }
    switch (GetFilterKind())
    {
        case FK_EntityBlueprint:
            return entity.GetBlueprint() == entityBlueprint;
        case FK_UnitType:
        {
            // A blueprint may list several unit types, and one hit is enough: a list of 2 and 5
            // matches unitType 5.
            const std::vector<int32_t> types = BlueprintAccess::Instance().GetIndexList(
                entity.GetBlueprint(), "type_ext", "unit_type_list");
            return std::find(types.begin(), types.end(), unitType) != types.end();
        }
        // A squad filter also ends here, so this method is no test for squad blueprints.
        default:
            return false;
    }
}

bool FilterAction::CheckTarget(const ConstOwnerPointer& owner, const Target&) const
{
    // The target is not looked at. An owner without a player is refused only when future units are
    // to be watched.
    return !applyToFutureUnits || owner.GetOwningPlayer() != nullptr;
}

std::unique_ptr<Action> FilterAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                              const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    auto state = std::make_unique<FilterActionState>(OwnerAsTarget(owner), target, *this);
    // The state is already observing when it goes through the existing units; both steps come
    // before the caller receives it.
    state->StartObserving();
    state->ApplyToExisting();
    return state;
}

bool FilterAction::PostLoadValidate(const PropertyBagGroup& group)
{
    // The outcome of the list's validation does not change the result, which is true in either
    // case.
    ValidateActionList(ActionInfoRegistry::Global(), group, actions);
    return true;
}

bool FilterAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(actions, callback);
}

bool FilterAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                          const ActionQueryOutput& output, int32_t mode) const
{
    // The nested actions answer for themselves; the unit filter plays no part in the query.
    return GatherFromActionList(actions, owner, queryKind, output, mode);
}
