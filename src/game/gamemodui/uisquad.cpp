/*
 * Holds a squad's snapshot states and its two member groups, and works out its position from the
 * spawned members. RemoveMember and DespawnMember refresh the cached position before they shrink
 * the spawned group, so GetPosition still has an answer once nobody is spawned. Observers hear of
 * departures and of the squad's end at a point where they can still read that position.
 */
#include "game/gamemodui/uisquad.h"

#include "game/gamemodui/uientity.h"

UISquad::UISquad(uint32_t id, const PropertyBagGroup* blueprint, const UISquadState& state,
                 UIPlayer* owner)
    : m_id(id), m_blueprint(blueprint), m_states{state, state, state}, m_owner(owner)
{
}

UISquad::~UISquad()
{
    // Told before the members are released, since a target reads the squad's position during this
    // call.
    Notify([this](IUISquadObserver& observer) { observer.OnUISquadDestroyed(this); });
    ReleaseMembers();
}

const UISquadState& UISquad::GetState() const
{
    return m_states[UISnapshotSlots::Get().squadRead.load(std::memory_order_acquire) % kSlots];
}

UISquadState& UISquad::GetWriteState()
{
    return m_states[UISnapshotSlots::Get().squadWrite.load(std::memory_order_acquire) % kSlots];
}

void UISquad::AddMember(UIEntity* entity, bool spawned)
{
    if (entity == nullptr)
    {
        return;
    }
    m_members.Add(entity);
    if (spawned)
    {
        m_spawned.Add(entity);
    }
    entity->SetSquad(this);
}

void UISquad::RemoveMember(UIEntity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    UpdateCachedPosition();
    m_spawned.Remove(entity);
    m_members.Remove(entity);
    // Sent after both groups have shrunk: a target tests whether any member is left and, if not,
    // takes the position cached above.
    Notify([this, entity](IUISquadObserver& observer)
           { observer.OnUIEntityLeftSquad(this, entity); });
    // An entity that already points to another squad keeps that link.
    if (entity->GetSquad() == this)
    {
        entity->SetSquad(nullptr);
    }
}

void UISquad::SpawnMember(UIEntity* entity)
{
    if (entity != nullptr)
    {
        m_spawned.Add(entity);
    }
}

void UISquad::DespawnMember(UIEntity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    UpdateCachedPosition();
    m_spawned.Remove(entity);
}

void UISquad::ReleaseMembers()
{
    for (UIEntity* member : m_members)
    {
        if (member->GetSquad() == this)
        {
            member->SetSquad(nullptr);
        }
    }
    m_spawned.Clear();
    m_members.Clear();
}

bool UISquad::MeanSpawnedPosition(Math::Vector3f& out) const
{
    if (m_spawned.empty())
    {
        return false;
    }
    Math::Vector3f sum;
    for (const UIEntity* member : m_spawned)
    {
        sum = sum + member->GetPosition();
    }
    const float count = static_cast<float>(m_spawned.size());
    out = {sum.x / count, sum.y / count, sum.z / count};
    return true;
}

Math::Vector3f UISquad::GetPosition() const
{
    Math::Vector3f mean;
    return MeanSpawnedPosition(mean) ? mean : m_cachedPosition;
}

void UISquad::UpdateCachedPosition()
{
    // With nobody spawned the call writes nothing, so the last known position stays.
    MeanSpawnedPosition(m_cachedPosition);
}
