#include "game/gamemod/scripting/luasimentity.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
const char* BlueprintName(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? entity.GetBlueprint()->GetFilename().c_str() : "";
}

void Spawn(Entity* entity)
{
    SimulationGuard::CheckChange("Entity_Spawn");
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
    Entity* entity =
        id <= UINT32_MAX ? ScriptWorld().GetEntityFromID(static_cast<uint32_t>(id)) : nullptr;
    if (entity == nullptr)
    {
        ThrowLuaBindingException("Entity with ID %d not found", static_cast<int>(id));
    }
    return entity;
}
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
    return ScriptWorld().GetPlayerFromID(entity->GetOwnerID());
}
Math::Vector3f GetPosition(const Entity* entity)
{
    return entity->GetPosition();
}
Math::Vector3f GetFacing(const Entity* entity)
{
    const Math::Vector3f& heading = entity->GetHeading();
    return Math::Vector3f{heading.x, 0.0f, heading.z};
}
Math::Vector3f GetHeading(const Entity* entity)
{
    return entity->GetHeading();
}
}  // namespace

bool LuaSimEntity::Register(Velloc& state)
{
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Entity_Spawn", &Spawn);
    bind("Entity_DeSpawn", &DeSpawn);
    bind("Entity_Destroy", &Destroy);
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
    return true;
}
