/*
 * Gives Lua the production, construction and blueprint-count queries of a computer player, bound
 * into a library that the caller supplies. Most functions find the AI player's production queue
 * registry through RegistryOf and read their answer from it; others ask the construction helpers
 * or read the extension data of a blueprint. The yes-or-no production questions share one path,
 * Check, and differ in the queue filter, the squad and whether "now" is meant. A missing registry
 * or unknown item kind gives a neutral answer, such as false, 0 or nil, not an error.
 */
#include "game/gamemod/ai/ailuaproduction.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aiconstructionsupport.h"
#include "game/gamemod/ai/aiconstructiontask.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiproductionqueue.h"
#include "game/gamemod/ai/aiproductionqueueregistry.h"
#include "game/gamemod/ai/aiproductiontask.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
using Registry = AIProductionQueueRegistry;

// Accepts a null player, so callers need one test for both a missing player and a missing
// registry. The result is const; SetLimit and ClearLimits, which change the registry, fetch it
// themselves.
const Registry* RegistryOf(const AIPlayer* ai)
{
    return ai != nullptr ? ai->GetProductionQueueRegistry() : nullptr;
}

// The AI squad's game squad while the record is valid; null otherwise.
const Squad* ValidSquad(const AISquadArg& squad)
{
    return squad.squad != nullptr && squad.squad->IsValid() ? squad.squad->GetSquad() : nullptr;
}

// Has to run before a kind is cast to int32_t. Where unsigned long has 64 bits, 4294967296 would
// be cut to 0 by the cast and pass for a real item kind; compared at full width it is refused.
bool IsItemKind(unsigned long kind)
{
    return kind < static_cast<unsigned long>(Registry::kKindCount);
}

// The common path of the CanProduce family. The filter chooses which queues are asked, and squad
// narrows the question to one squad, or is null for no particular one.
bool Check(const AIPlayer* ai, unsigned long kind, const PropertyBagGroup* blueprint, bool now,
           int32_t filter, const Squad* squad)
{
    const Registry* registry = RegistryOf(ai);
    return registry != nullptr && IsItemKind(kind) &&
           registry->CanProduce(static_cast<int32_t>(kind), blueprint, now, filter, squad,
                                now ? &CanProduceNow : &CanProduceEventually);
}

// The blueprints an entity blueprint offers as upgrades: its defaults, then each slot kind's.
std::vector<const PropertyBagGroup*> EntityUpgradesOf(const PropertyBagGroup& blueprint)
{
    std::vector<const PropertyBagGroup*> upgrades;
    // Upgrades are gathered slot kind by slot kind and duplicates are kept: one listed in two slot
    // kinds appears twice, and so counts twice in the average cost and in ProductionItemCount.
    // Without the extension data the list is empty.
    if (const UpgradeExtInfo* info = QueryOfGroupType<UpgradeExtInfo>(&blueprint))
    {
        for (const UpgradeExtInfo::SlotKind& slot : info->slotKinds)
        {
            upgrades.insert(upgrades.end(), slot.upgrades.begin(), slot.upgrades.end());
        }
    }
    return upgrades;
}

// Returns a copy of the squad table, empty for a blueprint that spawns nothing, so callers can
// loop over the result without a null test.
std::vector<const PropertyBagGroup*> SpawnedSquadsOf(const PropertyBagGroup& blueprint)
{
    const SpawnerExtInfo* spawner = QueryOfGroupType<SpawnerExtInfo>(&blueprint);
    return spawner != nullptr ? spawner->squadTable : std::vector<const PropertyBagGroup*>{};
}

// Production queries

bool CanProduce(AIPlayer* ai, unsigned long kind, const PropertyBagGroup* blueprint)
{
    return Check(ai, kind, blueprint, false, Registry::QF_All, nullptr);
}

// Squad upgrades are refused before the registry is asked, since this question leaves squad queues
// out. The squad version below refuses player upgrades in the same way.
bool CanNonSquadProduce(AIPlayer* ai, unsigned long kind, const PropertyBagGroup* blueprint)
{
    return kind != ProductionItem::PITEM_SquadUpgrade &&
           Check(ai, kind, blueprint, false, Registry::QF_NotSquad, nullptr);
}

bool CanSquadProduce(AIPlayer* ai, unsigned long kind, const PropertyBagGroup* blueprint)
{
    return kind != ProductionItem::PITEM_PlayerUpgrade &&
           Check(ai, kind, blueprint, false, Registry::QF_Squad, nullptr);
}

// The suffix keeps this function apart from CanProduceNow, the predicate whose address Check
// passes on; the same name in this namespace would make that use ambiguous.
bool CanProduceNowFn(AIPlayer* ai, unsigned long kind, const PropertyBagGroup* blueprint)
{
    return Check(ai, kind, blueprint, true, Registry::QF_All, nullptr);
}

// Takes no AI player, as the squad knows its own. A non-null game squad proves that squad.squad is
// non-null too, so it may be dereferenced after the test; the order of the conditions matters.
bool CanAISquadProduce(AISquadArg squad, unsigned long kind, const PropertyBagGroup* blueprint)
{
    const Squad* game = ValidSquad(squad);
    return game != nullptr && kind != ProductionItem::PITEM_PlayerUpgrade &&
           Check(squad.squad->GetAIPlayer(), kind, blueprint, false, Registry::QF_Squad, game);
}

// The same question for this moment. The kind goes to Check as it is, and the squad filter
// together with the game squad narrows the search.
bool CanAISquadProduceNow(AISquadArg squad, unsigned long kind, const PropertyBagGroup* blueprint)
{
    const Squad* game = ValidSquad(squad);
    return game != nullptr &&
           Check(squad.squad->GetAIPlayer(), kind, blueprint, true, Registry::QF_Squad, game);
}

// Counts the queues of entities only; squad queues are not part of this number.
unsigned long GetNumEntityProductionQueue(AIPlayer* ai)
{
    const Registry* registry = RegistryOf(ai);
    return registry != nullptr ? registry->GetEntityQueues().GetObjects().size() : 0ul;
}

// The lists

unsigned GetProductionItemCount(AIPlayer* ai, unsigned long kind)
{
    const Registry* registry = RegistryOf(ai);
    // IsItemKind comes before the cast and the lookup, so GetProducible is never asked for a kind
    // outside its range.
    return registry != nullptr && IsItemKind(kind)
               ? static_cast<unsigned>(registry->GetProducible(static_cast<int32_t>(kind)).size())
               : 0u;
}

// An empty result stands for a missing registry, an unknown kind or an index at or past the end:
// with 3 items, index 3 gives nil.
OptionalBlueprint GetProductionItemAt(AIPlayer* ai, unsigned long kind, unsigned index)
{
    const Registry* registry = RegistryOf(ai);
    if (registry == nullptr || !IsItemKind(kind))
    {
        return {};
    }
    const auto& list = registry->GetProducible(static_cast<int32_t>(kind));
    return {index < list.size() ? list[index] : nullptr};
}

// The list is collected anew on each call, here and in GetBuildableBuildingAt. A script that loops
// over 10 buildings builds it 11 times, and its indices fit only while the set of constructible
// buildings stays the same.
unsigned GetBuildableBuildingCount(AIPlayer* ai)
{
    return static_cast<unsigned>(CollectConstructibleBlueprints(*ai).size());
}

OptionalBlueprint GetBuildableBuildingAt(AIPlayer* ai, unsigned index)
{
    const std::vector<const PropertyBagGroup*> list = CollectConstructibleBlueprints(*ai);
    return {index < list.size() ? list[index] : nullptr};
}

// Buildable squads are simply the producible items of kind PITEM_Spawn, so this pair and the
// general pair above share count and order.
unsigned GetBuildableSquadCount(AIPlayer* ai)
{
    return GetProductionItemCount(ai, ProductionItem::PITEM_Spawn);
}

OptionalBlueprint GetBuildableSquadAt(AIPlayer* ai, unsigned index)
{
    return GetProductionItemAt(ai, ProductionItem::PITEM_Spawn, index);
}

// The average cost of the squads the blueprint spawns and the upgrades it offers, for the
// player; zero when it offers none.
ResourceAmount GetAverageCostOfItems(const Player* player, const PropertyBagGroup* blueprint)
{
    ResourceAmount sum;
    // Other blueprint types have neither spawn table nor slot upgrades to average, so they return
    // the untouched sum.
    if (blueprint->GetType() != BGT_Entity)
    {
        return sum;
    }
    const ConstOwnerPointer owner(player);
    // One counter for squads and upgrades, so each item weighs the same whatever its kind.
    uint32_t count = 0;
    for (const PropertyBagGroup* squad : SpawnedSquadsOf(*blueprint))
    {
        sum += GetProductionCost(ProductionItem::PITEM_Spawn, owner, squad);
        ++count;
    }
    for (const PropertyBagGroup* upgrade : EntityUpgradesOf(*blueprint))
    {
        sum += GetProductionCost(ProductionItem::PITEM_Upgrade, owner, upgrade);
        ++count;
    }
    // Guards the division when the blueprint offers nothing. Otherwise each resource is averaged
    // by itself: squads at 200 and 300 and one upgrade at 100 add up to 600, and a third of that
    // is 200.
    if (count > 0)
    {
        const float share = 1.0f / static_cast<float>(count);
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            sum[kind] *= share;
        }
    }
    return sum;
}

// The producing buildings (spawners in no squad) of the AI's allies and its own, added to the
// group; their number.
int GetSpawnerBuildingsTeam(AIPlayer* ai, LuaBinding::StackVar group)
{
    const ModPlayer* own = ai->GetPlayer();
    const ModWorld* world = ModWorld::Instance();
    // Leaves before the group is touched, so the script's group keeps its members and the count is
    // 0.
    if (own == nullptr || world == nullptr)
    {
        return 0;
    }
    std::vector<uint32_t> buildings;
    const ModAlliance& alliance = world->GetAlliance();
    for (size_t index = 0; index < world->GetPlayerCount(); ++index)
    {
        const Player* player = world->GetPlayerAt(index);
        // The AI's own player has no case of its own: it goes through the same test, with its id
        // compared against itself.
        if (player == nullptr ||
            alliance.GetRelationshipByID(own->GetID(), player->GetID()) != ModAlliance::R_ALLY)
        {
            continue;
        }
        for (uint32_t id : player->GetEntities())
        {
            const Entity* entity = world->GetEntityFromID(id);
            // Each condition guards or narrows: the id may no longer resolve, the blueprint is
            // needed for the query, and the squad test leaves out spawners that are squad members,
            // not buildings.
            if (entity != nullptr && entity->GetBlueprint() != nullptr &&
                entity->GetSquadID() == Squad::InvalidID &&
                QueryOfGroupType<SpawnerExtInfo>(entity->GetBlueprint()) != nullptr)
            {
                buildings.push_back(id);
            }
        }
    }
    EGroupRef target;
    // The argument arrives as a raw stack position, so a value that does not pop as a group raises
    // no error here. With 3 buildings found the call still returns 3 and just adds nothing.
    // Members already in the group are not cleared.
    if (LuaBinding::ParmTraits<EGroupRef>::Pop(target, group.state, group.index))
    {
        for (uint32_t id : buildings)
        {
            target.group->Add(id);
        }
    }
    return static_cast<int>(buildings.size());
}

// Reinforcements

bool AnyReinforcementsNeeded(AIPlayer* ai)
{
    const Registry* registry = RegistryOf(ai);
    return registry != nullptr && !registry->GetReinforcementSquads().empty();
}

ResourceAmount GetTotalCostForReinforcements(AIPlayer* ai)
{
    const Registry* registry = RegistryOf(ai);
    return registry != nullptr ? registry->GetTotalReinforcementCost() : ResourceAmount{};
}

// Bound for the two indexed queries below, which use places in the same list of squads that need
// reinforcement.
unsigned GetReinforcementSquadCount(AIPlayer* ai)
{
    const Registry* registry = RegistryOf(ai);
    return registry != nullptr ? static_cast<unsigned>(registry->GetReinforcementSquads().size())
                               : 0u;
}

OptionalBlueprint GetReinforcementSquadPBGAt(AIPlayer* ai, unsigned index)
{
    const Registry* registry = RegistryOf(ai);
    // The index is tested before the subscript below, which does no range check of its own.
    if (registry == nullptr || index >= registry->GetReinforcementSquads().size() ||
        g_World == nullptr)
    {
        return {};
    }
    // The list holds ids, not pointers, so the squad is looked up at the time of the call. One
    // that has died since the list was made gives nil although the count still includes it.
    const Squad* squad = g_World->GetSquadFromID(registry->GetReinforcementSquads()[index]);
    return {squad != nullptr ? squad->GetBlueprint() : nullptr};
}

ResourceAmount GetReinforcementSquadCostAt(AIPlayer* ai, unsigned index)
{
    const Registry* registry = RegistryOf(ai);
    // The index is not tested here; the registry is left to deal with one past its list.
    return registry != nullptr ? registry->GetReinforcementCostAt(index) : ResourceAmount{};
}

// Construction

bool CanConstruct(AIPlayer* ai, const PropertyBagGroup* blueprint)
{
    return Construction_CanConstruct(ai, blueprint);
}

bool CanConstructNow(AIPlayer* ai, const PropertyBagGroup* blueprint)
{
    return Construction_CanConstructNow(ai, blueprint);
}

unsigned IncompleteStructuresCount(AIPlayer* ai)
{
    return Construction_IncompleteStructuresCount(*ai);
}

// FiniteFloat refuses NaN and infinities when the argument is converted, so the threshold that the
// helper compares with is an ordinary number.
void ScuttleIncompleteThreatenedBuildings(AIPlayer* ai, FiniteFloat threshold)
{
    Construction_ScuttleIncompleteThreatenedBuildings(*ai, threshold.value);
}

// Counts and limits

unsigned GetCount(AIPlayer* ai, const PropertyBagGroup* blueprint)
{
    const Registry* registry = RegistryOf(ai);
    return registry != nullptr ? registry->GetCount(blueprint) : 0u;
}

unsigned GetLimit(AIPlayer* ai, const PropertyBagGroup* blueprint)
{
    const Registry* registry = RegistryOf(ai);
    // Without a registry nothing is restricted, so the answer is kNoLimit; a 0 would tell scripts
    // that the blueprint must not be produced.
    return registry != nullptr ? registry->GetLimit(blueprint) : Registry::kNoLimit;
}

// A nil blueprint is accepted and ignored, so a script may pass on an optional blueprint without
// testing it first. A limit set here is what GetLimit reads back from the registry.
void SetLimit(AIPlayer* ai, OptionalBlueprint blueprint, unsigned limit)
{
    if (AIProductionQueueRegistry* registry = ai->GetProductionQueueRegistry();
        registry != nullptr && blueprint.blueprint != nullptr)
    {
        registry->SetLimit(*blueprint.blueprint, limit);
    }
}

void ClearLimits(AIPlayer* ai)
{
    if (AIProductionQueueRegistry* registry = ai->GetProductionQueueRegistry())
    {
        registry->ClearLimits();
    }
}

unsigned GetNumCanProduce(AIPlayer* ai, unsigned long kind, const PropertyBagGroup* blueprint)
{
    const Registry* registry = RegistryOf(ai);
    return registry != nullptr && IsItemKind(kind)
               ? registry->GetNumCanProduce(static_cast<int32_t>(kind), blueprint)
               : 0u;
}

// The registry does not look at the tasks itself, so the open production requests are collected
// here and passed in. All of them go along, whatever their kind or blueprint; picking out those
// that matter for the producer is the registry's part.
unsigned GetNumRequestsForProducer(AIPlayer* ai, unsigned long kind,
                                   const PropertyBagGroup* blueprint)
{
    const Registry* registry = RegistryOf(ai);
    if (registry == nullptr || !IsItemKind(kind))
    {
        // Uses kNoRequests, the registry's own constant, so scripts see the same marker whichever
        // side refuses to answer.
        return Registry::kNoRequests;
    }
    std::vector<AIProductionRequest> requests;
    for (const AIPlayer::TaskEntry& entry : ai->GetTasks())
    {
        // The task list mixes kinds of task; the cast gives null for those that produce nothing
        // and also for an empty entry, and the test below skips both.
        const auto* task = dynamic_cast<const AIProductionTask*>(entry.task.get());
        if (task != nullptr)
        {
            requests.push_back(AIProductionRequest{task->GetItemKind(), task->GetBlueprint()});
        }
    }
    return registry->GetNumRequestsForProducer(static_cast<int32_t>(kind), blueprint, requests);
}

// Counts what the blueprint lists, with no AI player involved, so limits and requirements play no
// part. An entity blueprint whose two slot kinds hold 2 and 3 upgrades gives 5 for PITEM_Upgrade
// and 0 for PITEM_SquadUpgrade.
unsigned ProductionItemCount(const PropertyBagGroup* blueprint, unsigned long kind)
{
    if (blueprint->GetType() == BGT_Entity)
    {
        if (kind == ProductionItem::PITEM_Upgrade)
        {
            return static_cast<unsigned>(EntityUpgradesOf(*blueprint).size());
        }
        if (kind == ProductionItem::PITEM_Spawn)
        {
            return static_cast<unsigned>(SpawnedSquadsOf(*blueprint).size());
        }
    }
    // Squad upgrades are stored in an extension of their own on squad blueprints. Combinations not
    // matched above or here, such as an entity blueprint with a squad upgrade kind, end in the
    // final 0.
    if (blueprint->GetType() == BGT_Squad && kind == ProductionItem::PITEM_SquadUpgrade)
    {
        const SquadUpgradeExtInfo* info = QueryOfGroupType<SquadUpgradeExtInfo>(blueprint);
        return info != nullptr ? static_cast<unsigned>(info->upgrades.size()) : 0u;
    }
    return 0u;
}
}  // namespace

namespace AILuaProduction
{
// Adds the functions to a library that the caller owns, so these bindings live in that library and
// not in this namespace. It has to run for each Lua state whose scripts use them.
void Register(LuaLibrary& library, Velloc& state)
{
    // Bind works out arguments and result from the function's signature, so a changed signature
    // changes what scripts must pass. The quoted names are what scripts call and must stay as they
    // are.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("AIProduction_CanProduce", &CanProduce);
    bind("AIProduction_CanNonSquadProduce", &CanNonSquadProduce);
    bind("AIProduction_CanSquadProduce", &CanSquadProduce);
    bind("AIProduction_CanProduceNow", &CanProduceNowFn);
    bind("AIProduction_CanAISquadProduce", &CanAISquadProduce);
    bind("AIProduction_CanAISquadProduceNow", &CanAISquadProduceNow);
    bind("AIProduction_GetNumEntityProductionQueue", &GetNumEntityProductionQueue);
    bind("AIProduction_GetProductionItemCount", &GetProductionItemCount);
    bind("AIProduction_GetProductionItemAt", &GetProductionItemAt);
    bind("AIProduction_GetBuildableBuildingCount", &GetBuildableBuildingCount);
    bind("AIProduction_GetBuildableBuildingAt", &GetBuildableBuildingAt);
    bind("AIProduction_GetBuildableSquadCount", &GetBuildableSquadCount);
    bind("AIProduction_GetBuildableSquadAt", &GetBuildableSquadAt);
    bind("AIProduction_GetAverageCostOfItems", &GetAverageCostOfItems);
    bind("AIProduction_GetSpawnerBuildings_Team", &GetSpawnerBuildingsTeam);
    bind("AIProduction_AnyReinforcementsNeeded", &AnyReinforcementsNeeded);
    bind("AIProduction_GetTotalCostForReinforcements", &GetTotalCostForReinforcements);
    bind("AIProduction_GetReinforcementSquadCount", &GetReinforcementSquadCount);
    bind("AIProduction_GetReinforcementSquadPBGAt", &GetReinforcementSquadPBGAt);
    bind("AIProduction_GetReinforcementSquadCostAt", &GetReinforcementSquadCostAt);
    bind("Construction_CanConstruct", &CanConstruct);
    bind("Construction_CanConstructNow", &CanConstructNow);
    bind("Construction_IncompleteStructuresCount", &IncompleteStructuresCount);
    bind("Construction_ScuttleIncompleteThreatenedBuildings",
         &ScuttleIncompleteThreatenedBuildings);
    bind("PBG_GetCount", &GetCount);
    bind("PBG_GetLimit", &GetLimit);
    bind("PBG_SetLimit", &SetLimit);
    bind("PBG_ClearLimits", &ClearLimits);
    bind("PBG_GetNumCanProduce", &GetNumCanProduce);
    bind("PBG_GetNumRequestsForProducer", &GetNumRequestsForProducer);
    bind("PBG_ProductionItemCount", &ProductionItemCount);
}
}  // namespace AILuaProduction
