/*
 * Gives scripts control of the fog of war by binding a set of free functions to script names. Each
 * bound function first passes its script name to SimulationGuard, then acts on one player's
 * PlayerFOW, on that of every player still in the match, or on a world or player switch. Durations
 * arrive in seconds and become ticks at ten per second, with different rounding for areas and for
 * entities. Area reveals uncover a circle fixed when the call is made, while the "Only" forms hand
 * the entities or squads themselves to PlayerFOW.
 */
#include "game/gamemod/scripting/luafow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/extensions/sightext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Shared by the area reveals and FOW_UnRevealArea, which must name the same channel for one to
// undo the other.
constexpr uint8_t kAreaChannel = PlayerFOW::kChannelSight;
constexpr float kDefaultSight = 4.0f;

// Every player still in the match.
std::vector<ModPlayer*> Players()
{
    // Rebuilt on every call, so a killed player drops out of the next reveal. The cast also drops
    // world players that are not a ModPlayer, which lets callers use the pointers unchecked.
    std::vector<ModPlayer*> players;
    ModWorld& world = ScriptWorld();
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        auto* player = dynamic_cast<ModPlayer*>(world.GetPlayerAt(i));
        if (player != nullptr && !player->IsKilled())
        {
            players.push_back(player);
        }
    }
    return players;
}

int32_t AreaTicks(float seconds)
{
    // The negated test also catches NaN, so zero, negative and NaN durations all give -1.
    if (!(seconds > 0.0f))
    {
        return -1;
    }
    // The cap keeps the value inside int32_t, since converting a larger float is undefined. The
    // cast truncates and the floor of 1 keeps a short positive time from becoming 0: 2.57 seconds
    // gives 25 ticks, 0.05 gives 1.
    const float ticks = std::min(seconds * 10.0f, 2.0e9f);
    return std::max(static_cast<int32_t>(ticks), 1);
}
int32_t EntityTicks(float seconds)
{
    // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(seconds))
    {
        return 0;
    }
    // Unlike AreaTicks, this keeps zero and negative durations as they are and has no floor of one
    // tick: 0.05 seconds gives 0 and -1 second gives -10.
    return static_cast<int32_t>(std::clamp(seconds * 10.0f, -2.0e9f, 2.0e9f));
}

// The caller picks the fallback for an entity without a SightExt: a lone entity gets
// kDefaultSight, a squad's representative gets 0.
float SightOf(const Entity& entity, float without)
{
    const SightExt* sight = SightExt::Of(entity);
    return sight != nullptr ? sight->GetSightRadius() : without;
}

void RevealEntityArea(const Entity& entity, int32_t ticks)
{
    // Position and radius are read once, so the revealed circle does not follow the entity if it
    // moves later.
    const Math::Vector3f at = entity.GetPosition();
    const float radius = SightOf(entity, kDefaultSight);
    for (ModPlayer* player : Players())
    {
        player->GetFOW().RevealArea(ticks, kAreaChannel, at.x, at.z, radius);
    }
}

std::vector<Entity*> Members(const Squad& squad, bool spawnedOnly)
{
    return ScriptEntity::SquadMembers(squad, spawnedOnly);
}

// Uncovers one circle around the squad's centre, wide enough to reach its farthest member plus the
// sight radius of one representative member.
void RevealSquadArea(const Squad& squad, int32_t ticks)
{
    // A squad with no spawned member reveals nothing, although the measurements below also take in
    // members that are not spawned.
    if (Members(squad, true).empty())
    {
        return;
    }
    Target target;
    target.SetSquad(squad);
    const Math::Vector3f centre = target.GetPosition();
    const std::vector<Entity*> members = Members(squad, false);
    float spread = 0.0f;
    for (const Entity* member : members)
    {
        // Distance is measured in all three axes, so a height difference widens the circle too.
        spread = std::max(spread, Math::Length(member->GetPosition() - centre));
    }
    const PropertyBagGroup* reinforce = nullptr;
    if (squad.GetBlueprint() != nullptr)
    {
        if (const SquadLoadoutExtInfo* loadout = RequireSquadLoadoutExtInfo(*squad.GetBlueprint()))
        {
            reinforce = loadout->GetReinforceEBP();
        }
    }
    // The first member stands in unless a later loop finds one built from the loadout's reinforce
    // blueprint. A squad without a blueprint, loadout or matching member therefore keeps the
    // first.
    const Entity* representative = members.empty() ? nullptr : members.front();
    for (const Entity* member : members)
    {
        if (reinforce != nullptr && member->GetBlueprint() == reinforce)
        {
            representative = member;
            break;
        }
    }
    // With the farthest member 6 from the centre and a representative sight of 35, the radius is
    // 41. A representative without sight leaves just the spread.
    const float radius =
        spread + (representative != nullptr ? SightOf(*representative, 0.0f) : 0.0f);
    for (ModPlayer* player : Players())
    {
        player->GetFOW().RevealArea(ticks, kAreaChannel, centre.x, centre.z, radius);
    }
}

std::vector<Entity*> SpawnedEntities(const EGroupRef& group)
{
    return ScriptEntity::SpawnedEntities(*group.group);
}
std::vector<Squad*> SpawnedSquads(const SGroupRef& group)
{
    return ScriptEntity::SpawnedSquads(*group.group);
}

// A reveal's place and size must be numbers (a non-finite radius would cover no countable cells).
void CheckArea(const char* function, float x, float z, float radius)
{
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(radius))
    {
        ThrowLuaBindingException("%s: the area is not a finite number", function);
    }
}

void RevealArea(float x, float z, float radius, float seconds)
{
    SimulationGuard::CheckChange("FOW_RevealArea");
    // Checked before the loop, so a bad area raises the script error before any player's fog has
    // changed. The duration is not checked here, as AreaTicks copes with NaN.
    CheckArea("FOW_RevealArea", x, z, radius);
    for (ModPlayer* player : Players())
    {
        player->GetFOW().RevealArea(AreaTicks(seconds), kAreaChannel, x, z, radius);
    }
}
void UnRevealArea(float x, float z, float radius)
{
    SimulationGuard::CheckChange("FOW_UnRevealArea");
    CheckArea("FOW_UnRevealArea", x, z, radius);
    for (ModPlayer* player : Players())
    {
        player->GetFOW().UnRevealArea(x, z, radius, kAreaChannel);
    }
}
void RevealEntity(Entity* entity, float seconds)
{
    SimulationGuard::CheckChange("FOW_RevealEntity");
    RevealEntityArea(*entity, AreaTicks(seconds));
}
void RevealSquad(Squad* squad, float seconds)
{
    SimulationGuard::CheckChange("FOW_RevealSquad");
    RevealSquadArea(*squad, AreaTicks(seconds));
}
void RevealEGroup(EGroupRef group, float seconds)
{
    SimulationGuard::CheckChange("FOW_RevealEGroup");
    for (Entity* entity : SpawnedEntities(group))
    {
        RevealEntityArea(*entity, AreaTicks(seconds));
    }
}
void RevealSGroup(SGroupRef group, float seconds)
{
    SimulationGuard::CheckChange("FOW_RevealSGroup");
    // Squads are revealed one by one, so a scattered group gets a separate circle for each squad
    // rather than one covering the whole group.
    for (Squad* squad : SpawnedSquads(group))
    {
        RevealSquadArea(*squad, AreaTicks(seconds));
    }
}
void RevealEGroupOnly(EGroupRef group, float seconds)
{
    SimulationGuard::CheckChange("FOW_RevealEGroupOnly");
    for (ModPlayer* player : Players())
    {
        for (Entity* entity : SpawnedEntities(group))
        {
            // Passes the entity itself instead of a position and radius, and uses EntityTicks, so
            // a zero or negative duration reaches PlayerFOW as such.
            player->GetFOW().RevealEntity(entity, EntityTicks(seconds));
        }
    }
}
void RevealSGroupOnly(SGroupRef group, float seconds)
{
    SimulationGuard::CheckChange("FOW_RevealSGroupOnly");
    const int32_t ticks = EntityTicks(seconds);
    for (ModPlayer* player : Players())
    {
        for (Squad* squad : SpawnedSquads(group))
        {
            player->GetFOW().RevealSquad(squad, ticks);
        }
    }
}
void TagSGroup(ModPlayer* player, SGroupRef group, bool tag)
{
    // A null or killed player makes tagging a silent no-op instead of a script error.
    if (player == nullptr || player->IsKilled())
    {
        return;
    }
    // Walks the stored ids rather than SpawnedSquads, so squads that are not spawned are handled
    // too. An id the world no longer resolves is skipped.
    for (uint32_t id : group.group->GetMemberIDs())
    {
        if (const Squad* squad = ScriptWorld().GetSquadFromID(id))
        {
            // Tags go on the individual members present at this moment, including those not
            // spawned; a member that joins later is not tagged by this call.
            for (Entity* member : Members(*squad, false))
            {
                if (tag)
                {
                    player->GetFOW().TagEntity(member);
                }
                else
                {
                    player->GetFOW().UntagEntity(member);
                }
            }
        }
    }
}
void Tag(ModPlayer* player, SGroupRef group)
{
    SimulationGuard::CheckChange("FOW_TagSGroup");
    TagSGroup(player, group, true);
}
void UnTag(ModPlayer* player, SGroupRef group)
{
    SimulationGuard::CheckChange("FOW_UnTagSGroup");
    TagSGroup(player, group, false);
}
void RevealAll()
{
    SimulationGuard::CheckChange("FOW_RevealAll");
    for (ModPlayer* player : Players())
    {
        player->GetFOW().RevealAll();
    }
}
void UnRevealAll()
{
    SimulationGuard::CheckChange("FOW_UnRevealAll");
    for (ModPlayer* player : Players())
    {
        // Clears the reveal-all channel alone, over the whole map, so areas uncovered through
        // kAreaChannel are not what this call removes.
        player->GetFOW().UnRevealArea(0.0f, 0.0f, PlayerFOW::kWholeMap,
                                      PlayerFOW::kChannelRevealAll);
    }
}
void SetFOW(bool on)
{
    SimulationGuard::CheckChange("FOW_SetFOW");
    // Switches fog for the world as a whole, whereas the other functions here work through
    // players.
    ScriptWorld().SetFogOfWarEnabled(on);
}
void EnableRevealRequests(ModPlayer* player, bool enable)
{
    SimulationGuard::CheckChange("FOW_EnableRevealEntitySquadRequests");
    player->EnableRevealRequests(enable);
}
}  // namespace

bool LuaFOW::Register(Velloc& state)
{
    // The lambda is generic because the bound functions differ in signature. Each name below is
    // repeated in that function's CheckChange call, so a rename has to change both.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("FOW_RevealArea", &RevealArea);
    bind("FOW_UnRevealArea", &UnRevealArea);
    bind("FOW_RevealEntity", &RevealEntity);
    bind("FOW_RevealSquad", &RevealSquad);
    bind("FOW_RevealEGroup", &RevealEGroup);
    bind("FOW_RevealSGroup", &RevealSGroup);
    bind("FOW_RevealEGroupOnly", &RevealEGroupOnly);
    bind("FOW_RevealSGroupOnly", &RevealSGroupOnly);
    bind("FOW_TagSGroup", &Tag);
    bind("FOW_UnTagSGroup", &UnTag);
    bind("FOW_RevealAll", &RevealAll);
    bind("FOW_UnRevealAll", &UnRevealAll);
    bind("FOW_SetFOW", &SetFOW);
    bind("FOW_EnableRevealEntitySquadRequests", &EnableRevealRequests);
    return true;
}
