/*
 * Takes a squad's reinforcement order from the queue check to a spawned member walking towards the
 * squad. CanProduce decides whether an order may be queued, CanBegin adds the population check,
 * and Complete repeats the state check before AddReinforcement creates the member. The item holds
 * nothing but the squad blueprint, so the squad is read afresh from the owner at each step and may
 * have changed in between. The free functions at the end count members, choose the place to walk
 * to and build the item. A process-wide counter is the one piece of shared state.
 */
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/debug/trace.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// Members reinforced in this process, for the run's summary.
uint32_t s_reinforcementsCompleted = 0;

// The player's production-cost entry of a unit's build time.
constexpr uint32_t kBuildTimeModifier = 4;
constexpr float kArrivalDistance = 1.5f;
// Bounds of the random offset in ReinforceMovePoint. The minimum stays above kArrivalDistance, so
// the candidate itself lies farther from the chosen cell's centre than the move order's tolerance.
constexpr float kMinMoveDistance = 2.0f;
constexpr float kMaxMoveDistance = 5.0f;
constexpr float kFullTurn = 6.2831855f;
constexpr uint32_t kActionFlags = 3;
// The steps the search for a member's return cell may take.
constexpr int32_t kReinforceCellBudget = 128;

// Tests the kind before reading the pointer, so an owner of another kind gives null and callers
// need one null check for both cases.
const Squad* SquadOf(const ProductionOwner& owner)
{
    return owner.owner.GetKind() == OwnerPointer::OP_Squad ? owner.owner.GetSquad() : nullptr;
}

// BuildReinforceItems passes null here when the owner is no squad, so the query has to cope with a
// null group.
const SquadReinforceExtInfo* ReinforceOf(const PropertyBagGroup* squadBlueprint)
{
    return QueryOfGroupType<SquadReinforceExtInfo>(squadBlueprint);
}

// Null when the squad has no controller or its controller lacks the extension; the two cases are
// not told apart.
const SquadLoadoutExt* LoadoutExtOf(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    return controller != nullptr
               ? ExtensionCast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
               : nullptr;
}

// A squad whose loadout (blueprint and extension) has entries.
bool HasLoadout(const Squad& squad)
{
    // Both halves are needed: the extension supplies the limit, and the blueprint's entries decide
    // which members count towards it. CanProduce dereferences the extension later on the strength
    // of this test.
    return LoadoutExtOf(squad) != nullptr &&
           !BlueprintAccess::Instance().GetSquadLoadout(squad.GetBlueprint()).empty();
}

// Answers false for a squad without the extension, so false alone does not mean there is room;
// callers test HasLoadout first. A squad above its limit counts as full.
bool IsFull(const Squad& squad)
{
    const SquadLoadoutExt* ext = LoadoutExtOf(squad);
    return ext != nullptr && CountLoadoutMembers(squad) >= ext->GetTotalLoadoutLimit();
}

// Matches orders by item kind and reinforce entity blueprint, the value GetBlueprint returns. A
// squad without a queue has 0 waiting. The cast to signed lets the result be added to the member
// count and compared with the limit.
int32_t CountQueuedReinforcements(const Squad& squad, const PropertyBagGroup* blueprint)
{
    const SquadProductionQueueExt* queue = FindSquadProductionQueueExt(&squad);
    return queue != nullptr ? static_cast<int32_t>(queue->CountQueued(
                                  ProductionItem::PITEM_SquadReinforce, blueprint))
                            : 0;
}

// Without a player the answer is false, so an order that is not instant then ends in
// PR_OutOfReinforceRange.
bool IsAtAlliedReinforcePoint(const Squad& squad, const Player* player)
{
    return player != nullptr &&
           ModMatchRules::Instance().IsSquadAtAlliedReinforcePoint(squad, player->GetID());
}

void Notify(const ProductionOwner& owner, int32_t notice)
{
    SendSquadProductionNotice(owner, notice);
}
}  // namespace

const PropertyBagGroup* SquadReinforceProductionItem::GetBlueprint() const
{
    return GetSquadReinforceEBP(m_squadBlueprint);
}

std::string_view SquadReinforceProductionItem::GetName() const
{
    return m_squadBlueprint != nullptr ? std::string_view(m_squadBlueprint->GetFilename())
                                       : std::string_view();
}

Dictionary::Key SquadReinforceProductionItem::GetSyncName() const
{
    return m_squadBlueprint != nullptr ? m_squadBlueprint->GetSyncName() : Dictionary::Key();
}

// Cuts to whole ticks twice, and the order matters. A modified time of 101.5 becomes 101, and a
// percentage of 0.75 then gives 75.75, so 75; a single cut at the end would give 76.
int32_t SquadReinforceProductionItem::GetBuildTime(const ProductionOwner& owner) const
{
    const PropertyBagGroup* unit = GetBlueprint();
    const CostExtInfo* cost = QueryOfGroupType<CostExtInfo>(unit);
    // The unit is dereferenced below without a test of its own, so this check has to cover a
    // missing unit as well as one without cost data.
    if (cost == nullptr)
    {
        return 0;
    }
    const int32_t modified =
        ClampToTicks(BlueprintCostModifiers::Instance().ModifyPlayerProductionCost(
            kBuildTimeModifier, owner.player, unit->GetID(), static_cast<float>(cost->time)));
    const SquadReinforceExtInfo* reinforce = ReinforceOf(m_squadBlueprint);
    // A blueprint without reinforce data takes the unit's full modified time.
    const float percentage = reinforce != nullptr ? reinforce->timePercentage : 1.0f;
    return ClampToTicks(static_cast<float>(modified) * percentage);
}

ResourceAmount SquadReinforceProductionItem::GetCost(const ProductionOwner& owner) const
{
    const Squad* squad = SquadOf(owner);
    // A squad without a controller is passed as null, just like an owner that is no squad, so the
    // price is then worked out from the blueprint and player alone.
    return GetSquadReinforceCost(
        m_squadBlueprint, owner.player,
        squad != nullptr && squad->GetController() != nullptr ? squad : nullptr);
}

PopulationPair SquadReinforceProductionItem::GetPopulationCost(const ProductionOwner& owner) const
{
    PopulationPair population;
    // The call fills the pair through its reference. With no squad the default pair goes back
    // unchanged.
    if (const Squad* squad = SquadOf(owner))
    {
        GetReinforcePopulation(squad, population);
    }
    return population;
}

const UIInfoData* SquadReinforceProductionItem::GetUIInfo() const
{
    const SquadReinforceExtInfo* reinforce = ReinforceOf(m_squadBlueprint);
    // The pointer leads into the blueprint's extension data, so the caller does not own it.
    return reinforce != nullptr ? &reinforce->ui : nullptr;
}

// Gates queueing, and the first failing test decides the reason given. It does not look at loading
// or retreating: such a squad can still queue, and CheckReinforceState refuses the order later.
int32_t SquadReinforceProductionItem::CanProduce(const ProductionOwner& owner, bool instant) const
{
    const Squad* squad = SquadOf(owner);
    if (squad == nullptr || !HasLoadout(*squad) || IsSquadInHold(squad))
    {
        return PR_NoValidOwner;
    }
    const PropertyBagGroup* unit = GetBlueprint();
    if (unit == nullptr || IsFull(*squad))
    {
        return PR_LimitReached;
    }
    // Needs no null test, because HasLoadout above has already found the extension.
    const SquadLoadoutExt* ext = LoadoutExtOf(*squad);
    // Waiting orders take up places too. With a limit of 8, six members and two queued orders make
    // 8, so a third order gets PR_QueueFull; eight living members would have given PR_LimitReached
    // above.
    if (CountLoadoutMembers(*squad) + CountQueuedReinforcements(*squad, unit) >=
        ext->GetTotalLoadoutLimit())
    {
        return PR_QueueFull;
    }
    // An instant order skips just the test of place; the limits above still hold for it.
    if (instant)
    {
        return PR_Allowed;
    }
    return IsAtAlliedReinforcePoint(*squad, owner.player) ? PR_Allowed : PR_OutOfReinforceRange;
}

// Shared by CanBegin and Complete, so an order is judged by the same rules at both ends of its
// build time. Queued orders are left out of the count: with a limit of 8, six members and two
// orders waiting, the first order must still pass.
int32_t SquadReinforceProductionItem::CheckReinforceState(const ProductionOwner& owner,
                                                          bool instant) const
{
    const Squad* squad = SquadOf(owner);
    if (squad == nullptr || !HasLoadout(*squad))
    {
        return PR_NoValidOwner;
    }
    if (IsFull(*squad))
    {
        return PR_LimitReached;
    }
    // AddReinforcement reads the first member's position, so a squad with nobody left cannot be
    // reinforced.
    if (GetBlueprint() == nullptr || squad->GetMemberCount() == 0)
    {
        return PR_NoValidOwner;
    }
    // A held squad gets PR_NotProducible here but PR_NoValidOwner from CanProduce, so the two
    // results cannot be compared by code.
    if (IsSquadInState(squad, SSID_Load) || IsSquadInHold(squad) || IsSquadRetreating(squad))
    {
        return PR_NotProducible;
    }
    if (!instant && !IsAtAlliedReinforcePoint(*squad, owner.player))
    {
        return PR_OutOfReinforceRange;
    }
    return PR_Allowed;
}

void SquadReinforceProductionItem::OnQueued(const ProductionOwner& owner) const
{
    Notify(owner, SquadProductionEvent::SP_ReinforceQueued);
}

void SquadReinforceProductionItem::OnRejected(const ProductionOwner& owner, int32_t reason) const
{
    // A full queue has its own notice; other reasons are reported to the player as a plain
    // refusal.
    Notify(owner, reason == PR_QueueFull ? SquadProductionEvent::SP_QueueFull
                                         : SquadProductionEvent::SP_Refused);
}

void SquadReinforceProductionItem::OnRemoved(const ProductionOwner& owner) const
{
    Notify(owner, SquadProductionEvent::SP_ReinforceCancelled);
}

int32_t SquadReinforceProductionItem::CanBegin(const ProductionOwner& owner, bool instant) const
{
    if (SquadOf(owner) == nullptr)
    {
        return PR_NoValidOwner;
    }
    // Population comes before the squad's state, so when both fail the caller gets
    // PR_PopulationCap, the code OnCompleteFailed treats apart. FindPopulationOverflow gives the
    // cap type that is exceeded, or a negative number when the member fits. Instant orders and
    // owners without a player skip this.
    if (!instant && owner.player != nullptr &&
        FindPopulationOverflow(owner.player, GetPopulationCost(owner)) >= 0)
    {
        return PR_PopulationCap;
    }
    return CheckReinforceState(owner, instant);
}

// Checks the squad's state again, since it can have filled up, started retreating or left the
// reinforce point during the build. Population is not checked again; that is left to CanBegin. The
// return value is PR_Allowed once the member has been created.
int32_t SquadReinforceProductionItem::Complete(const ProductionOwner& owner,
                                               const Math::Vector3f* location, bool instant) const
{
    const int32_t state = CheckReinforceState(owner, instant);
    if (state != PR_Allowed)
    {
        return state;
    }
    // The owner hands out a const squad, but adding a member changes it. The pointer is not null,
    // because CheckReinforceState has just passed.
    Squad* squad = const_cast<Squad*>(SquadOf(owner));
    // The picked blueprint can differ from the one the build time was based on; that one is the
    // fallback.
    const PropertyBagGroup* unit = PickReinforceEntityBlueprint(squad);
    if (unit == nullptr)
    {
        unit = GetBlueprint();
    }
    Entity* entity =
        unit != nullptr ? AddReinforcement(location, *squad, unit, location == nullptr) : nullptr;
    if (entity == nullptr)
    {
        return PR_NoValidOwner;
    }
    // Runs after the member has joined the squad and been spawned, and passes it both as the
    // actions' owner and as their target.
    if (const SquadReinforceExtInfo* reinforce = ReinforceOf(m_squadBlueprint))
    {
        const ConstOwnerPointer member(static_cast<const Entity*>(entity));
        Target target;
        target.SetEntity(*entity);
        ExecuteActionList(DefaultActionExecuteContext(), reinforce->onReinforceActions, member,
                          target, kActionFlags);
    }
    // The notice goes to the player who owns the squad now, looked up by ID, rather than to the
    // one stored with the order.
    const Player* player =
        g_World != nullptr ? g_World->GetPlayerFromID(squad->GetOwnerID()) : owner.player;
    ProductionOwner told = owner;
    told.player = player;
    Notify(told, SquadProductionEvent::SP_ReinforceCompleted);
    ++s_reinforcementsCompleted;
    return PR_Allowed;
}

uint32_t SquadReinforceProductionItem::GetCompletedCount()
{
    return s_reinforcementsCompleted;
}

// A population failure raises its event just on the first attempt, so a blocked order that is
// retried does not repeat it. Other failures send the refusal notice on each call.
void SquadReinforceProductionItem::OnCompleteFailed(const ProductionOwner& owner, bool first,
                                                    int32_t code) const
{
    if (owner.player == nullptr)
    {
        return;
    }
    if (code != PR_PopulationCap)
    {
        Notify(owner, SquadProductionEvent::SP_Refused);
        return;
    }
    GameEventSys* events = GameEventSys::Instance();
    if (first && events != nullptr)
    {
        // The code says that a cap was hit but not which one, so the overflow is worked out again.
        // If room has appeared meanwhile the result is negative, and type 0 is sent instead.
        const int32_t capType = FindPopulationOverflow(owner.player, GetPopulationCost(owner));
        events->SendEvent(PopulationCapReachedEvent(owner.player, 0u, capType < 0 ? 0 : capType));
    }
}

// Members whose blueprint is in no loadout entry take no place. The inner loop does not stop at a
// match, so with two entries for the same blueprint three members count as six.
int32_t CountLoadoutMembers(const Squad& squad)
{
    const SquadLoadout loadout = BlueprintAccess::Instance().GetSquadLoadout(squad.GetBlueprint());
    int32_t count = 0;
    for (const Entity* member : GetSquadMembers(&squad, false))
    {
        for (const SquadLoadoutEntry& entry : loadout)
        {
            if (entry.entityBlueprint != nullptr && entry.entityBlueprint == member->GetBlueprint())
            {
                ++count;
            }
        }
    }
    return count;
}

// Each null return comes before the squad is changed, so a failed attempt leaves its membership as
// it was.
Entity* AddReinforcement(const Math::Vector3f* location, Squad& squad,
                         const PropertyBagGroup* entityBlueprint, bool useReinforcePoint)
{
    if (g_World == nullptr || IsSquadInHold(&squad))
    {
        return nullptr;
    }
    const std::vector<Entity*> members = GetSquadMembers(&squad, false);
    if (members.empty())
    {
        return nullptr;
    }
    // The first member's place is the default for both points; the branches below replace it when
    // they have something better.
    Math::Vector3f spawn = members.front()->GetPosition();
    Math::Vector3f movePoint = spawn;
    if (location != nullptr)
    {
        FindMovingSpawnPoint(entityBlueprint, *location, *location, spawn);
        movePoint = spawn;
    }
    else if (useReinforcePoint)
    {
        // Here the two points differ: the member appears at the reinforce point, while the squad's
        // position tells the placement search where it is heading. With no point found, both stay
        // at the first member.
        const Math::Vector3f squadPosition = GetSquadPosition(squad);
        if (const Entity* point = ModMatchRules::Instance().FindNearestOwnReinforcePoint(
                squad.GetOwnerID(), squadPosition, squad.GetBlueprint()))
        {
            spawn = point->GetPosition();
            movePoint = squadPosition;
        }
    }
    Math::Vector3f place = spawn;
    if (!FindSpawnablePosition(movePoint, entityBlueprint, spawn, place))
    {
        return nullptr;
    }
    Entity* entity = CreateEntityOnGround(entityBlueprint, squad.GetOwnerID(), place);
    if (entity == nullptr)
    {
        return nullptr;
    }
    // A missing controller is just traced; the entity still joins the squad and is spawned.
    if (entity->GetController() == nullptr)
    {
        dbTracef(
            "MOD -- WARNING:  adding entity (%s) without controller to squad (%s)",
            entityBlueprint->GetFilename().c_str(),
            squad.GetBlueprint() != nullptr ? squad.GetBlueprint()->GetFilename().c_str() : "");
    }
    // The entity joins the squad before it enters the world, and both steps come before the move
    // order, which refers to it by its ID.
    squad.AddEntity(*entity);
    g_World->SpawnEntity(*entity, entity->GetPosition());
    MoveTarget move;
    move.target.SetPosition(ReinforceMovePoint(squad, *entity, place));
    move.approachDistance = kArrivalDistance;
    WorldCommand command(CMD_Move, WorldCommand::PT_Immediate, squad.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Entity, entity->GetID());
    // If the target cannot be packed no order is sent, and the member is still returned, standing
    // where it was spawned.
    if (PackMoveTarget(command, move))
    {
        g_World->DoCommand(command);
    }
    return entity;
}

PathCell FindReinforceCell(const Squad& squad, const Entity& entity, const Math::Vector3f& spawn)
{
    const Math::Vector3f squadPosition = GetSquadPosition(squad);
    const PathCell squadCell = GroundDynamicsUtils::WorldToCell(squadPosition.x, squadPosition.z);
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    if (maps == nullptr || maps->search == nullptr)
    {
        return squadCell;
    }
    const PathCell spawnCell = GroundDynamicsUtils::WorldToCell(spawn.x, spawn.z);
    // Cell indices start at 0, so a grid 512 cells wide ends at 511. Together with {0, 0} this
    // spans the whole grid.
    const PathCell last{GroundDynamicsUtils::GetGridWidth() - 1,
                        GroundDynamicsUtils::GetGridHeight() - 1};
    PathCell found;
    return maps->search->FindNearestCell(PathRequest::ForEntity(entity), spawnCell, last, found,
                                         squadCell, {0, 0}, kReinforceCellBudget)
               ? found
               : squadCell;
}

Math::Vector3f ReinforceMovePoint(const Squad& squad, const Entity& entity,
                                  const Math::Vector3f& spawn)
{
    const PathCell cell = FindReinforceCell(squad, entity, spawn);
    const int32_t width = GroundDynamicsUtils::GetGridWidth();
    const int32_t height = GroundDynamicsUtils::GetGridHeight();
    // Turns a cell index into a world position: the grid is centred on the origin, and 0.5 moves
    // from the cell's corner to its middle. With a width of 512, cell 300 gives 300 - 256 + 0.5 =
    // 44.5.
    const Math::Vector2f point{static_cast<float>(cell.x - width / 2) + 0.5f,
                               static_cast<float>(cell.y - height / 2) + 0.5f};
    // Both draws advance the world's shared random stream. Keeping them as separate statements
    // fixes angle before distance; swapping or skipping one would change the results of later
    // draws.
    const float angle = g_World->GetRandRange(0.0f, kFullTurn, FourLetterID("SPNA"));
    const float distance =
        g_World->GetRandRange(kMinMoveDistance, kMaxMoveDistance, FourLetterID("SPND"));
    // Angle 0 points along the second axis: from (44.5, 10.5) a distance of 3 leads to (44.5,
    // 13.5).
    const Math::Vector2f candidate{point.x + distance * Numbrel::Sin(angle),
                                   point.y + distance * Numbrel::Cos(angle)};
    // The nearest place the member can stand, searched from the point towards the candidate.
    Math::Vector2f found = point;
    // The point is set again on failure, so whatever the search may have written to it is not
    // used.
    if (!GroundDynamicsUtils::FindNearestPassablePointForEntity(entity, point, candidate, found))
    {
        found = point;
    }
    return {found.x, 0.0f, found.y};
}

// Adds at most one item and leaves what is already in the list alone. The item keeps the bare
// blueprint pointer, so the blueprint must outlive it.
void BuildReinforceItems(const ConstOwnerPointer& owner,
                         std::vector<std::unique_ptr<ProductionItem>>& out)
{
    const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    if (ReinforceOf(blueprint) != nullptr && GetSquadReinforceEBP(blueprint) != nullptr)
    {
        out.push_back(std::make_unique<SquadReinforceProductionItem>(blueprint));
    }
}
