/*
 * Assembles an entity's extensions and states from the registries, filters the commands sent to it
 * and carries it through its death. A destroy order runs from AcceptCommand through the refund to
 * KillEntityByCommand, which kills through the health extension. The killed event then makes
 * OnEvent open the dead state to commands and send the death command, unless a knock-back has to
 * finish first. The free functions at the end serve callers that hold only an entity or a list of
 * ids.
 */
#include "game/gamemod/simulation/controllers/modcontroller.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/destroyrefund.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/modcommandprioritizer.h"
#include "game/gamemod/simulation/states/statecreatorregistry.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateknockback.h"

ModController::ModController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics)
    : SimController(entity, std::move(dynamics))
{
    // Room for every extension and state the registries can give: the lists of all entities
    // then take blocks of one size each, so that those a deleted entity gives back (a fallen
    // soldier's) serve the next entity made (a shell), which takes no heap memory.
    ReserveExtensions(ExtensionRegistry::GetEntityEntries().size());
    ReserveStates(StateCreatorRegistry::GetEntityCreators().size());
    for (const EntityExtensionEntry* entry : ExtensionRegistry::GetEntityEntries())
    {
        ExtensionCreation made = entry->Create(*this);
        // A creator answers with null when it has no extension for this entity; otherwise
        // ownership moves to the controller.
        if (made.first != nullptr)
        {
            AddExtension(std::move(made.first), made.second);
        }
    }
    // States come after the extensions, so a state creator can already find the extensions of its
    // entity.
    for (const EntityStateCreator* creator : StateCreatorRegistry::GetEntityCreators())
    {
        creator->AddStateTo(*this);
    }
    GetStateProcessor().SetPrioritizer(&ModCommandPrioritizer::Instance());
}

ModController::~ModController() = default;

bool ModController::IsRefusedByOwner(const WorldCommand& command) const
{
    const ModMatchRules& rules = ModMatchRules::Instance();
    const uint32_t player = command.GetPlayerID();
    const uint32_t owner = GetEntity().GetOwnerID();
    // A command without a player, or from the owner itself, passes in every match type.
    if (!rules.IsOwnerFiltered() || player == Player::InvalidID || player == owner)
    {
        return false;
    }
    const uint32_t id = command.GetCommandID();
    const bool entitled = rules.IsOwnedOrAllied(player, owner) ||
                          (id == CMD_GrantWargear && owner == Player::InvalidID);
    // Who gives the order and what it asks are tested apart, and both must hold. An ally's
    // CMD_UnloadSquads passes; the same ally's CMD_Destroy passes only if the blueprint has
    // "control_override_ext". CMD_GrantWargear also passes for an entity without an owner.
    const bool allowed =
        id == CMD_UnloadSquads || id == CMD_GrantWargear ||
        BlueprintAccess::Instance().HasBag(GetEntity().GetBlueprint(), "control_override_ext");
    return !(entitled && allowed);
}

bool ModController::AcceptCommand(const WorldCommand& command)
{
    // Tested before the spawned flag, so a refused command counts as handled even for an entity
    // that is not spawned, which would otherwise answer false.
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
        // The refund is worked out before the kill changes the entity. This point is reached only
        // when the base class has not taken the destroy command itself.
        RefundDestroyedEntity(GetEntity());
        KillEntityByCommand(&GetEntity(), 0, false);
        return true;
    }
    return false;
}

BaseState* ModController::GetDefaultState()
{
    return ModCommandPrioritizer::Instance().GetIdleState(*this);
}

std::unique_ptr<WorldCommand> CreateDeathCommand(const Entity& entity, bool instant)
{
    // Sent in the owner's name, so IsRefusedByOwner lets it through: player and owner are equal,
    // also when both are Player::InvalidID.
    auto command = std::make_unique<WorldCommand>(instant ? CMD_InstantDeath : CMD_Death,
                                                  WorldCommand::PT_Immediate, entity.GetOwnerID());
    command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    return command;
}

void ModController::ClearDeathFlags()
{
    GetEntity().ClearEntityFlag(Entity::EF_Selectable | Entity::EF_Alive);
}

void ModController::OnKilled(const SimEvent& event)
{
    // Done before DoCommand below, so the dead state already takes commands when the death order
    // arrives.
    if (auto* dead = dynamic_cast<StateDead*>(QIState(kStateDead)))
    {
        // The dead state takes the death orders and every later one, from the next state
        // processing on.
        dead->SetActiveForCommands(true);
        RefreshStateProcessingRequired();
    }
    if (BaseState* running = IsStateActive(kStateKnockback))
    {
        // The throw finishes first; the death follows after the slide or the stand-up.
        if (auto* knockback = dynamic_cast<StateKnockback*>(running))
        {
            knockback->SetDeferredDeath();
        }
    }
    else if (g_World != nullptr)
    {
        // A non-zero flags[1] in the killed event selects CMD_InstantDeath. The command object
        // lives only until the end of this statement.
        g_World->DoCommand(*CreateDeathCommand(GetEntity(), event.flags[1] != 0));
    }
    ClearDeathFlags();
    // A strategic point that holds squads is never taken out of play.
    if (QIDisabled(EXTID_StrategicPoint) != nullptr && QIDisabled(EXTID_Hold) != nullptr)
    {
        GetEntity().SetEntityFlag(Entity::EF_Selectable | Entity::EF_Alive);
        SetEnabledExtension(EXTID_StrategicPoint, true);
    }
}

void ModController::SendEntityGameEvent(int32_t code, uint32_t value) const
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    // Without a world the event still goes out, with a null owner.
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(GetEntity().GetOwnerID()) : nullptr;
    events->SendEvent(EntityGameEvent(code, owner, GetEntity().GetID(), value));
}

void ModController::OnEvent(const SimEvent& event)
{
    EntityController::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Killed:
            OnKilled(event);
            // Follows OnKilled because the collision attributes depend on EF_Alive: an entity
            // giving object cover loses that bit on death.
            GetEntity().UpdateCollisionProxy();
            break;
        case SimEvent::SE_OwnerChanged:
            if (g_World == nullptr || !g_World->IsLoading())
            {
                // The attributes contain the owner's player bit, so the proxy would keep the old
                // owner's bit without this.
                GetEntity().UpdateCollisionProxy();
            }
            break;
        case SimEvent::SE_OwnerNotice:
            SendEntityGameEvent(GameEventSys::GE_OwnerNotice, event.values[0]);
            break;
        case SimEvent::SE_OwnerNoticeApplied:
            ModMatchRules::Instance().ApplyEntityTeamColours(GetEntity());
            SendEntityGameEvent(GameEventSys::GE_OwnerNoticeApplied, event.values[0]);
            break;
        default:
            break;
    }
}

bool IsCancelledInstantly(const Entity& entity)
{
    // Once construction is finished the answer is false, whatever the blueprint says.
    return IsEntityUnderConstruction(entity) &&
           BlueprintAccess::Instance().GetValue(entity.GetBlueprint(), "construction_ext",
                                                "instant_death_on_cancel", 0.0f) != 0.0f;
}

void KillEntityByCommand(Entity* entity, int32_t killReason, bool deleteIfUnready)
{
    if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive) ||
        entity->GetController() == nullptr)
    {
        return;
    }
    // QIDisabled is used so that a health extension that is switched off is still found and the
    // order still kills.
    auto* health = ExtensionCast<HealthExt*>(entity->GetController()->QIDisabled(EXTID_Health));
    if (health == nullptr || health->IsUnconscious())
    {
        return;
    }
    // Only an unspawned entity with deleteIfUnready set goes on to the deletion below; an
    // unspawned one without it dies like a spawned one.
    if (!deleteIfUnready || entity->HasEntityFlag(Entity::EF_Spawned))
    {
        // An order to die is not held off by invulnerability.
        health->SetInvulnerableBelow(0.0f, 0);
        health->Kill(killReason, nullptr, nullptr, true, IsCancelledInstantly(*entity));
        return;
    }
    if (g_World != nullptr)
    {
        // No killed event is raised here, and callers must not use the entity pointer afterwards.
        g_World->DeleteEntity(entity->GetID());
    }
}

void KillEntityGroupByCommand(const std::vector<uint32_t>& entityIds, int32_t killReason,
                              bool deleteIfUnready)
{
    // The caller may pass a list that shrinks as its members die, so the loop runs over a copy.
    const std::vector<uint32_t> ids = entityIds;
    for (const uint32_t id : ids)
    {
        // Each id is looked up at its turn, so no pointer is held across an earlier member's
        // death. A null result is skipped by KillEntityByCommand.
        KillEntityByCommand(g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr, killReason,
                            deleteIfUnready);
    }
}
