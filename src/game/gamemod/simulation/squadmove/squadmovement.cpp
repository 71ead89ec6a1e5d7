/*
 * Moves a squad towards one goal by steering each member separately while its elements take turns
 * leaping to cover. Each update regroups the entities, ticks timers, advances the virtual leaders,
 * computes an order per entity and queues commands only where the present move no longer fits. The
 * real squad leader normally paths to the goal itself; the others aim at offsets around virtual
 * leaders or around a cover spot. Elements share the order table and the turn for cover, and an
 * element's leader is computed before its followers because its choice of cover decides their
 * spots.
 */
#include "game/gamemod/simulation/squadmove/squadmovement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/speedclasses.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"
#include "game/gamemod/simulation/queries/elementrecord.h"
#include "game/gamemod/simulation/squadmove/squadcoverpred.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/syncvectors.h"

namespace
{
constexpr uint32_t kThreatWindowTicks = 30;
constexpr int32_t kJumpLeapfrogBlockTicks = 10;

// Shared by all SquadMovement objects. Each increment of an object's own counter is paired with
// one here, so resetting the totals leaves the objects' counters alone.
SquadMovement::Counters g_totals;

Entity* EntityFromID(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

template <class Ext>
Ext* ExtOf(const Entity& entity, int32_t id)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<Ext*>(controller->QI(id)) : nullptr;
}

const StateMove* MoveStateOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    // The cast is unchecked, so whatever is registered under ESID_Move has to be a StateMove.
    return controller != nullptr ? static_cast<const StateMove*>(controller->QIState(ESID_Move))
                                 : nullptr;
}

bool HasPosture(const Entity& entity)
{
    return ExtOf<PostureExt>(entity, EXTID_Posture) != nullptr;
}

float GetMaxSpeed(const Entity& entity)
{
    const MovingExt* moving = ExtOf<MovingExt>(entity, EXTID_Moving);
    return moving != nullptr ? moving->GetMaxSpeed() : 0.0f;
}

bool IsAtRest(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    // An entity without a controller or dynamics counts as at rest, so it cannot hold back a cover
    // timer that waits for its whole element.
    return dynamics == nullptr || !dynamics->IsMoving();
}

bool AreAllAtRest(const std::vector<const Entity*>& group)
{
    // True for an empty group, as all_of is on an empty range.
    return std::all_of(group.begin(), group.end(),
                       [](const Entity* entity) { return IsAtRest(*entity); });
}

const ModTuning::PathfindingInfo& PathfindingTuning()
{
    static const ModTuning::PathfindingInfo s_defaults;
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    return tuning != nullptr ? *tuning : s_defaults;
}

Math::Vector2f PullTowards(const Math::Vector2f& from, const Math::Vector2f& to, float fraction)
{
    // A fraction of 0 gives `from` and 1 gives `to`: from (0, 0) to (10, 0) with 0.3 the result is
    // (3, 0).
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

// The nearest point where the entity can stand.
bool SnapToStandableCell(const Entity& entity, const Math::Vector2f& point, Math::Vector2f& out)
{
    return GroundDynamicsUtils::FindNearestPassablePointForEntity(entity, point, out);
}

template <class Value>
const Value* FindByID(const std::vector<std::pair<uint32_t, Value>>& map, uint32_t id)
{
    // The binary search needs the list sorted by id. InsertByID keeps it so; code that appends
    // directly must add the ids in rising order.
    auto at = std::lower_bound(map.begin(), map.end(), id,
                               [](const std::pair<uint32_t, Value>& entry, uint32_t key)
                               { return entry.first < key; });
    return at != map.end() && at->first == id ? &at->second : nullptr;
}

template <class Value>
void InsertByID(std::vector<std::pair<uint32_t, Value>>& map, uint32_t id, const Value& value)
{
    auto at = std::lower_bound(map.begin(), map.end(), id,
                               [](const std::pair<uint32_t, Value>& entry, uint32_t key)
                               { return entry.first < key; });
    // The first value for an id stays: inserting the same id again changes nothing, so a caller
    // that wants a new value has to clear the list first.
    if (at == map.end() || at->first != id)
    {
        map.insert(at, {id, value});
    }
}
}  // namespace

bool IsSquadThreatened(const Squad& squad)
{
    const auto* controller = dynamic_cast<const ModSquadController*>(squad.GetController());
    // Either sign is enough: an enemy in the controller's close list, or an attack within the last
    // kThreatWindowTicks. A squad without a controller shows neither and is not threatened.
    if (controller != nullptr && !controller->GetCloseEnemies().GetIDs().empty())
    {
        return true;
    }
    const auto* behaviour = squad.GetController() != nullptr
                                ? ExtensionCast<const SquadCombatBehaviourExt*>(
                                      squad.GetController()->QI(SEXTID_CombatBehaviour))
                                : nullptr;
    return behaviour != nullptr && behaviour->WasAttackedWithin(kThreatWindowTicks);
}

// Reorders the group so that group[k + 1] is the entity for spots[k]. The element leader in front
// never moves. The choice is greedy: each spot in turn takes the nearest entity not yet placed, so
// an early spot can take one that a later spot is nearer to.
void AssignElementFormationSlots(std::vector<const Entity*>& group,
                                 const std::vector<Math::Vector2f>& spots)
{
    // With 4 entities and 5 spots only slots 0 to 2 are filled, as slot + 1 has to stay below 4.
    // With fewer spots than followers, the rest stay at the back in the order the swaps left them.
    for (size_t slot = 0; slot < spots.size() && slot + 1 < group.size(); ++slot)
    {
        size_t best = slot + 1;
        float bestDistance = std::numeric_limits<float>::max();
        for (size_t k = slot + 1; k < group.size(); ++k)
        {
            const Math::Vector2f d = group[k]->GetPosition2D() - spots[slot];
            const float distance = Math::LengthSq(d);
            // Equal distances go to the lower id, so the result does not depend on the order in
            // which the entities came in.
            if (distance < bestDistance ||
                (distance == bestDistance && group[k]->GetID() < group[best]->GetID()))
            {
                best = k;
                bestDistance = distance;
            }
        }
        std::swap(group[slot + 1], group[best]);
    }
}

std::span<const Math::Vector2f> GetElementOffsets(const Squad& squad, int32_t element, size_t count)
{
    const SquadFormationExt* formation = SquadFormationExt::OfSquad(&squad);
    return formation != nullptr ? formation->GetElementOffsets(element, count)
                                : std::span<const Math::Vector2f>{};
}

namespace
{
// The squad's formation (the override when set, else the current one), or the bag's defaults
// for a squad without one: its look-ahead time and follower slop drive the orders.
const FormationBag& SquadFormationValues(const Squad& squad)
{
    static const FormationBag s_defaults;
    const SquadFormationExt* formation = SquadFormationExt::OfSquad(&squad);
    const FormationBag* bag = formation != nullptr ? formation->GetFormation() : nullptr;
    return bag != nullptr ? *bag : s_defaults;
}

// The move type the squad's orders carry: its current one (the first override, else its own),
// else the tuning's default; the record's own default (-1) without a move type extension or
// any move type.
int32_t SquadOrderMoveType(const Squad& squad)
{
    const SquadMoveTypeExt* moveType = SquadMoveTypeExt::OfSquad(&squad);
    if (moveType == nullptr)
    {
        return -1;
    }
    uint32_t current = moveType->GetCurrentMoveType();
    if (current == SquadMoveTypeExt::kNoMoveType)
    {
        current = SquadMoveTypeExt::GetDefaultMoveType();
    }
    return current != SquadMoveTypeExt::kNoMoveType ? static_cast<int32_t>(current) : -1;
}
}  // namespace

SquadMovement::SquadMovement(const Squad& squad) : m_squad(&squad)
{
    // kMaxFloat marks an element that has made no cover search; the constructor and each update
    // set it again.
    m_lastCoverSearchSpot.fill({kMaxFloat, kMaxFloat});
}

const SquadMovement::Counters& SquadMovement::GetTotals()
{
    return g_totals;
}

void SquadMovement::ResetTotals()
{
    g_totals = Counters();
}

void SquadMovement::AddEntity(uint32_t entityID)
{
    // A second add of the same id is ignored. The list keeps the order of adding, which later
    // gives the order inside each element group before leaders and spots are sorted out.
    if (std::find(m_entities.begin(), m_entities.end(), entityID) == m_entities.end())
    {
        m_entities.push_back(entityID);
    }
}

void SquadMovement::RemoveEntity(uint32_t entityID)
{
    m_entities.erase(std::remove(m_entities.begin(), m_entities.end(), entityID), m_entities.end());
}

const Entity* SquadMovement::GetLastLeader() const
{
    // The id is resolved anew on each call, so the result can be null even with an id set, once
    // the world no longer finds the entity.
    return m_lastLeaderID != 0 ? EntityFromID(m_lastLeaderID) : nullptr;
}

const VirtualLeader& SquadMovement::GetElementLeader(int32_t element) const
{
    // The element is used as an index without a check here and in the getters below: it has to lie
    // in 0 to kElements - 1.
    return m_elementLeaders[static_cast<size_t>(element)];
}

const SquadMovement::ElementCover& SquadMovement::GetElementCover(int32_t element) const
{
    return m_elementCovers[static_cast<size_t>(element)];
}

int32_t SquadMovement::GetDisableMovementTime(int32_t element) const
{
    return m_disableMovementTime[static_cast<size_t>(element)];
}

const SquadMovement::EntityOrder* SquadMovement::FindOrder(uint32_t entityID) const
{
    return FindByID(m_entityOrders, entityID);
}

bool SquadMovement::ChanceTest(float chance, uint32_t tag) const
{
    // The comparison is strict: a draw of 0.3 passes a chance of 0.5 but fails a chance of 0.3.
    // Without a world no draw is made and the test fails.
    return g_World != nullptr && g_World->GetRand(FourLetterID(tag)) < chance;
}

uint32_t SquadMovement::RandomTicksInRange(int32_t min, int32_t max, uint32_t tag) const
{
    if (g_World == nullptr)
    {
        return 0;
    }
    // Data with max below min would give a bound of 0 or less; the bound is kept at 1 or more,
    // so the draw still happens and the value is min.
    const int64_t bound = std::max<int64_t>(1, static_cast<int64_t>(max) - min + 1);
    const uint32_t draw = g_World->GetRandMax(static_cast<uint32_t>(bound), FourLetterID(tag));
    // The sum is taken in 64 bits and a negative result becomes 0 before the cast: a min of -5
    // with a draw of 2 gives 0, not a huge unsigned count.
    return static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(min) + draw));
}

Math::Vector2f SquadMovement::JitterSpot(const Math::Vector2f& spot) const
{
    if (g_World == nullptr)
    {
        return spot;
    }
    const float u1 = g_World->GetRand(FourLetterID(kTagJitter));
    const float u2 = g_World->GetRand(FourLetterID(kTagJitter));
    // Each axis moves by at most a quarter unit: a draw of 0 gives -0.25, 0.5 gives 0 and 1 gives
    // +0.25. Every call draws again, so callers store the result instead of jittering the same
    // spot twice.
    return {spot.x + (u1 - 0.5f) * 0.5f, spot.y + (u2 - 0.5f) * 0.5f};
}

Math::Vector2f SquadMovement::GoalPosition2D() const
{
    const Math::Vector3f p = m_goalTarget.GetPosition();
    // Ground positions here are 2D with the world's z as their y. The way back, used when orders
    // are built, is {x, 0, y}.
    return {p.x, p.z};
}

int32_t SquadMovement::CountElementsHoldingCover() const
{
    return static_cast<int32_t>(std::count_if(m_elementCovers.begin(), m_elementCovers.end(),
                                              [](const ElementCover& cover)
                                              { return cover.HoldsCover(); }));
}

// Drops the element's cover and starts its wait before the next leap. The wait is drawn again even
// when no cover was held, so calling this on every update, as happens for an empty element, keeps
// restarting it.
void SquadMovement::ReleaseElementCover(int32_t element, uint32_t tag)
{
    ElementCover& cover = m_elementCovers[static_cast<size_t>(element)];
    if (cover.HoldsCover())
    {
        cover.spotCache.clear();
        cover.leaderSpot = {-kMaxFloat, -kMaxFloat};
        cover.ticksToRelease = 0;
        cover.softSelected = false;
        cover.formationAngle = 0.0f;
        cover.coverSpot = CoverSpot();
    }
    // The same counter serves two purposes: while a cover is held it is the time left on it, and
    // without one it is the delay before the element may look for cover. Without a move type the
    // delay is 0.
    cover.ticksToRelease = m_moveTypeBag != nullptr
                               ? RandomTicksInRange(m_moveTypeBag->delayLeapfrogStartMinTicks,
                                                    m_moveTypeBag->delayLeapfrogStartMaxTicks, tag)
                               : 0;
}

void SquadMovement::ReleaseAllCovers()
{
    for (int32_t e = 0; e < kElements; ++e)
    {
        ReleaseElementCover(e, kTagReleaseAll);
    }
}

void SquadMovement::StartHoldTimers()
{
    // Refreshed here so that the modifier below works on the present situation and not on the last
    // periodic check.
    m_threatened = IsSquadThreatened(*m_squad);
    for (int32_t e = 0; e < kElements; ++e)
    {
        int32_t ticks = 0;
        if (m_moveTypeBag != nullptr)
        {
            ticks = static_cast<int32_t>(RandomTicksInRange(m_moveTypeBag->holdAtMoveStartMinTicks,
                                                            m_moveTypeBag->holdAtMoveStartMaxTicks,
                                                            kTagHoldAtStart));
            if (m_threatened)
            {
                // The cast cuts the fraction off: 15 ticks with a modifier of 0.5 give 7.
                ticks = static_cast<int32_t>(static_cast<float>(ticks) *
                                             m_moveTypeBag->holdAtMoveStartModifierWhenThreatened);
            }
        }
        m_disableMovementTime[static_cast<size_t>(e)] = ticks;
    }
}

void SquadMovement::Start()
{
    // Both steps draw their delays from m_moveTypeBag, so the move type has to be set before
    // Start; without it all covers and holds start at 0 ticks.
    ReleaseAllCovers();
    StartHoldTimers();
}

void SquadMovement::Clear()
{
    // Drops the entities, leaders and covers. The goal, the last computed orders and the hold
    // timers are left as they are.
    m_entities.clear();
    m_lastLeaderID = 0;
    m_squadLeader.Reset();
    for (VirtualLeader& leader : m_elementLeaders)
    {
        leader.Reset();
    }
    ReleaseAllCovers();
}

// Runs one step of the move. The result is true while the move can go on, also with no entities
// listed, and false when no leader can be found or the leader cannot reach the goal.
bool SquadMovement::Update()
{
    m_lastLeaderID = 0;
    m_lastCoverSearchSpot.fill({kMaxFloat, kMaxFloat});
    if (m_entities.empty())
    {
        ReleaseAllCovers();
        return true;
    }
    // The threat check runs on every fifth tick, shifted by the squad's id so that squads do not
    // all check at once: squad 7 checks at ticks 3, 8, 13 and so on. Between checks the last
    // answer is used.
    if (g_World != nullptr && (g_World->GetTick() + m_squad->GetID()) % 5 == 0)
    {
        m_threatened = IsSquadThreatened(*m_squad);
    }
    GroupEntitiesByElement();
    TickCoverTimers();
    TickLeapfrogDisable();
    DriveSquadLeader();
    DriveElementLeaders();
    // No listed id led to an entity, so there is nobody to order. The orders and hold timers stay
    // untouched on this path.
    if (m_lastLeaderID == 0)
    {
        return false;
    }
    m_entityOrders.clear();
    m_entityOrders.reserve(m_entities.size());
    ComputeEntityOrders();
    // Counted down after the orders are computed, so a hold of 3 keeps an element back for three
    // whole updates.
    for (int32_t& ticks : m_disableMovementTime)
    {
        ticks = ticks > 0 ? ticks - 1 : ticks;
    }
    return IssueEntityOrders();
}

// Rebuilds the groups of entity pointers from the ids, picks the squad leader and puts each group
// into slot order. Later steps rely on group.front() being the element's leader and on position k
// in the group matching offset k.
void SquadMovement::GroupEntitiesByElement()
{
    m_elemsWithEnts = 0;
    for (Group& group : m_groups)
    {
        group.clear();
    }
    for (uint32_t id : m_entities)
    {
        const Entity* entity = EntityFromID(id);
        if (entity == nullptr)
        {
            continue;
        }
        const int32_t element = ElementRecord::ElementOf(*entity);
        Group& group = m_groups[static_cast<size_t>(element)];
        group.push_back(entity);
        // Counts an element once, when its first entity arrives. The total later decides whether
        // leaping is allowed at all, since that takes more than one element.
        m_elemsWithEnts += group.size() == 1 ? 1 : 0;
        const ElementRecord* record = ElementRecord::Of(*entity);
        if (record != nullptr && record->IsElementLeader() && group.size() > 1)
        {
            // Brings the element leader to the front as it arrives. The entity it displaces goes
            // to the back, so follower order is not kept here; the slot sorting below settles it
            // while a formation is active.
            std::swap(group.front(), group.back());
        }
        if (record != nullptr && record->IsSquadLeader())
        {
            m_lastLeaderID = entity->GetID();
        }
    }
    // With no marked squad leader, the front entity of the first occupied element stands in. This
    // runs after the grouping so that an element leader, if there is one, is already in front.
    if (m_lastLeaderID == 0)
    {
        for (const Group& group : m_groups)
        {
            if (!group.empty())
            {
                m_lastLeaderID = group.front()->GetID();
                break;
            }
        }
    }
    // While the formation is set up each element's followers keep their preferred spots: the
    // first grouping of a move hands the element's spots out nearest first and numbers them.
    SquadFormationExt* formation = SquadFormationExt::OfSquad(m_squad);
    const Entity* leader = GetLastLeader();
    if (leader == nullptr || formation == nullptr || !formation->IsFormationActive())
    {
        return;
    }
    const StateMove* move = MoveStateOf(*leader);
    // When the leader is not really travelling, the preferred spots are dropped so that they can
    // be handed out again from where the entities now stand.
    if (move == nullptr || !move->IsActive() || IsAtRest(*leader) ||
        move->GetCurrentState() == StateMove::STATE_FACE_TARGET)
    {
        formation->ResetPreferredSpots();
    }
    const float angle = formation->GetFormationAngle();
    // Read after the possible reset above, so this update sees its effect.
    const bool assigned = formation->GetAssignedFormationSpots();
    for (int32_t e = 0; e < kElements; ++e)
    {
        Group& group = m_groups[static_cast<size_t>(e)];
        if (group.empty())
        {
            continue;
        }
        if (assigned)
        {
            const auto spotOf = [](const Entity* entity)
            {
                const ElementExt* ext = ElementExt::Of(*entity);
                const int32_t spot = ext != nullptr ? ext->GetPreferredSpot() : -1;
                // An entity with no spot (-1) sorts behind all numbered ones instead of in front
                // of them.
                return spot == -1 ? std::numeric_limits<int32_t>::max() : spot;
            };
            // Sorting starts behind the leader, who stays at index 0 whatever its number. The sort
            // is stable, so entities without a spot keep their order among themselves.
            std::stable_sort(group.begin() + 1, group.end(),
                             [&](const Entity* a, const Entity* b)
                             { return spotOf(a) < spotOf(b); });
            continue;
        }
        const std::span<const Math::Vector2f> offsets =
            GetElementOffsets(*m_squad, e, group.size());
        const Math::Vector2f anchor = group.front()->GetPosition2D();
        std::vector<Math::Vector2f> spots;
        // Offset 0 belongs to the element leader, so the follower spots start at 1: spots[0] is
        // built from offsets[1] and goes to group[1]. The offsets are turned to the formation's
        // heading and laid around the leader's present position.
        for (size_t k = 1; k < offsets.size(); ++k)
        {
            const Math::Vector2f turned = TurnFormationOffset(offsets[k], angle);
            spots.push_back({anchor.x + turned.x, anchor.y + turned.y});
        }
        AssignElementFormationSlots(group, spots);
        for (size_t k = 0; k < group.size(); ++k)
        {
            if (ElementExt* ext = ElementExt::Of(*group[k]))
            {
                // The number is the place in the group, the leader being 0, so the sort above
                // rebuilds the same order in later updates even if the ids arrive in another
                // order.
                ext->SetPreferredSpot(static_cast<int32_t>(k));
            }
        }
    }
    // Set once all elements are done: while it holds, later updates sort by the stored numbers
    // instead of measuring distances again, which keeps entities from swapping spots as they move.
    formation->SetAssignedFormationSpots(true);
}

// Counts the element cover timers down and ends a held cover whose time is up. It runs before the
// orders are computed, so an element released here already gets formation orders in the same
// update.
void SquadMovement::TickCoverTimers()
{
    for (int32_t e = 0; e < kElements; ++e)
    {
        ElementCover& cover = m_elementCovers[static_cast<size_t>(e)];
        // The time on a firmly held cover runs only once the whole element is at rest, so the walk
        // there does not use it up. A wait without cover and a soft selection run on while moving.
        if (cover.ticksToRelease > 0 && (!cover.HoldsCover() || cover.softSelected ||
                                         AreAllAtRest(m_groups[static_cast<size_t>(e)])))
        {
            --cover.ticksToRelease;
        }
        // This also catches a hold that was drawn as 0 ticks: such a cover ends on the next update
        // without ever being counted down.
        if (cover.ticksToRelease == 0 && cover.HoldsCover())
        {
            cover.coverSpot.type = CoverSpot::kNoCover;  // released below as any held cover
            // The cached follower spots belong to the old cover and have to go with it, or the
            // next cover would send followers back to them.
            cover.spotCache.clear();
            cover.leaderSpot = {-kMaxFloat, -kMaxFloat};
            cover.softSelected = false;
            cover.formationAngle = 0.0f;
            // A cover that ran out is followed by the pause between leaps; covers dropped through
            // ReleaseElementCover get the start delay instead.
            cover.ticksToRelease = m_moveTypeBag != nullptr
                                       ? RandomTicksInRange(m_moveTypeBag->betweenLeapfrogsMinTicks,
                                                            m_moveTypeBag->betweenLeapfrogsMaxTicks,
                                                            kTagBetweenLeapfrogs)
                                       : 0;
        }
    }
}

// Blocks the search for cover in an element while one of its entities jumps and for a short time
// after. Counting comes before setting, so the block stays at 10 during the jump. The next updates
// see 9, 8 and so on, and the tenth sees 0 and may leap again.
void SquadMovement::TickLeapfrogDisable()
{
    for (int32_t& ticks : m_disableLeapfrogTime)
    {
        ticks = ticks > 0 ? ticks - 1 : ticks;
    }
    for (uint32_t id : m_entities)
    {
        const Entity* entity = EntityFromID(id);
        if (entity != nullptr && GetEntityStateID(*entity) == ESID_Jump)
        {
            m_disableLeapfrogTime[static_cast<size_t>(ElementRecord::ElementOf(*entity))] =
                kJumpLeapfrogBlockTicks;
        }
    }
}

void SquadMovement::DriveSquadLeader()
{
    const Entity* leader = GetLastLeader();
    if (leader == nullptr)
    {
        m_squadLeader.Reset();
        return;
    }
    m_squadLeader.SetLookAheadTime(SquadFormationValues(*m_squad).lookAheadTime);
    const int32_t blend = m_moveTypeBag != nullptr ? m_moveTypeBag->blendToRealLeaderTicks : 0;
    const ElementCover& cover =
        m_elementCovers[static_cast<size_t>(ElementRecord::ElementOf(*leader))];
    // While the leader's element holds a cover, its real leader leaves the route for the cover
    // spot. The virtual leader then runs along its path by itself, so the formation points of the
    // other elements keep advancing instead of being dragged to the cover.
    if (!cover.HoldsCover())
    {
        // A negative blend is raised to 0 first, as the cast to unsigned would turn it into a huge
        // number of ticks.
        m_squadLeader.FollowEntity(leader, static_cast<uint32_t>(std::max(0, blend)),
                                   GetMaxSpeed(*leader));
    }
    else
    {
        m_squadLeader.FollowPath(GetMaxSpeed(*leader));
    }
    m_squadLeader.Update();
}

void SquadMovement::DriveElementLeaders()
{
    const int32_t blend = m_moveTypeBag != nullptr ? m_moveTypeBag->blendToRealLeaderTicks : 0;
    const float lookAhead = SquadFormationValues(*m_squad).lookAheadTime;
    for (int32_t e = 0; e < kElements; ++e)
    {
        VirtualLeader& leader = m_elementLeaders[static_cast<size_t>(e)];
        const Group& group = m_groups[static_cast<size_t>(e)];
        if (group.empty())
        {
            // An empty element forgets its leader, so entities that join later do not start from
            // an old position.
            leader.Reset();
            continue;
        }
        leader.SetLookAheadTime(lookAhead);
        const Entity& first = *group.front();
        // During a jump the virtual leader keeps to its path instead of copying the jumping
        // entity. It needs an entity followed earlier for that; a fresh leader takes the other
        // branch first.
        if (leader.GetEntity() != nullptr && GetEntityStateID(first) == ESID_Jump)
        {
            leader.FollowPath(GetMaxSpeed(first));
        }
        else
        {
            leader.FollowEntity(&first, static_cast<uint32_t>(std::max(0, blend)),
                                GetMaxSpeed(first));
        }
        leader.Update();
    }
}

void SquadMovement::InsertOrder(uint32_t entityID, const EntityOrder& order)
{
    InsertByID(m_entityOrders, entityID, order);
}

// Fills the order table for one update. The elements are visited in a ring starting with the one
// whose turn it is for cover, so that it gets the first chance at the limited number of covers.
void SquadMovement::ComputeEntityOrders()
{
    const float angle = m_squadLeader.GetFormationAngle();
    const float slop = SquadFormationValues(*m_squad).followerMoveSlop;
    const Entity* squadLeader = GetLastLeader();
    const int32_t leaderElement =
        squadLeader != nullptr ? ElementRecord::ElementOf(*squadLeader) : -1;
    int32_t e = m_nextElemInLineForCover;
    for (int32_t step = 0; step < kElements; ++step, e = (e + 1) % kElements)
    {
        // A held element gets no entry in the table, and the issuing step passes over entities
        // without one. The squad leader's element is exempt, so the squad sets off while the
        // others wait.
        if (m_disableMovementTime[static_cast<size_t>(e)] > 0 && e != leaderElement)
        {
            continue;
        }
        const Group& group = m_groups[static_cast<size_t>(e)];
        if (group.empty())
        {
            ReleaseElementCover(e, kTagReleaseOne);
            if (e == m_nextElemInLineForCover)
            {
                // An empty element cannot use its turn, so the turn moves on. As the loop walks
                // the same ring, the next element can still use it in this update.
                m_nextElemInLineForCover = (m_nextElemInLineForCover + 1) % kElements;
            }
            continue;
        }
        const std::span<const Math::Vector2f> offsets =
            GetElementOffsets(*m_squad, e, group.size());
        const Math::Vector2f first = offsets.empty() ? Math::Vector2f{0.0f, 0.0f} : offsets[0];
        // The leader goes first because this call may take a cover, and the followers' orders
        // below depend on whether one is held and where.
        InsertOrder(group.front()->GetID(),
                    ComputeElementLeaderOrder(e, *group.front(), first, slop, angle));
        if (m_elementCovers[static_cast<size_t>(e)].HoldsCover() && e == m_nextElemInLineForCover)
        {
            // The turn passes on once the element has a cover. Without one it keeps its turn and
            // is first again in the next update.
            m_nextElemInLineForCover = (m_nextElemInLineForCover + 1) % kElements;
        }
        const VirtualLeader& elementLeader = m_elementLeaders[static_cast<size_t>(e)];
        for (size_t i = 1; i < group.size(); ++i)
        {
            // An entity beyond the formation's offsets gets (0, 0) and so aims at the virtual
            // leader's own point.
            const Math::Vector2f offset =
                i < offsets.size() ? offsets[i] : Math::Vector2f{0.0f, 0.0f};
            InsertOrder(group[i]->GetID(),
                        ComputeFormationOrder(e, *group[i], elementLeader,
                                              elementLeader.GetFormationAngle(), offset, slop));
        }
    }
}

// Gives the front entity of an element its order and is the place where a new cover is taken. The
// result is one of four: the cover spot, a formation spot pulled towards a soft cover, the goal
// for the squad leader, or a plain formation spot.
SquadMovement::EntityOrder SquadMovement::ComputeElementLeaderOrder(int32_t element,
                                                                    const Entity& leader,
                                                                    const Math::Vector2f& offset,
                                                                    float slop, float angle)
{
    ElementCover& cover = m_elementCovers[static_cast<size_t>(element)];
    const bool posture = HasPosture(leader);
    EntityOrder order;
    // Computed even if a cover is taken right after: its spot is the centre of the cover search
    // and the base of a soft selection.
    if (!cover.HoldsCover() || cover.softSelected || !posture)
    {
        order = ComputeFormationOrder(element, leader, m_squadLeader, angle, offset, slop);
    }
    // The random chance sits in the last call, so a number is drawn only when every cheaper
    // condition holds. An element must have waited out its delay and any jump block, and the squad
    // needs a second occupied element.
    if (!cover.HoldsCover() && posture && m_moveTypeBag != nullptr &&
        CountElementsHoldingCover() < m_moveTypeBag->maxElementsLeapfrogging &&
        cover.ticksToRelease == 0 && m_disableLeapfrogTime[static_cast<size_t>(element)] == 0 &&
        m_elemsWithEnts > 1 && ShouldLeapfrogToCover(leader, GoalPosition2D()))
    {
        m_lastCoverSearchSpot[static_cast<size_t>(element)] = order.spot;
        const CoverSpot found = FindCoverForElement(order.spot, leader, GoalPosition2D());
        Math::Vector2f standable;
        // With no standable point near the found spot the cover is not taken. The timer is still
        // 0, so the element can try again in the next update.
        if (found.type != CoverSpot::kNoCover &&
            SnapToStandableCell(leader, found.position, standable))
        {
            if (g_World != nullptr)
            {
                Target at;
                // The event names the object that gives cover if it can still be resolved, and
                // otherwise the place on the ground.
                if (found.objectEntityID != 0 && EntityFromID(found.objectEntityID) != nullptr)
                {
                    at.SetEntity(*EntityFromID(found.objectEntityID));
                }
                else
                {
                    at.SetPosition({found.position.x, 0.0f, found.position.y});
                }
                GameEventSys* events = GameEventSys::Instance();
                if (events != nullptr)
                {
                    events->SendEvent(EntityGameEvent(
                        kGameEventTookCover, g_World->GetPlayerFromID(m_squad->GetOwnerID()),
                        leader.GetID(), at.GetObjectID()));
                }
            }
            // Jittered once and stored. The spot stays fixed while the cover is held, and so does
            // the move order aimed at it.
            cover.leaderSpot = JitterSpot(standable);
            cover.coverSpot = found;
            cover.ticksToRelease =
                RandomTicksInRange(m_moveTypeBag->holdOnCoverSpotMinTicks,
                                   m_moveTypeBag->holdOnCoverSpotMaxTicks, kTagHoldOnCover);
            cover.softSelected = ShouldSoftSelectCover();
            // The heading is frozen at this moment, so followers arrange themselves around the
            // cover by this angle however the squad turns afterwards.
            cover.formationAngle = angle;
            ++m_counters.leapfrogs;
            ++g_totals.leapfrogs;
            // Type 0 is the open ground that FindCoverForElement offers as a last choice: it
            // counts as a leap but not as a cover taken.
            if (found.type != 0)
            {
                ++m_counters.coverSpotsTaken;
                ++g_totals.coverSpotsTaken;
            }
        }
    }
    if (cover.HoldsCover() && posture)
    {
        if (cover.softSelected)
        {
            // order.spot is still the formation spot here. A pull of 0 leaves it alone and 1 puts
            // it on the cover, so the element bends its way past the cover without stopping there.
            order.spot = PullTowards(
                order.spot, cover.coverSpot.position,
                m_moveTypeBag != nullptr ? m_moveTypeBag->pullTowardCoverOnSoftSelection : 0.0f);
            order.moveSlop = slop;
        }
        else
        {
            order.spot = cover.leaderSpot;
            order.speedMultiplier = 1.0f;
            // With no slop, any present move to another point is replaced at once.
            order.moveSlop = 0.0f;
        }
    }
    else if (leader.GetID() == m_lastLeaderID)
    {
        // The squad leader without a usable cover drops the formation order and is sent to the
        // goal itself. The spot fields of the order are then not used, as the goal target is sent
        // instead.
        order = EntityOrder();
        order.goalOrder = true;
    }
    return order;
}

// Places an entity around a virtual leader, or around the element's cover leader spot when a firm
// cover is held. Also used for an element leader, who is then placed around the squad's virtual
// leader.
SquadMovement::EntityOrder SquadMovement::ComputeFormationOrder(
    int32_t element, const Entity& entity, const VirtualLeader& leader, float angle,
    const Math::Vector2f& offset, float slop)
{
    ElementCover& cover = m_elementCovers[static_cast<size_t>(element)];
    EntityOrder order;
    if (!cover.HoldsCover() || cover.softSelected || !HasPosture(entity))
    {
        const SquadFormationExt* formation = SquadFormationExt::OfSquad(m_squad);
        if (formation != nullptr && formation->IsFormationActive())
        {
            // While the formation is active its own angle replaces the one passed in, so all
            // elements share one heading. Otherwise each uses the heading of the virtual leader it
            // follows.
            angle = formation->GetFormationAngle();
        }
        const ElementRecord* record = ElementRecord::Of(entity);
        const Math::Vector2f drift =
            record != nullptr ? record->GetFormationDrift() : Math::Vector2f{0.0f, 0.0f};
        const Math::Vector2f turned = TurnFormationOffset(offset, angle);
        const Math::Vector2f future = leader.GetFuturePosition();
        Math::Vector2f candidate{future.x + turned.x + drift.x, future.y + turned.y + drift.y};
        // Clamped before the line test below, so that test never has to run to a point outside the
        // world.
        GroundDynamicsUtils::ClampPointInsideWorld2D(candidate);
        Math::Vector2f spot = candidate;
        PathingParams params;
        if (GroundDynamicsUtils::GetEntityPathingParams(&entity, params))
        {
            float reached = 0.0f;
            // The entity must be able to go straight from the leader's future point to its own
            // spot; otherwise the spot could end up behind a wall or inside an obstacle.
            if (!GroundDynamicsUtils::TestLineAllCells(future, candidate, params, 2, &entity,
                                                       &reached))
            {
                // The spot is drawn back to just before the obstacle: if the line is 10 long,
                // blocked after 6, and the clearance is 1, the spot lies 5 along it. A block
                // closer than the clearance gives 0, which is the leader's future point.
                const float length =
                    std::max(0.0f, reached - PathfindingTuning().followerImpassableClearance);
                const Math::Vector2f d = candidate - future;
                const float total = Math::Length(d);
                // The zero test avoids a division by 0 when candidate and future point are the
                // same.
                spot = total > 0.0f ? Math::Vector2f{future.x + d.x / total * length,
                                                     future.y + d.y / total * length}
                                    : future;
            }
        }
        // The spot to walk to uses the leader's future position, but the pace is judged against
        // where the entity should be now. Mixing the two would make an entity in perfect formation
        // seem to lag.
        const Math::Vector2f present = leader.GetPosition();
        const Math::Vector2f formationPoint{present.x + turned.x + drift.x,
                                            present.y + turned.y + drift.y};
        order.spot = spot;
        order.speedMultiplier = ComputeSpeedMultiplier(spot, entity, formationPoint);
        order.moveSlop = slop;
        return order;
    }
    if (const Math::Vector2f* cached = [&]() -> const Math::Vector2f*
        {
            auto at =
                std::find_if(cover.spotCache.begin(), cover.spotCache.end(),
                             [&](const auto& entry) { return entry.first == entity.GetID(); });
            return at != cover.spotCache.end() ? &at->second : nullptr;
        }())
    {
        // The first spot computed for this cover is used until the cover ends. A fresh jitter on
        // every update would move the spot, and with a slop of 0 that would queue a new order each
        // time.
        order.spot = *cached;
    }
    else
    {
        const Math::Vector2f turned = TurnFormationOffset(offset, cover.formationAngle);
        Math::Vector2f spot{cover.leaderSpot.x + turned.x, cover.leaderSpot.y + turned.y};
        Math::Vector2f standable;
        // If no standable point is found, the unsnapped spot is used as it is.
        if (SnapToStandableCell(entity, spot, standable))
        {
            spot = standable;
        }
        spot = JitterSpot(spot);
        InsertByID(cover.spotCache, entity.GetID(), spot);
        order.spot = spot;
    }
    order.speedMultiplier = 1.0f;
    order.moveSlop = 0.0f;
    return order;
}

// Speeds an entity up when it lags behind its formation point and slows it when it is ahead. Only
// the part of the gap along its own direction of travel counts.
float SquadMovement::ComputeSpeedMultiplier(const Math::Vector2f& spot, const Entity& entity,
                                            const Math::Vector2f& formationPoint) const
{
    const Math::Vector2f position = entity.GetPosition2D();
    const Math::Vector2f d = spot - position;
    const float length = Math::Length(d);
    // Already on the spot: there is no direction to measure along, and the division below would be
    // by 0.
    if (length == 0.0f)
    {
        return 0.0f;
    }
    const Math::Vector2f unit{d.x / length, d.y / length};
    // With a scale of 0.1, a formation point 5 units ahead gives 1.5, and one 12 units behind
    // gives -0.2, which the next line raises to 0.
    float m =
        1.0f + PathfindingTuning().groupMoveMultScale * Math::Dot(formationPoint - position, unit);
    m = std::max(m, 0.0f);
    const PostureExt* posture = ExtOf<PostureExt>(entity, EXTID_Posture);
    if (posture == nullptr)
    {
        // Without a posture there is no pace to derive a cap from, so such an entity may slow down
        // but not exceed its normal speed.
        return std::min(m, 1.0f);
    }
    // The speed at the entity's current pace (a pace is a speed class of its maximum speed).
    const float speed = speedclass::GetSpeedForClass(entity, posture->GetPace());
    const float catchUp = m_moveTypeBag != nullptr ? m_moveTypeBag->speedCapToCatchup : 9.0f;
    // The cap limits the resulting speed, not the factor: a catch-up speed of 9 with a pace of 3
    // allows up to 3, while a pace of 12 would give 0.75 and is held at 1, so the cap alone never
    // slows anyone.
    const float cap = speed <= 0.0f ? 1.0f : std::max(catchUp / speed, 1.0f);
    m = std::min(m, cap);
    if (m_threatened && m_moveTypeBag != nullptr)
    {
        // Applied after the cap, so under threat this minimum wins, even over a factor of 0 for an
        // entity far ahead of its place.
        m = std::max(m, m_moveTypeBag->minFormationSpeedMultiplierWhenThreatened);
    }
    return m;
}

bool SquadMovement::ShouldLeapfrogToCover(const Entity& leader, const Math::Vector2f& goal)
{
    if (m_moveTypeBag == nullptr)
    {
        return false;
    }
    // Compared as squares on both sides, so the radius in the move type has to be the squared one.
    // Near the goal a leap is refused before any number is drawn.
    if (Math::LengthSq(leader.GetPosition2D() - goal) <=
        m_moveTypeBag->noLeapfrogWithinRadiusSquared)
    {
        return false;
    }
    if (!ChanceTest(m_moveTypeBag->chanceToLeapfrogToCover, kTagLeapfrogToCover))
    {
        return false;
    }
    // The attack test comes after the chance, so the draw is made whether or not the squad was
    // attacked.
    if (!m_moveTypeBag->leapfrogOnlyWhileAttacked)
    {
        return true;
    }
    const auto* behaviour = m_squad->GetController() != nullptr
                                ? ExtensionCast<const SquadCombatBehaviourExt*>(
                                      m_squad->GetController()->QI(SEXTID_CombatBehaviour))
                                : nullptr;
    return behaviour != nullptr &&
           behaviour->WasAttackedWithin(m_moveTypeBag->leapfrogAfterAttackTicks);
}

bool SquadMovement::ShouldLeapfrogToOpenGround(const Math::Vector2f& goal, const Entity& leader)
{
    if (m_moveTypeBag == nullptr || Math::LengthSq(leader.GetPosition2D() - goal) <=
                                        m_moveTypeBag->noLeapfrogWithinRadiusSquared)
    {
        return false;
    }
    return ChanceTest(m_moveTypeBag->chanceToLeapfrogToOpenGround, kTagLeapfrogToOpenGround);
}

bool SquadMovement::ShouldSoftSelectCover()
{
    return m_moveTypeBag != nullptr &&
           ChanceTest(m_moveTypeBag->chanceToSoftSelectCover, kTagSoftSelect);
}

// Looks for a place to leap to around the formation spot, in falling order of preference: cover
// from objects, cover from terrain, then open ground by chance. A default CoverSpot means nothing
// was found, which the caller reads from its type.
CoverSpot SquadMovement::FindCoverForElement(const Math::Vector2f& spot, const Entity& leader,
                                             const Math::Vector2f& goal)
{
    const CoverSpotManager* manager = CoverSpotManager::Installed();
    const CoverExtInfo* coverInfo =
        leader.GetBlueprint() != nullptr ? QueryCoverExtInfo(*leader.GetBlueprint()) : nullptr;
    if (manager == nullptr || coverInfo == nullptr || m_moveTypeBag == nullptr)
    {
        return CoverSpot();
    }
    // The same radius feeds the search and the predicate, which itself accepts spots up to twice
    // that far from the centre.
    const SquadCoverPred pred(leader, spot, *coverInfo, m_moveTypeBag->leapfrogCoverSearchRadius);
    std::vector<CoverSpot> found;
    if (manager->FindObjectCoverSpots(spot, m_moveTypeBag->leapfrogCoverSearchRadius, pred, 1,
                                      found) &&
        !found.empty())
    {
        return found.front();
    }
    // Emptied so that nothing the first search may have left can pass for a terrain spot.
    found.clear();
    if (manager->FindTerrainCoverSpots(spot, m_moveTypeBag->leapfrogCoverSearchRadius, pred, 1,
                                       found) &&
        !found.empty())
    {
        return found.front();
    }
    if (ShouldLeapfrogToOpenGround(goal, leader))
    {
        CoverSpot open;
        // Open ground uses the formation spot itself as its position, with type 0 to tell it from
        // real cover.
        open.type = 0;
        open.position = spot;
        return open;
    }
    return CoverSpot();
}

// Tells whether the entity's present move is too far from the wanted spot to be left alone. This
// keeps small shifts of the formation from queuing a command on every update.
bool SquadMovement::NeedsReorder(const Entity& entity, const EntityOrder& order) const
{
    const StateMove* move = MoveStateOf(entity);
    if (move == nullptr)
    {
        return true;
    }
    const Target& target = move->GetOriginalTarget();
    // A move with an approach distance, or one without a usable target, cannot stand for the
    // wanted spot, so a new order is due.
    if (move->GetOrder().approachDistance != 0.0f || target.GetKind() == Target::TK_None ||
        target.GetKind() == Target::TK_Invalid)
    {
        return true;
    }
    const Math::Vector3f p = target.GetPosition();
    // Strictly greater: with a slop of 2, a target 2 units off is kept and one 2.5 units off is
    // replaced. A slop of 0 keeps only an exact match.
    return Math::LengthSq(Math::Vector2f{p.x, p.z} - order.spot) > order.moveSlop * order.moveSlop;
}

SquadMovement::GoalOrderStatus SquadMovement::GetGoalOrderStatus(const Entity& leader) const
{
    const StateMove* move = MoveStateOf(leader);
    if (move == nullptr)
    {
        return GOS_Reissue;
    }
    const Target& target = move->GetOriginalTarget();
    // The move has to be the very one a goal order creates: this goal, speed 1 and no approach
    // distance. Testing this before the exit state matters, as a failure left by a move to another
    // target would otherwise be taken for an unreachable goal.
    if (move->IsStale() || move->GetOrder().approachDistance != 0.0f ||
        move->GetOrder().speedMultiplier != 1.0f || target.GetKind() == Target::TK_None ||
        target.GetKind() == Target::TK_Invalid || !(target == m_goalTarget))
    {
        return GOS_Reissue;
    }
    const int32_t exit = move->GetMoveExitState();
    if (exit == StateMove::MES_CantPathToTargetEntity ||
        exit == StateMove::MES_CantPathToTargetTerrain ||
        exit == StateMove::MES_CantPathToTargetBuilding)
    {
        return GOS_CannotReach;
    }
    // A matching order whose entity is no longer in the move state has ended or been interrupted,
    // so it is sent again.
    return GetEntityStateID(leader) == ESID_Move ? GOS_Moving : GOS_Reissue;
}

// Queues one move command for a single entity. Nothing reports back when it is not sent; the next
// update compares the entity's move again and retries if it still differs.
void SquadMovement::OrderEntityMove(const Entity& entity, const Target& target,
                                    float speedMultiplier, int32_t highwaySize)
{
    const PostureExt* posture = ExtOf<PostureExt>(entity, EXTID_Posture);
    // An entity still in its decision delay is left alone for now, so the order is put off, not
    // lost.
    if ((posture != nullptr && posture->GetDecisionDelay() > 0) || g_World == nullptr)
    {
        return;
    }
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Move, {entity.GetID()});
    if (!command)
    {
        return;
    }
    MoveTarget record = InitMoveTarget(target);
    record.speedMultiplier = speedMultiplier;
    record.highwaySize = highwaySize;
    record.moveType = SquadOrderMoveType(*m_squad);
    record.keepMoving = true;  // the squad-path flag
    // The counters rise only for a command that was packed and queued, so a refused order is not
    // counted.
    if (PackMoveTarget(*command, record))
    {
        g_World->QueueStepCommand(*command);
        ++m_counters.ordersIssued;
        ++g_totals.ordersIssued;
    }
}

// Sends what ComputeEntityOrders decided, the leader first. When the leader cannot reach the goal
// the function stops before any follower is ordered.
bool SquadMovement::IssueEntityOrders()
{
    const Entity* leader = GetLastLeader();
    const EntityOrder* leaderOrder = leader != nullptr ? FindOrder(leader->GetID()) : nullptr;
    if (leader != nullptr && leaderOrder != nullptr)
    {
        if (leaderOrder->goalOrder)
        {
            switch (GetGoalOrderStatus(*leader))
            {
                case GOS_CannotReach:
                    return false;
                case GOS_Reissue:
                {
                    const size_t count = m_squad->GetMemberIDs().size();
                    // The width follows the size of the whole squad, not the listed entities: 1
                    // for up to one member, 3 for two, 5 for three or four and 7 from five on.
                    // Only the leader's path to the goal carries it; spot orders send 0.
                    const int32_t highway = count < 2 ? 1 : count == 2 ? 3 : count <= 4 ? 5 : 7;
                    OrderEntityMove(*leader, m_goalTarget, 1.0f, highway);
                    break;
                }
                default:
                    break;
            }
        }
        else if (NeedsReorder(*leader, *leaderOrder))
        {
            Target spot;
            spot.SetPosition({leaderOrder->spot.x, 0.0f, leaderOrder->spot.y});
            OrderEntityMove(*leader, spot, leaderOrder->speedMultiplier, 0);
        }
    }
    for (uint32_t id : m_entities)
    {
        const Entity* entity = EntityFromID(id);
        const EntityOrder* order = FindOrder(id);
        // The leader was handled above, and entities of a held element have no order. Both are
        // passed over before NeedsReorder is asked.
        if (entity == nullptr || entity == leader || order == nullptr || order->goalOrder ||
            !NeedsReorder(*entity, *order))
        {
            continue;
        }
        Target spot;
        spot.SetPosition({order->spot.x, 0.0f, order->spot.y});
        OrderEntityMove(*entity, spot, order->speedMultiplier, 0);
    }
    return true;
}

// Feeds the movement state into a checksum block. Sections have to be opened and closed in pairs,
// and the order of the values is part of the result, so a field added or moved here changes the
// token. The order counters are not included.
void SquadMovement::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up once, on the first call, and kept in statics, so later calls skip the
    // dictionary.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("SquadMovement");
    static const Dictionary::Key s_entities = key("Entities");
    static const Dictionary::Key s_id = key("ID");
    static const Dictionary::Key s_covers = key("ElementCovers");
    static const Dictionary::Key s_cover = key("ElementCover");
    static const Dictionary::Key s_cache = key("SpotCache");
    static const Dictionary::Key s_entID = key("EntID");
    static const Dictionary::Key s_spot = key("Spot");
    static const Dictionary::Key s_leaderSpot = key("LeaderSpot");
    static const Dictionary::Key s_ticks = key("TicksToRel");
    static const Dictionary::Key s_soft = key("SoftSel");
    static const Dictionary::Key s_angle = key("FormAngle");
    static const Dictionary::Key s_orders = key("EntityOrders");
    static const Dictionary::Key s_order = key("Order");
    static const Dictionary::Key s_speed = key("SpeedMult");
    static const Dictionary::Key s_slop = key("MoveSlop");
    static const Dictionary::Key s_goal = key("GoalOrder");
    static const Dictionary::Key s_squad = key("SquadID");
    static const Dictionary::Key s_lastLeader = key("LastLeaderID");
    static const Dictionary::Key s_perElement = key("PerElementData");
    static const Dictionary::Key s_disableMove = key("DisableMovementTime");
    static const Dictionary::Key s_disableLeap = key("DisableLeapfrogTime");
    static const Dictionary::Key s_search = key("LastCoverSearchSpot");
    static const Dictionary::Key s_next = key("NextElemInLineForCover");
    static const Dictionary::Key s_elems = key("ElemsWithEnts");
    static const Dictionary::Key s_threatened = key("Threatened");
    PushCRCSection(block, s_section);
    m_squadLeader.GetSyncToken(block);
    for (const VirtualLeader& leader : m_elementLeaders)
    {
        leader.GetSyncToken(block);
    }
    PushCRCSection(block, s_entities);
    for (uint32_t id : m_entities)
    {
        AddCRCValue(block, s_id, id);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_covers);
    for (const ElementCover& cover : m_elementCovers)
    {
        PushCRCSection(block, s_cover);
        PushCRCSection(block, s_cache);
        for (const auto& [id, spot] : cover.spotCache)
        {
            AddCRCValue(block, s_entID, id);
            AddCRCVector(block, s_spot, spot);
        }
        PopCRCSection(block);
        AddCRCVector(block, s_leaderSpot, cover.leaderSpot);
        if (cover.HoldsCover())
        {
            cover.coverSpot.GetSyncToken(block);
        }
        else
        {
            // A marker is added in place of the spot, so an element without cover still leaves a
            // trace in the token.
            AddCRCComment(block, "NoCoverSpot");
        }
        AddCRCValues(block, CRCField{s_ticks, cover.ticksToRelease},
                     CRCField{s_soft, cover.softSelected}, CRCField{s_angle, cover.formationAngle});
        PopCRCSection(block);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_orders);
    for (const auto& [id, order] : m_entityOrders)
    {
        AddCRCValue(block, s_entID, id);
        PushCRCSection(block, s_order);
        AddCRCVector(block, s_spot, order.spot);
        AddCRCValues(block, CRCField{s_speed, order.speedMultiplier},
                     CRCField{s_slop, order.moveSlop}, CRCField{s_goal, order.goalOrder});
        PopCRCSection(block);
    }
    PopCRCSection(block);
    m_goalTarget.GetSyncToken(block);
    AddCRCValue(block, s_squad, m_squad->GetID());
    // The id goes in only while it leads to an entity; a leader that is gone is recorded like no
    // leader at all.
    if (GetLastLeader() != nullptr)
    {
        AddCRCValue(block, s_lastLeader, m_lastLeaderID);
    }
    else
    {
        AddCRCComment(block, "No LastLeader");
    }
    PushCRCSection(block, s_perElement);
    for (size_t e = 0; e < static_cast<size_t>(kElements); ++e)
    {
        AddCRCValues(block, CRCField{s_disableMove, m_disableMovementTime[e]},
                     CRCField{s_disableLeap, m_disableLeapfrogTime[e]});
        AddCRCVector(block, s_search, m_lastCoverSearchSpot[e]);
    }
    PopCRCSection(block);
    AddCRCValues(block, CRCField{s_next, m_nextElemInLineForCover},
                 CRCField{s_elems, m_elemsWithEnts}, CRCField{s_threatened, m_threatened});
    PopCRCSection(block);
}

namespace
{
struct SavedSpot
{
    // The sum of the fields in Transfer: 4 for the id and 8 for the two floats of the spot. A
    // field added there has to be added here.
    static constexpr size_t kWireSize = 12;
    uint32_t id = 0;
    Math::Vector2f spot;
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.id, self.spot);
    }
};

struct SavedOrder
{
    // 4 for the id, 8 for the spot, 4 each for speed and slop and 1 for the flag make 21.
    static constexpr size_t kWireSize = 21;
    uint32_t id = 0;
    SquadMovement::EntityOrder order;
    template <typename Self, typename Stream>
    static void Transfer(Self& self, Stream& stream)
    {
        stream.Transfer(self.id, self.order.spot, self.order.speedMultiplier, self.order.moveSlop,
                        self.order.goalOrder);
    }
};

// One field list serves both directions, so saving and loading a cover cannot drift apart in
// order. The cache is passed separately because it travels as SavedSpot records and not as the
// pairs the cover keeps.
template <typename Stream, typename Cover>
void TransferCover(Stream& stream, Cover& cover, auto& cache)
{
    stream.Transfer(cache, cover.leaderSpot, cover.coverSpot.type, cover.coverSpot.position,
                    cover.coverSpot.coverID, cover.coverSpot.facingAway,
                    cover.coverSpot.objectEntityID, cover.ticksToRelease, cover.softSelected,
                    cover.formationAngle);
}
}  // namespace

// Writes the state in the order LoadFrom reads it: squad leader, element leaders, covers, then the
// rest in one transfer. The groups are not written, as each update rebuilds them from the ids, and
// neither is the move type.
void SquadMovement::SaveTo(WorldCommandWriteStream& stream) const
{
    m_squadLeader.SaveTo(stream);
    for (const VirtualLeader& leader : m_elementLeaders)
    {
        leader.SaveTo(stream);
    }
    for (const ElementCover& cover : m_elementCovers)
    {
        std::vector<SavedSpot> cache;
        for (const auto& [id, spot] : cover.spotCache)
        {
            cache.push_back({id, spot});
        }
        TransferCover(stream, cover, cache);
    }
    std::vector<SavedOrder> orders;
    for (const auto& [id, order] : m_entityOrders)
    {
        orders.push_back({id, order});
    }
    stream.Transfer(savedmembers::Wrap<savedmembers::Id>(m_entities), orders, m_goalTarget,
                    m_lastLeaderID, m_disableMovementTime, m_disableLeapfrogTime,
                    m_lastCoverSearchSpot, m_nextElemInLineForCover, m_elemsWithEnts, m_threatened,
                    m_counters.ordersIssued, m_counters.leapfrogs, m_counters.coverSpotsTaken);
}

void SquadMovement::LoadFrom(WorldCommandReadStream& stream)
{
    m_squadLeader.LoadFrom(stream);
    for (VirtualLeader& leader : m_elementLeaders)
    {
        leader.LoadFrom(stream);
    }
    for (ElementCover& cover : m_elementCovers)
    {
        std::vector<SavedSpot> cache;
        TransferCover(stream, cover, cache);
        // The old entries are removed only after the new ones are read. The pairs are then
        // appended in saved order, which keeps them sorted by id as InsertByID needs.
        cover.spotCache.clear();
        for (const SavedSpot& spot : cache)
        {
            cover.spotCache.emplace_back(spot.id, spot.spot);
        }
    }
    std::vector<savedmembers::Id> entities;
    std::vector<SavedOrder> orders;
    stream.Transfer(entities, orders, m_goalTarget, m_lastLeaderID, m_disableMovementTime,
                    m_disableLeapfrogTime, m_lastCoverSearchSpot, m_nextElemInLineForCover,
                    m_elemsWithEnts, m_threatened, m_counters.ordersIssued, m_counters.leapfrogs,
                    m_counters.coverSpotsTaken);
    m_entities = savedmembers::Unwrap<uint32_t>(entities);
    m_entityOrders.clear();
    for (const SavedOrder& order : orders)
    {
        // Appended without a search: the orders were saved from a list sorted by id, and FindOrder
        // depends on that order being kept.
        m_entityOrders.emplace_back(order.id, order.order);
    }
    // The value is used directly as an array index when orders are computed, so one outside 0 to
    // kElements - 1 fails the load.
    if (m_nextElemInLineForCover < 0 || m_nextElemInLineForCover >= kElements)
    {
        stream.Fail();
    }
}
