/*
 * Works out what one damage action does to each victim and passes it on as a damage record. Load
 * and PostLoadValidate prepare the blueprint values, the latter turning the gib chance into a
 * threshold that the death draw relies on. Execute sends an entity, or the members of a squad one
 * by one, to DamageEntity. There the amounts are scaled or replaced according to the application
 * type, the attacker is settled, a death kind is drawn and the record is applied.
 */
#include "game/gamemod/simulation/actions/damageaction.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/hitdamagerecord.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/projectileext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/levelmodifier.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace
{
constexpr size_t kMaxTextLength = 256;
const FourLetterID kDeathDraw("DINT");

// The index of the name among `names` ignoring case; -1 for none.
int32_t IndexOf(const std::string& text, const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (strcasecmp(text.c_str(), names[i]) == 0)
        {
            return i;
        }
    }
    return -1;
}

// The combat behaviour of the entity's squad's blueprint; null without one.
const SquadCombatBehaviourExtInfo* CombatBehaviourOf(const Entity& entity)
{
    // An entity outside a squad carries InvalidID, and the lookup needs a world; either one
    // missing ends in null here.
    const Squad* squad = g_World != nullptr && entity.GetSquadID() != Squad::InvalidID
                             ? g_World->GetSquadFromID(entity.GetSquadID())
                             : nullptr;
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    // The group type is checked before the query, so a squad with another type of blueprint counts
    // as having no combat behaviour.
    return blueprint != nullptr && blueprint->GetType() == SquadCombatBehaviourExtInfo::kGroupType
               ? Query<SquadCombatBehaviourExtInfo>(*blueprint)
               : nullptr;
}
}  // namespace

int32_t DamageAction::ReadApplicationType(const AttributesInterface& attributes)
{
    // The position in this list is returned as the ApplicationType, so the order has to match the
    // enum: "set_hp_damage" is at index 2, AT_SetHpDamage.
    static const char* const kApplicationTypes[] = {"simulate_weapon_hit", "apply_damage",
                                                    "set_hp_damage"};
    std::string text;
    prop::GetStringWithDefault(attributes, "application_type", "apply_damage", kMaxTextLength,
                               text);
    const int32_t type = IndexOf(text, kApplicationTypes, 3);
    if (type < 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Invalid damage_action_application_type");
        return AT_ApplyDamage;
    }
    return type;
}

// Content errors are logged and replaced by defaults, so loading always succeeds. The extreme
// kills and the death chances are read from nested tables, and each EnterTable needs its
// LeaveTable before the next key of the action is read.
bool DamageAction::Load(AttributesInterface& attributes)
{
    // In the order of LevelingWeaponType, since the index found is stored as the enum value.
    static const char* const kWeaponTypes[] = {"range", "melee", "unapplicable"};
    prop::GetBoolWithDefault(attributes, "show_health_kicker", false, showHealthKicker);
    prop::GetFloatWithDefault(attributes, "damage", -100000.0f, 100000.0f, 0.0f, damage);
    prop::GetFloatWithDefault(attributes, "courage_damage", -100000.0f, 100000.0f, 0.0f,
                              courageDamage);
    prop::GetBoolWithDefault(attributes, "percentage", false, percentage);
    applicationType = ReadApplicationType(attributes);
    std::string text;
    damageType = prop::GetPropertyBagGroup(attributes, "damage_type", BGT_WeaponDamage);
    prop::GetStringWithDefault(attributes, "leveling_weapon_type_damage", "unapplicable",
                               kMaxTextLength, text);
    levelingWeaponType = IndexOf(text, kWeaponTypes, 3);
    if (levelingWeaponType < 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Unknown leveling extension weapon type modifier");
        levelingWeaponType = LW_Unapplicable;
    }
    // A missing table still gets a frame, which LeaveTable closes.
    if (attributes.EnterTable("death_type"))
    {
        prop::GetFloatWithDefault(attributes, "ragdoll", 0.0f, 1.0f, 0.0f, ragdollChance);
        // Holds the plain chance for now; PostLoadValidate makes it cumulative.
        prop::GetFloatWithDefault(attributes, "gibbing", 0.0f, 1.0f, 0.0f, gibThreshold);
    }
    attributes.LeaveTable();
    attributes.EnterTable("extreme_kills");
    extremeKills = ExtremeDeathExtInfo::ReadKillChoices(attributes);
    attributes.LeaveTable();
    return true;
}

// Has to run after Load, and once for each load: a second pass would add the ragdoll chance to
// gibThreshold again. A missing damage bag is an error only for simulated weapon hits, and even
// then the action stays loaded with a null damageBag.
bool DamageAction::PostLoadValidate(const PropertyBagGroup& group)
{
    damageBag = damageType != nullptr ? RequireWeaponDamageBag(*damageType) : nullptr;
    if (damageBag == nullptr && applicationType == AT_SimulateWeaponHit)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "Invalid damage_type for damage_action");
    }
    const float sum = ragdollChance + gibThreshold;
    // Scaling keeps the ratio of the two: 0.9 ragdoll and 0.6 gibbing sum to 1.5 and become 0.6
    // and 0.4.
    if (sum > 1.0f)
    {
        ragdollChance /= sum;
        gibThreshold /= sum;
    }
    // Comes after the scaling, which needs the separate chances. Ragdoll 0.2 and gibbing 0.3 give
    // a threshold of 0.5, so a single draw can decide between all three kinds.
    gibThreshold += ragdollChance;
    return true;
}

void DamageAction::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(damageType);
}

int32_t DamageAction::DeathKindOf(float draw) const
{
    // Ragdoll is tested first because its range also lies below the gib threshold. With 0.2 and
    // 0.5, a draw of 0.1 gives ragdoll, 0.4 gib and 0.7 a normal death.
    return draw < ragdollChance ? DK_Ragdoll : draw < gibThreshold ? DK_Gib : DK_Normal;
}

// The order of steps matters: percentages become amounts first, then either the weapon modifiers
// or the set-hit-points calculation apply, then the victim's received-damage multiplier. The
// attacker is settled before the record is applied.
void DamageAction::DamageEntity(Entity* victim, const ConstOwnerPointer& owner) const
{
    if (victim == nullptr || !IsEntityAliveAndSpawned(victim) || IsEntityUnconscious(victim))
    {
        return;
    }
    EntityController* controller = victim->GetController();
    auto* health =
        controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health)) : nullptr;
    float hit = damage;
    float courage = courageDamage;
    // Here damage is a fraction of maximum health, not a number out of 100: 0.25 on a maximum of
    // 200 is a hit of 50. Courage damage is likewise a fraction of the squad's starting courage,
    // and stays as written when the squad has no combat behaviour.
    if (percentage && health != nullptr)
    {
        const float cached = health->GetCachedMaxHealth();
        // The cached maximum is preferred; the marker value means there is none yet and must not
        // be used as a health.
        hit *= cached == HealthExt::kMaxHealthNotCached ? health->GetMaxHealth() : cached;
        if (const SquadCombatBehaviourExtInfo* behaviour = CombatBehaviourOf(*victim))
        {
            courage *= behaviour->startingCourage;
        }
    }
    const bool ownerValid = IsOwnerValid(owner);
    if (applicationType == AT_SimulateWeaponHit && levelingWeaponType != LW_Unapplicable &&
        ownerValid)
    {
        // The owner's weapon-kind damage modifiers (a weapon-kind hit never heals), then its
        // level's melee or ranged damage multiplier.
        const bool melee = levelingWeaponType == LW_Melee;
        const int32_t kind = melee ? WeaponRecord::WK_Melee : WeaponRecord::WK_Ranged;
        const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
        // A squad owner takes precedence over an entity, so only one of the two modifiers is
        // applied.
        if (const Squad* squad = owner.GetSquad())
        {
            hit = modifiers.ModifySquadWeaponDamage(squad, kind, hit);
        }
        else if (const Entity* entity = owner.GetEntity())
        {
            hit = modifiers.ModifyEntityWeaponDamage(kind, hit, entity);
        }
        // Clamped before the level multiplier, so a hit of -10 becomes 0 and stays 0.
        hit = std::max(hit, 0.0f);
        hit *= GetEntityLevelModifier(owner.GetEntity(), melee);
    }
    else if (applicationType == AT_SetHpDamage && health != nullptr)
    {
        // Chooses the hit that leaves the victim at its maximum minus the given damage, whatever
        // it has lost already. With damage 40 and maximum 100, a victim at 80 gets a hit of 20 and
        // one at 50 gets -10; both amounts lead to 60. With percentage set, the damage has already
        // been turned into hit points above.
        hit = health->GetHealth() - health->GetMaxHealth() + hit;
        courage = 0.0f;
    }
    // The health chain records its attacker, so the world's own (mutable) entity is handed on.
    Entity* attacker = ownerValid ? owner.GetEntity() : nullptr;
    HitDamageRecord record = BuildDamageRecord(
        damageBag, hit, courage, applicationType == AT_SimulateWeaponHit, attacker, extremeKills);
    // Setting hit points is exempt because a multiplier would miss the health aimed at. A victim
    // without a valid owning player is not scaled either, and courage damage is left alone.
    if (applicationType != AT_SetHpDamage && Player::IsValidID(victim->GetOwnerID()))
    {
        record.damage *=
            ModMatchRules::Instance().GetDamageReceivedMultiplier(victim->GetOwnerID());
    }
    if (health != nullptr && ownerValid)
    {
        // Marked even when the valid owner yields no entity to name as attacker; the last attacker
        // then stays unchanged.
        health->MarkAttackedNow();
        if (attacker != nullptr)
        {
            // A projectile's hit is the shooter's.
            const ProjectileExt* projectile = ProjectileExt::Of(*attacker);
            if (Entity* shooter = projectile != nullptr ? projectile->GetShooter() : nullptr)
            {
                attacker = shooter;
            }
            health->SetLastAttacker(attacker);
        }
    }
    // The record was built with the owner's own entity, so it is updated here in case a projectile
    // was replaced by its shooter.
    record.attacker = attacker;
    // Drawn for each victim that passes the check at the top, before it is known whether the hit
    // kills, so the number of draws does not depend on the outcome. Without a world the draw is 0,
    // which gives ragdoll whenever its chance is above 0.
    const float draw = g_World != nullptr ? g_World->GetRand(kDeathDraw) : 0.0f;
    const float dealt = ApplyDamageRecord(record, *victim, DeathKindOf(draw));
    if (showHealthKicker)
    {
        if (GameEventSys* events = GameEventSys::Instance())
        {
            // Reports the amount ApplyDamageRecord returned, not the hit that was asked for. The
            // player is null when there is no owner.
            events->SendEvent(DamageKickerEvent(
                owner.GetKind() != OwnerPointer::OP_None ? owner.GetOwningPlayer() : nullptr,
                victim->GetID(), dealt));
        }
    }
}

std::unique_ptr<Action> DamageAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                              const ActionExecuteContext&) const
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            DamageEntity(target.GetEntity(), owner);
            break;
        case Target::TK_Squad:
            // DamageEntity checks each member as its turn comes, so one that has died or fallen
            // unconscious since the loop began is skipped and draws nothing.
            for (Entity* member : GetSquadMembers(target.GetSquad(), false))
            {
                DamageEntity(member, owner);
            }
            break;
        default:
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  "DamageAction invalid target error",
                                  "DamageAction applied to an invalid target, probably applying "
                                  "more than one DamageAction on a target that died from the "
                                  "first one.");
            break;
    }
    return nullptr;
}

// Goes through Execute with a default-built owner, so the result names no acting entity or squad.
// The context makes no difference, as Execute does not use it.
std::unique_ptr<Action> DamageAction::ExecuteOnTarget(const Target& target) const
{
    return Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
}
