#include "game/gamemod/simulation/states/formationmovementstate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"

FormationMovementState::FormationMovementState(const Squad& squad)
    : SquadParallelState(PSID_FormationMovement), m_squad(squad)
{
}

void FormationMovementState::SetTarget(const Target& target, float outerRadius, float innerRadius)
{
    m_target = target;
    m_outerRadius = outerRadius;
    m_innerRadius = innerRadius;
    m_ordered.clear();
    const Entity* leader = FindLeaderEntity(m_squad);
    m_leaderID = leader != nullptr ? leader->GetID() : 0;
}

Math::Vector3f FormationMovementState::GetSlotSpot(uint32_t slot) const
{
    Math::Vector3f spot = m_target.GetPosition();
    if (const SquadFormationExt* formation = SquadFormationExt::OfSquad(&m_squad))
    {
        const Math::Vector2f offset = formation->GetSlotOffset(slot);
        spot.x += offset.x;
        spot.z += offset.y;
    }
    return spot;
}

bool FormationMovementState::WasOrdered(uint32_t id) const
{
    return std::binary_search(m_ordered.begin(), m_ordered.end(), id);
}

uint32_t FormationMovementState::GetSlot(uint32_t id) const
{
    uint32_t slot = 0;
    for (uint32_t member : m_squad.GetMemberIDs())
    {
        if (member == id)
        {
            return slot;
        }
        const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(member) : nullptr;
        slot += entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned) ? 1 : 0;
    }
    return slot;
}

bool FormationMovementState::HasWorkFor(const Entity& member) const
{
    if (!m_target.IsSet() || !HasMoveCapabilityZero(member))
    {
        return false;
    }
    if (IsWithinDist(member.GetPosition(), m_target.GetPosition(), m_outerRadius))
    {
        return false;
    }
    return !WasOrdered(member.GetID()) || IsEntityInState(&member, ESID_Move);
}

void FormationMovementState::Enter()
{
    SquadParallelState::Enter();
    m_ordered.clear();
}

void FormationMovementState::Update(const std::vector<Entity*>& /*members*/)
{
    for (uint32_t id : FilterNewcomers(GetCurrentGroup(), GetPreviousGroup(), ESID_Move, false))
    {
        if (WasOrdered(id))
        {
            continue;
        }
        Target spot;
        spot.SetPosition(GetSlotSpot(GetSlot(id)));
        OrderEntityGroupMove({id}, spot, 0.0f,
                             static_cast<uint32_t>(InitMoveTarget(spot).moveType));
        m_ordered.insert(std::lower_bound(m_ordered.begin(), m_ordered.end(), id), id);
    }
    SquadParallelState::Update({});
}

void FormationMovementState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("Target");
    static const Dictionary::Key s_outer = keyedCRCEntry::s_dictionary.GetKey("Outer");
    static const Dictionary::Key s_inner = keyedCRCEntry::s_dictionary.GetKey("Inner");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("OrderedCount");
    static const Dictionary::Key s_ordered = keyedCRCEntry::s_dictionary.GetKey("Ordered");
    static const Dictionary::Key s_disable = keyedCRCEntry::s_dictionary.GetKey("DisableDestForm");
    SquadParallelState::GetSyncToken(block);
    PushCRCSection(block, s_target);
    m_target.GetSyncToken(block);
    PopCRCSection(block);
    AddCRCValue(block, s_outer, m_outerRadius);
    AddCRCValue(block, s_inner, m_innerRadius);
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_ordered.size()));
    for (uint32_t id : m_ordered)
    {
        AddCRCValue(block, s_ordered, id);
    }
    AddCRCValue(block, s_disable, m_disableDestinationFormation);
}
