#pragma once

// The saved form of a reference to an entity, used by every chunk that names one: the
// entity's id as a 32-bit value, Entity::InvalidID for none. Reading resolves the id against
// the world being loaded; an id that names no entity there reads as none.

#include <cstdint>

class Entity;
class World;

namespace fs
{
class ByteStreamAdapter;
}

void SaveEntity(fs::ByteStreamAdapter& out, const Entity* entity);
Entity* LoadEntity(fs::ByteStreamAdapter& in, const World& world);
