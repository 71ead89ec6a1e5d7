#pragma once

// The game's entity: the core's entity with the game's collision attribute source and the
// line-of-sight flag its blueprint's "line_of_sight_ext" bag gives ("is_shot_blocking"), taken
// once when the entity is built.

#include <cstdint>
#include <memory>

#include "engine/corvane/entity/entity.h"

class GatherCollisionAttributes;

class SimEntity : public Entity
{
public:
    SimEntity(uint32_t id, const PropertyBagGroup* blueprint,
              std::unique_ptr<GatherCollisionAttributes> attributes);

    bool BlocksLineOfSight() const { return m_blocksLineOfSight; }

private:
    bool m_blocksLineOfSight;
};
