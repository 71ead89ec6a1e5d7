#include "game/gamemodui/decoratorkinds.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"

namespace
{
// The players in the game on the owner's game team: the team size the resource rates are
// scaled for (none without a match, which yields nothing).
uint32_t CountOwnerTeamPlayers(const Entity& entity)
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return 0;
    }
    const ModAlliance& alliance = world->GetAlliance();
    return static_cast<uint32_t>(
        alliance.CountPlayersInTeam(alliance.GetGameTeamID(entity.GetOwnerID())));
}

bool YieldsResources(const Entity& entity, const ResourceExtInfo& resource)
{
    const uint32_t teamPlayers = CountOwnerTeamPlayers(entity);
    return resource.GetResourceRate(entity, ResourceAmount::RK_Requisition, teamPlayers) > 0.0f ||
           resource.GetResourceRate(entity, ResourceAmount::RK_Power, teamPlayers) > 0.0f;
}
}  // namespace

bool ProjectileDecoratorApplies(const Entity* entity)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return false;
    }
    const ProjectileExtInfo* projectile = QueryProjectileExtInfo(*entity->GetBlueprint());
    return projectile != nullptr && projectile->delayDetonateUIEnabled;
}

bool ProjectileDecoratorIsActive(const Entity* /*entity*/)
{
    return true;
}

bool ConstructionDecoratorApplies(const Entity* entity)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return false;
    }
    const PropertyBagGroup& blueprint = *entity->GetBlueprint();
    if (const ResourceExtInfo* resource = QueryResourceExtInfo(blueprint);
        resource != nullptr && YieldsResources(*entity, *resource))
    {
        return false;
    }
    return QueryConstructionExtInfo(blueprint) != nullptr;
}

bool ConstructionDecoratorIsActive(const Entity* entity)
{
    return entity != nullptr && IsEntityUnderConstruction(*entity);
}
