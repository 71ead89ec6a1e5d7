/*
 * Loads a squad spawn from a blueprint's attributes and carries it out. Load resolves the squad
 * blueprint by name, PostLoadValidate checks what a non-zero spawnCount needs, and Execute works
 * out the position and member count, spawns the squad and hands it to the sub-actions. The other
 * methods rely on squadBlueprint being either null or of the squad type, which Load ensures.
 * Execute returns no action object on any path.
 */
#include "game/gamemod/simulation/actions/spawnsquadaction.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

#include <algorithm>
#include <string>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{

// Gives the squad's loadout info, or null for no blueprint, one of another type, or one whose load
// is not complete. The null test comes first because the later tests dereference the pointer, so
// callers may pass squadBlueprint unchecked.
const SquadLoadoutExtInfo* LoadoutOf(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr && blueprint->GetType() == BGT_Squad && blueprint->IsLoadComplete()
               ? Query<SquadLoadoutExtInfo>(*blueprint)
               : nullptr;
}
}  // namespace

bool SpawnSquadAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "squad_name", "", kMaxNameLength, name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
    // A group of another type is dropped here, so the rest of the class needs only a null test.
    // The remaining attributes are still read before the last line refuses the load.
    squadBlueprint = group != nullptr && group->GetType() == BGT_Squad ? group : nullptr;
    prop::GetBoolWithDefault(attributes, "spawn_with_level_of_executor", false,
                             spawnWithLevelOfExecutor);
    prop::GetIntWithDefault(attributes, "spawn_count", -100, 100, 0, spawnCount);
    LoadActionListInTable(subActions, attributes, ActionInfoRegistry::Global(), "subactions");
    return squadBlueprint != nullptr;
}

bool SpawnSquadAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    return squadBlueprint != nullptr && owner.GetOwningPlayer() != nullptr;
}

bool SpawnSquadAction::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, subActions);
    const SquadLoadoutExtInfo* loadout = LoadoutOf(squadBlueprint);
    // A count relative to the loadout cannot be worked out without one. The message is logged but
    // the result stays true; without the loadout info Execute passes 0 as the count.
    if (spawnCount != 0 && loadout == nullptr)
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint, group.GetFilename().c_str(),
            "SpawnSquadAction %s, missing SquadLoadoutExtInfo, required when spawn_count <> 0, "
            "for squad: %s.",
            group.GetFilename().c_str(),
            squadBlueprint != nullptr ? squadBlueprint->GetFilename().c_str() : "<invalid>");
    }
    return true;
}

bool SpawnSquadAction::VisitChildren(IActionInfoCallback& callback) const
{
    return VisitActionList(subActions, callback);
}

void SpawnSquadAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(squadBlueprint);
}

// Turns spawn_count into a number of members. With a total of 6, a count of 4 gives 4, 9 gives 6
// and -2 gives 4.
int32_t SpawnSquadAction::MemberCount(int32_t count, int32_t total)
{
    if (count == 0)
    {
        return 0;
    }
    if (count > 0)
    {
        return std::min(count, total);
    }
    // The inner min keeps the subtraction from going below zero and the outer max leaves one
    // member: total 4 with count -10 is max(4 - 4, 1) = 1.
    return std::max(total - std::min(total, -count), 1);
}

bool SpawnSquadAction::Gather(const ConstOwnerPointer&, int32_t queryKind,
                              const ActionQueryOutput& output, int32_t) const
{
    if (queryKind != AQ_Population || squadBlueprint == nullptr)
    {
        return false;
    }
    PopulationPair population;
    // Null excludes no blueprint, so no loadout entry has its count lowered by one.
    GetSquadPopulation(population, squadBlueprint, nullptr);
    AddSpawnedToQuery(output, squadBlueprint, population);
    return true;
}

std::unique_ptr<Action> SpawnSquadAction::Execute(const ConstOwnerPointer& owner,
                                                  const Target& target,
                                                  const ActionExecuteContext& context) const
{
    const Player* player = owner.GetOwningPlayer();
    // CheckOwner refuses an owner without a player, so player can be dereferenced below although
    // it was fetched before this test.
    if (!CheckOwner(owner))
    {
        return nullptr;
    }
    // A position, entity or squad target gives its position, a player target its record's
    // starting position; anything else the origin.
    Math::Vector3f at{0.0f, 0.0f, 0.0f};
    switch (target.GetKind())
    {
        case Target::TK_Position:
        case Target::TK_Entity:
        case Target::TK_Squad:
            at = target.GetPosition();
            break;
        case Target::TK_Player:
            if (target.GetPlayer() != nullptr)
            {
                ModMatchRules::Instance().GetPlayerStartingPosition(target.GetPlayer()->GetID(),
                                                                    at);
            }
            break;
        default:
            break;
    }
    const SquadLoadoutExtInfo* loadout = LoadoutOf(squadBlueprint);
    const int32_t count = loadout != nullptr ? MemberCount(spawnCount, loadout->GetMaxCount()) : 0;
    Squad* squad = SpawnSquadAt(squadBlueprint, player->GetID(), count, at, at, nullptr,
                                BlueprintAccess::Instance().GetSquadLoadout(squadBlueprint), false);
    if (squad == nullptr)
    {
        return nullptr;
    }
    // Only a squad owner passes its level on, and only when both squads have a leveling base;
    // otherwise this step leaves the new squad's level alone. It runs before the sub-actions, so
    // they find the copied level in place.
    if (spawnWithLevelOfExecutor && owner.GetKind() == OwnerPointer::OP_Squad)
    {
        const Leveling::LevelingBase* from = GetSquadLevelingBase(*owner.GetSquad());
        Leveling::LevelingBase* to = GetSquadLevelingBase(*squad);
        if (from != nullptr && to != nullptr)
        {
            SetLevelingLevel(from->GetLevel(), *to);
        }
    }
    // Reached only after a successful spawn, so a refused or failed one does not release a
    // reservation.
    Ability::ReleaseRunningUseReservation(*squadBlueprint);
    Target spawned;
    spawned.SetSquad(*squad);
    ExecuteActionList(context, subActions, ConstOwnerPointer(squad), spawned, 3);
    return nullptr;
}
