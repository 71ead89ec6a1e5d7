/*
 * Turns a player's build order into payments, stored plans and structures on the map. With a
 * builder squad, the order is checked, paid for and stored as a plan, and a command carrying the
 * plan's handle goes to the squad; a structure of the plan reaches the map later, through
 * PlaceStructurePlan. Without a squad, the structures are paid for and placed at once and no plan
 * is stored. Update drops structures that are finished or gone and refunds unplaced ones whose
 * squad has stopped building. The plans and the next handle are the manager's state, which is
 * saved, loaded and fed to the sync check.
 */
#include "game/gamemod/mod/constructionplanmanager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/basis.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/constructionchecks.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/structureplacement.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/destroyrefund.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statestructurebuilding.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

namespace
{
// Version of the "CNPL" chunk. Load refuses any other number, so a change to the layout Save
// writes needs a new value here and a matching change in Load.
constexpr uint32_t kChunkVersion = 1;
// State ID that IsSquadStillBuilding takes for a squad at work on a construction; if it does not
// match the squad's real state, Update refunds structures that are still to be placed.
constexpr int32_t kSquadConstructionState = 6;
constexpr uint32_t kMaxSavedPlans = 4096;
constexpr size_t kMaxNameLength = 260;

// Whether the player sees the spot: with no player, no.
bool SeesPosition(const ModPlayer* player, const Math::Vector3f& position)
{
    return player != nullptr && player->GetFOW().IsPositionVisible(position);
}

// A levelling structure starts at its builder squad's level; placed without a builder, at the
// mean (rounded down) of the non-zero levels of the player's engineers that may build it (each
// engineer's squad's level, or its own without a squad).
void TakeBuildersLevel(const ModPlayer& player, const Squad* builder,
                       const PropertyBagGroup& blueprint, Entity& structure)
{
    EntityController* controller = structure.GetController();
    // A structure without the levelling extension keeps whatever it has; the rest of the function
    // is for levelling structures.
    auto* leveling = controller != nullptr
                         ? dynamic_cast<Leveling::LevelingBase*>(controller->QI(EXTID_Leveling))
                         : nullptr;
    if (leveling == nullptr)
    {
        return;
    }
    // With a builder squad the engineers are not looked at, even when that squad has no levelling:
    // the structure's level then stays as it was created.
    if (builder != nullptr)
    {
        if (const Leveling::LevelingBase* squadLevel = GetSquadLevelingBase(*builder))
        {
            SetLevelingLevel(squadLevel->GetLevel(), *leveling);
        }
        return;
    }
    const ModWorld* world = ModWorld::Instance();
    uint32_t sum = 0;
    uint32_t count = 0;
    for (uint32_t id : player.GetEntities())
    {
        const Entity* engineer = world != nullptr ? world->GetEntityFromID(id) : nullptr;
        const EngineerExtInfo* builds =
            engineer != nullptr ? GetEntityEngineerExtInfo(engineer) : nullptr;
        // The blueprint is compared by address, so the engineer's list must hold this very
        // property bag group, not an equal one.
        if (builds == nullptr || std::find(builds->structures.begin(), builds->structures.end(),
                                           &blueprint) == builds->structures.end())
        {
            continue;
        }
        const Leveling::LevelingBase* level = GetEntityLevelingBase(*engineer);
        // Engineers at level 0 are left out of both sum and count, so they do not pull the mean
        // down: levels 0, 2, 3 and 3 give 8 / 3 = 2, not 8 / 4.
        if (level != nullptr && level->GetLevel() != 0)
        {
            sum += level->GetLevel();
            ++count;
        }
    }
    // Guards the division, and leaves the structure's level alone when no engineer counted.
    if (count > 0)
    {
        SetLevelingLevel(sum / count, *leveling);
    }
}

// The plan's builder squad is its squad while that squad exists (a squad that is gone is none).
bool HasBuilderSquad(const ConstructionPlan& plan)
{
    const ModWorld* world = ModWorld::Instance();
    return plan.builderSquadID != 0 && world != nullptr &&
           world->GetSquadFromID(plan.builderSquadID) != nullptr;
}

// A null group is written as an empty name, which Load reads back as no blueprint.
void WriteName(fs::ByteStreamAdapter& out, const PropertyBagGroup* group)
{
    out.WriteString(std::string_view(group != nullptr ? group->GetFilename() : ""));
}
}  // namespace

// Looks up by handle, not by index, because handles may have gaps and structures are erased from
// the middle. The pointer goes into the vector and is dead after any erase or push_back on it.
StructurePlan* ConstructionPlan::FindStructurePlan(uint32_t structureHandle)
{
    if (structureHandle == kInvalidHandle)
    {
        return nullptr;
    }
    for (StructurePlan& plan : structurePlans)
    {
        if (plan.structureHandle == structureHandle)
        {
            return &plan;
        }
    }
    return nullptr;
}

// Works out where structures would stand, without paying or placing. Kind 0 is a single spot
// turned towards facingPoint, 1 a line and 2 an area between the two points. For kind 0, out
// receives an entry only on success; for lines and areas it also receives the spots that failed,
// marked invalid, even when the answer is false. Callers must therefore test each entry's valid
// flag.
bool ComputeStructurePlacements(int32_t kind, const Math::Vector3f& facingPoint,
                                const ModPlayer* player, const PropertyBagGroup& blueprint,
                                const Math::Vector3f& position, bool allEntitiesBlock,
                                std::vector<StructurePlacement>& out, const Entity* anchor)
{
    if (kind == 0)
    {
        Math::Matrix43f transform;
        transform.SetIdentityWithTranslation(position);
        // A facing point equal to the position gives no direction to look in, so the identity
        // orientation stays.
        if (facingPoint.x != position.x || facingPoint.y != position.y ||
            facingPoint.z != position.z)
        {
            Math::Matrix43LookAt(facingPoint, transform, position, {0.0f, 1.0f, 0.0f});
        }
        // Fog is left out of the check when the player sees the spot already, or when the caller
        // asks for it as PlaceStructuresNow does. With no player the spot counts as unseen.
        const bool ignoreFog = allEntitiesBlock || SeesPosition(player, position);
        if (CheckBlueprintPlacement(&blueprint, {}, player, transform, false, ignoreFog, nullptr,
                                    anchor) != PR_Ok)
        {
            return false;
        }
        out.push_back({transform, true});
        return true;
    }
    // An unknown kind is not a failure: the answer is true with nothing added, so CreatePlan
    // stores a plan without structures and Update drops it.
    if (kind != 1 && kind != 2)
    {
        return true;
    }
    std::vector<PlacementRecord> records;
    const bool any =
        kind == 1 ? PlanLinePlacement(facingPoint, blueprint, player, position, false, records)
                  : PlanAreaPlacement(facingPoint, blueprint, player, position, false, records);
    for (const PlacementRecord& record : records)
    {
        out.push_back({record.transform, record.ok});
    }
    return any;
}

// The handle counter starts from a value derived from the player's ID. The manager keeps a
// reference to the player, who must outlive it.
ConstructionPlanManager::ConstructionPlanManager(ModPlayer& player)
    : m_player(player), m_nextHandle(FirstHandle(player.GetID()))
{
}

// Takes the price of one structure: resources from the player, energy and a slot item from the
// squad. Every test comes before the first deduction, so a false answer means nothing was taken.
// Keep that order when adding another kind of cost.
bool ConstructionPlanManager::PayStructureCost(const PropertyBagGroup& blueprint, ModPlayer& player,
                                               const Squad* squad)
{
    const ResourceAmount cost = GetEntityBlueprintTotalCost(blueprint, 1, &player);
    if (!ResourceAmount::CanAfford(cost, player.GetResources()))
    {
        return false;
    }
    const CostExtInfo* costBag = QueryCostExtInfo(blueprint);
    const float energy = costBag != nullptr ? costBag->energy : 0.0f;
    SquadEnergyExt* pool = nullptr;
    // Energy is asked for only when the blueprint costs some; then the squad must have a pool
    // holding at least that much. Exactly enough passes: a cost of 50 against 50 is paid.
    if (energy > 0.0f)
    {
        pool = FindSquadEnergyExt(squad);
        if (pool == nullptr || energy > pool->GetCurrentEnergy())
        {
            return false;
        }
    }
    const ConstructionExtInfo* info = QueryConstructionExtInfo(blueprint);
    const PropertyBagGroup* item = info != nullptr ? info->useSlotItem : nullptr;
    // A slot item is charged only when there is a squad and a container is found for it; otherwise
    // this part of the price is passed over and the rest is still taken.
    if (item != nullptr && squad != nullptr)
    {
        if (SlotItemContainer* container = FindSlotItemContainer(item, ConstOwnerPointer(squad)))
        {
            // A copy that is recharging or used up pays nothing, so it cannot pay either.
            size_t index = 0;
            if (container->FindItem(item, index) == nullptr || !container->IsItemReady(item))
            {
                return false;
            }
            // The first deduction. No test may follow it, since nothing below gives the item back.
            container->UseItem(index);
        }
    }
    player.SubtractResources(cost);
    if (pool != nullptr)
    {
        pool->AddEnergy(-energy);
    }
    return true;
}

// Pays, then reserves. takeCost and reserve are separate switches; with both off the answer is
// true and nothing changes, which is how CreatePlan handles a free order.
bool ConstructionPlanManager::PayForStructure(ModPlayer& player, const Squad* squad, bool takeCost,
                                              bool reserve, const PropertyBagGroup& blueprint)
{
    if (takeCost && !PayStructureCost(blueprint, player, squad))
    {
        return false;
    }
    // Reserving holds the population and the availability of the squad the structure brings from
    // now until it is placed or refunded, so that other orders cannot use the same room. It comes
    // after the payment, so a failed payment leaves no reservation behind.
    if (reserve)
    {
        const PopulationPair need = GetEntityBlueprintPopulation(blueprint, 1);
        PopulationPair reserved = player.GetReservedPopulation();
        reserved.personnel += need.personnel;
        reserved.vehicle += need.vehicle;
        player.SetReservedPopulation(reserved);
        const ConstructionExtInfo* info = QueryConstructionExtInfo(blueprint);
        if (info != nullptr && info->onConstructionSquad != nullptr)
        {
            player.GetSquadAvailability().AddPending(info->onConstructionSquad);
        }
    }
    return true;
}

// The exact reverse of the reserving half of PayForStructure. Each reservation must be released
// once: by PlaceStructure when the structure goes onto the map, or by RefundStructure when it does
// not. Anything newly reserved there must be released here too.
void ConstructionPlanManager::ReleaseReservation(ModPlayer& player,
                                                 const PropertyBagGroup& blueprint)
{
    player.ReleaseReservedPopulation(GetEntityBlueprintPopulation(blueprint, 1));
    const ConstructionExtInfo* info = QueryConstructionExtInfo(blueprint);
    if (info != nullptr && info->onConstructionSquad != nullptr)
    {
        player.GetSquadAvailability().RemovePending(info->onConstructionSquad);
    }
}

// Undoes PayForStructure, with giveCost and release matching its takeCost and reserve. The event
// is sent in either case, so a free structure that is dropped is announced as well.
void ConstructionPlanManager::RefundStructure(ModPlayer& player, const Math::Vector3f& position,
                                              bool giveCost, bool release, const Squad* squad,
                                              const PropertyBagGroup& blueprint)
{
    if (giveCost)
    {
        // The plan does not store the sum paid; the cost is worked out again from the blueprint
        // and the player.
        player.AddResources(ModPlayer::RK_Refund,
                            GetEntityBlueprintTotalCost(blueprint, 1, &player));
        const CostExtInfo* costBag = QueryCostExtInfo(blueprint);
        ReturnStructureSquadCharges(blueprint, squad, costBag != nullptr ? costBag->energy : 0.0f);
    }
    if (release)
    {
        ReleaseReservation(player, blueprint);
    }
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(StructurePlacementEvent(GameEventSys::GE_StructureRefunded, &player,
                                                  blueprint.GetID(), position));
    }
}

// Pays for and stores a plan, returning its handle, or the invalid handle when no placement is
// possible. The plan is stored even if none of its structures could be paid for; the next Update
// then removes it. Storing it may move the other plans in memory, so pointers from FindPlan must
// not be kept across this call.
uint32_t ConstructionPlanManager::CreatePlan(int32_t kind, const PropertyBagGroup& blueprint,
                                             const Math::Vector3f& position,
                                             const Math::Vector3f& facingPoint, bool pay,
                                             const Squad* builder)
{
    std::vector<StructurePlacement> placements;
    if (!ComputeStructurePlacements(kind, facingPoint, &m_player, blueprint, position, false,
                                    placements))
    {
        return ConstructionPlan::kInvalidHandle;
    }
    ConstructionPlan plan;
    plan.constructionHandle = m_nextHandle++;
    plan.blueprint = &blueprint;
    // The squad is remembered by ID, not by pointer, because it may die while the plan waits; each
    // use looks it up again. 0 stands for no builder.
    plan.builderSquadID = builder != nullptr ? builder->GetID() : 0;
    for (size_t i = 0; i < placements.size(); ++i)
    {
        // Each structure is paid for on its own, so a line may be built in part: at a cost of 100
        // with 250 in hand, the first two of three valid spots are paid for and the third is left
        // out.
        if (placements[i].valid && PayForStructure(m_player, builder, pay, pay, blueprint))
        {
            StructurePlan structure;
            // The handle is the index in the placements, not in the plan: with spots valid,
            // invalid, valid the plan holds handles 0 and 2.
            structure.structureHandle = static_cast<uint32_t>(i);
            structure.transform = placements[i].transform;
            structure.paid = pay;
            plan.structurePlans.push_back(structure);
        }
    }
    m_plans.push_back(std::move(plan));
    return m_plans.back().constructionHandle;
}

// The pointer goes into m_plans, so CreatePlan, AppendPlans, Load and Update can make it dangle.
ConstructionPlan* ConstructionPlanManager::FindPlan(uint32_t handle)
{
    if (handle == ConstructionPlan::kInvalidHandle)
    {
        return nullptr;
    }
    for (ConstructionPlan& plan : m_plans)
    {
        if (plan.constructionHandle == handle)
        {
            return &plan;
        }
    }
    return nullptr;
}

// Gives back what CreatePlan took for one structure. The paid flag serves for cost and reservation
// alike, because CreatePlan passes its pay for both. The structure must not be placed yet, since
// placing has already released its reservation. The caller removes the structure afterwards, or it
// would be refunded again.
void ConstructionPlanManager::Refund(const ConstructionPlan& plan,
                                     const StructurePlan& structure) const
{
    const ModWorld* world = ModWorld::Instance();
    const Squad* squad = world != nullptr && plan.builderSquadID != 0
                             ? world->GetSquadFromID(plan.builderSquadID)
                             : nullptr;
    if (plan.blueprint != nullptr)
    {
        RefundStructure(m_player, structure.transform.Row(3), structure.paid, structure.paid, squad,
                        *plan.blueprint);
    }
}

void ConstructionPlanManager::CancelStructurePlan(uint32_t handle, uint32_t structureHandle)
{
    ConstructionPlan* plan = FindPlan(handle);
    StructurePlan* structure = plan != nullptr ? plan->FindStructurePlan(structureHandle) : nullptr;
    // A placed structure is past cancelling here: it stands on the map as an entity, and its
    // reservation was released when it was placed.
    if (structure == nullptr || structure->placed)
    {
        return;
    }
    Refund(*plan, *structure);
    // Must come after the refund, which still reads the element erased here. A plan left empty
    // stays in the list until the next Update.
    plan->structurePlans.erase(plan->structurePlans.begin() +
                               (structure - plan->structurePlans.data()));
}

// Puts one structure on the map as an unfinished construction; payment is the caller's business.
// release says whether a reservation was made for it, which must then be given up here. Null means
// that no entity was made.
Entity* ConstructionPlanManager::PlaceStructure(ModPlayer& player, const Squad* builder,
                                                const PropertyBagGroup& blueprint,
                                                const Math::Matrix43f& transform, bool release)
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return nullptr;
    }
    const Math::Vector3f at = transform.Row(3);
    // The reservation goes before the squad and the entity it was held for are created, so the two
    // do not stand side by side.
    if (release)
    {
        ReleaseReservation(player, blueprint);
    }
    // The squad that comes with the structure waits off the map until it is finished; when it
    // has a member of the structure's blueprint, that member is the structure.
    const ConstructionExtInfo* info = QueryConstructionExtInfo(blueprint);
    Squad* squad = info != nullptr && info->onConstructionSquad != nullptr
                       ? CreateSquadUnplaced(info->onConstructionSquad, player.GetID())
                       : nullptr;
    Entity* entity = nullptr;
    for (Entity* member : GetSquadMembers(squad, false))
    {
        if (member->GetBlueprint() == &blueprint)
        {
            entity = member;
            break;
        }
    }
    // No squad comes with the structure, or none of its members has this blueprint: the structure
    // is then an entity of its own.
    if (entity == nullptr)
    {
        entity = world->CreateEntity(&blueprint, player.GetID(), at);
    }
    if (entity == nullptr)
    {
        return nullptr;
    }
    entity->SetTransform(transform);
    entity->SetEntityFlag(Entity::EF_Alive);
    // Both squads are set before the spawn below, so they are in place by the time construction
    // starts. Either may be null.
    if (ConstructionExt* construction = GetEntityConstructionExt(*entity))
    {
        construction->SetBuilderSquad(builder);
        construction->SetOnConstructionSquad(squad);
    }
    SpawnStructureUnderConstruction(*entity);
    // The recharge starts when the structure is placed, not when it is ordered or paid for, so
    // each structure of a plan starts it again.
    if (info != nullptr && info->rechargeTime > 0)
    {
        player.GetConstructionRechargeTimers().Start(&blueprint, info->rechargeTime);
    }
    TakeBuildersLevel(player, builder, blueprint, *entity);
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(StructurePlacementEvent(GameEventSys::GE_StructurePlaced, &player,
                                                  blueprint.GetID(), at));
    }
    return entity;
}

// Places one waiting structure of a plan. The spot and the requirements are tested again, because
// the world may have changed since the plan was made. If a test fails or the builder squad is
// gone, the structure is refunded and removed, so its handle no longer finds anything.
bool ConstructionPlanManager::PlaceStructurePlan(uint32_t handle, uint32_t structureHandle)
{
    ConstructionPlan* plan = FindPlan(handle);
    StructurePlan* structure = plan != nullptr ? plan->FindStructurePlan(structureHandle) : nullptr;
    ModWorld* world = ModWorld::Instance();
    if (structure == nullptr || structure->placed || plan->blueprint == nullptr || world == nullptr)
    {
        return false;
    }
    const Squad* builder =
        plan->builderSquadID != 0 ? world->GetSquadFromID(plan->builderSquadID) : nullptr;
    Math::Matrix43f transform = structure->transform;
    if (builder == nullptr ||
        CheckBlueprintPlacement(plan->blueprint, {}, &m_player, transform, false, true, nullptr,
                                nullptr) != PR_Ok ||
        !CheckEntityBlueprintRequirements(*plan->blueprint, ConstOwnerPointer(builder),
                                          Prerequisite::kReasonAll))
    {
        Refund(*plan, *structure);
        plan->structurePlans.erase(plan->structurePlans.begin() +
                                   (structure - plan->structurePlans.data()));
        return false;
    }
    // The paid flag is passed as release: a structure that was not paid for holds no reservation,
    // and releasing one for it would take away another structure's.
    Entity* entity =
        PlaceStructure(m_player, builder, *plan->blueprint, structure->transform, structure->paid);
    if (entity == nullptr)
    {
        return false;
    }
    // From here on Update follows the entity instead of the squad, and the structure can no longer
    // be cancelled or refunded.
    structure->entityID = entity->GetID();
    structure->placed = true;
    return true;
}

const ConstructionPlan* ConstructionPlanManager::FindPlanByEntity(uint32_t entityID) const
{
    // 0 is no entity, so it matches no plan.
    if (entityID == 0)
    {
        return nullptr;
    }
    for (const ConstructionPlan& plan : m_plans)
    {
        for (const StructurePlan& structure : plan.structurePlans)
        {
            if (structure.placed && structure.entityID == entityID)
            {
                return &plan;
            }
        }
    }
    return nullptr;
}

// Places structures at once, with no squad and no plan. The answer of the placement step is not
// needed, as each spot carries its own valid flag. Spots that are invalid or cannot be paid for
// are skipped and the rest still tried, so the result may be shorter than the line or area asked
// for.
std::vector<Entity*> PlaceStructuresNow(ModPlayer& player, int32_t kind,
                                        const PropertyBagGroup& blueprint,
                                        const Math::Vector3f& position,
                                        const Math::Vector3f& facingPoint, bool pay,
                                        const Entity* anchor)
{
    std::vector<Entity*> placed;
    std::vector<StructurePlacement> placements;
    ComputeStructurePlacements(kind, facingPoint, &player, blueprint, position, true, placements,
                               anchor);
    for (const StructurePlacement& placement : placements)
    {
        if (!placement.valid ||
            (pay && !ConstructionPlanManager::PayStructureCost(blueprint, player, nullptr)))
        {
            continue;
        }
        // release is false because nothing was reserved on this path.
        if (Entity* entity = ConstructionPlanManager::PlaceStructure(player, nullptr, blueprint,
                                                                     placement.transform, false))
        {
            placed.push_back(entity);
        }
    }
    return placed;
}

// True while the builder squad is in its construction state or has a build command queued. The
// queue counts because a plan may wait behind other orders. The test is on the squad, not on the
// plan, so a squad at work on one plan also keeps the waiting structures of its others.
bool ConstructionPlanManager::IsSquadStillBuilding(const ConstructionPlan& plan) const
{
    const ModWorld* world = ModWorld::Instance();
    const Squad* squad = world != nullptr && plan.builderSquadID != 0
                             ? world->GetSquadFromID(plan.builderSquadID)
                             : nullptr;
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    if (controller == nullptr)
    {
        return false;
    }
    const BaseState* state = controller->GetStateProcessor().GetCurrentState();
    return (state != nullptr && state->GetStateID() == kSquadConstructionState) ||
           controller->GetCommandQueue().IsQueued(SCMD_BuildStructure);
}

// Goes through the plans and sorts their structures. A placed one stays while its construction has
// work left, and is then dropped with an event, or without one if its entity or the builder squad
// is gone. A waiting one stays while the squad builds, and is refunded otherwise. Plans left empty
// are removed at the end.
void ConstructionPlanManager::Update()
{
    const ModWorld* world = ModWorld::Instance();
    for (ConstructionPlan& plan : m_plans)
    {
        const bool building = IsSquadStillBuilding(plan);
        // The survivors are gathered in a new vector, so nothing is erased from the one being
        // walked.
        std::vector<StructurePlan> kept;
        for (const StructurePlan& structure : plan.structurePlans)
        {
            if (structure.placed)
            {
                const Entity* entity = world != nullptr && structure.entityID != 0
                                           ? world->GetEntityFromID(structure.entityID)
                                           : nullptr;
                const ConstructionExt* construction =
                    entity != nullptr && entity->IsAliveAndSpawned()
                        ? GetEntityConstructionExt(*entity)
                        : nullptr;
                if (construction != nullptr && construction->HasConstructionLeft())
                {
                    kept.push_back(structure);
                }
                else if (construction != nullptr && HasBuilderSquad(plan))
                {
                    if (GameEventSys* events = GameEventSys::Instance())
                    {
                        events->SendEvent(ObjectsGameEvent(GameEventSys::GE_PlanStructureFinished,
                                                           &m_player, structure.entityID,
                                                           plan.builderSquadID));
                    }
                }
                // A placed structure is not refunded from here, even when its entity was destroyed
                // before it was finished.
                continue;
            }
            if (building)
            {
                kept.push_back(structure);
                continue;
            }
            Refund(plan, structure);
        }
        plan.structurePlans = std::move(kept);
    }
    // Done after the loop, because erasing inside it would break the iteration over m_plans.
    std::erase_if(m_plans,
                  [](const ConstructionPlan& plan) { return plan.structurePlans.empty(); });
    m_player.GetConstructionRechargeTimers().Update();
}

// Copies the other manager's plans behind this one's, handles unchanged and m_nextHandle
// untouched. Later refunds of the copies go to this manager's player. The other manager must not
// be this one, as a vector cannot insert a range of itself.
void ConstructionPlanManager::AppendPlans(const ConstructionPlanManager& other)
{
    m_plans.insert(m_plans.end(), other.m_plans.begin(), other.m_plans.end());
}

// Feeds the plans to the sync check. Values go in by a fixed order and under fixed names, so that
// machines holding the same plans get the same result. Each pushed section must be popped on the
// same level; a field added to the plans that affects the simulation belongs here as well.
void ConstructionPlanManager::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up once, on the first call, and reused after that.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_next = key("NextConstructionHandle");
    static const Dictionary::Key s_plans = key("ConstructionPlans");
    static const Dictionary::Key s_plan = key("ConstructionPlan");
    static const Dictionary::Key s_handle = key("ConstructionHandle");
    static const Dictionary::Key s_pbg = key("PBGID");
    static const Dictionary::Key s_structures = key("StructurePlans");
    static const Dictionary::Key s_structure = key("StructurePlan");
    static const Dictionary::Key s_structureHandle = key("StructureHandle");
    static const Dictionary::Key s_entity = key("EntityID");
    static const Dictionary::Key s_axes[] = {key("X Axis"), key("Y Axis"), key("Z Axis"),
                                             key("Position")};
    static const Dictionary::Key s_paid = key("Paid");
    static const Dictionary::Key s_placed = key("Placed");
    static const Dictionary::Key s_squad = key("ConstructingSquadID");
    AddCRCValue(block, s_next, m_nextHandle);
    PushCRCSection(block, s_plans);
    for (const ConstructionPlan& plan : m_plans)
    {
        PushCRCSection(block, s_plan);
        AddCRCValues(block, CRCField{s_handle, plan.constructionHandle},
                     CRCField{s_pbg, plan.blueprint != nullptr ? plan.blueprint->GetID() : 0u});
        PushCRCSection(block, s_structures);
        for (const StructurePlan& structure : plan.structurePlans)
        {
            PushCRCSection(block, s_structure);
            AddCRCValues(block, CRCField{s_structureHandle, structure.structureHandle},
                         CRCField{s_entity, structure.entityID});
            // Rows 0 to 2 are the axes and row 3 is the position, in the order of s_axes.
            for (int row = 0; row < 4; ++row)
            {
                const Math::Vector3f value = structure.transform.Row(row);
                for (const float component : {value.x, value.y, value.z})
                {
                    AddCRCValue(block, s_axes[row], component);
                }
            }
            AddCRCValues(block, CRCField{s_paid, structure.paid},
                         CRCField{s_placed, structure.placed});
            PopCRCSection(block);
        }
        PopCRCSection(block);
        PushCRCSection(block, s_squad);
        // The ID goes in only while the squad exists, so the leftover ID of a dead squad counts
        // the same as no squad. The section itself is written either way.
        if (HasBuilderSquad(plan))
        {
            AddCRCValue(block, s_squad, plan.builderSquadID);
        }
        PopCRCSection(block);
        PopCRCSection(block);
    }
    PopCRCSection(block);
}

// Writes the fields in exactly the order Load reads them; the two must be changed together, with a
// new kChunkVersion. The blueprint goes out by file name, not by pointer, and squads and entities
// by ID.
void ConstructionPlanManager::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("CNPL", kChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_nextHandle);
    out.WriteUInt32(static_cast<uint32_t>(m_plans.size()));
    for (const ConstructionPlan& plan : m_plans)
    {
        out.WriteUInt32(plan.constructionHandle);
        WriteName(out, plan.blueprint);
        out.WriteUInt32(plan.builderSquadID);
        out.WriteUInt32(static_cast<uint32_t>(plan.structurePlans.size()));
        for (const StructurePlan& structure : plan.structurePlans)
        {
            out.WriteUInt32(structure.structureHandle);
            for (int row = 0; row < 4; ++row)
            {
                const Math::Vector3f value = structure.transform.Row(row);
                out.WriteFloat(value.x);
                out.WriteFloat(value.y);
                out.WriteFloat(value.z);
            }
            out.WriteUInt32(structure.entityID);
            out.WriteBool(structure.paid);
            out.WriteBool(structure.placed);
        }
    }
    chunky.PopChunk();
}

// Reads into local variables and takes them over at the very end, so an exception on bad data
// leaves the manager's present plans and handle counter as they were.
void ConstructionPlanManager::Load(fs::Chunky& chunky)
{
    if (chunky.ReadDataChunk("CNPL", kChunkVersion).GetVersion() != kChunkVersion)
    {
        throw fs::Chunky::Exception("CNPL: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t next = in.ReadUInt32();
    const uint32_t count = chunky.ReadCount(16, "construction plans");
    if (count > kMaxSavedPlans)
    {
        throw fs::Chunky::Exception("CNPL: too many plans");
    }
    std::vector<ConstructionPlan> plans;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (uint32_t i = 0; i < count; ++i)
    {
        ConstructionPlan plan;
        plan.constructionHandle = in.ReadUInt32();
        std::string name;
        in.ReadString(name, kMaxNameLength);
        plan.blueprint = groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
        plan.builderSquadID = in.ReadUInt32();
        // 58 is the size in bytes of one structure as Save writes it: handle 4, twelve floats 48,
        // entity ID 4 and two flags of 1 each. It must follow any change to that record.
        const uint32_t structures = chunky.ReadCount(58, "structure plans");
        for (uint32_t s = 0; s < structures; ++s)
        {
            StructurePlan structure;
            structure.structureHandle = in.ReadUInt32();
            for (int row = 0; row < 4; ++row)
            {
                Math::Vector3f value;
                value.x = in.ReadFloat();
                value.y = in.ReadFloat();
                value.z = in.ReadFloat();
                // A NaN or an infinity would otherwise pass from the file into the structure's
                // transform and from there into the simulation.
                if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
                {
                    throw fs::Chunky::Exception("CNPL: a transform that is not finite");
                }
                structure.transform.SetRow(row, value);
            }
            structure.entityID = in.ReadUInt32();
            structure.paid = in.ReadBool();
            structure.placed = in.ReadBool();
            plan.structurePlans.push_back(structure);
        }
        // A plan whose blueprint is not found is dropped without a refund, but only after its
        // structures have been read, since the stream must stand at the next plan.
        if (plan.blueprint != nullptr)
        {
            plans.push_back(std::move(plan));
        }
    }
    chunky.PopChunk();
    m_nextHandle = next;
    m_plans = std::move(plans);
}

// Checks and places structures for a player without a builder squad, on a strategic point if one
// is given. An empty result means refused or nothing placed; busyPoint, when given, is set to true
// if the reason was an occupied point and is otherwise left untouched, so the caller must start it
// at false.
std::vector<Entity*> PlaceStructuresWithoutBuilder(ModPlayer& player, int32_t kind,
                                                   const PropertyBagGroup& blueprint,
                                                   const Math::Vector3f& position,
                                                   const Math::Vector3f& facingPoint,
                                                   const Entity* point, bool instant,
                                                   bool* busyPoint)
{
    const StrategicPointExt* strategic = GetEntityStrategicPointExt(point);
    // No point at all is allowed and means open ground; a point that is given must be a strategic
    // one.
    if (point != nullptr && strategic == nullptr)
    {
        dbTracef(
            "MOD -- player %u: structure %s ordered onto entity %u, which is no strategic "
            "point",
            player.GetID(), blueprint.GetFilename().c_str(), point->GetID());
        return {};
    }
    // One structure at a time is built onto a point this way.
    if (strategic != nullptr && (strategic->CountAddons() != 0 || strategic->HasConstructions()))
    {
        if (busyPoint != nullptr)
        {
            *busyPoint = true;
        }
        return {};
    }
    ConstructionReasons reasons;
    ValidateStructureConstruction(&player, &blueprint, 1, nullptr, reasons);
    for (const int32_t code : reasons)
    {
        // An instant order is not paid for, so reasons 2, 3, 4, 6 and 8 to 12 do not stop it.
        // Reasons 0, 1, 5, 7 and 13 still do. For example, codes 2 and 8 (too few resources) are
        // passed over when instant, while a running recharge, 7, refuses the order. Without
        // instant any single reason refuses it.
        const bool waivedWhenInstant = code == CR_CannotPay || code == CR_PopulationCap ||
                                       code == CR_SquadUnavailable || code == CR_Unavailable ||
                                       (code >= CR_ResourceShort && code <= CR_EnergyShort);
        if (!(instant && waivedWhenInstant))
        {
            dbTracef("MOD -- player %u may not place %s (reason %d)", player.GetID(),
                     blueprint.GetFilename().c_str(), static_cast<int>(code));
            return {};
        }
    }
    std::vector<Entity*> placed =
        PlaceStructuresNow(player, kind, blueprint, position, facingPoint, !instant, point);
    if (strategic != nullptr)
    {
        for (Entity* structure : placed)
        {
            if (ConstructionExt* construction = GetEntityConstructionExt(*structure))
            {
                // Ties the new structure to the point it was ordered onto, which the placement
                // itself does not do.
                construction->SetTiedEntity(point);
            }
        }
    }
    return placed;
}

// Entry point for a construction order, with or without a squad. Ignored means there was nothing
// to act on, with no world or an occupied point; Failed means the order was refused. With a squad,
// Placed means that the command was given, not that a structure already stands.
PlacementOutcome OrderStructureConstruction(ModPlayer& player, int32_t kind,
                                            const PropertyBagGroup& blueprint,
                                            const Math::Vector3f& position,
                                            const Math::Vector3f& facingPoint, const Squad* squad,
                                            bool free, bool queued, const Entity* point)
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return PlacementOutcome::Ignored;
    }
    if (squad == nullptr)
    {
        bool busyPoint = false;
        const bool placed = !PlaceStructuresWithoutBuilder(player, kind, blueprint, position,
                                                           facingPoint, point, free, &busyPoint)
                                 .empty();
        return placed      ? PlacementOutcome::Placed
               : busyPoint ? PlacementOutcome::Ignored
                           : PlacementOutcome::Failed;
    }
    // The squad comes with the order, so it must be the ordering player's own; another player's
    // squad would otherwise be put to work at this player's cost.
    if (squad->GetOwnerID() != player.GetID())
    {
        dbTracef("MOD -- player %u: construction order for squad %u of player %u", player.GetID(),
                 squad->GetID(), squad->GetOwnerID());
        return PlacementOutcome::Failed;
    }
    ConstructionReasons reasons;
    if (!ValidateSquadConstruction(&player, squad, &blueprint, 1, nullptr, reasons))
    {
        dbTracef("MOD -- player %u: squad %u may not build %s (reason %d)", player.GetID(),
                 squad->GetID(), blueprint.GetFilename().c_str(),
                 reasons.empty() ? -1 : static_cast<int32_t>(reasons[0]));
        return PlacementOutcome::Failed;
    }
    const uint32_t handle = player.GetConstructionPlans().CreatePlan(kind, blueprint, position,
                                                                     facingPoint, !free, squad);
    if (handle == ConstructionPlan::kInvalidHandle)
    {
        return PlacementOutcome::Failed;
    }
    std::unique_ptr<WorldCommand> order =
        WorldDoCommandSquad(SCMD_BuildStructure, queued, &player, *squad);
    // The plan's handle travels in the command and is what links the squad's work to the plan. If
    // the command cannot be made, the plan is not undone here: Update refunds its structures once
    // the squad neither builds nor has a build command queued.
    if (order == nullptr || !SetCommandFlagData(*order, handle))
    {
        return PlacementOutcome::Failed;
    }
    world->DoCommand(*order);
    return PlacementOutcome::Placed;
}
