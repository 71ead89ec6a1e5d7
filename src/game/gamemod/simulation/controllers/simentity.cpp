/*
 * Builds the game's entity on the core one: the shot-blocking flag is fixed from the blueprint at
 * construction, while the pathfinding answer is asked of the world on every call.
 */
#include "game/gamemod/simulation/controllers/simentity.h"

#include "engine/corvane/collision/gathercollisionattributes.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

SimEntity::SimEntity(uint32_t id, const PropertyBagGroup* blueprint,
                     std::unique_ptr<GatherCollisionAttributes> attributes)
    : Entity(id, blueprint),
      m_blocksLineOfSight(BlueprintAccess::Instance().GetValue(blueprint, "line_of_sight_ext",
                                                               "is_shot_blocking", 0.0f) != 0.0f)
{
    SetCollisionAttributeSource(std::move(attributes));
}

bool SimEntity::IsInPathfinding() const
{
    return g_World != nullptr && g_World->IsInPathfinding(*this);
}

void SimEntity::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{"InPathfinding", "IsShotBlocking"};
    // The core's entries go in first; the two flags then follow in the order s_run names them.
    Entity::GetSyncToken(block);
    const bool inPathfinding = IsInPathfinding();
    s_run.Add(block, inPathfinding, m_blocksLineOfSight);
}
