/*
 * Puts a modifier into a table of an entity, a squad or a player, and takes it out again.
 * ApplyModifierToTarget chooses the holder from the application type and the kind of target, then
 * passes on to the entity, squad or player function. That function finds the table, adds the
 * modifier and gives the receiver a record with the handle it got back. RemoveAppliedModifier
 * starts from such a record and finds its way to the holder again, so a change to the routing on
 * one side needs the same change on the other. The only state kept here is the hook that refreshes
 * production queues.
 */
#include "game/gamemod/mod/modifierapplier.h"

#include <utility>

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/squadmodifierext.h"
#include "game/gamemod/simulation/modifiers/modifier.h"

namespace
{
// Shared by all entities. While it is empty, RefreshProductionQueue falls back to
// MarkSpawnerRebuild.
ProductionQueueRefresh g_refreshProductionQueue;

// The entity's own production queue rebuilds its lists in its next step.
void MarkSpawnerRebuild(const Entity& entity)
{
    // An entity without a production queue fails the cast and is passed over.
    if (ProductionQueueExt* queue =
            ExtensionCast<ProductionQueueExt*>(GetEntityProductionQueueExt(&entity)))
    {
        queue->RequestSpawnerRebuild();
    }
}

// Both tests are needed because an index means something only within its family: 5 is general
// accuracy among weapon modifiers but the availability count among squad modifiers. Callers run
// this after they have changed the table, so an installed hook that reads the entity's modifiers
// sees the new state.
void RefreshProductionQueue(const Modifier& modifier, const Entity& entity)
{
    if (modifier.GetKindIndex() != kSpawnerEnableModifier ||
        modifier.GetTargetFamily() != Modifier::TF_Entity)
    {
        return;
    }
    if (g_refreshProductionQueue)
    {
        g_refreshProductionQueue(entity);
    }
    else
    {
        MarkSpawnerRebuild(entity);
    }
}

// The entity's table that holds the family: entity or weapon modifiers; null otherwise.
ModifierContainer* EntityTable(ModifierExt& ext, int32_t family)
{
    switch (family)
    {
        case Modifier::TF_Entity:
            return &ext.GetEntityModifiers();
        case Modifier::TF_Weapon:
            return &ext.GetWeaponModifiers();
        default:
            return nullptr;
    }
}

// The squad's table for the modifier: by family for squad modifiers, the weapon table for
// weapon modifiers; null otherwise.
ModifierContainer* SquadTable(SquadModifierExt& ext, const Modifier& modifier)
{
    // Tested before the family, so a weapon modifier on a squad goes to the weapon table whatever
    // its family says.
    if (modifier.GetApplicationType() == Modifier::AT_Weapon)
    {
        return &ext.GetWeaponModifiers();
    }
    if (modifier.GetApplicationType() != Modifier::AT_Squad)
    {
        return nullptr;
    }
    switch (modifier.GetTargetFamily())
    {
        case Modifier::TF_Entity:
            return &ext.GetEntityModifiers();
        case Modifier::TF_Squad:
            return &ext.GetSquadModifiers();
        case Modifier::TF_Weapon:
            return &ext.GetWeaponModifiers();
        case Modifier::TF_Upgrade:
            return &ext.GetUpgradeModifiers();
        default:
            return nullptr;
    }
}

// The per-blueprint map of a player-side application type; false for the player's own table
// and the types that do not go to a player.
bool BlueprintMapOf(int32_t applicationType, ModPlayer::BlueprintModifierMap& map)
{
    // The map is written only when the result is true, so callers must test the result before they
    // use it.
    switch (applicationType)
    {
        case Modifier::AT_EntityType:
            map = ModPlayer::BM_Entity;
            return true;
        case Modifier::AT_SquadType:
            map = ModPlayer::BM_Squad;
            return true;
        case Modifier::AT_Upgrade:
            map = ModPlayer::BM_Upgrade;
            return true;
        case Modifier::AT_Ability:
            map = ModPlayer::BM_Ability;
            return true;
        default:
            return false;
    }
}

// Turns an entity or squad target into its owner. This happens once, on application: the record
// then names the player, so removal goes to that same player even if the entity has changed hands
// since. Null, for want of a world or for another kind of target, means that nothing is applied.
Player* PlayerOf(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Player:
            return target.GetPlayer();
        case Target::TK_Entity:
            return g_World != nullptr ? g_World->GetPlayerFromID(target.GetEntity()->GetOwnerID())
                                      : nullptr;
        case Target::TK_Squad:
            return g_World != nullptr ? g_World->GetPlayerFromID(target.GetSquad()->GetOwnerID())
                                      : nullptr;
        default:
            return nullptr;
    }
}

// Ownership of the record passes to the receiver. The handle in it is what RemoveAppliedModifier
// later gives to the table, so it must be the one that this application returned.
void Hand(const AppliedModifierReceiver& receiver, const Target& target, const Modifier* modifier,
          uint32_t handle, int32_t duration)
{
    receiver(std::make_unique<AppliedModifier>(target, modifier, handle, duration), target);
}
}  // namespace

void SetProductionQueueRefresh(ProductionQueueRefresh refresh)
{
    g_refreshProductionQueue = std::move(refresh);
}

// A target whose kind does not suit the application type is skipped without a trace, for example a
// player target for an entity modifier. The duration is not used here, only passed on into the
// record.
void ApplyModifierToTarget(const Modifier* modifier, const Target& target,
                           const AppliedModifierReceiver& receiver, int32_t duration)
{
    if (modifier == nullptr)
    {
        return;
    }
    // Stands after the null test because the trace reads the modifier's name, and before the
    // switch so that no table has been touched yet.
    if (!receiver)
    {
        dbTracef("MOD -- modifier '%s' applied without a receiver; not applied",
                 modifier->GetName().c_str());
        return;
    }
    switch (modifier->GetApplicationType())
    {
        case Modifier::AT_Entity:
            if (target.GetKind() == Target::TK_Entity)
            {
                Entity& entity = *target.GetEntity();
                ApplyModifierToEntity(modifier, entity, receiver, duration);
                RefreshProductionQueue(*modifier, entity);
            }
            else if (target.GetKind() == Target::TK_Squad && g_World != nullptr)
            {
                // Each member gets its own table entry, handle and record: a squad of five with
                // one member not yet spawned gives four records. An ID may no longer lead to an
                // entity, hence the null test. Members that join later get nothing from this call.
                for (uint32_t id : target.GetSquad()->GetMemberIDs())
                {
                    Entity* member = g_World->GetEntityFromID(id);
                    if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
                    {
                        ApplyModifierToEntity(modifier, *member, receiver, duration);
                        RefreshProductionQueue(*modifier, *member);
                    }
                }
            }
            break;
        case Modifier::AT_Weapon:
            if (target.GetKind() == Target::TK_Entity)
            {
                ApplyModifierToEntity(modifier, *target.GetEntity(), receiver, duration);
            }
            else if (target.GetKind() == Target::TK_Squad)
            {
                // One entry is enough for the whole squad, because the weapon value functions read
                // the squad's weapon table for each member.
                ApplyModifierToSquad(modifier, *target.GetSquad(), receiver, duration);
            }
            break;
        case Modifier::AT_Squad:
            if (target.GetKind() == Target::TK_Squad)
            {
                ApplyModifierToSquad(modifier, *target.GetSquad(), receiver, duration);
            }
            break;
        case Modifier::AT_EntityType:
        case Modifier::AT_Player:
        case Modifier::AT_SquadType:
        case Modifier::AT_Upgrade:
        case Modifier::AT_Ability:
            // These types all end in a player's tables; an entity or squad target only serves to
            // find the owner.
            if (Player* player = PlayerOf(target))
            {
                ApplyModifierToPlayer(modifier, *player, receiver, duration);
            }
            break;
        default:
            break;
    }
}

// Refreshing the production queue is left to the caller; ApplyModifierToTarget does it right after
// this returns.
void ApplyModifierToEntity(const Modifier* modifier, Entity& entity,
                           const AppliedModifierReceiver& receiver, int32_t duration)
{
    ModifierExt* ext = GetEntityModifierExt(&entity);
    // The table is null when the entity has no modifier extension, when there is no modifier, or
    // when the family is neither entity nor weapon. The modifier is tested before its family is
    // read.
    ModifierContainer* table = ext != nullptr && modifier != nullptr
                                   ? EntityTable(*ext, modifier->GetTargetFamily())
                                   : nullptr;
    // The receiver is tested again because this function can be called directly, and it must be
    // known before AddModifier changes the table.
    if (table == nullptr || !receiver)
    {
        return;
    }
    Target target;
    // The record names this entity even when the modifier was aimed at its squad, so that removal
    // finds the table of this one member.
    target.SetEntity(entity);
    // AddModifier runs while the arguments are evaluated, so the table already holds the modifier
    // when the receiver is called.
    Hand(receiver, target, modifier, table->AddModifier(modifier), duration);
}

void ApplyModifierToSquad(const Modifier* modifier, Squad& squad,
                          const AppliedModifierReceiver& receiver, int32_t duration)
{
    SquadModifierExt* ext = GetSquadModifierExt(&squad);
    ModifierContainer* table =
        ext != nullptr && modifier != nullptr ? SquadTable(*ext, *modifier) : nullptr;
    // As for an entity, every reason to refuse is settled before the table changes.
    if (table == nullptr || !receiver)
    {
        return;
    }
    Target target;
    target.SetSquad(squad);
    Hand(receiver, target, modifier, table->AddModifier(modifier), duration);
}

void ApplyModifierToPlayer(const Modifier* modifier, Player& player,
                           const AppliedModifierReceiver& receiver, int32_t duration)
{
    // Only a ModPlayer has the tables used below; another sort of Player gets nothing and no
    // record.
    auto* modPlayer = dynamic_cast<ModPlayer*>(&player);
    if (modPlayer == nullptr || modifier == nullptr || !receiver)
    {
        return;
    }
    Target target;
    target.SetPlayer(player);
    ModPlayer::BlueprintModifierMap map{};
    if (modifier->GetApplicationType() == Modifier::AT_Player)
    {
        Hand(receiver, target, modifier, modPlayer->ApplyPlayerModifier(modifier), duration);
    }
    else if (BlueprintMapOf(modifier->GetApplicationType(), map))
    {
        const int32_t typeID = modifier->GetTargetID();
        // A target ID of -1 names no blueprint. It has to be caught before the cast, which would
        // turn it into 4294967295 and use that as a blueprint ID.
        if (typeID == -1)
        {
            return;
        }
        const uint32_t handle =
            modPlayer->ApplyBlueprintModifier(map, modifier, static_cast<uint32_t>(typeID));
        Hand(receiver, target, modifier, handle, duration);
    }
}

void RemoveAppliedModifier(const AppliedModifier& record)
{
    const Modifier* modifier = record.GetModifier();
    const Target& target = record.GetTarget();
    const Target::Kind kind = target.GetKind();
    // A record without a validator is passed over. One whose target is empty or invalid is still
    // handled if it can give an entity of its own.
    if (record.GetValidator() == nullptr || modifier == nullptr ||
        ((kind == Target::TK_None || kind == Target::TK_Invalid) && record.GetEntity() == nullptr))
    {
        return;
    }
    // The record's own entity comes before the one in the target. The result may be null;
    // GetEntityModifierExt then returns null as well, so the entity is dereferenced further down
    // only when it exists.
    const Entity* entity = record.GetEntity() != nullptr
                               ? record.GetEntity()
                               : (kind == Target::TK_Entity ? target.GetEntity() : nullptr);
    ModPlayer::BlueprintModifierMap map{};
    switch (modifier->GetApplicationType())
    {
        case Modifier::AT_Entity:
            if (ModifierExt* ext = GetEntityModifierExt(entity))
            {
                if (ModifierContainer* table = EntityTable(*ext, modifier->GetTargetFamily()))
                {
                    table->RemoveModifier(record.GetHandle(), modifier);
                    // The refresh follows the removal, since taking the modifier away changes the
                    // spawners just as adding it does.
                    RefreshProductionQueue(*modifier, *entity);
                }
            }
            break;
        case Modifier::AT_Squad:
            if (SquadModifierExt* ext = GetSquadModifierExt(target.GetSquad()))
            {
                if (ModifierContainer* table = SquadTable(*ext, *modifier))
                {
                    table->RemoveModifier(record.GetHandle(), modifier);
                }
            }
            break;
        case Modifier::AT_Weapon:
            // A weapon modifier can sit with a squad or with a single entity, so the kind of
            // target decides whose extension is asked to give up the handle.
            if (kind == Target::TK_Squad)
            {
                if (SquadModifierExt* ext = GetSquadModifierExt(target.GetSquad()))
                {
                    ext->GetWeaponModifiers().RemoveModifier(record.GetHandle(), modifier);
                }
            }
            else if (ModifierExt* ext = GetEntityModifierExt(record.GetEntity()))
            {
                ext->GetWeaponModifiers().RemoveModifier(record.GetHandle(), modifier);
            }
            break;
        case Modifier::AT_Player:
            if (auto* player = dynamic_cast<ModPlayer*>(target.GetPlayer()))
            {
                player->RemovePlayerModifier(modifier, record.GetHandle());
            }
            break;
        default:
            // The map and the type ID are worked out from the modifier again, because the record
            // is built without them. They must come out as they did in ApplyModifierToPlayer,
            // including the refusal of -1, which was never applied.
            if (BlueprintMapOf(modifier->GetApplicationType(), map))
            {
                auto* player = dynamic_cast<ModPlayer*>(target.GetPlayer());
                const int32_t typeID = modifier->GetTargetID();
                if (player != nullptr && typeID != -1)
                {
                    player->RemoveBlueprintModifier(map, modifier, static_cast<uint32_t>(typeID),
                                                    record.GetHandle());
                }
            }
            break;
    }
}
