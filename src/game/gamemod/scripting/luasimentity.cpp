/*
 * Lets scripts create, spawn, move, query and remove world entities, going through ScriptWorld for
 * lookups and changes of the world. The functions that change the simulation call
 * SimulationGuard::CheckChange under their script name before they touch anything. Bad arguments
 * are raised as Lua binding errors, while repeating a spawn or a despawn is simply ignored. Both
 * creation functions share CreateEntity, which leaves the entity unspawned; Entity_CreateENV then
 * spawns it itself, whereas a script that used Entity_Create has to call Entity_Spawn.
 */
#include "game/gamemod/scripting/luasimentity.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simdebug.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/math/basis.h"
#include "engine/math/matrix.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The empty string stands in for a missing blueprint, so the error messages that print the name
// with %s still have a string to print.
const char* BlueprintName(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? entity.GetBlueprint()->GetFilename().c_str() : "";
}

void Spawn(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_Spawn");
    // The controller is tested before the spawned flag, so an entity without one raises the error
    // even if it is already spawned.
    if (entity->GetController() == nullptr)
    {
        ThrowLuaBindingException("Entity_Spawn: Trying to spawn entity with no controller (%s)",
                                 BlueprintName(*entity));
    }
    if (!entity->HasEntityFlag(Entity::EF_Spawned))
    {
        ScriptWorld().SpawnEntity(*entity, entity->GetPosition());
    }
}
void DeSpawn(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_DeSpawn");
    // Only a spawned entity is passed on, which makes a second call harmless.
    if (entity->HasEntityFlag(Entity::EF_Spawned))
    {
        ScriptWorld().DespawnEntity(*entity);
    }
}
void Destroy(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_Destroy");
    ScriptWorld().DeleteEntity(entity->GetID());
}
unsigned long GetGameID(const Entity* entity)
{
    return entity->GetID();
}
Entity* FromWorldID(unsigned long id)
{
    // The range test has to come before the narrowing cast. Where unsigned long has 64 bits,
    // 4294967297 would otherwise shrink to 1 and find an unrelated entity.
    Entity* entity =
        id <= UINT32_MAX ? ScriptWorld().GetEntityFromID(static_cast<uint32_t>(id)) : nullptr;
    if (entity == nullptr)
    {
        ThrowLuaBindingException("Entity with ID %d not found", static_cast<int>(id));
    }
    return entity;
}
// Makes the same lookup as FromWorldID but answers false instead of raising an error, so a script
// can test a stored id first.
bool IsValid(unsigned long id)
{
    return id <= UINT32_MAX && ScriptWorld().GetEntityFromID(static_cast<uint32_t>(id)) != nullptr;
}
const char* GetBlueprintName(const Entity* entity)
{
    return BlueprintName(*entity);
}
int GetBlueprintID(const Entity* entity)
{
    return entity->GetBlueprint() != nullptr ? static_cast<int>(entity->GetBlueprint()->GetID())
                                             : -1;
}
Player* GetPlayerOwner(const Entity* entity)
{
    // An owner id that matches no player gives a null pointer and not an error, unlike the squad
    // library's function of the same name.
    return ScriptWorld().GetPlayerFromID(entity->GetOwnerID());
}
Math::Vector3f GetPosition(const Entity* entity)
{
    return entity->GetPosition();
}
Math::Vector3f GetFacing(const Entity* entity)
{
    const Math::Vector3f& heading = entity->GetHeading();
    // The height is dropped without scaling the rest back to length 1, so the result is shorter on
    // a slope: a heading of (0.6, 0.8, 0) gives (0.6, 0, 0).
    return Math::Vector3f{heading.x, 0.0f, heading.z};
}
Math::Vector3f GetHeading(const Entity* entity)
{
    return entity->GetHeading();
}

// A position outside the world is brought inside it (logged), so that no entity stands where
// the world's grids have no cell.
Math::Vector3f InsideWorld(const char* function, Math::Vector3f position)
{
    // Only x and z decide whether the point is inside; a height alone does not trigger the clamp.
    // The function name is passed in so that the log tells which script call was corrected.
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{position.x, position.z}))
    {
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            vesk->LogMessage(1, "%s: the position was outside the world and clamped", function);
        }
    }
    return position;
}

// An unspawned entity of the entity blueprint (group type 0) for the owner (none: the world),
// at the position inside the world, looking from it toward the second point.
Entity* CreateEntity(const char* function, int blueprintId, uint32_t ownerID,
                     Math::Vector3f position, Math::Vector3f toward, bool onGround)
{
    SimulationGuard::CheckChange(function);
    // The blueprint and both points are checked before the world is asked for an entity, so a
    // rejected argument leaves no half-made entity behind.
    const PropertyBagGroup* blueprint = ScriptEntity::FindBlueprint(BGT_Entity, blueprintId);
    if (blueprint == nullptr)
    {
        ThrowLuaBindingException("Blueprint with ID %d not found", blueprintId);
    }
    ScriptArgs::RequireFinite(function, "the position", position);
    ScriptArgs::RequireFinite(function, "the facing point", toward);
    ModWorld& world = ScriptWorld();
    position = InsideWorld(function, position);
    if (onGround)
    {
        // Comes after the clamp, so the terrain is queried at the place where the entity will
        // stand. The caller's height is replaced altogether.
        position.y = world.GetCollisionSystem().QueryTerrainHeight(position.x, position.z,
                                                                   CollisionSystem::QT_All);
    }
    Entity* entity = world.CreateEntity(blueprint, ownerID, position);
    if (entity == nullptr)
    {
        ThrowLuaBindingException("%s: the world made no entity of %s", function,
                                 blueprint->GetFilename().c_str());
    }
    Math::Matrix43f transform;
    // Looks from the corrected position, not the one the script passed, so a clamp or a ground
    // height also changes the direction. The second point is used as given and is neither clamped
    // nor put on the ground.
    Math::Matrix43LookAt(toward, transform, position, Math::Vector3f{0.0f, 1.0f, 0.0f});
    entity->SetTransform(transform);
    return entity;
}
Entity* Create(int blueprintId, Player* owner, Math::Vector3f position, Math::Vector3f toward)
{
    // A null owner is refused here, so an entity for the world can only be made through
    // Entity_CreateENV.
    if (owner == nullptr || owner->IsKilled())
    {
        ThrowLuaBindingException("Entity_Create: the owner is not a player of the match");
    }
    return CreateEntity("Entity_Create", blueprintId, owner->GetID(), position, toward, false);
}
Entity* CreateENV(int blueprintId, Math::Vector3f position, Math::Vector3f toward)
{
    Entity* entity =
        CreateEntity("Entity_CreateENV", blueprintId, Player::InvalidID, position, toward, true);
    // Spawning comes last, once the transform is set, and uses the position read back from the
    // entity, which may differ from the script's after the clamp and the ground height.
    ScriptWorld().SpawnEntity(*entity, entity->GetPosition());
    return entity;
}

void SetPosition(Entity* entity, Math::Vector3f position)
{
    SimulationGuard::CheckChange("Entity_SetPosition");
    // The finite test comes before the clamp, so InsideWorld works only on real numbers and a bad
    // position leaves the entity where it was.
    ScriptArgs::RequireFinite("Entity_SetPosition", "the position", position);
    entity->SetPosition(InsideWorld("Entity_SetPosition", position));
}
// The ground heading (x, z) on the terrain's tilt at the entity's position.
void SetHeading(Entity* entity, Math::Vector3f heading)
{
    SimulationGuard::CheckChange("Entity_SetHeading");
    ScriptArgs::RequireFinite("Entity_SetHeading", "the heading", heading);
    // Only x and z are handed on; the height in the script's vector has no effect, as the tilt
    // comes from the terrain.
    ScriptEntity::SetHeadingOnTerrain(*entity, Math::Vector2f{heading.x, heading.z});
}
float GetRadius(const Entity* entity)
{
    const Math::AABBf bounds = entity->GetBounds();
    const Math::Vector3f& p = entity->GetPosition();
    return std::max({bounds.maximum.x - p.x, bounds.minimum.x - p.x, bounds.maximum.z - p.z,
                     bounds.minimum.z - p.z});
}
// The actor keeps the choice (it is saved) and tells the visual; an entity without actor
// ignores it.
void VisHide(const Entity* entity, bool hide)
{
    if (ModActor* actor = ModActor::Of(*entity))
    {
        actor->SetHidden(hide);
    }
}
void TagDebug(const Entity* entity)
{
    SimDebug::TagDebugEntity(entity);
}
}  // namespace

bool LuaSimEntity::Register(Velloc& state)
{
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Entity_Spawn", &Spawn);
    bind("Entity_DeSpawn", &DeSpawn);
    bind("Entity_Destroy", &Destroy);
    // A second name for the same function, so a change to Destroy affects both, and the guard is
    // told "Entity_Destroy" for either.
    bind("Entity_Delete", &Destroy);
    bind("Entity_GetGameID", &GetGameID);
    bind("Entity_FromWorldID", &FromWorldID);
    bind("Entity_IsValid", &IsValid);
    bind("Entity_GetBlueprintName", &GetBlueprintName);
    bind("Entity_GetBlueprintID", &GetBlueprintID);
    bind("Entity_GetPlayerOwner", &GetPlayerOwner);
    bind("Entity_GetPosition", &GetPosition);
    bind("Entity_GetFacing", &GetFacing);
    bind("Entity_GetHeading", &GetHeading);
    bind("Entity_Create", &Create);
    bind("Entity_CreateENV", &CreateENV);
    bind("Entity_SetPosition", &SetPosition);
    bind("Entity_SetHeading", &SetHeading);
    bind("Entity_GetRadius", &GetRadius);
    bind("Entity_VisHide", &VisHide);
    bind("Entity_TagDebug", &TagDebug);
    return true;
}
