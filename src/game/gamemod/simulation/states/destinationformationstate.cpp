/*
 * Sends the members of a squad to their own spots around a destination and keeps those spots up to
 * date. Configure sets the destination and heading and lays the spots out; each update then
 * follows a moving target, lays out again if members were lost or changed, and orders members to
 * their spots. Observers on the laid-out entities only raise a flag, and the update does the work
 * later. The work test and the move order share one comparison of a member's last move with its
 * spot, which keeps the same order from being given twice.
 */
#include "game/gamemod/simulation/states/destinationformationstate.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/syncvectors.h"

namespace
{
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

// Points the heading from (x, z) to the mean position of the squad's attackers, or of its close
// enemies when no attacker counts. With attackers at (10, 0) and (10, 8) seen from (7, 0), the
// mean is (10, 4), the offset (3, 4) and the heading (0.6, 0.8). On false the heading keeps its
// old value.
bool TurnHeadingToAttackers(int32_t ticks, const Squad& squad, Math::Vector2f& heading, float x,
                            float z)
{
    if (g_World == nullptr)
    {
        return false;
    }
    float sumX = 0.0f;
    float sumZ = 0.0f;
    uint32_t count = 0;
    auto add = [&](uint32_t id)
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        // Dead or unspawned entities add nothing, so a memory full of fallen attackers leaves the
        // count at 0 and the close enemies are tried instead.
        if (entity != nullptr && entity->IsAliveAndSpawned())
        {
            sumX += entity->GetPosition().x;
            sumZ += entity->GetPosition().z;
            ++count;
        }
    };
    if (const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad))
    {
        // Signed arithmetic lets the start lie before tick 0: at tick 30 with 100 ticks to look
        // back it is -70, where unsigned values would wrap to a huge tick.
        const int32_t since = static_cast<int32_t>(g_World->GetTick()) - ticks;
        behaviour->GetAttackMemory().VisitMemories(since, add);
    }
    if (count == 0)
    {
        if (const auto* controller = dynamic_cast<const ModSquadController*>(squad.GetController()))
        {
            for (uint32_t id : controller->GetCloseEnemies().GetIDs())
            {
                add(id);
            }
        }
    }
    if (count == 0)
    {
        return false;
    }
    const float dx = sumX / static_cast<float>(count) - x;
    const float dz = sumZ / static_cast<float>(count) - z;
    const float lengthSqr = dx * dx + dz * dz;
    // The point lies exactly on the mean, so there is no direction to take and the division below
    // would be by zero.
    if (lengthSqr <= 0.0f)
    {
        return false;
    }
    const float length = std::sqrt(lengthSqr);
    heading = {dx / length, dz / length};
    return true;
}

DestinationFormationState::DestinationFormationState(const Squad& squad)
    : SquadParallelState(PSID_DestinationFormation),
      m_squad(squad),
      m_moveType(SquadMoveTypeExt::GetDefaultMoveType())
{
}

DestinationFormationState::~DestinationFormationState()
{
    // The elements hold a pointer to this state as their observer, so it must be detached before
    // the state goes away.
    StopObserving();
    // Plan steps make and drop these while the squads fight: the lists' storage goes back to
    // the thread's spare vectors.
    ScratchVector<Spot>::GiveBackStorage(m_spots);
    ScratchVector<Entity*>::GiveBackStorage(m_observed);
}

// Relies on the listed pointers still being valid, which holds because EntityDestroy takes an
// entity off the list when it goes.
void DestinationFormationState::StopObserving()
{
    for (Entity* entity : m_observed)
    {
        if (ElementExt* element = ElementExt::Of(*entity))
        {
            element->DetachObserver(this);
        }
    }
    m_observed.clear();
}

// Replaces the whole observed set. The list is kept sorted by ID and free of duplicates whatever
// the order of the input; null entries and entities without an ElementExt are passed over.
void DestinationFormationState::Observe(const std::vector<Entity*>& entities)
{
    StopObserving();
    ScratchVector<Entity*>::Reserve(m_observed, entities.size());
    for (Entity* entity : entities)
    {
        ElementExt* element = entity != nullptr ? ElementExt::Of(*entity) : nullptr;
        if (element == nullptr)
        {
            continue;
        }
        // With 3 and 9 observed, 7 goes in before 9, while a second 9 is found in place and not
        // attached again.
        const auto at = std::lower_bound(m_observed.begin(), m_observed.end(), entity->GetID(),
                                         [](const Entity* observed, uint32_t id)
                                         { return observed->GetID() < id; });
        if (at == m_observed.end() || (*at)->GetID() != entity->GetID())
        {
            element->AttachObserver(this);
            m_observed.insert(at, entity);
        }
    }
}

std::vector<uint32_t> DestinationFormationState::GetObservedIDs() const
{
    std::vector<uint32_t> ids;
    ids.reserve(m_observed.size());
    for (const Entity* entity : m_observed)
    {
        ids.push_back(entity->GetID());
    }
    return ids;
}

// Drops one entity and asks for a new layout. The spots stay as they are until the next update
// that may lay them out, so this can run in the middle of a notification without moving anybody.
// An entity that is not observed changes nothing.
void DestinationFormationState::Forget(Entity& entity)
{
    const auto at = std::find(m_observed.begin(), m_observed.end(), &entity);
    if (at == m_observed.end())
    {
        return;
    }
    if (ElementExt* element = ElementExt::Of(entity))
    {
        element->DetachObserver(this);
    }
    m_observed.erase(at);
    m_needRecalc = true;
}

void DestinationFormationState::EntityDestroy(Entity& entity)
{
    Forget(entity);
}

void DestinationFormationState::EntityFlagChange(Entity& entity, uint32_t changedFlags)
{
    // Only the changed bits are tested, so a flag of the mask counts whether it was set or
    // cleared.
    if ((changedFlags & kForgetFlags) != 0)
    {
        Forget(entity);
    }
}

void DestinationFormationState::EntityElementChange(Entity& /*entity*/, int32_t /*oldElement*/)
{
    // The entity stays observed, as it still belongs in the formation; only the layout is out of
    // date.
    m_needRecalc = true;
}

// Starts a new movement and lays it out at once. The formation and the preserve setting are read
// during that layout, so they must be in place before this call. A facing must be set after it,
// because the call drops the old one.
void DestinationFormationState::Configure(const Target& destination, const Math::Vector2f& heading,
                                          bool ignoreLeader, uint32_t ticksToConsiderAttackers,
                                          bool searchCoverForLeader, float coverSearchRadius)
{
    m_destination = destination;
    const Math::Vector3f point = destination.GetPosition();
    m_destinationPoint = {point.x, point.z};
    // A heading too short to give a direction faces the formation along +z.
    const float headingSqr = heading.x * heading.x + heading.y * heading.y;
    // The limit applies to the squared length, so headings shorter than 0.001 count as none. A
    // heading of (3, 4) becomes (0.6, 0.8).
    if (headingSqr < 1e-6f)
    {
        m_heading = {0.0f, 1.0f};
    }
    else
    {
        const float length = std::sqrt(headingSqr);
        m_heading = {heading.x / length, heading.y / length};
    }
    m_ignoreLeader = ignoreLeader;
    m_ticksToConsiderAttackers = ticksToConsiderAttackers;
    m_searchCoverForLeader = searchCoverForLeader;
    m_coverSearchRadius = coverSearchRadius;
    m_hasFacing = false;
    // Emptied before the layout so that no spot of the previous movement can be kept, even while
    // spots are preserved.
    m_spots.clear();
    RefreshSpots();
}

void DestinationFormationState::SetFacing(const Math::Vector3f& point,
                                          const Math::Vector3f& direction)
{
    // Holds until the next Configure. OrderToSpot reads the point when it builds an order, so a
    // member already sent to its spot is not turned by a later call.
    m_hasFacing = true;
    m_facingPoint = point;
    m_facingDirection = direction;
}

// Lays the spots out again for the living, spawned members and makes those same members the
// observed set. Both come from one list, so a later loss among the laid-out members is noticed and
// leads back here.
void DestinationFormationState::RefreshSpots()
{
    if (m_ticksToConsiderAttackers != 0)
    {
        // Changes the stored heading in place. When there is nobody to face, the heading of the
        // last layout stays.
        TurnHeadingToAttackers(static_cast<int32_t>(m_ticksToConsiderAttackers), m_squad, m_heading,
                               m_destinationPoint.x, m_destinationPoint.y);
    }
    // Lent lists: the spots are laid out again whenever the squad moves on or loses a member.
    ScratchVector<uint32_t> members;
    ScratchVector<Entity*> laidOut;
    for (uint32_t id : m_squad.GetMemberIDs())
    {
        Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity != nullptr && entity->IsAliveAndSpawned())
        {
            members.push_back(id);
            laidOut.push_back(entity);
        }
    }
    Observe(laidOut);
    m_needRecalc = false;
    m_doneRecalc = true;
    ScratchVector<Spot> kept;
    // Members that already have a spot keep it; spots of members that left are dropped here.
    if (m_preserveSpots)
    {
        for (const Spot& spot : m_spots)
        {
            if (std::find(members.begin(), members.end(), spot.entityID) != members.end())
            {
                kept.push_back(spot);
            }
        }
    }
    ScratchVector<Math::Vector2f> ring;
    // The layout covers all members, also those that keep their old spot, and entry i belongs to
    // member i. The loop below depends on that pairing.
    LayOutFormationSpots(members, ring.Get());
    ScratchVector<Spot> spots;
    for (size_t i = 0; i < members.size(); ++i)
    {
        const auto keptSpot =
            std::find_if(kept.begin(), kept.end(),
                         [&](const Spot& spot) { return spot.entityID == members[i]; });
        if (keptSpot != kept.end())
        {
            spots.push_back(*keptSpot);
            continue;
        }
        spots.push_back(Spot{members[i], ring[i]});
    }
    // The spots take the lent storage; the old storage goes back to the spare vectors.
    m_spots.swap(spots.Get());
}

// Fills one point per member, in member order. An explicitly set formation comes before the
// squad's own. The plain ring is the fallback when there is no formation, no formation extension
// or no world.
void DestinationFormationState::LayOutFormationSpots(const std::vector<uint32_t>& members,
                                                     std::vector<Math::Vector2f>& spots) const
{
    const SquadFormationExt* formationExt = SquadFormationExt::OfSquad(&m_squad);
    const FormationBag* formation = m_formation != nullptr
                                        ? QueryOfGroupType<FormationBag>(m_formation)
                                    : formationExt != nullptr ? formationExt->GetFormation()
                                                              : nullptr;
    // The extension is needed even with an explicit formation, since its active state and angle
    // choose the placement below.
    if (formation == nullptr || formationExt == nullptr || g_World == nullptr)
    {
        LayOutSpots(members.size(), m_destinationPoint, m_heading, spots);
        return;
    }
    ScratchVector<Entity*> group;
    for (uint32_t id : members)
    {
        group.push_back(g_World->GetEntityFromID(id));
    }
    ScratchVector<FormationPlacement::value_type> placement;
    if (m_preserveSpots && formationExt->IsFormationActive())
    {
        // The squad keeps its formation: each member takes the spot nearest to it (or its
        // preferred one), the formation facing along its own angle.
        const float angle = formationExt->GetFormationAngle();
        // An angle of 0 gives (0, 1), along +z, and a quarter turn gives (1, 0), along +x.
        PlaceGroupByProximity(group, *formation, m_destinationPoint,
                              {Numbrel::Sin(angle), Numbrel::Cos(angle)}, m_coverSearchRadius,
                              placement.Get());
    }
    else
    {
        PlaceGroupByElements(group, *formation, m_destinationPoint, m_heading,
                             m_searchCoverForLeader, m_coverSearchRadius, placement.Get());
    }
    spots.clear();
    for (uint32_t id : members)
    {
        // Looked up by ID and not by index, so the placement may list its entries in another order
        // than the members.
        spots.push_back(PlacedPointOf(placement, id, m_destinationPoint));
    }
}

// Puts the first member on the centre and spreads the others evenly on a ring, beginning in the
// heading's direction. For 5 members the radius is 1 + 0.5 * 5 = 3.5 and the other four stand a
// quarter turn apart. More members widen the ring.
void DestinationFormationState::LayOutSpots(size_t count, const Math::Vector2f& centre,
                                            const Math::Vector2f& heading,
                                            std::vector<Math::Vector2f>& spots)
{
    const size_t ringStart = 1;
    // The test avoids unsigned wrap for a count of 0. With 0 or 1 members the loop does not run,
    // so a ring count of 0 is never divided by.
    const size_t ringCount = count > ringStart ? count - ringStart : 0;
    const float radius = 1.0f + 0.5f * static_cast<float>(count);
    const float baseAngle = Numbrel::Atan2(heading.y, heading.x);
    spots.assign(count, centre);
    for (size_t i = ringStart; i < count; ++i)
    {
        const float angle =
            baseAngle + kTwoPi * static_cast<float>(i - ringStart) / static_cast<float>(ringCount);
        spots[i].x += radius * Numbrel::Cos(angle);
        spots[i].y += radius * Numbrel::Sin(angle);
    }
}

const DestinationFormationState::Spot* DestinationFormationState::FindSpot(uint32_t id) const
{
    const auto found = std::find_if(m_spots.begin(), m_spots.end(),
                                    [id](const Spot& spot) { return spot.entityID == id; });
    return found != m_spots.end() ? &*found : nullptr;
}

Math::Vector3f DestinationFormationState::GetSpot(uint32_t entityID) const
{
    // The ground point is two-dimensional and its y holds the world z; the height comes from the
    // destination. A member without a spot is sent to this centre.
    const Math::Vector3f centre{m_destinationPoint.x, m_destination.GetPosition().y,
                                m_destinationPoint.y};
    const Spot* spot = FindSpot(entityID);
    return spot != nullptr ? Math::Vector3f{spot->position.x, centre.y, spot->position.y} : centre;
}

namespace
{
const StateMove* MoveStateOf(const Entity& entity)
{
    // Null when the entity has no controller or the controller gives no move state, which the
    // callers treat as not yet sent.
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? static_cast<const StateMove*>(controller->QIState(ESID_Move))
                                 : nullptr;
}

bool IsPathFailure(int32_t exitState)
{
    return exitState == StateMove::MES_CantPathToTargetEntity ||
           exitState == StateMove::MES_CantPathToTargetTerrain ||
           exitState == StateMove::MES_CantPathToTargetBuilding;
}
}  // namespace

Target DestinationFormationState::GetSpotTarget(uint32_t entityID) const
{
    // The work test and the order both build their target here, so the two compare equal as long
    // as the spot has not moved.
    Target spot;
    spot.SetPosition(GetSpot(entityID));
    return spot;
}

// True when the member's last move was for this spot with this arrival distance and has not been
// made stale. It does not ask whether the member is still walking, so it also holds for a move
// that has ended. Spot and distance are compared exactly, so any shift of the spot counts as a new
// order.
bool DestinationFormationState::IsOnItsWay(const StateMove* move, const Target& spot) const
{
    return move != nullptr && !move->IsStale() && move->GetOriginalTarget() == spot &&
           move->GetOrder().approachDistance == m_arrivalDistance;
}

// Decides whether the member still has to reach its spot. Exclusions come first, then a member in
// its move state is kept, then one close enough to its spot is let go. For a member that stands
// elsewhere the last move order decides, as it tells whether the member was already sent here and
// stopped.
bool DestinationFormationState::HasWorkFor(const Entity& member) const
{
    if (!m_destination.IsSet() || !HasMoveCapabilityZero(member))
    {
        return false;
    }
    if (m_ignoreLeader && FindLeaderEntityInGroup(m_squad) == &member)
    {
        return false;
    }
    if (m_ignoreSetup && HasDeployedWeapon(member))
    {
        return false;
    }
    if (GetEntityStateID(member) == ESID_Move)
    {
        return true;  // still walking
    }
    const Target spot = GetSpotTarget(member.GetID());
    const float distanceSqr = DistanceSqr2D(member.GetPosition(), spot.GetPosition());
    if (distanceSqr <= kSpotTolerance * kSpotTolerance)
    {
        return false;  // arrived
    }
    const EntityController* controller = member.GetController();
    auto* move =
        controller != nullptr ? static_cast<StateMove*>(controller->QIState(ESID_Move)) : nullptr;
    if (move == nullptr)
    {
        return true;
    }
    // Making the move stale defeats the test just below, so a member that stopped short can be
    // claimed and sent again. With an arrival distance of 2, a member 3 away has 9 > 4 and is
    // affected. This changes the member's move state although the method is const.
    if (m_continuousUpdates && distanceSqr > m_arrivalDistance * m_arrivalDistance)
    {
        move->SetStale(true);
    }
    if (IsOnItsWay(move, spot))
    {
        return false;  // sent to this spot, and it stopped
    }
    // If there is no previous movement to compare with, or the member's last order differs from it
    // in target or distance, that order says nothing about this destination and the member is
    // claimed.
    const Target::Kind previous = m_prevMove.GetKind();
    if (previous == Target::TK_None || previous == Target::TK_Invalid ||
        !(move->GetOriginalTarget() == m_prevMove) ||
        move->GetOrder().approachDistance != m_prevArrival)
    {
        return true;
    }
    // Its last order was the previous movement's: not taken when that failed for want of a path.
    return !IsPathFailure(move->GetMoveExitState());
}

// Queues a move to the member's spot unless its last move already matches. Update calls this for
// the group's members each time, and the early return keeps those calls from piling up orders.
void DestinationFormationState::OrderToSpot(const Entity& member) const
{
    const Target spot = GetSpotTarget(member.GetID());
    if (IsOnItsWay(MoveStateOf(member), spot) || g_World == nullptr)
    {
        return;
    }
    std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Move, member.GetID());
    if (!command.has_value())
    {
        return;
    }
    MoveTarget record = InitMoveTarget(spot);
    // Must be the same value that IsOnItsWay compares with; with another one the order would never
    // match and would be queued again at each update.
    record.approachDistance = m_arrivalDistance;
    record.keepMoving = true;  // the squad-path flag
    // Zero or less means no multiplier of its own, and the value from InitMoveTarget stays.
    if (m_speedMult > 0.0f)
    {
        record.speedMultiplier = m_speedMult;
    }
    // The direction runs from the member's own spot to the facing point, so members on different
    // spots end up turned slightly differently. From a spot at (0, 0), a point at (0, 5) gives (0,
    // 1). A point exactly on the spot leaves the final direction unset here.
    if (m_hasFacing)
    {
        const Math::Vector3f& at = spot.GetPosition();
        const float dx = m_facingPoint.x - at.x;
        const float dz = m_facingPoint.z - at.z;
        const float lengthSqr = dx * dx + dz * dz;
        if (lengthSqr > 0.0f)
        {
            const float length = std::sqrt(lengthSqr);
            record.finalDirection = {dx / length, dz / length};
        }
    }
    if (PackMoveTarget(*command, record))
    {
        g_World->QueueStepCommand(*command);
    }
}

void DestinationFormationState::Enter()
{
    SquadParallelState::Enter();
}

// Follows a destination that is an entity or a squad, and returns true when that led to a new
// layout. Other kinds of target are left alone, apart from one that has become invalid, which is
// settled into a position.
bool DestinationFormationState::TrackTarget()
{
    const Target::Kind kind = m_destination.GetKind();
    if (kind != Target::TK_Invalid && kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return false;
    }
    bool laidOut = false;
    // Keeps the last position known, for the tick its object is gone.
    m_destination.Refresh();
    const Math::Vector3f position = m_destination.GetPosition();
    const float dx = position.x - m_destinationPoint.x;
    const float dz = position.z - m_destinationPoint.y;
    // Lays out again only after a move of more than 2, as 4 is the square. The distance is taken
    // from the point of the last layout, so slow drift adds up: one step of 1.5 changes nothing, a
    // second in the same direction makes 3 and triggers it.
    if (dx * dx + dz * dz > 4.0f)
    {
        m_destinationPoint = {position.x, position.z};
        RefreshSpots();
        laidOut = true;
    }
    // Turned into a plain position, the target is no longer followed, and the next call returns at
    // the kind test.
    if (kind == Target::TK_Invalid)
    {
        m_destination.SetPosition(position);
    }
    return laidOut;
}

// Settles the spots first and gives orders second, since OrderToSpot reads the spots and would
// otherwise send members to outdated ones.
void DestinationFormationState::Update(const std::vector<Entity*>& /*members*/)
{
    // With nobody in the group the layout is not touched, and a pending recalculation waits until
    // somebody is.
    if (!GetCurrentGroup().empty())
    {
        TrackTarget();
        // Tested after TrackTarget, whose own layout clears the flag, so one update does not lay
        // out twice for the same change. Disallowing recalculation holds back later layouts but
        // not the first one.
        if ((m_needRecalc && m_recalcAllowed) || !m_doneRecalc)
        {
            RefreshSpots();
        }
    }
    for (uint32_t id : GetCurrentGroup())
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        // A delayed member is only passed over for now; the loop covers the whole current group at
        // each update and so comes back to it.
        if (member == nullptr || (m_obeyDelay && IsDecisionDelayed(*member)))
        {
            continue;
        }
        // The weapon has to be taken down before the member is sent off, so its move order waits
        // for a later update that finds no deployed weapon.
        if (HasDeployedWeapon(*member))
        {
            RequestSetupWeaponsTearDown(*member, true);
            continue;
        }
        OrderToSpot(*member);
    }
    SquadParallelState::Update({});
}

// Feeds the state into the checksum. Both the order of the values and their keys are part of the
// result, so each machine has to add them in the same sequence.
void DestinationFormationState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("DestinationFormationState");
    static const Dictionary::Key s_observed =
        keyedCRCEntry::s_dictionary.GetKey("Observed Ent IDs");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const Dictionary::Key s_spotMap = keyedCRCEntry::s_dictionary.GetKey("Spot Map");
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("X");
    static const Dictionary::Key s_y = keyedCRCEntry::s_dictionary.GetKey("Y");
    static const Dictionary::Key s_start = keyedCRCEntry::s_dictionary.GetKey("Start Ent IDs");
    static const Dictionary::Key s_prevMove = keyedCRCEntry::s_dictionary.GetKey("Prev Move");
    static const Dictionary::Key s_prevArrival = keyedCRCEntry::s_dictionary.GetKey("Prev AP");
    static const Dictionary::Key s_dest = keyedCRCEntry::s_dictionary.GetKey("Dest");
    static const Dictionary::Key s_heading = keyedCRCEntry::s_dictionary.GetKey("Heading");
    static const Dictionary::Key s_ticks = keyedCRCEntry::s_dictionary.GetKey("TicksToConAtts");
    static const Dictionary::Key s_arrival = keyedCRCEntry::s_dictionary.GetKey("AP");
    static const Dictionary::Key s_moveType = keyedCRCEntry::s_dictionary.GetKey("MoveType");
    static const Dictionary::Key s_need = keyedCRCEntry::s_dictionary.GetKey("Need Recalc");
    static const Dictionary::Key s_allowed = keyedCRCEntry::s_dictionary.GetKey("Recalc Allowed");
    static const Dictionary::Key s_done = keyedCRCEntry::s_dictionary.GetKey("Done Recalc");
    static const Dictionary::Key s_obey = keyedCRCEntry::s_dictionary.GetKey("Obey Delay");
    static const Dictionary::Key s_ignore = keyedCRCEntry::s_dictionary.GetKey("Ign Ldr");
    static const Dictionary::Key s_ignoreSetup = keyedCRCEntry::s_dictionary.GetKey("Ign Setup");
    static const Dictionary::Key s_dir = keyedCRCEntry::s_dictionary.GetKey("Opt Dir Tgt");
    static const Dictionary::Key s_dirEn = keyedCRCEntry::s_dictionary.GetKey("Opt Dir Tgt En");
    static const Dictionary::Key s_coverLeader =
        keyedCRCEntry::s_dictionary.GetKey("Search Cover for Leader");
    static const Dictionary::Key s_cover = keyedCRCEntry::s_dictionary.GetKey("CovSrchRad");
    static const Dictionary::Key s_speed = keyedCRCEntry::s_dictionary.GetKey("SpeeMult");
    static const Dictionary::Key s_continuous =
        keyedCRCEntry::s_dictionary.GetKey("ContinuousUpdates");
    static const Dictionary::Key s_preserve =
        keyedCRCEntry::s_dictionary.GetKey("PreserveFormations");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    PushCRCSection(block, s_observed);
    // Already in ID order, as Observe inserts in that order.
    for (const Entity* entity : m_observed)
    {
        AddCRCValue(block, s_id, entity->GetID());
    }
    PopCRCSection(block);
    // By id, as the map is ordered.
    ScratchVector<const Spot*> byID;
    for (const Spot& spot : m_spots)
    {
        byID.push_back(&spot);
    }
    // Sorts pointers and leaves m_spots itself in member order.
    std::stable_sort(byID.begin(), byID.end(),
                     [](const Spot* a, const Spot* b) { return a->entityID < b->entityID; });
    PushCRCSection(block, s_spotMap);
    for (const Spot* spot : byID)
    {
        AddCRCValues(block, CRCField{s_id, spot->entityID}, CRCField{s_x, spot->position.x},
                     CRCField{s_y, spot->position.y});
    }
    PopCRCSection(block);
    // The entities a layout takes: the squad's living spawned members, in member order.
    PushCRCSection(block, s_start);
    // Uses the same filter as RefreshSpots but looks at the squad as it is now, so the list can
    // differ from the observed one while a recalculation is pending.
    for (uint32_t id : m_squad.GetMemberIDs())
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity != nullptr && entity->IsAliveAndSpawned())
        {
            AddCRCValue(block, s_id, id);
        }
    }
    PopCRCSection(block);
    PushCRCSection(block, s_prevMove);
    m_prevMove.GetSyncToken(block);
    AddCRCValue(block, s_prevArrival, m_prevArrival);
    PopCRCSection(block);
    AddCRCVector(block, s_dest, m_destinationPoint);
    AddCRCVector(block, s_heading, m_heading);
    AddCRCValues(block, CRCField{s_ticks, m_ticksToConsiderAttackers},
                 CRCField{s_arrival, m_arrivalDistance}, CRCField{s_moveType, m_moveType},
                 CRCField{s_need, m_needRecalc}, CRCField{s_allowed, m_recalcAllowed},
                 CRCField{s_done, m_doneRecalc}, CRCField{s_obey, m_obeyDelay},
                 CRCField{s_ignore, m_ignoreLeader});
    AddCRCValue(block, s_ignoreSetup, m_ignoreSetup);
    AddCRCVector(block, s_dir, Math::Vector2f{m_facingPoint.x, m_facingPoint.z});
    AddCRCValues(
        block, CRCField{s_dirEn, m_hasFacing}, CRCField{s_coverLeader, m_searchCoverForLeader},
        CRCField{s_cover, m_coverSearchRadius}, CRCField{s_speed, m_speedMult},
        CRCField{s_continuous, m_continuousUpdates}, CRCField{s_preserve, m_preserveSpots});
    PopCRCSection(block);
}

void DestinationFormationState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    // Pointers mean nothing after a load, so the formation and the observed entities are written
    // as IDs.
    const uint32_t formation = m_formation != nullptr ? m_formation->GetID() : kNoFormation;
    stream.Transfer(m_destination, m_destinationPoint, m_heading, m_ignoreLeader,
                    m_ticksToConsiderAttackers, m_searchCoverForLeader, m_coverSearchRadius,
                    m_hasFacing, m_facingPoint, m_facingDirection, m_preserveSpots, m_spots,
                    formation, savedmembers::Wrap<savedmembers::Id>(GetObservedIDs()), m_needRecalc,
                    m_recalcAllowed, m_doneRecalc, m_prevMove, m_prevArrival, m_arrivalDistance,
                    m_speedMult, m_obeyDelay, m_continuousUpdates, m_ignoreSetup);
}

void DestinationFormationState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    std::vector<savedmembers::Id> observed;
    uint32_t formation = kNoFormation;
    // Reads in exactly the order SaveTo writes; a value added to one list has to go to the same
    // place in the other.
    stream.Transfer(m_destination, m_destinationPoint, m_heading, m_ignoreLeader,
                    m_ticksToConsiderAttackers, m_searchCoverForLeader, m_coverSearchRadius,
                    m_hasFacing, m_facingPoint, m_facingDirection, m_preserveSpots, m_spots,
                    formation, observed, m_needRecalc, m_recalcAllowed, m_doneRecalc, m_prevMove,
                    m_prevArrival, m_arrivalDistance, m_speedMult, m_obeyDelay, m_continuousUpdates,
                    m_ignoreSetup);
    // The members observed at the save are observed again; one no longer there is gone.
    std::vector<Entity*> entities;
    for (uint32_t id : savedmembers::Unwrap<uint32_t>(observed))
    {
        if (Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            entities.push_back(entity);
        }
    }
    // Also detaches this state from whatever it observed before the load. Observe does not touch
    // the recalculation flags, so those just read stay as they were saved.
    Observe(entities);
    // A formation the blueprints no longer have lays the squad's current one out.
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    m_formation = formation != kNoFormation && groups != nullptr
                      ? groups->GetGroup(FormationBag::kGroupType, formation)
                      : nullptr;
}
