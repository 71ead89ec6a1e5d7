#pragma once

// The game's entity: the core's entity with the game's collision attribute source and the
// line-of-sight flag its blueprint's "line_of_sight_ext" bag gives ("is_shot_blocking"), taken
// once when the entity is built. Whether it is entered in the pathfinding maps is the game
// world's answer (false without a world); both flags follow the core's entries in its
// sync section, as "InPathfinding" and "IsShotBlocking".

#include <cstdint>
#include <memory>

#include "engine/corvane/entity/entity.h"

class CRCBlock;
class GatherCollisionAttributes;

class SimEntity : public Entity
{
public:
    SimEntity(uint32_t id, const PropertyBagGroup* blueprint,
              std::unique_ptr<GatherCollisionAttributes> attributes);

    bool BlocksLineOfSight() const { return m_blocksLineOfSight; }
    // Whether the current world has the entity in its pathfinding maps.
    bool IsInPathfinding() const;

    void GetSyncToken(CRCBlock& block) const override;

private:
    bool m_blocksLineOfSight;
};
