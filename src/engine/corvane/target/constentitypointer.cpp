/*
 * Turns an entity into its id and back through g_World, and carries that id in packed command
 * data, where an id that no longer resolves becomes Entity::InvalidID.
 */
#include "engine/corvane/target/constentitypointer.h"

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"

ConstEntityPointer::ConstEntityPointer(const Entity* entity)
    : m_id(entity != nullptr ? entity->GetID() : Entity::InvalidID)
{
}

ConstEntityPointer ConstEntityPointer::FromSavedID(uint32_t id)
{
    // Goes round the pointer constructor, which could only take the id from an entity that exists
    // already.
    ConstEntityPointer pointer;
    pointer.m_id = id;
    return pointer;
}

const Entity* ConstEntityPointer::Get() const
{
    return m_id != Entity::InvalidID && g_World != nullptr ? g_World->GetEntityFromID(m_id)
                                                           : nullptr;
}

void PackEntity(base::ByteWriter& writer, const ConstEntityPointer& entity)
{
    // Get decides, not the stored id: a reference to id 7 whose entity is gone is written as
    // Entity::InvalidID.
    writer.WriteU32(entity.Get() != nullptr ? entity.GetID() : Entity::InvalidID);
}

bool UnpackEntity(base::ByteReader& reader, ConstEntityPointer& entity)
{
    uint32_t id = 0;
    if (!reader.ReadU32(id))
    {
        return false;
    }
    const Entity* found = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
    entity = ConstEntityPointer(found);
    return true;
}
