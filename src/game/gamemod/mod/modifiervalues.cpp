/*
 * Works out modified values by gathering table entries into one ModifierSum and applying the
 * totals once at the end. The Visit helpers decide which holders count and in which order; the
 * public functions on top of them collect either totals, for values, or enable counts, for yes or
 * no questions. ModifyEntityValue also keeps its totals in the entity's DerivedValueCache, so code
 * that changes an entry must see to it that the kept totals are dropped.
 */
#include "game/gamemod/mod/modifiervalues.h"

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/derivedvaluecache.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/extensions/modifierext.h"
#include "game/gamemod/simulation/extensions/squadmodifierext.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/weapon/weapon.h"

namespace
{
// Null stands for no world, no owner, or an owner that is not a ModPlayer; the visitors then leave
// out the player's share and go on with the other holders.
const ModPlayer* OwnerOf(uint32_t ownerID)
{
    if (g_World == nullptr || ownerID == Player::InvalidID)
    {
        return nullptr;
    }
    return ExtensionCast<const ModPlayer*>(
        static_cast<const Player*>(g_World->GetPlayerFromID(ownerID)));
}

// An object without a blueprint is looked up under ID 0.
uint32_t BlueprintID(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetID() : 0;
}

// The entity's entries of one entity-modifier index, in the order the rule reads them.
template <typename Visit>
void VisitEntityEntries(const Entity* entity, uint32_t index, bool includeDisabled, Visit visit)
{
    if (entity == nullptr)
    {
        return;
    }
    if (const ModPlayer* owner = OwnerOf(entity->GetOwnerID()))
    {
        visit(owner->GetBlueprintModifier(ModPlayer::BM_Entity, BlueprintID(entity->GetBlueprint()),
                                          index));
    }
    // The includeDisabled choice reaches only the entity's own extension; the squad's is always
    // fetched in the ordinary way.
    if (const ModifierExt* ext = GetEntityModifierExt(entity, includeDisabled))
    {
        visit(ext->GetEntityModifiers().GetEntry(index));
    }
    if (const SquadModifierExt* ext = GetSquadModifierExt(GetEntitySquad(*entity)))
    {
        visit(ext->GetEntityModifiers().GetEntry(index));
    }
}

// Reads the squad table of the extension, which concerns the squad as a whole. The entity table
// beside it is meant for the members and is read in VisitEntityEntries.
template <typename Visit>
void VisitSquadEntries(const Squad* squad, uint32_t index, Visit visit)
{
    if (squad == nullptr)
    {
        return;
    }
    if (const ModPlayer* owner = OwnerOf(squad->GetOwnerID()))
    {
        visit(owner->GetBlueprintModifier(ModPlayer::BM_Squad, BlueprintID(squad->GetBlueprint()),
                                          index));
    }
    if (const SquadModifierExt* ext = GetSquadModifierExt(squad))
    {
        visit(ext->GetSquadModifiers().GetEntry(index));
    }
}

// Works from a blueprint ID alone, so it can price or count something that does not exist yet;
// modifiers held by a single entity or squad play no part. With an addition of 20 and a multiplier
// of 1.5, a value of 100 becomes (100 + 20) x 1.5 = 180.
float ModifyWithPlayerTable(const Player* player, ModPlayer::BlueprintModifierMap map,
                            uint32_t blueprintID, uint32_t index, float value)
{
    const auto* modPlayer = ExtensionCast<const ModPlayer*>(player);
    if (modPlayer == nullptr)
    {
        return value;
    }
    ModifierSum sum;
    sum.Add(modPlayer->GetBlueprintModifier(map, blueprintID, index));
    return sum.Apply(value);
}

constexpr uint32_t kDamageWeaponModifier = 7;
constexpr uint32_t kAvailabilityCountSquadModifier = 5;

// The weapon tables that hold for the entity: its ModifierExt's, then its squad's.
template <typename Visit>
void VisitEntityWeaponTables(const Entity* entity, Visit visit)
{
    if (const ModifierExt* ext = GetEntityModifierExt(entity))
    {
        visit(ext->GetWeaponModifiers());
    }
    // GetEntityModifierExt accepts null, but GetEntitySquad needs a real entity, hence the
    // separate test.
    if (entity != nullptr)
    {
        if (const SquadModifierExt* ext = GetSquadModifierExt(GetEntitySquad(*entity)))
        {
            visit(ext->GetWeaponModifiers());
        }
    }
}

// The two modes differ only at a sum of exactly 0, which passes with allowZero alone; 1 passes in
// both and -1 in neither.
bool IsEnabled(float enableCount, bool allowZero)
{
    return allowZero ? enableCount >= 0.0f : enableCount > 0.0f;
}
}  // namespace

// The entity is const, yet the extension comes back writable, because applying and removing
// modifiers use this same lookup.
ModifierExt* GetEntityModifierExt(const Entity* entity, bool includeDisabled)
{
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    if (controller == nullptr)
    {
        return nullptr;
    }
    return ExtensionCast<ModifierExt*>(includeDisabled ? controller->QIDisabled(EXTID_Modifier)
                                                       : controller->QI(EXTID_Modifier));
}

SquadModifierExt* GetSquadModifierExt(const Squad* squad)
{
    SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<SquadModifierExt*>(controller->QI(SEXTID_Modifier))
                                 : nullptr;
}

float ModifyEntityValue(float value, const Entity* entity, uint32_t index, bool includeDisabled)
{
    ModifierSum sum;
    const auto add = [&sum](const ModifierEntry& entry) { sum.Add(entry); };
    // Neither case may use the kept totals. Without an entity there is nowhere to keep them, and
    // the cache is keyed by index alone, so a sum that includes a disabled extension would be
    // mistaken for the ordinary one.
    if (entity == nullptr || includeDisabled)
    {
        VisitEntityEntries(entity, index, includeDisabled, add);
        return sum.Apply(value);
    }
    // The sum of the entity's entries of one index is asked many times a step (speeds, health,
    // sight) and changes only with the entries: it is kept with the entity (under the index)
    // until a modifier or what the entries are found through changes.
    const DerivedValueCache& kept = entity->GetDerivedValues();
    // These four decide which holders are found: the world, the blueprint, the owner and the
    // squad. An entity that changes owner or squad asks with a different context, so totals kept
    // under the old one must not be used for it. A new kind of holder would have to be added here
    // too.
    const DerivedValueCache::Context context{g_World, entity->GetBlueprint(), entity->GetOwnerID(),
                                             entity->GetSquadID()};
    DerivedValueCache::Pair totals;
    if (kept.Find(index, context, totals))
    {
        sum.addition = totals.first;
        sum.multiplier = totals.second;
        return sum.Apply(value);
    }
    VisitEntityEntries(entity, index, false, add);
    // The totals are kept rather than the result, because callers may bring different values for
    // one index: with an addition of 20 and a multiplier of 1.5, 100 gives 180 and 50 gives 105.
    kept.Store(index, context, DerivedValueCache::Pair{sum.addition, sum.multiplier});
    return sum.Apply(value);
}

float ModifySquadValue(float value, const Squad* squad, uint32_t index)
{
    ModifierSum sum;
    VisitSquadEntries(squad, index, [&sum](const ModifierEntry& entry) { sum.Add(entry); });
    return sum.Apply(value);
}

float ModifySquadMaxHealth(float value, const Squad* squad)
{
    constexpr uint32_t kHealthMaximum = 0;  // health_maximum_modifier
    ModifierSum sum;
    if (squad != nullptr)
    {
        if (const ModPlayer* owner = OwnerOf(squad->GetOwnerID()))
        {
            // Here the owner's entity map is asked with the squad's blueprint ID, and below the
            // extension's entity table is read. VisitSquadEntries reads the squad counterparts of
            // both, so it cannot stand in for this.
            sum.Add(owner->GetBlueprintModifier(
                ModPlayer::BM_Entity, BlueprintID(squad->GetBlueprint()), kHealthMaximum));
        }
        if (const SquadModifierExt* ext = GetSquadModifierExt(squad))
        {
            sum.Add(ext->GetEntityModifiers().GetEntry(kHealthMaximum));
        }
    }
    return sum.Apply(value);
}

float ModifySquadBlueprintValue(const Player* player, uint32_t squadBlueprintID, uint32_t index,
                                float value)
{
    return ModifyWithPlayerTable(player, ModPlayer::BM_Squad, squadBlueprintID, index, value);
}

void AccumulateWeaponModifier(const ModifierContainer& table, uint32_t index, int32_t kind,
                              ModifierSum& sum)
{
    // A gated index asked for the wrong kind returns before anything is added: 15 for a melee
    // weapon leaves the sum as it was.
    switch (index)
    {
        case 14:
        case 24:
        case 26:
            if (kind != WK_Melee)
            {
                return;
            }
            break;
        case 15:
        case 25:
        case 27:
            if (kind != WK_Ranged)
            {
                return;
            }
            break;
        case 16:
            if (kind != WK_Projectile)
            {
                return;
            }
            break;
        default:
            break;
    }
    sum.Add(table.GetEntry(index));

    // Stays -1 when no second entry belongs to the index; 0 would be a valid entry. The companion
    // is read straight from the table, without the gates, because the choice by kind has already
    // been made. Index 5 for a ranged weapon adds entries 5 and 25, for a projectile weapon only
    // entry 5.
    int32_t companion = -1;
    switch (index)
    {
        case 7:  // general damage: the kind's damage
            companion = kind == WK_Melee        ? 14
                        : kind == WK_Ranged     ? 15
                        : kind == WK_Projectile ? 16
                                                : -1;
            break;
        case 5:  // general accuracy
            companion = kind == WK_Melee ? 24 : kind == WK_Ranged ? 25 : -1;
            break;
        case 6:  // general lifesteal
            companion = kind == WK_Melee ? 26 : kind == WK_Ranged ? 27 : -1;
            break;
        // Holds for every weapon kind and in one direction only: asking for 23 brings in entry 1,
        // but asking for 1 does not bring in 23.
        case 23:  // the maximum range follows the range
            companion = 1;
            break;
        default:
            break;
    }
    if (companion >= 0)
    {
        sum.Add(table.GetEntry(static_cast<size_t>(companion)));
    }
}

// All tables feed one sum, so the totals are limited and applied once and not per table. The gates
// and companions do work per table: index 7 for a ranged weapon reads entries 7 and 15 from the
// weapon, the entity and the squad, six in all when each table exists.
float ModifyWeaponValue(const ModifierContainer* weaponTable, int32_t kind, float value,
                        const Entity* entity, uint32_t index)
{
    ModifierSum sum;
    if (weaponTable != nullptr)
    {
        AccumulateWeaponModifier(*weaponTable, index, kind, sum);
    }
    VisitEntityWeaponTables(entity, [&](const ModifierContainer& table)
                            { AccumulateWeaponModifier(table, index, kind, sum); });
    return sum.Apply(value);
}

// With neither a weapon nor a blueprint the answer is ranged, so the entries gated to ranged
// weapons then count.
int32_t GetWeaponKind(const Weapon* weapon, const WeaponBag* blueprint)
{
    if (weapon != nullptr)
    {
        return weapon->GetWeaponKind();
    }
    return blueprint != nullptr ? blueprint->GetWeaponKind() : WK_Ranged;
}

float ModifyWeaponValue(const Weapon* weapon, const WeaponBag* blueprint, float value,
                        const Entity* entity, uint32_t index)
{
    return ModifyWeaponValue(weapon != nullptr ? &weapon->GetModifiers() : nullptr,
                             GetWeaponKind(weapon, blueprint), value, entity, index);
}

float ModifyEntityWeaponDamage(int32_t kind, float value, const Entity* entity)
{
    // Passing no weapon table leaves out modifiers that sit on one particular weapon.
    return ModifyWeaponValue(nullptr, kind, value, entity, kDamageWeaponModifier);
}

// No entity is involved, so modifiers held by single members do not count. A squad that is null or
// has no extension leaves the sum neutral.
float ModifySquadWeaponDamage(const Squad* squad, int32_t kind, float value)
{
    ModifierSum sum;
    if (const SquadModifierExt* ext = GetSquadModifierExt(squad))
    {
        AccumulateWeaponModifier(ext->GetWeaponModifiers(), kDamageWeaponModifier, kind, sum);
    }
    return sum.Apply(value);
}

// Adds up raw counts and leaves the verdict to the caller. A null entity is allowed; then only the
// weapon's own table counts.
float GetWeaponModifierEnableCount(const ModifierContainer* weaponTable, uint32_t index,
                                   const Entity* entity)
{
    float count = 0.0f;
    if (weaponTable != nullptr)
    {
        count += weaponTable->GetEntry(index).enableCount;
    }
    VisitEntityWeaponTables(entity, [&](const ModifierContainer& table)
                            { count += table.GetEntry(index).enableCount; });
    return count;
}

float ModifySquadAvailabilityCount(const Player* player, uint32_t squadBlueprintID, float value)
{
    return ModifySquadBlueprintValue(player, squadBlueprintID, kAvailabilityCountSquadModifier,
                                     value);
}

float ModifyPlayerValue(const Player* player, uint32_t index, float value)
{
    // The index is cast as it stands, without a range check, so the caller must pass a value of
    // ModPlayer::PlayerModifier.
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer != nullptr
               ? modPlayer->ModifyPlayerValue(static_cast<ModPlayer::PlayerModifier>(index), value)
               : value;
}

// Despite the general name of the index, the table is the one for entity blueprints; squads,
// upgrades and abilities each have a map of their own.
float ModifyPlayerProductionCost(const Player* player, uint32_t blueprintID, uint32_t index,
                                 float value)
{
    return ModifyWithPlayerTable(player, ModPlayer::BM_Entity, blueprintID, index, value);
}

float ModifyPlayerUpgradeCost(const Player* player, uint32_t upgradeID, uint32_t index, float value)
{
    return ModifyWithPlayerTable(player, ModPlayer::BM_Upgrade, upgradeID, index, value);
}

float ModifyPlayerAbilityCost(const Player* player, uint32_t abilityID, uint32_t index, float value)
{
    return ModifyWithPlayerTable(player, ModPlayer::BM_Ability, abilityID, index, value);
}

float ModifySquadUpgradeCost(const Squad* squad, uint32_t index, float value)
{
    ModifierSum sum;
    if (const SquadModifierExt* ext = GetSquadModifierExt(squad))
    {
        sum.Add(ext->GetUpgradeModifiers().GetEntry(index));
    }
    return sum.Apply(value);
}

// Reads the entries afresh on each call, because the cache behind ModifyEntityValue keeps
// additions and multipliers but no enable counts. A null entity gives a count of 0, so the answer
// is then the value of allowZero.
bool IsEntityModifierEnabled(const Entity* entity, uint32_t index, bool allowZero)
{
    float count = 0.0f;
    VisitEntityEntries(entity, index, false,
                       [&count](const ModifierEntry& entry) { count += entry.enableCount; });
    return IsEnabled(count, allowZero);
}

// A null squad likewise counts 0 and answers with allowZero.
bool IsSquadModifierEnabled(const Squad* squad, uint32_t index, bool allowZero)
{
    float count = 0.0f;
    VisitSquadEntries(squad, index,
                      [&count](const ModifierEntry& entry) { count += entry.enableCount; });
    return IsEnabled(count, allowZero);
}
