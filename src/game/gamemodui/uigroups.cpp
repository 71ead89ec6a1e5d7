/*
 * Ties each single reference to its object by registering the holder as an observer of whatever it
 * points at. Set moves the registration from the old object to the new one, destructors go through
 * Set with null, and the destroyed callbacks detach and clear, so a holder is registered exactly
 * while its pointer is non-null.
 */
#include "game/gamemodui/uigroups.h"

#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"

// The observer lists are not part of an object's value: observing a const object is allowed.

ConstUIEntityPointer::~ConstUIEntityPointer()
{
    Set(nullptr);
}

void ConstUIEntityPointer::Set(const UIEntity* entity)
{
    // Detaching first means that setting the entity already held ends with one registration, not
    // two.
    if (m_entity != nullptr)
    {
        m_entity->DetachObserver(this);
    }
    m_entity = const_cast<UIEntity*>(entity);
    if (m_entity != nullptr)
    {
        m_entity->AttachObserver(this);
    }
}

void ConstUIEntityPointer::OnUIEntityDestroyed(UIEntity* entity)
{
    // A report about any other entity leaves the reference alone.
    if (m_entity != nullptr && m_entity == entity)
    {
        m_entity->DetachObserver(this);
        m_entity = nullptr;
    }
}

ConstUISquadPointer::~ConstUISquadPointer()
{
    Set(nullptr);
}

void ConstUISquadPointer::Set(const UISquad* squad)
{
    if (m_squad != nullptr)
    {
        m_squad->DetachObserver(this);
    }
    m_squad = const_cast<UISquad*>(squad);
    if (m_squad != nullptr)
    {
        m_squad->AttachObserver(this);
    }
}

void ConstUISquadPointer::OnUISquadDestroyed(UISquad* squad)
{
    if (m_squad != nullptr && m_squad == squad)
    {
        m_squad->DetachObserver(this);
        m_squad = nullptr;
    }
}

ConstVisualPointerObs::~ConstVisualPointerObs()
{
    Set(nullptr);
}

const Visual* ConstVisualPointerObs::Set(const Visual* visual)
{
    Visual* previous = m_visual;
    if (previous != nullptr)
    {
        previous->RemoveObserver(this);
    }
    m_visual = const_cast<Visual*>(visual);
    if (m_visual != nullptr)
    {
        m_visual->AddObserver(this);
    }
    // This holder no longer watches the returned visual, so the caller's copy will not be cleared
    // by it.
    return previous;
}

void ConstVisualPointerObs::OnVisualDestroyed(Visual* visual)
{
    if (m_visual != nullptr && m_visual == visual)
    {
        m_visual->RemoveObserver(this);
        m_visual = nullptr;
    }
}

VisualPointerObs::VisualPointerObs(Visual* visual)
{
    Set(visual);
}
