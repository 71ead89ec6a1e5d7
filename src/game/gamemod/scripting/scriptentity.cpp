/*
 * Looks up extensions, members and blueprints for the script libraries, and turns entities on the
 * terrain. Member ids are resolved through ScriptWorld() on each call, and those that no longer
 * resolve are skipped, so results can be shorter than the id lists. SpawnedSquads relies on
 * SquadMembers to decide whether a squad counts as spawned.
 */
#include "game/gamemod/scripting/scriptentity.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/math/intersection3.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"

namespace ScriptEntity
{
const Hold* HoldOf(const Entity& entity)
{
    const HoldExt* hold =
        entity.GetController() != nullptr
            ? ExtensionCast<const HoldExt*>(entity.GetController()->QI(EXTID_Hold))
            : nullptr;
    return hold != nullptr ? &hold->GetHold() : nullptr;
}

HealthExt* HealthOf(const Entity& entity)
{
    return entity.GetController() != nullptr
               ? ExtensionCast<HealthExt*>(entity.GetController()->QI(EXTID_Health))
               : nullptr;
}

float MaxHealthOf(const HealthExt& health)
{
    const float cached = health.GetCachedMaxHealth();
    // The lowest finite float stands for "nothing cached", so the comparison must stay strict.
    return cached > -3.4028235e38f ? cached : health.GetMaxHealth();
}

bool IsWithinTicks(int32_t tick, int32_t ticks)
{
    // The subtraction runs in 64 bits so that it cannot overflow. At world tick 100 with a window
    // of 20, a recorded tick of 80 passes and 79 does not.
    return tick != -1 && static_cast<int64_t>(ScriptWorld().GetTick()) - tick <= ticks;
}
float DistanceSqToBox(const Math::Vector3f& p, const Entity& target)
{
    return Math::PointAABBDistanceSq(p, target.GetBounds());
}

std::vector<Entity*> SquadMembers(const Squad& squad, bool spawnedOnly)
{
    std::vector<Entity*> members;
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* member = ScriptWorld().GetEntityFromID(id);
        if (member != nullptr && (!spawnedOnly || member->HasEntityFlag(Entity::EF_Spawned)))
        {
            members.push_back(member);
        }
    }
    return members;
}

const PropertyBagGroup* FindBlueprint(int32_t groupType, int64_t id)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // The range is checked before the narrowing cast; otherwise 4294967297 would wrap to id 1 and
    // find an unrelated blueprint.
    return blueprints != nullptr && id >= 0 && id <= UINT32_MAX
               ? blueprints->GetGroup(groupType, static_cast<uint32_t>(id))
               : nullptr;
}

std::vector<Entity*> SpawnedEntities(const GMGroupBase& group)
{
    std::vector<Entity*> entities;
    for (uint32_t id : group.GetMemberIDs())
    {
        Entity* entity = ScriptWorld().GetEntityFromID(id);
        if (entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned))
        {
            entities.push_back(entity);
        }
    }
    return entities;
}

std::vector<Squad*> SpawnedSquads(const GMGroupBase& group)
{
    std::vector<Squad*> squads;
    for (uint32_t id : group.GetMemberIDs())
    {
        Squad* squad = ScriptWorld().GetSquadFromID(id);
        // A squad with no members at all is left out too, since its spawned list is empty.
        if (squad != nullptr && !SquadMembers(*squad, true).empty())
        {
            squads.push_back(squad);
        }
    }
    return squads;
}

void SetHeadingOnTerrain(Entity& entity, const Math::Vector2f& heading)
{
    // A zero heading gives no direction to build a transform from, so the entity keeps its old
    // one.
    if (heading.x == 0.0f && heading.y == 0.0f)
    {
        return;
    }
    const Math::Vector3f& position = entity.GetPosition();
    float height = 0.0f;
    Math::Vector3f up;
    GroundDynamicsUtils::QueryTerrainHeightAndUp(position.x, position.z, height, up);
    // The entity keeps its own height; only the terrain's up vector enters the transform. The 2D
    // heading's y is the world's z, so (0, 1) becomes (0, 0, 1).
    entity.SetTransform(
        Entity::MakeTransform(position, Math::Vector3f{heading.x, 0.0f, heading.y}, up));
}
}  // namespace ScriptEntity
