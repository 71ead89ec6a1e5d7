/*
 * Script functions for the world: they end a match, search for entities and squads near a point or
 * marker, list blueprints by race and change a few world settings. The near searches share one
 * path: an owner filter becomes a player mask, a point or marker becomes a SearchArea, Query asks
 * the collision system, and a collector turns the hits into ids for a group and a count. Functions
 * that change the simulation call SimulationGuard::CheckChange before they write. Bad indices and
 * missing databases end in ThrowLuaBindingException, and Register makes everything reachable by
 * its script name.
 */
#include "game/gamemod/scripting/luamodworld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/collision/playermask.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modebp.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Codes handed to KillPlayer: SetPlayerLose uses 1 for the named player, SetTeamWin uses 2 for the
// players outside the winning team.
constexpr int32_t kKillLost = 1;
constexpr int32_t kKillTeamLost = 2;

// The trace is written in any case, the event only when an event system exists. Any code other
// than GE_PlayerWin is traced as "lost". The win condition is an index from FindWinConditionIndex
// and may be -1.
void SendOutcome(int32_t code, const Player* player, int32_t winCondition)
{
    dbTracef("MOD -- game event %d: player %u %s (win condition %d)", code, player->GetID(),
             code == GameEventSys::GE_PlayerWin ? "won" : "lost", winCondition);
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(PlayerOutcomeEvent(code, player, winCondition));
    }
}

bool AreAllies(const ModWorld& world, const Player& a, const Player& b)
{
    return world.GetAlliance().GetRelationshipByID(a.GetID(), b.GetID()) == ModAlliance::R_ALLY;
}

// Players count from 1.
Player* GetPlayerAt(unsigned long index)
{
    ModWorld& world = ScriptWorld();
    // With four players the indices 1 to 4 pass, and 4 becomes slot 3 below. The subtraction
    // relies on 0 having been thrown out here, since the index is unsigned and would wrap.
    if (index < 1 || index > world.GetPlayerCount())
    {
        ThrowLuaBindingException("Invalid player index");
    }
    return world.GetPlayerAt(static_cast<size_t>(index - 1));
}

bool PointPointProx(Math::Vector3f a, Math::Vector3f b, float range)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    // Comparing squares avoids a square root, and a point exactly at the range counts as near.
    // Range 5 with an offset of (3, 0, 4) compares 25 >= 25 and gives true.
    return range * range >= dx * dx + dy * dy + dz * dz;
}

// Counts the same id-ordered list that GetEntity indexes, so the valid indices there run from 0 to
// this number minus one.
int GetNumEntities()
{
    return static_cast<int>(ScriptWorld().GetEntitiesInIdOrder().size());
}

// The owner filters of the searches.
enum OwnerFilter : int
{
    // Register publishes these values as globals of the same names. They come back from scripts as
    // plain ints, so BuildOwnerMask has to check them.
    OT_Player = 0,
    OT_Ally = 1,
    OT_Enemy = 2,
    OT_Neutral = 3,
};
// The rectangle searches reach this far up and down, so a marker's rectangle ignores height.
constexpr float kRectangleHalfHeight = 1.0e6f;

// The owners a filter selects for the player; false for a filter outside 0..3. OT_Player with
// no player selects nobody.
bool BuildOwnerMask(int filter, const Player* player, PlayerMask& mask)
{
    const ModWorld& world = ScriptWorld();
    const auto addByRelationship = [&](ModAlliance::Relationship relationship)
    {
        // Without a player the relationship is judged from TEAM_NEUTRAL, so the ally and enemy
        // filters work with a null player too.
        const ModAlliance::TeamID team = player != nullptr
                                             ? world.GetAlliance().GetGameTeamID(player->GetID())
                                             : ModAlliance::TEAM_NEUTRAL;
        std::vector<Player*> players;
        world.GetAlliance().CollectPlayersByRelationship(team, false, relationship, players);
        for (const Player* selected : players)
        {
            mask.Add(selected->GetID());
        }
    };
    // True means that the filter is known, not that it selected somebody. Owners are only added to
    // the mask, so callers start with a fresh one.
    switch (filter)
    {
        case OT_Player:
            if (player != nullptr)
            {
                mask.Add(player->GetID());
            }
            return true;
        case OT_Ally:
            addByRelationship(ModAlliance::R_ALLY);
            return true;
        case OT_Enemy:
            addByRelationship(ModAlliance::R_ENEMY);
            return true;
        case OT_Neutral:
            // Unowned entities have no player id to add, hence the separate entry. The player is
            // not read here, which lets the neutral searches pass null.
            mask.AddUnowned();
            return true;
        default:
            return false;
    }
}

// The area of a search: a sphere, a marker's circle or its rectangle on the ground.
struct SearchArea
{
    // Tells Query which of the two shapes is filled in. It defaults to the sphere, so the point
    // searches set nothing but that.
    bool rectangle = false;
    Math::Spheref sphere;
    Math::OBBf box;
};

// The marker's proximity area; false when it has none to search (a circle of radius 0, a
// rectangle without one on the ground, another type).
bool MarkerArea(const MarkerObj& marker, SearchArea& area)
{
    if (marker.proximityType == MarkerObj::kProximityCircle)
    {
        // The sphere is filled in before the radius is tested, so after a false result the area
        // must not be used.
        area.sphere = Math::Spheref{marker.position, marker.proximityRadius};
        return marker.proximityRadius != 0.0f;
    }
    // Every type other than the circle comes here, and GetProximityRectOBB decides whether there
    // is a rectangle to search.
    Math::OBB2f rect;
    if (!marker.GetProximityRectOBB(rect))
    {
        return false;
    }
    area.rectangle = true;
    // The rectangle is flat on the ground, so its second coordinate is the world's z. A rectangle
    // centred at (10, 20) on a marker at height 5 gets the box centre (10, 5, 20), and an axis
    // (0.6, 0.8) becomes (0.6, 0, 0.8).
    area.box.centre = Math::Vector3f{rect.centre.x, marker.position.y, rect.centre.y};
    area.box.axes[0] = Math::Vector3f{rect.axes[0].x, 0.0f, rect.axes[0].y};
    area.box.axes[1] = Math::Vector3f{0.0f, 1.0f, 0.0f};
    area.box.axes[2] = Math::Vector3f{rect.axes[1].x, 0.0f, rect.axes[1].y};
    // The extents must follow the order of the axes. Slot 1 belongs to the vertical axis, so the
    // rectangle's second extent moves to slot 2: extents 4 and 6 become 4, 1.0e6 and 6.
    area.box.extents[0] = rect.extents[0];
    area.box.extents[1] = kRectangleHalfHeight;
    area.box.extents[2] = rect.extents[1];
    return true;
}

// Both branches hand the owner mask to the collision system, so the hits arrive already filtered
// by owner and the collectors look only at squad membership.
std::vector<CollisionSystem::Hit> Query(const SearchArea& area, const PlayerMask& mask)
{
    std::vector<CollisionSystem::Hit> hits;
    const CollisionSystem& collision = ScriptWorld().GetCollisionSystem();
    if (area.rectangle)
    {
        collision.QueryEntities(area.box, CollisionSystem::kAllAttributes, hits, nullptr, &mask);
    }
    else
    {
        collision.QueryEntities(area.sphere, CollisionSystem::kAllAttributes, hits, nullptr, &mask);
    }
    return hits;
}

// The squads of the hits in query order, each once, added to the group; their number.
int CollectSquads(const std::vector<CollisionSystem::Hit>& hits, GMGroupBase* group)
{
    // Several members of one squad can be hit, so an id is kept only the first time. Hits from
    // squads 7, 7, none and 3 give the list 7, 3 and the result 2. A linear search in a vector
    // keeps the query order, which a sorted container would lose.
    std::vector<uint32_t> squads;
    for (const CollisionSystem::Hit& hit : hits)
    {
        const uint32_t squad = hit.entity->GetSquadID();
        if (squad != Squad::InvalidID &&
            std::find(squads.begin(), squads.end(), squad) == squads.end())
        {
            squads.push_back(squad);
        }
    }
    // Without a group the search only counts and changes nothing, so the guard is asked only when
    // there is a group to fill. The group is not cleared first: squads are added to what it holds,
    // and the result counts the squads found, not the ones new to the group.
    if (group != nullptr)
    {
        SimulationGuard::CheckChange("a world search");
        for (uint32_t squad : squads)
        {
            group->Add(squad);
        }
    }
    return static_cast<int>(squads.size());
}

// The hits that belong to no squad, in query order, added to the group; their number.
int CollectEntities(const std::vector<CollisionSystem::Hit>& hits, GMGroupBase* group)
{
    std::vector<uint32_t> entities;
    for (const CollisionSystem::Hit& hit : hits)
    {
        // Members of a squad are left to CollectSquads. If entity 12 is in squad 7 and entity 15
        // in none, only 15 is added and the result is 1.
        if (hit.entity->GetSquadID() == Squad::InvalidID)
        {
            entities.push_back(hit.entity->GetID());
        }
    }
    if (group != nullptr)
    {
        SimulationGuard::CheckChange("a world search");
        for (uint32_t entity : entities)
        {
            group->Add(entity);
        }
    }
    return static_cast<int>(entities.size());
}

int GetSquadsNearPoint(Player* player, SGroupRef group, Math::Vector3f centre, float radius,
                       int filter)
{
    PlayerMask mask;
    // An unknown filter answers 0 before any query, and the group stays as it was.
    if (!BuildOwnerMask(filter, player, mask))
    {
        return 0;
    }
    SearchArea area;
    area.sphere = Math::Spheref{centre, radius};
    return CollectSquads(Query(area, mask), group.group);
}

int GetEntitiesNearPoint(Player* player, EGroupRef group, Math::Vector3f centre, float radius,
                         int filter)
{
    PlayerMask mask;
    if (!BuildOwnerMask(filter, player, mask))
    {
        return 0;
    }
    SearchArea area;
    area.sphere = Math::Spheref{centre, radius};
    return CollectEntities(Query(area, mask), group.group);
}

int GetNeutralEntitiesNearPoint(EGroupRef group, Math::Vector3f centre, float radius)
{
    // The null player is never read, because the neutral filter selects unowned entities alone.
    return GetEntitiesNearPoint(nullptr, group, centre, radius, OT_Neutral);
}

int GetSquadsNearMarker(Player* player, SGroupRef group, const MarkerObj* marker, int filter)
{
    PlayerMask mask;
    SearchArea area;
    // Either failure gives 0 with the group untouched. The filter is checked first, so an unknown
    // one ends the call before the marker is looked at.
    if (!BuildOwnerMask(filter, player, mask) || !MarkerArea(*marker, area))
    {
        return 0;
    }
    return CollectSquads(Query(area, mask), group.group);
}

int GetEntitiesNearMarker(Player* player, EGroupRef group, const MarkerObj* marker, int filter)
{
    PlayerMask mask;
    SearchArea area;
    if (!BuildOwnerMask(filter, player, mask) || !MarkerArea(*marker, area))
    {
        return 0;
    }
    return CollectEntities(Query(area, mask), group.group);
}

int GetNeutralEntitiesNearMarker(EGroupRef group, const MarkerObj* marker)
{
    return GetEntitiesNearMarker(nullptr, group, marker, OT_Neutral);
}

// Every player's entities (no unowned ones) in the sphere of the whole radius whose blueprint
// has the id.
int GetNumEntitiesNearPoint(int blueprintId, Math::Vector3f centre, int radius)
{
    const ModWorld& world = ScriptWorld();
    PlayerMask mask;
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        mask.Add(world.GetPlayerAt(i)->GetID());
    }
    SearchArea area;
    area.sphere = Math::Spheref{centre, static_cast<float>(radius)};
    int count = 0;
    for (const CollisionSystem::Hit& hit : Query(area, mask))
    {
        const PropertyBagGroup* blueprint = hit.entity->GetBlueprint();
        // Comparing as signed 64-bit values keeps a negative blueprintId from matching through a
        // conversion to unsigned.
        if (blueprint != nullptr && static_cast<int64_t>(blueprint->GetID()) == blueprintId)
        {
            ++count;
        }
    }
    return count;
}

// Strategic points: world entities whose blueprint has "strategic_point_ext", in id order.
std::vector<Entity*> StrategicPoints()
{
    std::vector<Entity*> points;
    for (Entity* entity : ScriptWorld().GetEntitiesInIdOrder())
    {
        // The blueprint is tested first because the query takes it by reference. Callers build on
        // both tests and dereference the blueprint and its extension unchecked.
        if (entity->GetBlueprint() != nullptr &&
            QueryStrategicPointExtInfo(*entity->GetBlueprint()) != nullptr)
        {
            points.push_back(entity);
        }
    }
    return points;
}

// Each strategic point falls under exactly one of the two flag values, so the two script counts
// never overlap. Of 7 points with 3 flagged as victory points, true gives 3 and false gives 4.
int CountPoints(bool victoryPoints)
{
    int count = 0;
    for (const Entity* point : StrategicPoints())
    {
        if (QueryStrategicPointExtInfo(*point->GetBlueprint())->isVictoryPoint == victoryPoints)
        {
            ++count;
        }
    }
    return count;
}

int GetNumStrategicPoints()
{
    return CountPoints(false);
}

int GetNumVictoryPoints()
{
    return CountPoints(true);
}

void GetStrategicAndVictoryPoints(EGroupRef group)
{
    SimulationGuard::CheckChange("World_GetStrategicAndVictoryPoints");
    // The result replaces the group's content, unlike the near searches, which add to it. The
    // group is also required here, while those accept none.
    group.group->Clear();
    for (const Entity* point : StrategicPoints())
    {
        group.group->Add(point->GetID());
    }
}

// The race blueprints (group type 4) in index order.
const PropertyBagGroupManager& Blueprints()
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // Throwing here instead of returning null lets the callers use the reference without a test of
    // their own.
    if (blueprints == nullptr)
    {
        ThrowLuaBindingException("No blueprint database");
    }
    return *blueprints;
}

std::string ShortName(const PropertyBagGroup& race)
{
    const std::string& name = race.GetFilename();
    // Keeps what follows the last backslash, so "a\b\c" gives "c". A name without a backslash is
    // returned whole.
    const size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

int GetRaceIndex(const char* name)
{
    const PropertyBagGroupManager& blueprints = Blueprints();
    const uint32_t count = static_cast<uint32_t>(blueprints.GetGroupCount(BGT_Race));
    for (uint32_t i = 0; i < count; ++i)
    {
        if (base::EqualsNoCase(ShortName(*blueprints.GetGroup(BGT_Race, i)), name))
        {
            return static_cast<int>(i);
        }
    }
    // The second pass runs only when no short file name matched, so a file name wins over a path
    // name whatever the order. If race 0 has the path name "x" and race 2 the file name "x", the
    // answer is 2.
    for (uint32_t i = 0; i < count; ++i)
    {
        const RaceBag* bag = Query<RaceBag>(*blueprints.GetGroup(BGT_Race, i));
        if (bag != nullptr && base::EqualsNoCase(bag->pathName, name))
        {
            return static_cast<int>(i);
        }
    }
    // Reached only when both passes failed. The list of short names shows the script writer what
    // would have been accepted, and the throw ends the function, so no value is returned for an
    // unknown name.
    std::string races;
    for (uint32_t i = 0; i < count; ++i)
    {
        races += "\"" + ShortName(*blueprints.GetGroup(BGT_Race, i)) + "\" ";
    }
    ThrowLuaBindingException("Invalid racename %s in World_GetRaceIndex. Try %s", name,
                             races.c_str());
}

// The blueprint index's race by the checked race index.
size_t CheckRace(int race, const char* function)
{
    // With 4 races the last index is 3, so 4 is refused. With none it is -1, which makes the test
    // below refuse every index.
    const int last = static_cast<int>(Blueprints().GetGroupCount(BGT_Race)) - 1;
    if (race < 0 || race > last)
    {
        ThrowLuaBindingException(
            "Invalid race_index passed in to %s.  Race Index = %d, Valid range = 0-%d.", function,
            race, last);
    }
    // Checked here once, so the callers can use ModEBP::Instance() without a test after CheckRace
    // returns. They must therefore call CheckRace first.
    if (ModEBP::Instance() == nullptr)
    {
        ThrowLuaBindingException("%s: the blueprint index is not built", function);
    }
    return static_cast<size_t>(race);
}

// Returns the list's entry or throws, so callers can use the result directly. An empty list
// refuses every index. The kind appears in the message as given, and its first letter picks the
// capitalised word: 'b' gives "Building", anything else "Squad".
const PropertyBagGroup* CheckListIndex(const ModEBP::BlueprintList& list, int index,
                                       const char* kind, const char* function,
                                       const char* countFunction)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
    {
        ThrowLuaBindingException(
            "Invalid %s_index passed in to %s.  %s Index = %d, Valid range = 0-%d.  Use %s to get "
            "the number of indices",
            kind, function, kind[0] == 'b' ? "Building" : "Squad", index,
            static_cast<int>(list.size()) - 1, countFunction);
    }
    return list[static_cast<size_t>(index)];
}

int GetPossibleBuildingsCount(int race)
{
    const size_t index = CheckRace(race, "World_GetPossibleBuildingsCount");
    return static_cast<int>(ModEBP::Instance()->GetRaceEntityBlueprints(index).size());
}

const char* GetPossibleBuildingsName(int race, int index)
{
    const size_t r = CheckRace(race, "World_GetPossibleBuildingsName");
    // The returned pointer is into the blueprint's file name, so this relies on GetFilename giving
    // a reference to a string that outlives the call. GetPossibleSquadsName and GetEnviroName do
    // the same.
    return CheckListIndex(ModEBP::Instance()->GetRaceEntityBlueprints(r), index, "building",
                          "World_GetPossibleBuildingsName", "World_GetPossibleBuildingsCount")
        ->GetFilename()
        .c_str();
}

int GetPossibleBuildingsPBGID(int race, int index)
{
    const size_t r = CheckRace(race, "World_GetPossibleBuildingsPBGID");
    // This is the blueprint's own id, the number that GetNumEntitiesNearPoint compares with, and
    // not a position in the list.
    return static_cast<int>(CheckListIndex(ModEBP::Instance()->GetRaceEntityBlueprints(r), index,
                                           "building", "World_GetPossibleBuildingsPBGID",
                                           "World_GetPossibleBuildingsCount")
                                ->GetID());
}

int GetPossibleSquadsCount(int race)
{
    const size_t index = CheckRace(race, "World_GetPossibleSquadsCount");
    return static_cast<int>(ModEBP::Instance()->GetRaceSquadBlueprints(index).size());
}

const char* GetPossibleSquadsName(int race, int index)
{
    const size_t r = CheckRace(race, "World_GetPossibleSquadsName");
    return CheckListIndex(ModEBP::Instance()->GetRaceSquadBlueprints(r), index, "squad",
                          "World_GetPossibleSquadsName", "World_GetPossibleSquadsCount")
        ->GetFilename()
        .c_str();
}

// Fog of war between two players: on (enable) they stop sharing sight, off they share it. A
// player and itself are left alone: the player's sight of its own field always counts.
void EnablePlayerToPlayerFOW(ModPlayer* a, ModPlayer* b, bool enable)
{
    // The guard comes before the test for equal players, so even a call that changes nothing is
    // checked.
    SimulationGuard::CheckChange("World_EnablePlayerToPlayerFOW");
    if (a == b)
    {
        return;
    }
    PlayerFOW& fa = a->GetFOW();
    PlayerFOW& fb = b->GetFOW();
    if (enable)
    {
        // Each player's vision mask is changed by the other's field mask, in both directions, so
        // the two gain or lose each other's sight together.
        fa.RemoveVisionMask(fb.GetFieldMask());
        fb.RemoveVisionMask(fa.GetFieldMask());
    }
    else
    {
        fa.AddVisionMask(fb.GetFieldMask());
        fb.AddVisionMask(fa.GetFieldMask());
    }
}

// The nearest point around the position where the entity fits (the pathfinder's search over
// the precise map); the position itself, logged, when there is none.
Math::Vector3f GetSpawnablePosition(Math::Vector3f position, Entity* entity)
{
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    if (blueprint == nullptr)
    {
        ThrowLuaBindingException("Blueprint not found %s", "(none)");
    }
    Math::Vector2f found;
    // The finite tests come first so that a NaN or infinite coordinate never reaches the
    // pathfinder. The height is not tested because the search works on x and z alone.
    if (std::isfinite(position.x) && std::isfinite(position.z) &&
        GroundDynamicsUtils::FindNearestPassablePointForEntity(
            *entity, Math::Vector2f{position.x, position.z}, found))
    {
        // The height is carried over from the input: from (10, 3, 20) with a found point (12, 21)
        // the result is (12, 3, 21).
        return Math::Vector3f{found.x, position.y, found.y};
    }
    // Only the warning depends on the Vesk object. The input position is returned either way, so a
    // script cannot tell from the result that the search failed.
    if (Vesk* vesk = ScriptWorld().GetVesk())
    {
        vesk->LogMessage(Vesk::kLogWarning,
                         "Could not find any good position for entity with blueprint %s.  Using "
                         "input position ",
                         blueprint->GetFilename().c_str());
    }
    return position;
}

void SetBoringMeleeMode(bool on)
{
    SimulationGuard::CheckChange("World_SetBoringMeleeMode");
    ScriptWorld().SetBoringMeleeMode(on);
}

void ToggleBoringMeleeMode()
{
    SimulationGuard::CheckChange("World_ToggleBoringMeleeMode");
    ModWorld& world = ScriptWorld();
    world.SetBoringMeleeMode(!world.IsBoringMeleeMode());
}

// Deletes every live entity that is both a strategic point and a resource point.
void RemoveAllResourcePoints()
{
    SimulationGuard::CheckChange("World_RemoveAllResourcePoints");
    ModWorld& world = ScriptWorld();
    for (const Entity* entity : world.GetEntitiesInIdOrder())
    {
        const EntityController* controller = entity->GetController();
        // Extensions are reached through the controller, so it is tested first. Both extensions
        // are required: a strategic point without the resource extension stays.
        if (controller != nullptr && controller->QI(EXTID_StrategicPoint) != nullptr &&
            controller->QI(EXTID_Resource) != nullptr && entity->HasEntityFlag(Entity::EF_Alive))
        {
            world.DeleteEntity(entity->GetID());
        }
    }
}

// The blueprint index's world objects ("ebps\world_objects..."), made on first use.
const ModEBP::BlueprintList& WorldObjects()
{
    ModEBP* index = ModEBP::Instance();
    // Throws rather than returning an empty list, so a count of 0 means an index without world
    // objects and not a missing index.
    if (index == nullptr)
    {
        ThrowLuaBindingException("World_GetEnviro: the blueprint index is not built");
    }
    return index->GetWorldObjects();
}

unsigned GetEnviroCount()
{
    return static_cast<unsigned>(WorldObjects().size());
}

const char* GetEnviroName(unsigned index)
{
    const ModEBP::BlueprintList& objects = WorldObjects();
    // The index is unsigned, so the upper test is enough. It is cast to int only to fit the %d in
    // the message.
    if (index >= objects.size())
    {
        ThrowLuaBindingException(
            "Invalid index passed in to World_GetEnviroName.  Index = %d, Valid range = 0-%d.  "
            "Use World_GetEnviroCount to get the number of indices",
            static_cast<int>(index), static_cast<int>(objects.size()) - 1);
    }
    return objects[index]->GetFilename().c_str();
}

Entity* GetEntity(int index)
{
    // The index is a position in the id order and not an entity id. With entities 4, 9 and 12,
    // index 1 gives 9; once 4 is gone it gives 12. A script should not keep such an index while
    // entities come and go.
    const auto entities = ScriptWorld().GetEntitiesInIdOrder();
    if (index < 0 || static_cast<size_t>(index) >= entities.size())
    {
        ThrowLuaBindingException(
            "Index passed in to World_GetEntity is out of range.  Index = %d, Valid Range = "
            "0-%d.  Use World_GetNumEntities to determine range to use",
            index, static_cast<int>(entities.size()) - 1);
    }
    return entities[static_cast<size_t>(index)];
}
}  // namespace

// A missing setup or a null name gives -1. Callers do not stop at a negative index: they send it
// with the event, so an unknown name still ends the match.
int LuaModWorld::FindWinConditionIndex(const char* name)
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && name != nullptr ? setup->FindWinConditionIndex(name) : -1;
}

// Works in three steps: the living allies of the player win, then the player, then everyone
// outside the team loses. Winners are marked before anyone is killed. The player may be null, in
// which case nobody wins and every player loses.
void LuaModWorld::SetTeamWin(ModPlayer* player, const char* winCondition)
{
    SimulationGuard::CheckChange("World_SetTeamWin");
    ModWorld& world = ScriptWorld();
    const int32_t index = FindWinConditionIndex(winCondition);
    const size_t count = world.GetPlayerCount();
    for (size_t i = 0; i < count; ++i)
    {
        Player* other = world.GetPlayerAt(i);
        // A player who is dead or has already won gets no win event. The named player is skipped
        // because it is handled after the loop.
        if (other == player || other->IsKilled() || other->HasPlayerWon())
        {
            continue;
        }
        if (player != nullptr && AreAllies(world, *other, *player))
        {
            other->SetPlayerWon();
            SendOutcome(GameEventSys::GE_PlayerWin, other, index);
        }
    }
    if (player != nullptr && !player->IsKilled() && !player->HasPlayerWon())
    {
        player->SetPlayerWon();
        SendOutcome(GameEventSys::GE_PlayerWin, player, index);
    }
    // The player count is read again on each turn, so a list that shrinks while players are killed
    // is not read past its end.
    for (size_t i = 0; i < count && i < world.GetPlayerCount(); ++i)
    {
        Player* other = world.GetPlayerAt(i);
        // An ally that was already killed is skipped here too, so it gets neither a win nor a
        // loss. With a null player nothing is skipped.
        if (other == player || (player != nullptr && AreAllies(world, *other, *player)))
        {
            continue;
        }
        // The lose event goes out before the kill and also reaches players who are already dead;
        // only the kill itself is limited to the living.
        SendOutcome(GameEventSys::GE_PlayerLose, other, index);
        if (!other->IsKilled())
        {
            other->KillPlayer(kKillTeamLost);
        }
    }
    // A null player is reported as player 0 without a race. A negative index adds a note, so an
    // unknown condition "x" ends the text with: (win condition "x", index -1: not one of the
    // mod's).
    const RaceBlueprint* race = player != nullptr ? player->GetRaceBlueprint() : nullptr;
    world.SetMatchOutcome(
        "the team of player " + std::to_string(player != nullptr ? player->GetID() : 0) +
        (race != nullptr ? " (race " + race->name + ")" : std::string()) +
        " won by a script (win condition \"" + (winCondition != nullptr ? winCondition : "") +
        "\", index " + std::to_string(index) + (index < 0 ? ": not one of the mod's)" : ")"));
}

// Affects the named player alone: allies are not touched and no match outcome is set. The player
// must not be null, unlike in SetTeamWin. The event is sent even for a player who is already dead.
void LuaModWorld::SetPlayerLose(ModPlayer* player, const char* winCondition)
{
    SimulationGuard::CheckChange("World_SetPlayerLose");
    const int32_t index = FindWinConditionIndex(winCondition);
    SendOutcome(GameEventSys::GE_PlayerLose, player, index);
    if (!player->IsKilled())
    {
        player->KillPlayer(kKillLost);
    }
}

namespace
{
// The mission's player: the first human player in slot order. It stands for the local player,
// which differs between the machines of a match, so every machine ends the mission alike.
ModPlayer* FindMissionPlayer(const ModWorld& world)
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a setup the loop does not run and the result is null, which EndSP reports as an
    // error.
    for (size_t i = 0; setup != nullptr && i < world.GetPlayerCount(); ++i)
    {
        auto* player = dynamic_cast<ModPlayer*>(world.GetPlayerAt(i));
        if (player != nullptr && setup->IsPlayerHuman(player->GetID()))
        {
            return player;
        }
    }
    return nullptr;
}
}  // namespace

// A win marks the mission's player alone, not its allies. A loss is expressed as a win of an enemy
// team through SetTeamWin, which then kills the mission's player along with the others outside
// that team. Both ways use the condition name "sp_win".
void LuaModWorld::EndSP(bool localWins)
{
    SimulationGuard::CheckChange("World_EndSP");
    ModWorld& world = ScriptWorld();
    ModPlayer* player = FindMissionPlayer(world);
    if (player == nullptr)
    {
        ThrowLuaBindingException("Could not find local player in World_EndSP");
    }
    const int id = static_cast<int>(player->GetID());
    if (localWins)
    {
        const int32_t index = FindWinConditionIndex("sp_win");
        // Both refusals come before the first change, so a rejected call leaves the player, the
        // fog and the match outcome as they were.
        if (player->IsKilled())
        {
            ThrowLuaBindingException(
                "Cannot set player_id %i as the winner in World_EndSP(), "
                "because (s)he is already dead!",
                id);
        }
        if (player->HasPlayerWon())
        {
            ThrowLuaBindingException(
                "Cannot set player_id %i as the winner in World_EndSP(), "
                "because (s)he has already won!",
                id);
        }
        player->SetPlayerWon();
        SendOutcome(GameEventSys::GE_PlayerWin, player, index);
        player->GetFOW().RevealAll();
        world.SetMatchOutcome("player " + std::to_string(id) + " won the mission");
        return;
    }
    // The first enemy in slot order decides which team wins. SetTeamWin deals with all players in
    // one call, so the loop must end after it; a second enemy would declare another winner.
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        auto* other = dynamic_cast<ModPlayer*>(world.GetPlayerAt(i));
        if (other != nullptr && other != player &&
            world.GetAlliance().GetRelationshipByID(other->GetID(), player->GetID()) ==
                ModAlliance::R_ENEMY)
        {
            SetTeamWin(other, "sp_win");
            return;
        }
    }
    ThrowLuaBindingException("Could not find any enemy teams in World_EndSP");
}

bool LuaModWorld::Register(Velloc& state)
{
    state.PushTableGlobals();
    state.SetNumber("PBG_EntityProperties", 0);
    state.SetNumber("PBG_SquadProperties", 1);
    state.SetNumber("PBG_Upgrade", 5);
    state.SetNumber("PBG_Ability", 6);
    state.SetNumber("PBG_Weapon", 9);
    state.SetNumber("PBG_SlotItem", 12);
    state.SetNumber("PBG_Wargear", 21);
    // Taken from the enum, so the numbers scripts pass and the cases in BuildOwnerMask cannot
    // drift apart.
    state.SetNumber("OT_Player", OT_Player);
    state.SetNumber("OT_Ally", OT_Ally);
    state.SetNumber("OT_Enemy", OT_Enemy);
    state.SetNumber("OT_Neutral", OT_Neutral);
    state.SetNumber("TEAM_NEUTRAL", ModAlliance::TEAM_NEUTRAL);
    state.SetNumber("TEAM_JERKS", ModAlliance::kReservedTeam);
    // Closes the PushTableGlobals above. The numbers have to be set between the two calls, while
    // the globals table is the one being written.
    state.PopTable();
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_SetTeamWin", &SetTeamWin));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_SetPlayerLose", &SetPlayerLose));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_EndSP", &EndSP));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_GetPlayerAt", &GetPlayerAt));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_PointPointProx", &PointPointProx));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_GetNumEntities", &GetNumEntities));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "World_GetEntity", &GetEntity));
    // The bound functions have different signatures, so the parameter is auto and each call hands
    // Bind the exact function pointer type. It does the same two steps as the lines above.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("World_GetPossibleBuildingsCount", &GetPossibleBuildingsCount);
    bind("World_GetPossibleBuildingsName", &GetPossibleBuildingsName);
    bind("World_GetPossibleBuildingsPBGID", &GetPossibleBuildingsPBGID);
    bind("World_GetPossibleSquadsCount", &GetPossibleSquadsCount);
    bind("World_GetPossibleSquadsName", &GetPossibleSquadsName);
    bind("World_GetNumStrategicPoints", &GetNumStrategicPoints);
    bind("World_GetNumVictoryPoints", &GetNumVictoryPoints);
    bind("World_GetStrategicAndVictoryPoints", &GetStrategicAndVictoryPoints);
    bind("World_GetRaceIndex", &GetRaceIndex);
    bind("World_EnablePlayerToPlayerFOW", &EnablePlayerToPlayerFOW);
    bind("World_GetNumEntitiesNearPoint", &GetNumEntitiesNearPoint);
    bind("World_GetSquadsNearPoint", &GetSquadsNearPoint);
    bind("World_GetEntitiesNearPoint", &GetEntitiesNearPoint);
    bind("World_GetNeutralEntitiesNearPoint", &GetNeutralEntitiesNearPoint);
    bind("World_GetSquadsNearMarker", &GetSquadsNearMarker);
    bind("World_GetEntitiesNearMarker", &GetEntitiesNearMarker);
    bind("World_GetNeutralEntitiesNearMarker", &GetNeutralEntitiesNearMarker);
    bind("World_SetBoringMeleeMode", &SetBoringMeleeMode);
    bind("World_ToggleBoringMeleeMode", &ToggleBoringMeleeMode);
    bind("World_GetSpawnablePosition", &GetSpawnablePosition);
    bind("World_RemoveAllResourcePoints", &RemoveAllResourcePoints);
    bind("World_GetEnviroCount", &GetEnviroCount);
    bind("World_GetEnviroName", &GetEnviroName);
    return true;
}
