#include "engine/corvane/target/constentitypointer.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"

ConstEntityPointer::ConstEntityPointer(const Entity* entity)
    : m_id(entity != nullptr ? entity->GetID() : Entity::InvalidID)
{
}

const Entity* ConstEntityPointer::Get() const
{
    return m_id != Entity::InvalidID && g_World != nullptr ? g_World->GetEntityFromID(m_id)
                                                           : nullptr;
}
