/*
 * Stores an owner as a kind and an id, and looks the object up in g_World on each question; the
 * kind picks which of the world's tables the id belongs to, so entity 5 and player 5 stay
 * distinct.
 */
#include "engine/corvane/target/ownerpointer.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"

// A null pointer gives OP_None with id 0, which compares equal to a default-constructed owner.
OwnerPointer::OwnerPointer(const Entity* entity)
    : m_kind(entity != nullptr ? OP_Entity : OP_None), m_id(entity != nullptr ? entity->GetID() : 0)
{
}

OwnerPointer::OwnerPointer(const Squad* squad)
    : m_kind(squad != nullptr ? OP_Squad : OP_None), m_id(squad != nullptr ? squad->GetID() : 0)
{
}

OwnerPointer::OwnerPointer(const Player* player)
    : m_kind(player != nullptr ? OP_Player : OP_None), m_id(player != nullptr ? player->GetID() : 0)
{
}

Entity* OwnerPointer::GetEntity() const
{
    return m_kind == OP_Entity && g_World != nullptr ? g_World->GetEntityFromID(m_id) : nullptr;
}

Squad* OwnerPointer::GetSquad() const
{
    return m_kind == OP_Squad && g_World != nullptr ? g_World->GetSquadFromID(m_id) : nullptr;
}

Player* OwnerPointer::GetPlayer() const
{
    return m_kind == OP_Player && g_World != nullptr ? g_World->GetPlayerFromID(m_id) : nullptr;
}

Player* OwnerPointer::GetOwningPlayer() const
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    if (const Entity* entity = GetEntity())
    {
        return g_World->GetPlayerFromID(entity->GetOwnerID());
    }
    if (const Squad* squad = GetSquad())
    {
        return g_World->GetPlayerFromID(squad->GetOwnerID());
    }
    // Reached for a player owner, and also when an entity or squad is gone; GetPlayer checks the
    // kind, so those give null.
    return GetPlayer();
}
