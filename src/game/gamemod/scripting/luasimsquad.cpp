/*
 * Gives scripts access to whole squads: removing or despawning the members, reading position,
 * heading and identity, and handing a squad to another player. A squad holds member ids, not
 * entities, so the functions that work on members resolve each id through ScriptWorld and most of
 * them skip an id that finds nothing. Destroy and DeSpawn change the lists they walk, and
 * therefore start again from the squad after each member. Functions that change the simulation
 * call SimulationGuard::CheckChange first.
 */
#include "game/gamemod/scripting/luasimsquad.h"

#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
const char* BlueprintName(const Squad& squad)
{
    return squad.GetBlueprint() != nullptr ? squad.GetBlueprint()->GetFilename().c_str() : "";
}

// Deleting or despawning a member changes the squad's lists, so each round looks again; a
// member the world refuses ends the loop.
void Destroy(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_Destroy");
    // The squad is looked up again each round: the world may let an emptied squad go.
    const uint32_t id = squad->GetID();
    for (const Squad* left = squad; left != nullptr && left->GetMemberCount() > 0;
         left = ScriptWorld().GetSquadFromID(id))
    {
        // Takes the front id anew each round, so no reference into the member list outlives a
        // deletion. Stopping on a refusal matters because the same member would still be in front,
        // and the loop would try it forever.
        if (!ScriptWorld().DeleteEntity(left->GetMemberIDs().front()))
        {
            break;
        }
    }
}
// Searches in member order and passes over ids without an entity, so null means that no member is
// spawned at the moment.
Entity* FirstSpawned(const Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* member = ScriptWorld().GetEntityFromID(id);
        if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
        {
            return member;
        }
    }
    return nullptr;
}
void DeSpawn(Squad* squad)
{
    SimulationGuard::CheckChange("Squad_DeSpawn");
    // Each successful despawn has to clear EF_Spawned, since that is what makes the next search
    // move on to another member. The loop ends when none is left or when the world refuses one.
    for (Entity* member = FirstSpawned(*squad);
         member != nullptr && ScriptWorld().DespawnEntity(*member); member = FirstSpawned(*squad))
    {
    }
}
int Count(const Squad* squad)
{
    return static_cast<int>(squad->GetMemberCount());
}
Entity* EntityAt(const Squad* squad, unsigned long index)
{
    // The index is unsigned, so this one comparison covers the range: with 3 members, 0 to 2 pass
    // and 3 raises the error. An empty squad refuses every index.
    if (index >= squad->GetMemberCount())
    {
        ThrowLuaBindingException("Error: Squad %s with ID %d indexed too far.",
                                 BlueprintName(*squad), static_cast<int>(squad->GetID()));
    }
    return ScriptWorld().GetEntityFromID(squad->GetMemberIDs()[index]);
}
Math::Vector3f GetPosition(const Squad* squad)
{
    Target target;
    // The position is worked out by Target, so a script sees the same squad position as code that
    // aims a Target at the squad.
    target.SetSquad(*squad);
    return target.GetPosition();
}
Math::Vector3f GetPositionDeSpawned(const Squad* squad)
{
    Math::Vector3f sum{};
    float count = 0.0f;
    for (uint32_t id : squad->GetMemberIDs())
    {
        if (const Entity* member = ScriptWorld().GetEntityFromID(id))
        {
            sum = sum + member->GetPosition();
            count += 1.0f;
        }
    }
    // Divides by the members actually found, not by the member count, so an id without an entity
    // does not pull the mean toward the origin. Members at x = 2, 4 and 9 sum to 15 and give 5.
    // With none found, the zero sum is returned and the division is avoided.
    return count > 0.0f ? sum * (1.0f / count) : sum;
}
Player* GetPlayerOwner(const Squad* squad)
{
    Player* owner = ScriptWorld().GetPlayerFromID(squad->GetOwnerID());
    if (owner == nullptr)
    {
        ThrowLuaBindingException(
            "Squad %s with ID %d does not have a player owner.  Use World_OwnsSquad to check that "
            "the entity has an owner before calling this function.",
            BlueprintName(*squad), static_cast<int>(squad->GetID()));
    }
    return owner;
}
const char* GetBlueprintName(const Squad* squad)
{
    return BlueprintName(*squad);
}
int GetBlueprintID(const Squad* squad)
{
    return squad->GetBlueprint() != nullptr ? static_cast<int>(squad->GetBlueprint()->GetID()) : -1;
}
unsigned long GetGameID(const Squad* squad)
{
    return squad->GetID();
}
Squad* FromWorldID(unsigned long id)
{
    // Ids above 32 bits are refused before the cast, which would otherwise cut them down to the id
    // of a different squad.
    Squad* squad =
        id <= UINT32_MAX ? ScriptWorld().GetSquadFromID(static_cast<uint32_t>(id)) : nullptr;
    if (squad == nullptr)
    {
        ThrowLuaBindingException("Squad with ID %d not found", static_cast<int>(id));
    }
    return squad;
}
bool IsValid(unsigned long id)
{
    return id <= UINT32_MAX && ScriptWorld().GetSquadFromID(static_cast<uint32_t>(id)) != nullptr;
}
// The leader's ground heading, (0, 0, 1) (the heading of a new entity) while none is spawned.
Math::Vector3f GetHeading(const Squad* squad)
{
    // The heading comes from one entity and is not averaged over the members, so it can jump when
    // another member becomes the leader.
    const Entity* leader = FindSpawnedLeaderOrFirst(*squad);
    if (leader == nullptr)
    {
        return Math::Vector3f{0.0f, 0.0f, 1.0f};
    }
    const Math::Vector3f& heading = leader->GetHeading();
    return Math::Vector3f{heading.x, 0.0f, heading.z};
}
// The squad and every member pass to the player; a player the match has killed takes none.
void SetPlayerOwner(Squad* squad, Player* player)
{
    SimulationGuard::CheckChange("Squad_SetPlayerOwner");
    // Tested before the ownership comparison, so a killed player raises the error even when the
    // squad already belongs to that player.
    if (player->IsKilled())
    {
        ThrowLuaBindingException("Squad_SetPlayerOwner: the player is not in the match");
    }
    // Looks at the squad's owner only: when it already matches, the members are not visited, even
    // if one of them has a different owner.
    if (squad->GetOwnerID() == player->GetID())
    {
        return;
    }
    ModWorld& world = ScriptWorld();
    world.ChangeSquadOwner(*squad, player->GetID());
    // A copy of the ids, so the loop stays valid even if changing an entity's owner alters the
    // squad's own list. The squad has already changed hands by the time its members follow.
    const std::vector<uint32_t> members = squad->GetMemberIDs();
    for (uint32_t id : members)
    {
        if (Entity* member = world.GetEntityFromID(id))
        {
            world.ChangeEntityOwner(*member, player->GetID());
        }
    }
}
}  // namespace

bool LuaSimSquad::Register(Velloc& state)
{
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Squad_Destroy", &Destroy);
    bind("Squad_DeSpawn", &DeSpawn);
    bind("Squad_Count", &Count);
    bind("Squad_EntityAt", &EntityAt);
    bind("Squad_GetPosition", &GetPosition);
    bind("Squad_GetPositionDeSpawned", &GetPositionDeSpawned);
    bind("Squad_GetPlayerOwner", &GetPlayerOwner);
    bind("Squad_GetBlueprintName", &GetBlueprintName);
    bind("Squad_GetBlueprintID", &GetBlueprintID);
    bind("Squad_GetGameID", &GetGameID);
    bind("Squad_FromWorldID", &FromWorldID);
    bind("Squad_IsValid", &IsValid);
    bind("Squad_GetHeading", &GetHeading);
    bind("Squad_SetPlayerOwner", &SetPlayerOwner);
    return true;
}
