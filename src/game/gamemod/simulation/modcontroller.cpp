/*
 * Assembles an entity's controller from the extension and state registries, then screens what
 * reaches it. A command passes the owner filter, the spawned check and the core's receivers, and
 * only then the fallback that kills the entity. A true answer means the command needs no further
 * handling, which includes a refused one.
 */
#include "game/gamemod/simulation/modcontroller.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/blueprintaccess.h"
#include "game/gamemod/simulation/extensionregistry.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/modmatchrules.h"
#include "game/gamemod/simulation/states/statecreatorregistry.h"

ModController::ModController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics)
    : EntityController(entity, std::move(dynamics))
{
    for (const EntityExtensionEntry* entry : ExtensionRegistry::GetEntityEntries())
    {
        ExtensionCreation made = entry->Create(*this);
        // An entry may make nothing for this entity and is then skipped.
        if (made.first != nullptr)
        {
            AddExtension(std::move(made.first), made.second);
        }
    }
    // States come after the extensions, so a creator is handed a controller that already has them.
    for (const EntityStateCreator* creator : StateCreatorRegistry::GetEntityCreators())
    {
        AddState(creator->create(*this).release(), true);
    }
}

ModController::~ModController() = default;

bool ModController::IsRefusedByOwner(const WorldCommand& command) const
{
    const ModMatchRules& rules = ModMatchRules::Instance();
    const uint32_t player = command.GetPlayerID();
    const uint32_t owner = GetEntity().GetOwnerID();
    // Commands without a player, and the owner's own, pass in each game type.
    if (!rules.IsOwnerFiltered() || player == Player::InvalidID || player == owner)
    {
        return false;
    }
    const uint32_t id = command.GetCommandID();
    // Being entitled is not enough: the command must also be of an allowed kind. An ally's
    // CMD_UnloadSquads passes, but the ally's CMD_Stop is refused unless the blueprint has the
    // override bag. For an entity without an owner, any player may grant wargear.
    const bool entitled = rules.IsOwnedOrAllied(player, owner) ||
                          (id == CMD_GrantWargear && owner == Player::InvalidID);
    const bool allowed =
        id == CMD_UnloadSquads || id == CMD_GrantWargear ||
        BlueprintAccess::Instance().HasBag(GetEntity().GetBlueprint(), "control_override_ext");
    return !(entitled && allowed);
}

bool ModController::AcceptCommand(const WorldCommand& command)
{
    // This comes before the spawned check, so a refused command is answered true even for an
    // unspawned entity.
    if (IsRefusedByOwner(command))
    {
        return true;
    }
    if (!GetEntity().HasEntityFlag(Entity::EF_Spawned))
    {
        return false;
    }
    if (EntityController::AcceptCommand(command))
    {
        return true;
    }
    if (command.GetCommandID() == CMD_Destroy)
    {
        // Without a world nothing is killed, yet the command still counts as handled.
        if (g_World != nullptr)
        {
            g_World->KillEntity(GetEntity(), 0, false);
        }
        return true;
    }
    return false;
}

void ModController::OnEvent(const SimEvent& event)
{
    EntityController::OnEvent(event);
    const bool loading = g_World != nullptr && g_World->IsLoading();
    // An owner change during a load leaves the collision proxy alone; a kill updates it even then.
    if (event.code == SimEvent::SE_Killed || (event.code == SimEvent::SE_OwnerChanged && !loading))
    {
        GetEntity().UpdateCollisionProxy();
    }
}
