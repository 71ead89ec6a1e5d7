#include "game/gamemod/simulation/states/destinationformationstate.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/modsquadcontroller.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/states/syncvectors.h"

namespace
{
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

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
        if (entity != nullptr && entity->IsAliveAndSpawned())
        {
            sumX += entity->GetPosition().x;
            sumZ += entity->GetPosition().z;
            ++count;
        }
    };
    if (const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&squad))
    {
        const int32_t since = static_cast<int32_t>(g_World->GetTick()) - ticks;
        for (uint32_t id : behaviour->GetAttackMemory().GetMemories(since))
        {
            add(id);
        }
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
    if (lengthSqr <= 0.0f)
    {
        return false;
    }
    const float length = std::sqrt(lengthSqr);
    heading = {dx / length, dz / length};
    return true;
}

DestinationFormationState::DestinationFormationState(const Squad& squad)
    : SquadParallelState(PSID_DestinationFormation), m_squad(squad)
{
}

void DestinationFormationState::Configure(const Target& destination, const Math::Vector2f& heading,
                                          bool ignoreLeader, uint32_t ticksToConsiderAttackers,
                                          bool searchCoverForLeader, float coverSearchRadius)
{
    m_destination = destination;
    const Math::Vector3f point = destination.GetPosition();
    m_destinationPoint = {point.x, point.z};
    m_heading = heading;
    m_ignoreLeader = ignoreLeader;
    m_ticksToConsiderAttackers = ticksToConsiderAttackers;
    m_searchCoverForLeader = searchCoverForLeader;
    m_coverSearchRadius = coverSearchRadius;
    m_hasFacing = false;
    m_ordered.clear();
    m_spots.clear();
    RefreshSpots();
}

void DestinationFormationState::SetFacing(const Math::Vector3f& point,
                                          const Math::Vector3f& direction)
{
    m_hasFacing = true;
    m_facingPoint = point;
    m_facingDirection = direction;
}

void DestinationFormationState::RefreshSpots()
{
    if (m_ticksToConsiderAttackers != 0)
    {
        TurnHeadingToAttackers(static_cast<int32_t>(m_ticksToConsiderAttackers), m_squad, m_heading,
                               m_destinationPoint.x, m_destinationPoint.y);
    }
    std::vector<uint32_t> members;
    for (uint32_t id : m_squad.GetMemberIDs())
    {
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned))
        {
            members.push_back(id);
        }
    }
    std::vector<Spot> kept;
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
    const std::vector<Math::Vector2f> ring = LayOutFormationSpots(members);
    std::vector<Spot> spots;
    spots.reserve(members.size());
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
        if (i == 0 && m_ignoreLeader)
        {
            continue;  // the leader keeps its place
        }
        spots.push_back(Spot{members[i], ring[i]});
    }
    m_spots = std::move(spots);
}

std::vector<Math::Vector2f> DestinationFormationState::LayOutFormationSpots(
    const std::vector<uint32_t>& members) const
{
    const SquadFormationExt* formationExt = SquadFormationExt::OfSquad(&m_squad);
    const FormationBag* formation = m_formation != nullptr
                                        ? QueryOfGroupType<FormationBag>(m_formation)
                                    : formationExt != nullptr ? formationExt->GetFormation()
                                                              : nullptr;
    if (formation == nullptr || formationExt == nullptr || g_World == nullptr)
    {
        return LayOutSpots(members.size(), m_destinationPoint, m_heading);
    }
    std::vector<const Entity*> group;
    for (uint32_t id : members)
    {
        group.push_back(g_World->GetEntityFromID(id));
    }
    FormationPlacement placement;
    if (m_preserveSpots && formationExt->IsFormationActive())
    {
        // The squad keeps its formation: each member takes the spot nearest to it (or its
        // preferred one), the formation facing along its own angle.
        const float angle = formationExt->GetFormationAngle();
        PlaceFormationByProximity({Numbrel::Sin(angle), Numbrel::Cos(angle)}, m_destinationPoint,
                                  group, *formation, m_coverSearchRadius, placement);
    }
    else
    {
        PlaceFormationByElements(m_destinationPoint, group, *formation, m_heading,
                                 m_searchCoverForLeader, m_coverSearchRadius, true, placement);
    }
    std::vector<Math::Vector2f> spots(members.size(), m_destinationPoint);
    for (size_t i = 0; i < members.size(); ++i)
    {
        const auto at = std::lower_bound(placement.begin(), placement.end(), members[i],
                                         [](const std::pair<uint32_t, Math::Vector2f>& entry,
                                            uint32_t id) { return entry.first < id; });
        if (at != placement.end() && at->first == members[i])
        {
            spots[i] = at->second;
        }
    }
    return spots;
}

std::vector<Math::Vector2f> DestinationFormationState::LayOutSpots(size_t count,
                                                                   const Math::Vector2f& centre,
                                                                   const Math::Vector2f& heading)
{
    const size_t ringStart = 1;
    const size_t ringCount = count > ringStart ? count - ringStart : 0;
    const float radius = 1.0f + 0.5f * static_cast<float>(count);
    const float baseAngle = Numbrel::Atan2(heading.y, heading.x);
    std::vector<Math::Vector2f> spots(count, centre);
    for (size_t i = ringStart; i < count; ++i)
    {
        const float angle =
            baseAngle + kTwoPi * static_cast<float>(i - ringStart) / static_cast<float>(ringCount);
        spots[i].x += radius * Numbrel::Cos(angle);
        spots[i].y += radius * Numbrel::Sin(angle);
    }
    return spots;
}

const DestinationFormationState::Spot* DestinationFormationState::FindSpot(uint32_t id) const
{
    const auto found = std::find_if(m_spots.begin(), m_spots.end(),
                                    [id](const Spot& spot) { return spot.entityID == id; });
    return found != m_spots.end() ? &*found : nullptr;
}

Math::Vector3f DestinationFormationState::GetSpot(uint32_t entityID) const
{
    const Math::Vector3f centre{m_destinationPoint.x, m_destination.GetPosition().y,
                                m_destinationPoint.y};
    const Spot* spot = FindSpot(entityID);
    return spot != nullptr ? Math::Vector3f{spot->position.x, centre.y, spot->position.y} : centre;
}

bool DestinationFormationState::WasOrdered(uint32_t id) const
{
    return std::binary_search(m_ordered.begin(), m_ordered.end(), id);
}

bool DestinationFormationState::HasWorkFor(const Entity& member) const
{
    if (!m_destination.IsSet() || !HasMoveCapabilityZero(member) ||
        FindSpot(member.GetID()) == nullptr)
    {
        return false;
    }
    if (WasOrdered(member.GetID()))
    {
        return IsEntityInState(&member, ESID_Move);
    }
    return !IsWithinDist(member.GetPosition(), GetSpot(member.GetID()), kSpotTolerance);
}

void DestinationFormationState::Enter()
{
    SquadParallelState::Enter();
    m_ordered.clear();
}

void DestinationFormationState::TrackTarget()
{
    const Target::Kind kind = m_destination.GetKind();
    if (kind != Target::TK_Invalid && kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return;
    }
    // Keeps the last position known, for the tick its object is gone.
    m_destination.Refresh();
    const Math::Vector3f position = m_destination.GetPosition();
    const float dx = position.x - m_destinationPoint.x;
    const float dz = position.z - m_destinationPoint.y;
    if (dx * dx + dz * dz > 4.0f)
    {
        m_destinationPoint = {position.x, position.z};
        m_ordered.clear();
        RefreshSpots();
    }
    if (kind == Target::TK_Invalid)
    {
        m_destination.SetPosition(position);
    }
}

void DestinationFormationState::Update(const std::vector<Entity*>& /*members*/)
{
    if (!GetCurrentGroup().empty())
    {
        TrackTarget();
    }
    for (uint32_t id : FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Move, false))
    {
        if (WasOrdered(id))
        {
            continue;
        }
        Target spot;
        spot.SetPosition(GetSpot(id));
        OrderEntityGroupMove({id}, spot, 0.0f,
                             static_cast<uint32_t>(InitMoveTarget(spot).moveType));
        m_ordered.insert(std::lower_bound(m_ordered.begin(), m_ordered.end(), id), id);
    }
    SquadParallelState::Update({});
}

void DestinationFormationState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_dest = keyedCRCEntry::s_dictionary.GetKey("Dest");
    static const Dictionary::Key s_hx = keyedCRCEntry::s_dictionary.GetKey("HeadingX");
    static const Dictionary::Key s_hz = keyedCRCEntry::s_dictionary.GetKey("HeadingZ");
    static const Dictionary::Key s_ignore = keyedCRCEntry::s_dictionary.GetKey("Ign Ldr");
    static const Dictionary::Key s_ticks = keyedCRCEntry::s_dictionary.GetKey("TicksToConAtts");
    static const Dictionary::Key s_coverLeader =
        keyedCRCEntry::s_dictionary.GetKey("Search Cover for Leader");
    static const Dictionary::Key s_cover = keyedCRCEntry::s_dictionary.GetKey("CovSrchRad");
    static const Dictionary::Key s_dirEn = keyedCRCEntry::s_dictionary.GetKey("Opt Dir Tgt En");
    static const Dictionary::Key s_dirX = keyedCRCEntry::s_dictionary.GetKey("Opt Dir Tgt x");
    static const Dictionary::Key s_dirY = keyedCRCEntry::s_dictionary.GetKey("Opt Dir Tgt y");
    static const Dictionary::Key s_dirZ = keyedCRCEntry::s_dictionary.GetKey("Opt Dir Tgt z");
    static const Dictionary::Key s_preserve =
        keyedCRCEntry::s_dictionary.GetKey("PreserveFormations");
    static const Dictionary::Key s_spots = keyedCRCEntry::s_dictionary.GetKey("SpotCount");
    static const Dictionary::Key s_spotID = keyedCRCEntry::s_dictionary.GetKey("SpotID");
    static const Dictionary::Key s_spotX = keyedCRCEntry::s_dictionary.GetKey("SpotX");
    static const Dictionary::Key s_spotZ = keyedCRCEntry::s_dictionary.GetKey("SpotZ");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("OrderedCount");
    static const Dictionary::Key s_ordered = keyedCRCEntry::s_dictionary.GetKey("Ordered");
    static const Dictionary::Key s_point = keyedCRCEntry::s_dictionary.GetKey("Dest Point");
    SquadParallelState::GetSyncToken(block);
    PushCRCSection(block, s_dest);
    m_destination.GetSyncToken(block);
    PopCRCSection(block);
    AddCRCValue(block, s_hx, m_heading.x);
    AddCRCValue(block, s_hz, m_heading.y);
    AddCRCValue(block, s_ignore, m_ignoreLeader);
    AddCRCValue(block, s_ticks, m_ticksToConsiderAttackers);
    AddCRCValue(block, s_coverLeader, m_searchCoverForLeader);
    AddCRCValue(block, s_cover, m_coverSearchRadius);
    AddCRCValue(block, s_dirEn, m_hasFacing);
    AddCRCValue(block, s_dirX, m_facingDirection.x);
    AddCRCValue(block, s_dirY, m_facingDirection.y);
    AddCRCValue(block, s_dirZ, m_facingDirection.z);
    AddCRCValue(block, s_preserve, m_preserveSpots);
    AddCRCValue(block, s_spots, static_cast<uint32_t>(m_spots.size()));
    for (const Spot& spot : m_spots)
    {
        AddCRCValue(block, s_spotID, spot.entityID);
        AddCRCValue(block, s_spotX, spot.position.x);
        AddCRCValue(block, s_spotZ, spot.position.y);
    }
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_ordered.size()));
    for (uint32_t id : m_ordered)
    {
        AddCRCValue(block, s_ordered, id);
    }
    AddCRCVector(block, s_point, m_destinationPoint);
}

void DestinationFormationState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    const uint32_t formation = m_formation != nullptr ? m_formation->GetID() : kNoFormation;
    stream.Transfer(m_destination, m_destinationPoint, m_heading, m_ignoreLeader,
                    m_ticksToConsiderAttackers, m_searchCoverForLeader, m_coverSearchRadius,
                    m_hasFacing, m_facingPoint, m_facingDirection, m_preserveSpots, m_spots,
                    savedmembers::Wrap<savedmembers::Id>(m_ordered), formation);
}

void DestinationFormationState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    std::vector<savedmembers::Id> ordered;
    uint32_t formation = kNoFormation;
    stream.Transfer(m_destination, m_destinationPoint, m_heading, m_ignoreLeader,
                    m_ticksToConsiderAttackers, m_searchCoverForLeader, m_coverSearchRadius,
                    m_hasFacing, m_facingPoint, m_facingDirection, m_preserveSpots, m_spots,
                    ordered, formation);
    m_ordered = savedmembers::Unwrap<uint32_t>(ordered);
    // A formation the blueprints no longer have lays the squad's current one out.
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    m_formation = formation != kNoFormation && groups != nullptr
                      ? groups->GetGroup(FormationBag::kGroupType, formation)
                      : nullptr;
}
