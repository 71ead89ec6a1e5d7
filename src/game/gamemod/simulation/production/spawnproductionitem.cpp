/*
 * Turns a squad blueprint into a producible item: it prices, times and gates the squad, then
 * spawns it once the build is done. Complete is the centre: it runs the requirement and
 * availability tests, asks GetSpawnPlacement for a position and an optional facing, hands both to
 * SpawnSquad, then announces the squad and sends it to the rally point. The item holds only the
 * blueprint pointer; producer and player come in with each call. The producer gives the place and
 * the delay, while the player gives the modifiers, the caps and the side the squad belongs to.
 */
#include "game/gamemod/simulation/production/spawnproductionitem.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/math/intersection2.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/propertybags/squadavailabilityextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"

namespace
{
// Bounds a build time in both directions. Whole numbers of this size are exact in a float, so the
// queue entry loses nothing when it stores the total as one.
constexpr int32_t kMaxTicks = 1000000;
// The player's production-cost entry of a unit's build time, and its upgrade-cost entry of an
// upgrade's.
constexpr uint32_t kUnitBuildTimeModifier = 4;
constexpr uint32_t kUpgradeTimeModifier = 2;

// Null for an owner that is not an entity; the callers then go without a delay, a spawner or a
// producer id.
const Entity* Producer(const ProductionOwner& owner)
{
    return owner.owner.GetKind() == OwnerPointer::OP_Entity ? owner.owner.GetEntity() : nullptr;
}
}  // namespace

int32_t SpawnProductionItem::GetBuildTime(const ProductionOwner& owner) const
{
    return GetSquadBuildTime(owner.player, m_squadBlueprint);
}

int32_t GetSquadBuildTime(const Player* player, const PropertyBagGroup* squadBlueprint)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    int32_t ticks = 0;
    for (const SquadLoadoutEntry& entry : access.GetSquadLoadout(squadBlueprint))
    {
        // A skipped entry adds no time at all. Without the test on num, a negative count would
        // shorten the build.
        if (entry.entityBlueprint == nullptr || entry.num <= 0 ||
            !access.HasBag(entry.entityBlueprint, "cost_ext"))
        {
            continue;
        }
        // The modifier works on the time of one unit, and the count is applied afterwards.
        // Rounding comes last: a modified time of 10.5 for 3 units is 31.5 and counts as 31, where
        // rounding each unit first would give 30.
        const float time = modifiers.ModifyPlayerProductionCost(
            kUnitBuildTimeModifier, player, entry.entityBlueprint->GetID(),
            access.GetValue(entry.entityBlueprint, "cost_ext", "time", 0.0f));
        ticks += ClampToTicks(time * static_cast<float>(entry.num));
    }
    // Default upgrades lengthen the build once per squad, whatever the number of units. Entries of
    // 100 and 30 ticks with one upgrade of 20 make 150.
    if (const auto* upgrades = QueryOfGroupType<SquadUpgradeExtInfo>(squadBlueprint))
    {
        for (const PropertyBagGroup* upgrade : upgrades->defaults)
        {
            if (const UpgradeBag* bag = QueryOfGroupType<UpgradeBag>(upgrade))
            {
                ticks += ClampToTicks(modifiers.ModifyPlayerUpgradeCost(
                    kUpgradeTimeModifier, player, upgrade->GetID(), static_cast<float>(bag->time)));
            }
        }
    }
    // The sum can pass the limit even when its parts are moderate, so the total is bounded once
    // more. A negative total is let through; the queue entry then starts with no time left.
    return std::clamp(ticks, -kMaxTicks, kMaxTicks);
}

int32_t SpawnProductionItem::GetPostProductionCount(const ProductionOwner& owner) const
{
    const Entity* producer = Producer(owner);
    const SpawnerExtInfo* spawner = producer != nullptr && producer->GetBlueprint() != nullptr
                                        ? QuerySpawnerExtInfo(*producer->GetBlueprint())
                                        : nullptr;
    // A negative delay becomes 0, because a queue entry uses a negative postDelay to mark a
    // completion that is being retried.
    return spawner != nullptr ? std::max(spawner->postSpawnDelay, 0) : 0;
}

ResourceAmount SpawnProductionItem::GetCost(const ProductionOwner& owner) const
{
    return GetSquadLoadoutCost(m_squadBlueprint, nullptr, owner.player);
}

PopulationPair SpawnProductionItem::GetPopulationCost(const ProductionOwner&) const
{
    PopulationPair population;
    GetSquadPopulation(population, m_squadBlueprint, nullptr);
    return population;
}

bool SpawnProductionItem::CheckRequirements(const ProductionOwner& owner, int32_t mask) const
{
    // A blueprint without this extension has no squad-level requirements and passes on to its
    // units. The first list that fails settles the answer, so the later ones are not looked at.
    const auto* squad = QueryOfGroupType<SquadPrerequisiteExtInfo>(m_squadBlueprint);
    if (squad != nullptr &&
        !CheckPrerequisiteListForOwner(squad->requirements, m_squadBlueprint, owner.owner, mask))
    {
        return false;
    }
    for (const SquadLoadoutEntry& entry :
         BlueprintAccess::Instance().GetSquadLoadout(m_squadBlueprint))
    {
        const auto* unit = QueryOfGroupType<PrerequisiteExtInfo>(entry.entityBlueprint);
        if (unit != nullptr && !CheckPrerequisiteListForOwner(
                                   unit->requirements, entry.entityBlueprint, owner.owner, mask))
        {
            return false;
        }
    }
    return true;
}

void SpawnProductionItem::CollectUnmetRequirements(const ProductionOwner& owner,
                                                   RequirementVector& out, int32_t limit) const
{
    // A player with the production unlocked gets an empty answer even where requirements are
    // unmet, matching Complete, which skips its requirement tests under the same condition.
    if (IsProductionUnlocked(owner.player, m_squadBlueprint))
    {
        return;
    }
    // The leading :: is needed: inside this method the plain name finds the member, which hides
    // the free function. Both calls append to the same out with the same limit.
    if (const auto* squad = QueryOfGroupType<SquadPrerequisiteExtInfo>(m_squadBlueprint))
    {
        ::CollectUnmetRequirements(squad->requirements, m_squadBlueprint, owner.owner, out, limit);
    }
    for (const SquadLoadoutEntry& entry :
         BlueprintAccess::Instance().GetSquadLoadout(m_squadBlueprint))
    {
        if (const auto* unit = QueryOfGroupType<PrerequisiteExtInfo>(entry.entityBlueprint))
        {
            ::CollectUnmetRequirements(unit->requirements, entry.entityBlueprint, owner.owner, out,
                                       limit);
        }
    }
}

const UIInfoData* SpawnProductionItem::GetUIInfo() const
{
    const SquadUIExtInfo* ui = QueryOfGroupType<SquadUIExtInfo>(m_squadBlueprint);
    return ui != nullptr ? &ui->ui : nullptr;
}

int32_t SpawnProductionItem::GetMaxCount(const ProductionOwner& owner) const
{
    // Without a player there is nobody to count squads for, so the answer is the same -1 that
    // stands for no limit.
    return owner.player != nullptr ? ModMatchRules::Instance().GetSquadAvailabilityLeft(
                                         owner.player->GetID(), m_squadBlueprint)
                                   : -1;
}

int32_t SpawnProductionItem::CanProduce(const ProductionOwner& owner, bool) const
{
    // Whose the producer is was settled by the queue (an unowned one under the commanding
    // player when its blueprint lets anyone control it); here only whether it spawns squads.
    const Entity* producer = Producer(owner);
    return producer != nullptr && producer->GetBlueprint() != nullptr &&
                   QuerySpawnerExtInfo(*producer->GetBlueprint()) != nullptr &&
                   m_squadBlueprint != nullptr
               ? PR_Allowed
               : PR_NoValidOwner;
}

int32_t SpawnProductionItem::CanBegin(const ProductionOwner& owner, bool) const
{
    // FindPopulationOverflow gives the population type that would go over its cap, or a negative
    // number when all fits; type 0 is a real overflow, hence >= 0. An order without a player
    // passes here and is turned down in Complete.
    return owner.player != nullptr &&
                   FindPopulationOverflow(owner.player, GetPopulationCost(owner)) >= 0
               ? PR_PopulationCap
               : PR_Allowed;
}

int32_t SpawnProductionItem::Complete(const ProductionOwner& owner, const Math::Vector3f*,
                                      bool) const
{
    Entity* producer = const_cast<Entity*>(Producer(owner));
    ProductionQueueExt* queue =
        ExtensionCast<ProductionQueueExt*>(GetEntityProductionQueueExt(producer));
    // The squad goes to the order's player, who need not own the producer.
    if (queue == nullptr || owner.player == nullptr)
    {
        return PR_NoValidOwner;
    }
    // Unlocking lifts only the two requirement tests; the availability test further down still
    // applies.
    if (!IsProductionUnlocked(owner.player, m_squadBlueprint))
    {
        // Display comes before usage, so when both fail the caller gets PR_DisplayRequirements.
        if (!CheckRequirements(owner, RR_Display))
        {
            return PR_DisplayRequirements;
        }
        if (!CheckRequirements(owner, RR_Usage))
        {
            return PR_UsageRequirements;
        }
    }
    // The extension is tested first because the comparison with 1 would also catch a -1 that means
    // no limit. With one squad left the completion goes ahead, with 0 it stops at the cap.
    if (QueryOfGroupType<SquadAvailabilityExtInfo>(m_squadBlueprint) != nullptr &&
        ModMatchRules::Instance().GetSquadAvailabilityLeft(owner.player->GetID(),
                                                           m_squadBlueprint) < 1)
    {
        return PR_MaxCount;
    }
    // Without a rally target the producer itself stands in for it.
    const Target& rallyTarget = queue->GetRallyTarget();
    // This point serves twice: GetSpawnPlacement uses it to choose the side on which the squad
    // leaves the footprint, and SpawnSquad uses it as the facing point when there is no direction.
    const Math::Vector3f rally =
        rallyTarget.IsSet() ? rallyTarget.GetPosition() : producer->GetPosition();
    Math::Vector3f at;
    Math::Vector2f direction;
    // The direction is written only when the result is true, so it must not be passed on
    // otherwise; null makes the squad face the rally point.
    const bool directed = GetSpawnPlacement(*producer, rally, at, direction);
    Squad* squad = SpawnSquad(owner, at, rally, directed ? &direction : nullptr);
    if (squad == nullptr)
    {
        // No room: the queue tries again in the next update.
        return PR_NoValidOwner;
    }
    // The squad already exists here, so a missing event system costs only the message and the
    // completion still succeeds. The event goes out before the squad gets its order to move.
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(ObjectsGameEvent(GameEventSys::GE_BuildSquadComplete, owner.player,
                                           producer->GetID(), squad->GetID()));
    }
    queue->SendSquadToRallyPoint(*squad);
    return PR_Allowed;
}

bool SpawnProductionItem::GetSpawnPlacement(const Entity& producer, const Math::Vector3f& rally,
                                            Math::Vector3f& at, Math::Vector2f& facing) const
{
    // The fallback for each path below: whatever finds no better place leaves the producer's own
    // position.
    at = producer.GetPosition();
    const PropertyBagGroup* blueprint = producer.GetBlueprint();
    const SpawnerExtInfo* spawner =
        blueprint != nullptr ? QuerySpawnerExtInfo(*blueprint) : nullptr;
    // Returns before markers, hold and footprint are considered, so none of them can shift the
    // position.
    if (spawner != nullptr && spawner->spawnAtMapEntryPoint)
    {
        return false;
    }
    // A spawn marker of the art: the human points for squads that enter holds, the vehicle
    // points for the others; the first one decides.
    const MarkerExtInfo* markers = blueprint != nullptr ? QueryMarkerExtInfo(*blueprint) : nullptr;
    const bool holdable = QueryOfGroupType<SquadHoldableExtInfo>(m_squadBlueprint) != nullptr;
    if (markers != nullptr)
    {
        // Only the list that matches the squad counts. If it is empty the code goes on to the hold
        // and the footprint, even when the other list has points.
        const auto& points = holdable ? markers->humanSpawnPoints : markers->vehicleSpawnPoints;
        if (!points.empty())
        {
            // The marker is stored relative to the producer, so it is combined with the producer's
            // placement. In the result row 3 is the position in the world and row 2 the forward
            // axis.
            const Math::Matrix43f placed = Math::Matrix43Multiply(
                GetEntityPlacement(producer),
                Math::Matrix43FromQuaternion(points.front().orientation, points.front().position));
            at = placed.Row(3);
            const Math::Vector3f forward = placed.Row(2);
            // Ground directions are x and z, so the height part of a tilted marker is dropped and
            // the rest brought back to unit length.
            Math::Vector2NormalizeSafe({forward.x, forward.z}, facing);
            return true;
        }
    }
    // Otherwise from a free slot of the producer's hold, out of its footprint on the way to the
    // rally point.
    if (const HoldExt* hold = GetEntityHoldExt(&producer))
    {
        // With no free slot the position stays as it was, so a full hold does not stop the spawn.
        if (const HoldSlot* slot = FindFreeHoldSlot(hold->GetHold().GetSlots(), at))
        {
            at = slot->GetPosition();
        }
    }
    const Math::OBB2f& box = producer.GetFootprint();
    const Math::Vector2f start{at.x, at.z};
    const Math::Vector2f end{rally.x, rally.z};
    Math::Vector2f exit;
    // The position moves only when the way really leaves the box. Without a rally target the rally
    // point is the producer's own position, so a start there gives a way of no length. The segment
    // is given as origin and span, not as two end points: in a box reaching from -5 to 5, a start
    // at (0, 0) and a rally point at (20, 0) give the exit (5, 0).
    if (Math::IsPointInOrientedRect(start, box) && !Math::IsPointInOrientedRect(end, box) &&
        Math::Segment2IntersectOBB2f({start, end - start}, box, exit))
    {
        // The second part of a ground vector is the world's z, so exit.y goes into the third place
        // and the height is taken from the terrain at that spot: an exit of (12, 30) gives x 12
        // and z 30.
        at = {exit.x, GroundHeightAt(exit.x, exit.y), exit.y};
    }
    return false;
}

Squad* SpawnProductionItem::SpawnSquad(const ProductionOwner& owner, const Math::Vector3f& at,
                                       const Math::Vector3f& facingPoint,
                                       const Math::Vector2f* facingDirection) const
{
    const SquadLoadout& loadout = BlueprintAccess::Instance().GetSquadLoadout(m_squadBlueprint);
    // Must come before the spawn call, which reads the player's id. Complete reports a null result
    // as PR_NoValidOwner, the same code as for a missing queue or player.
    if (loadout.empty() || owner.player == nullptr)
    {
        return nullptr;
    }
    return SpawnSquadAt(m_squadBlueprint, owner.player->GetID(), 0, at, facingPoint,
                        facingDirection, loadout, false);
}

void SpawnProductionItem::OnCompleteFailed(const ProductionOwner& owner, bool first,
                                           int32_t code) const
{
    GameEventSys* events = GameEventSys::Instance();
    // Only the first failure is announced; a completion can be retried update after update, and
    // each try would otherwise send the event again.
    if (!first || owner.player == nullptr || events == nullptr)
    {
        return;
    }
    if (code == PR_PopulationCap)
    {
        const Entity* producer = Producer(owner);
        // The failure code does not say which cap was hit, so the overflow is worked out anew. The
        // population may fit again by now, and the negative answer is then sent as type 0.
        const int32_t capType = FindPopulationOverflow(owner.player, GetPopulationCost(owner));
        events->SendEvent(PopulationCapReachedEvent(
            owner.player, producer != nullptr ? producer->GetID() : 0u, std::max(capType, 0)));
    }
    else if (code == PR_MaxCount)
    {
        events->SendEvent(
            BlueprintGameEvent(GameEventSys::GE_SquadCapReached, owner.player, m_squadBlueprint));
    }
}

void BuildSpawnItems(const ConstOwnerPointer& owner,
                     std::vector<std::unique_ptr<ProductionItem>>& out)
{
    const Entity* entity = owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
    const SpawnerExtInfo* spawner = entity != nullptr && entity->GetBlueprint() != nullptr
                                        ? QuerySpawnerExtInfo(*entity->GetBlueprint())
                                        : nullptr;
    if (spawner == nullptr)
    {
        return;
    }
    // Items are appended in table order and out is not cleared, so entries already there stay. A
    // squad listed twice gives two items. The vector owns the items, while each item merely points
    // to its blueprint.
    for (const PropertyBagGroup* squad : spawner->squadTable)
    {
        out.push_back(std::make_unique<SpawnProductionItem>(squad));
    }
}
