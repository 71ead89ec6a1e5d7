/*
 * Places a starting marker's units and answers the lookups this needs: the player's race group,
 * the chosen hero's squad, marker points and scripting groups. SpawnStartingUnits takes the player
 * from the marker's owner and works in a fixed order: race entities, then the extra squad, then
 * the race's squads. The order matters because the first created entity with a marker point moves
 * the position the squads are sent to. Records that cannot be placed are passed over, and the
 * result speaks for the extra squad alone.
 */
#include "game/gamemod/mod/startingunits.h"

#include <string>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"

namespace
{
// The group type GetRaceBlueprintGroup insists on; a group of another type under the same path
// gives null.
constexpr int32_t kRaceBlueprints = 4;

// Null without a world, and also when the owner is not a ModPlayer, because the pointer cast then
// gives null.
const ModPlayer* OwnerOf(const Entity& marker)
{
    return g_World != nullptr
               ? dynamic_cast<const ModPlayer*>(g_World->GetPlayerFromID(marker.GetOwnerID()))
               : nullptr;
}

// A squad of the marker: in formation at the position, facing it.
bool SpawnMarkerSquad(const PropertyBagGroup* squad, uint32_t player,
                      const Math::Vector3f& position)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    // Both bags are required before the spawn: the loadout is read from one of them just below,
    // and the squad is to stand in formation.
    if (!access.HasBag(squad, "squad_loadout_ext") || !access.HasBag(squad, "squad_formation_ext"))
    {
        dbTracef("MOD -- starting squad '%s' has no loadout or formation; skipped",
                 squad->GetFilename().c_str());
        return false;
    }
    // The position is passed twice, as the place to stand and as the point to face.
    return SpawnSquadAt(squad, player, 0, position, position, nullptr,
                        access.GetSquadLoadout(squad), false) != nullptr;
}
}  // namespace

const PropertyBagGroup* GetRaceBlueprintGroup(const ModPlayer& player)
{
    const RaceBlueprint* race = player.GetRaceBlueprint();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (race == nullptr || groups == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroup* group = groups->GetGroup("racebps\\" + race->name);
    return group != nullptr && group->GetType() == kRaceBlueprints ? group : nullptr;
}

const PropertyBagGroup* GetHeroSquadBlueprint(const ModPlayer& player)
{
    const PropertyBagGroup* race = GetRaceBlueprintGroup(player);
    // The bag is read only from a group that has finished loading; until then the player has no
    // hero squad.
    const RaceBag* bag =
        race != nullptr && race->IsLoadComplete() ? Query<RaceBag>(*race) : nullptr;
    const int32_t index = player.GetHeroIndex();
    // With three heroes, indexes 0 to 2 pass, while -1 and 3 give null.
    if (bag == nullptr || index < 0 || static_cast<size_t>(index) >= bag->heroes.size())
    {
        return nullptr;
    }
    return bag->heroes[static_cast<size_t>(index)].unitSbp;
}

const MarkerExtInfo* GetMarkerExtInfo(const Entity* entity)
{
    return entity != nullptr && entity->GetBlueprint() != nullptr
               ? QueryMarkerExtInfo(*entity->GetBlueprint())
               : nullptr;
}

namespace
{
// The transform turned by `heading` radians about the vertical axis, the turn applied before
// the transform's own rotation; the translation kept.
Math::Matrix43f TurnAboutVertical(const Math::Matrix43f& transform, float heading)
{
    // Rows 0 and 2 hold the turned x and z axes: heading 0 gives the identity, a quarter turn
    // makes them about (0, 0, -1) and (1, 0, 0). Row 3 stays zero so that the turn adds no
    // movement of its own.
    const float c = Numbrel::Cos(heading);
    const float s = Numbrel::Sin(heading);
    Math::Matrix43f turn;
    turn.SetRow(0, {c, 0.0f, -s});
    turn.SetRow(1, {0.0f, 1.0f, 0.0f});
    turn.SetRow(2, {s, 0.0f, c});
    turn.SetRow(3, {0.0f, 0.0f, 0.0f});
    return Math::Matrix43Multiply(transform, turn);
}
}  // namespace

// On false the position is left as it was, which SpawnStartingUnits relies on while it tries one
// created entity after another.
bool GetMarkerPointPosition(const Entity& entity, Math::Vector3f& position)
{
    const MarkerExtInfo* markers = GetMarkerExtInfo(&entity);
    if (markers == nullptr)
    {
        return false;
    }
    Math::Quaternionf orientation;
    Math::Vector3f local;
    if (!markers->slotMarkers.empty())
    {
        orientation = markers->slotMarkers.front().orientation;
        local = markers->slotMarkers.front().position;
    }
    else if (!markers->constructionSynchPoints.empty())
    {
        orientation = markers->constructionSynchPoints.front().orientation;
        local = markers->constructionSynchPoints.front().position;
    }
    else
    {
        return false;
    }
    const Math::Matrix43f point = Math::Matrix43FromQuaternion(orientation, local);
    position = Math::TransformPoint43(point.Row(3), GetEntityPlacement(entity));
    return true;
}

size_t CollectEGroupsOfEntity(std::vector<GMGroupBase*>& groups, const Entity& entity)
{
    // Emptied before the world is looked up, so a caller that reuses its list finds it empty when
    // there is no world or no group manager.
    groups.clear();
    const ModWorld* world = dynamic_cast<const ModWorld*>(g_World);
    Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr;
    if (vesk == nullptr)
    {
        return 0;
    }
    const EGroupManager& manager = vesk->GetEGroupManager();
    for (size_t i = 0; i < manager.GetGroupCount(); ++i)
    {
        GMGroupBase* group = manager.GetGroupAt(i);
        if (group != nullptr && group->Contains(entity.GetID()))
        {
            groups.push_back(group);
        }
    }
    return groups.size();
}

bool SpawnStartingUnits(const StartingMarkerExtInfo& bag, Entity& marker,
                        const PropertyBagGroup* extraSquad, Math::Vector3f& position)
{
    // Set before the first return, so the caller has a usable position even when nothing is
    // placed.
    position = marker.GetPosition();
    const ModPlayer* owner = OwnerOf(marker);
    if (g_World == nullptr || owner == nullptr)
    {
        // Without an owner nothing is placed, which counts as a failure only if an extra squad was
        // asked for.
        return extraSquad == nullptr;
    }
    const RaceBlueprint* race = owner->GetRaceBlueprint();
    const std::string raceName = race != nullptr ? "racebps\\" + race->name : std::string();
    // Compares file names, not pointers. A record without a race matches nobody, and a player
    // without a race matches no record, so such a player gets the extra squad at most.
    auto ofRace = [&](const PropertyBagGroup* group)
    { return race != nullptr && group != nullptr && group->GetFilename() == raceName; };
    const uint32_t player = owner->GetID();
    std::vector<Entity*> created;
    bool positionTaken = false;
    for (const StartingMarkerExtInfo::StartingEntitySpawn& record : bag.entities)
    {
        if (!ofRace(record.race) || record.entity == nullptr)
        {
            continue;
        }
        // An entity that is not player-owned is created with the invalid player ID, yet it still
        // joins the marker's groups below.
        const uint32_t entityOwner = record.playerOwned ? player : Player::InvalidID;
        Entity* entity = CreateEntityOnGround(record.entity, entityOwner, marker.GetPosition());
        if (entity == nullptr)
        {
            dbTracef("MOD -- couldn't create starting entity '%s' for player %u; skipped",
                     record.entity->GetFilename().c_str(), player);
            continue;
        }
        // The transform must be set before the spawn, because the spawn is given the position read
        // back from the entity. It replaces the placement that creation on the ground gave.
        entity->SetTransform(TurnAboutVertical(GetEntityPlacement(marker), record.heading));
        g_World->SpawnEntity(*entity, entity->GetPosition());
        if (EntityController* controller = entity->GetController())
        {
            controller->SendEvent(SimEvent(SimEvent::SE_StartingEntitySpawned));
        }
        // The first entity with a marker point decides. If the first of three has none and the
        // second has one, the squads go to the second's point and the third is not asked.
        if (!positionTaken)
        {
            positionTaken = GetMarkerPointPosition(*entity, position);
        }
        created.push_back(entity);
    }
    if (!created.empty())
    {
        std::vector<GMGroupBase*> groups;
        CollectEGroupsOfEntity(groups, marker);
        for (GMGroupBase* group : groups)
        {
            for (const Entity* entity : created)
            {
                group->Add(entity->GetID());
            }
        }
    }
    bool placed = true;
    // Runs after the entity loop because the position is final only now.
    if (extraSquad != nullptr && !SpawnMarkerSquad(extraSquad, player, position))
    {
        dbTracef("MOD -- couldn't place extra (hero) squad for player");
        placed = false;
    }
    for (const StartingMarkerExtInfo::StartingSquadSpawn& record : bag.squads)
    {
        if (!ofRace(record.race))
        {
            continue;
        }
        // Tested before SpawnMarkerSquad, which reads the blueprint's file name when it traces a
        // missing bag.
        if (record.squad == nullptr)
        {
            dbTracef("MOD -- a starting squad of marker %u names no squad blueprint; skipped",
                     marker.GetID());
            continue;
        }
        // A failure here is traced but leaves the result alone, unlike one of the extra squad.
        if (!SpawnMarkerSquad(record.squad, player, position))
        {
            dbTracef("MOD -- couldn't place starting squad for player");
        }
    }
    return placed;
}

bool PlaceStartingMarkerUnits(const StartingMarkerExtInfo& bag, Entity& marker,
                              ModPlayer& /*player*/, const PropertyBagGroup* heroSquad,
                              Math::Vector3f& position)
{
    // The player parameter is not read; the units go to the marker's owner.
    return SpawnStartingUnits(bag, marker, heroSquad, position);
}
