/*
 * Writes an entity pointer as its id and resolves it through the world on reading, so the entities
 * must exist before references to them are loaded.
 */
#include "engine/corvane/entity/entityreference.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/bytestreamadapter.h"

void SaveEntity(fs::ByteStreamAdapter& out, const Entity* entity)
{
    out.WriteUInt32(entity != nullptr ? entity->GetID() : Entity::InvalidID);
}

Entity* LoadEntity(fs::ByteStreamAdapter& in, const World& world)
{
    const uint32_t id = in.ReadUInt32();
    return id != Entity::InvalidID ? world.GetEntityFromID(id) : nullptr;
}
