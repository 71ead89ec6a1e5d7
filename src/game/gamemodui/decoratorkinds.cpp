/*
 * Decides which decorator kind an entity should show over it. ComputeDecoratorMask sets one bit
 * for each table row the entity qualifies for, and SelectDecoratorKind later walks those bits in
 * row order and takes the first row that wants to be shown now. WantedDecoratorKind puts the local
 * player's visibility test in front of that choice. The table holds no state, so a caller keeps
 * the mask and must pass back one built with the same row order.
 */
#include "game/gamemodui/decoratorkinds.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemodui/decorators/minedecorator.h"
#include "game/gamemodui/decorators/squadleaderdecorator.h"
#include "game/gamemodui/decorators/unconsciousherompdecorator.h"
#include "game/gamemodui/modui.h"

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

// A rate above zero for either requisition or power is enough. The team size comes from the
// entity's owner, so the answer can differ after a change of owner.
bool YieldsResources(const Entity& entity, const ResourceExtInfo& resource)
{
    const uint32_t teamPlayers = CountOwnerTeamPlayers(entity);
    return resource.GetResourceRate(entity, ResourceAmount::RK_Requisition, teamPlayers) > 0.0f ||
           resource.GetResourceRate(entity, ResourceAmount::RK_Power, teamPlayers) > 0.0f;
}

// Without a setup the type is 0, so every bit test on it fails and the survival and campaign rows
// stay off.
int32_t GameType()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRecord().gameType : 0;
}

// The in-game UI's local player; null without the UI or for a viewer without a player.
const Player* LocalPlayer()
{
    const ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetLocalPlayer() : nullptr;
}

// An entity without a strategic point extension counts as not captured.
bool PointIsCaptured(const Entity& entity)
{
    const StrategicPointExt* point = GetEntityStrategicPointExt(&entity);
    return point != nullptr && point->GetCaptureState() == StrategicPointExt::CS_Captured;
}

// One decorator kind with its two tests. ComputeDecoratorMask runs the first for every row, and
// SelectDecoratorKind runs the second only for rows whose mask bit is set.
struct DecoratorKindRow
{
    int32_t kind;
    // Gets the blueprint as a reference, so the caller must have ruled out a null one. The entity
    // is passed too because income and some other tests need more than the blueprint.
    bool (*qualifies)(const Entity& entity, const PropertyBagGroup& blueprint);
    bool (*wants)(const Entity& entity);
};

// A row's index is both its mask bit and its priority, lowest first. Moving or inserting a row
// changes the meaning of existing masks. kDecoratorKindRows must match the number of rows, since a
// missing one would leave null function pointers to be called, and it cannot exceed the 32 bits of
// the mask.
const DecoratorKindRow kRows[kDecoratorKindRows] = {
    // The survival mode's capture point.
    {kBastionCapturePointDecoratorKind,
     [](const Entity&, const PropertyBagGroup& blueprint)
     {
         const StrategicPointExtInfo* point = QueryStrategicPointExtInfo(blueprint);
         return point != nullptr &&
                point->decoratorBehavior != StrategicPointExtInfo::kDecoratorAlwaysOff;
     },
     [](const Entity& entity) { return (GameType() & (32 | 64)) != 0 && PointIsCaptured(entity); }},
    // Reinforcements at a point: only ever made by the warm-up.
    {kStrategicPointReinforcementDecoratorKind,
     [](const Entity&, const PropertyBagGroup&) { return false; },
     [](const Entity& entity)
     {
         return (GameType() & ModWorld::kCampaignGameTypes) != 0 && PointIsCaptured(entity) &&
                entity.GetBlueprint() != nullptr &&
                QuerySpawnerExtInfo(*entity.GetBlueprint()) != nullptr;
     }},
    // Strategic points and income.
    {kResourcePointDecoratorKind,
     [](const Entity& entity, const PropertyBagGroup& blueprint)
     { return QueryStrategicPointExtInfo(blueprint) != nullptr || ProducesIncome(entity); },
     [](const Entity&) { return true; }},
    // An unconscious hero of the local player that can be revived.
    {kUnconsciousHeroDecoratorKind,
     [](const Entity&, const PropertyBagGroup& blueprint)
     {
         const HealthExtInfo* health = QueryHealthExtInfo(blueprint);
         return health != nullptr && health->unconsciousEnabled;
     },
     [](const Entity& entity) { return IsUnconsciousHeroDecoratorShown(entity, LocalPlayer()); }},
    // A remotely detonated mine.
    {kMineDecoratorKind,
     [](const Entity&, const PropertyBagGroup& blueprint)
     {
         const HealthExtInfo* health = QueryHealthExtInfo(blueprint);
         return health != nullptr && health->remotelyDetonated;
     },
     [](const Entity& entity) { return IsMineDecoratorShown(entity, LocalPlayer()); }},
    // The plate over a squad's leader, a lone unit or a structure that fights.
    {kSquadLeaderDecoratorKind,
     [](const Entity& entity, const PropertyBagGroup&)
     { return SquadLeaderDecoratorApplies(&entity); },
     [](const Entity& entity) { return SquadLeaderDecorator::IsWanted(&entity); }},
    {kProjectileDecoratorKind,
     [](const Entity& entity, const PropertyBagGroup&)
     { return ProjectileDecoratorApplies(&entity); },
     [](const Entity& entity) { return ProjectileDecoratorIsActive(&entity); }},
    {kConstructionDecoratorKind,
     [](const Entity& entity, const PropertyBagGroup&)
     { return ConstructionDecoratorApplies(&entity); },
     [](const Entity& entity) { return ConstructionDecoratorIsActive(&entity); }},
};
}  // namespace

// An entity without a blueprint or without resource info produces nothing.
bool ProducesIncome(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const ResourceExtInfo* resource =
        blueprint != nullptr ? QueryResourceExtInfo(*blueprint) : nullptr;
    return resource != nullptr && YieldsResources(entity, *resource);
}

// The mask says what may apply, not what is shown. For example, an entity that qualifies for rows
// 0 and 2 alone gets 1 | 4 = 5. A null entity or one without a blueprint gets 0, which
// WantedDecoratorKind answers at once.
uint32_t ComputeDecoratorMask(const Entity* entity)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return 0;
    }
    uint32_t mask = 0;
    for (int32_t row = 0; row < kDecoratorKindRows; ++row)
    {
        if (kRows[row].qualifies(*entity, *entity->GetBlueprint()))
        {
            mask |= 1u << row;
        }
    }
    return mask;
}

// With mask 5, a captured point in a survival game stops at row 0. In another game type row 0
// declines and row 2 is taken, as its second test is constantly true. A set bit 2 therefore keeps
// every later row from being reached.
int32_t SelectDecoratorKind(const Entity& entity, uint32_t mask)
{
    for (int32_t row = 0; row < kDecoratorKindRows; ++row)
    {
        if ((mask & (1u << row)) != 0 && kRows[row].wants(entity))
        {
            return kRows[row].kind;
        }
    }
    return kNoDecoratorKind;
}

// Turns a mask bit position back into its kind; a row outside the table gives kNoDecoratorKind
// instead of reading past the array.
int32_t GetDecoratorRowKind(int32_t row)
{
    return row >= 0 && row < kDecoratorKindRows ? kRows[row].kind : kNoDecoratorKind;
}

int32_t WantedDecoratorKind(const Entity& entity, uint32_t mask, const ModPlayer* localPlayer,
                            bool showAll)
{
    if (mask == 0)
    {
        return kNoDecoratorKind;
    }
    // The visibility test is skipped when there is no local player as well as with showAll, so in
    // both cases the mask and the rows alone decide.
    if (localPlayer != nullptr && !showAll &&
        !IsEntityVisibleToPlayerUnlogged(localPlayer, &entity))
    {
        return kNoDecoratorKind;
    }
    return SelectDecoratorKind(entity, mask);
}

bool ProjectileDecoratorApplies(const Entity* entity)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return false;
    }
    const ProjectileExtInfo* projectile = QueryProjectileExtInfo(*entity->GetBlueprint());
    return projectile != nullptr && projectile->delayDetonateUIEnabled;
}

// Qualifying is all a projectile needs: once its bit is set, only an earlier row can take its
// place.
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
    // An entity that yields requisition or power is left to the resource row, even if its
    // blueprint has construction info.
    if (const ResourceExtInfo* resource = QueryResourceExtInfo(blueprint);
        resource != nullptr && YieldsResources(*entity, *resource))
    {
        return false;
    }
    return QueryConstructionExtInfo(blueprint) != nullptr;
}

// Qualifying depends on the blueprint and income, while this follows the building work itself, so
// the decorator is wanted only as long as construction lasts.
bool ConstructionDecoratorIsActive(const Entity* entity)
{
    return entity != nullptr && IsEntityUnderConstruction(*entity);
}
