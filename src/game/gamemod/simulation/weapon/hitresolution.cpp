/*
 * Works out what one attack does to one target and then carries it out. ResolveHit turns a
 * HitRequest into a HitResult (damage, courage damage, hit, kill and the manner of death) while
 * leaving the target as it is; ApplyHit later takes that result and changes health, runs actions
 * and sends events. The weapon and blueprint wrappers fill in the request, and ResolveActionHit
 * builds a result for damage that comes from an action. Inside ResolveHit the order matters:
 * damage must be final before the kill test, and the kill test comes before the choice of an
 * extreme or sync kill. Chances are drawn from the shared g_World generator, so adding, dropping
 * or reordering a draw shifts the later ones.
 */
#include "game/gamemod/simulation/weapon/hitresolution.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/math/shapes.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/synckillinfo.h"
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/extremedeath.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/synckillextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/queries/wargearrecord.h"
#include "game/gamemod/simulation/weapon/levelmodifier.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// Weapon modifier indices
constexpr uint32_t kAccuracyWeapon = 5;
constexpr uint32_t kLifesteal = 6;
constexpr uint32_t kDamageWeapon = kDamageWeaponModifier;
constexpr uint32_t kArmourPenetration = kArmourPenetrationModifier;
constexpr uint32_t kCourageDamageWeapon = 11;
// An armour class of this value means the type has no class factor, and ResolveHit then skips that
// lookup.
constexpr uint32_t kNoArmourModifier = 31;
// Entity and squad modifier indices
constexpr uint32_t kReceivedAccuracy = 17;
constexpr uint32_t kReceivedDamage = 18;
constexpr uint32_t kReceivedDamageMelee = 19;
constexpr uint32_t kReceivedDamageRanged = 20;
constexpr uint32_t kReceivedCourageDamage = 1;
// How recently a target in melee must have fought for a ranged shot to take its melee factor.
constexpr int32_t kInMeleeEngagedTicks = 50;

const BlueprintCostModifiers& Modifiers()
{
    return BlueprintCostModifiers::Instance();
}

// The live weapon's kind wins over the blueprint's; with neither at hand the attack counts as
// ranged.
int32_t KindOf(const Weapon* weapon, const WeaponBag* bag)
{
    if (weapon != nullptr)
    {
        return weapon->GetWeaponKind();
    }
    return bag != nullptr ? bag->GetWeaponKind() : WeaponRecord::WK_Ranged;
}

float WeaponValue(const Weapon* weapon, const WeaponBag* bag, const Entity* attacker, float value,
                  uint32_t index)
{
    return ModifyWeaponBlueprintValue(weapon, bag, attacker, value, index);
}

const PropertyBagGroup* BlueprintOf(const Entity* entity)
{
    return entity != nullptr ? entity->GetBlueprint() : nullptr;
}

const HealthExtInfo* QueryHealthExtInfoOrNull(const PropertyBagGroup* group)
{
    return group != nullptr ? QueryHealthExtInfo(*group) : nullptr;
}

// The special-attack chance in percent of a melee attacker against the target.
float ComputeSpecialAttackChance(const Entity& attacker, const Entity& target)
{
    const CombatExt* combat = CombatExt::Of(attacker);
    // Without a combat extension the override is -1, which fails the range test below and so means
    // "no override". A value from 0 to 1 is a fraction and replaces the whole calculation: 0.25
    // returns 25.
    const float override = combat != nullptr ? combat->GetSpecialAttackChanceOverride() : -1.0f;
    if (override >= 0.0f && override <= 1.0f)
    {
        return override * 100.0f;
    }
    const PropertyBagGroup* blueprint = target.GetBlueprint();
    const bool targetMelee = blueprint != nullptr && Query<MeleeExtInfo>(*blueprint) != nullptr;
    // The sum is kept in percentage points. A target with no melee blueprint starts at 10, and one
    // that moves outside of melee gains another 10.
    float c = targetMelee ? 0.0f : 10.0f;
    const CombatExt* targetCombat = CombatExt::Of(target);
    if (IsEntityMoving(&target) && (targetCombat == nullptr || !targetCombat->IsInMelee()))
    {
        c += 10.0f;
    }
    const ModTuning::CombatInfo* tuning = GetCombatInfo();
    const float base = tuning != nullptr ? tuning->specialAttackBaseChance : 0.1f;
    const float higher = tuning != nullptr ? tuning->specialAttackDeltaIfHigher : 0.005f;
    const float lower = tuning != nullptr ? tuning->specialAttackDeltaIfLower : 0.005f;
    // Skill is whatever the modifiers make of 0, cut to a whole number, so a skill of 3.9 counts
    // as 3.
    const float skillAttacker = std::trunc(
        BlueprintCostModifiers::Instance().ModifyEntityValue(0.0f, &attacker, kSkillMeleeModifier));
    const float skillTarget = std::trunc(
        BlueprintCostModifiers::Instance().ModifyEntityValue(0.0f, &target, kSkillMeleeModifier));
    c += base * 100.0f;
    // The step depends on who is better. With the fallback of 0.005, skills 6 against 2 add 4 *
    // 0.005 * 100 = 2 points; 2 against 6 take 2 points away. Equal skills add nothing, whichever
    // step is chosen.
    c += (skillAttacker - skillTarget) * (skillAttacker > skillTarget ? higher : lower) * 100.0f;
    if (const Squad* squad = GetEntitySquad(attacker))
    {
        const size_t n = squad->GetMemberCount();
        if (n > 0)
        {
            // Spreads the chance over the squad: each member gets the chance that makes n members
            // together reach c. With c = 19 and two members, 1 - 0.81^(1/2) = 0.1, so each has 10
            // percent. A squad of one keeps c as it is.
            c = (1.0f - Numbrel::Pow(1.0f - c / 100.0f, 1.0f / static_cast<float>(n))) * 100.0f;
        }
    }
    return c;
}

// The range curve, or 1 for a blueprint that gives no multiplier at all: the table's defaults
// are 0, and a weapon whose blueprint leaves the table out must not deal nothing.
float RangeFactor(const std::array<float, 4>& distances, const std::array<float, 4>& multipliers,
                  float distance)
{
    // One non-zero entry is enough for the table to count as given. With 0, 0, 0.5, 1 the zeros
    // are meant, and the weapon deals nothing at short range.
    const bool given = std::any_of(multipliers.begin(), multipliers.end(),
                                   [](float multiplier) { return multiplier != 0.0f; });
    return given ? RangeCurve(distances, multipliers, distance) : 1.0f;
}

// Gives null for a null entity or one without a controller, so callers test the result before they
// use it.
HealthExt* HealthOf(const Entity* entity)
{
    return entity != nullptr && entity->GetController() != nullptr
               ? ExtensionCast<HealthExt*>(entity->GetController()->QI(EXTID_Health))
               : nullptr;
}

// The factor a ranged shot's damage takes against a target fighting hand to hand: its melee
// blueprint's "in_combat_ranged_damage_modifier" while it is in melee and has fought lately;
// else 1.
float InMeleeRangedDamageFactor(const Entity& target)
{
    const PropertyBagGroup* blueprint = target.GetBlueprint();
    const MeleeExtInfo* melee = blueprint != nullptr ? Query<MeleeExtInfo>(*blueprint) : nullptr;
    const CombatExt* combat = CombatExt::Of(target);
    if (melee == nullptr || combat == nullptr || !combat->IsInMelee() ||
        !IsEntityInCombatWithin(kInMeleeEngagedTicks, &target))
    {
        return 1.0f;
    }
    return melee->inCombatRangedDamageModifier;
}

const WeaponDamageBag* DamageBagOf(const WeaponBag* bag)
{
    return bag != nullptr && bag->familyBag != nullptr ? bag->familyBag->damageBag : nullptr;
}

// The target-side factors (nothing without a target).
void ApplyTargetDamageModifiers(const HitRequest& request, int32_t penetration, HitResult& result)
{
    const Entity* target = request.target;
    if (target == nullptr)
    {
        return;
    }
    const WeaponBag* bag = request.weaponBag;
    const WeaponFamilyBag* family = bag != nullptr ? bag->familyBag : nullptr;
    // The family names an entity modifier that its targets may carry; the sentinel value means it
    // has none, and must not be used as an index.
    if (family != nullptr &&
        family->receivedDamageModifier != WeaponFamilyBag::kNoReceivedDamageModifier)
    {
        result.damage *= Modifiers().ModifyEntityValue(
            1.0f, target, static_cast<uint32_t>(family->receivedDamageModifier));
    }
    if (const WeaponDamageBag* damageBag = DamageBagOf(bag))
    {
        const TypeExtInfo* type = GetTypeExtInfoOrNull(BlueprintOf(target));
        // An armour type that is negative or beyond the table leaves the damage unchanged instead
        // of reading outside it.
        if (type != nullptr && type->armourType >= 0 &&
            static_cast<size_t>(type->armourType) < damageBag->armourDamageMultipliers.size())
        {
            result.damage *=
                damageBag->armourDamageMultipliers[static_cast<size_t>(type->armourType)];
        }
        // Both factors start at 1, so a lookup that leaves them alone changes nothing. Cover
        // scales health damage and courage damage separately.
        float damageFactor = 1.0f;
        float courageFactor = 1.0f;
        GetCoverDamageMultipliers(*damageBag, *target, request.attacker, &damageFactor,
                                  &courageFactor);
        result.damage *= damageFactor;
        result.courageDamage *= courageFactor;
    }
    if (request.fromBehind)
    {
        if (const HealthExtInfo* health = QueryHealthExtInfoOrNull(BlueprintOf(target)))
        {
            result.damage *= health->rearDamageMultiplier;
        }
    }
    // Melee and ranged hits read different received-damage modifiers. The retreat factor belongs
    // to the ranged branch only, so a melee hit on a retreating squad does not get it.
    if (result.weaponBag != nullptr)
    {
        if (result.weaponBag->isMelee)
        {
            result.damage *= Modifiers().ModifyEntityValue(1.0f, target, kReceivedDamageMelee);
        }
        else
        {
            result.damage *= Modifiers().ModifyEntityValue(1.0f, target, kReceivedDamageRanged);
            if (IsSquadRetreating(GetEntitySquad(*target)))
            {
                result.damage *= result.weaponBag->retreatingDamageFactor;
            }
        }
    }
    result.damage *= Modifiers().ModifyEntityValue(1.0f, target, kReceivedDamage);
    if (const Squad* squad = GetEntitySquad(*target))
    {
        // Courage is a matter of the squad, so its modifier is read from the squad and not from
        // the entity; a target without a squad keeps the courage damage as it stands.
        result.courageDamage *= Modifiers().ModifySquadValue(1.0f, squad, kReceivedCourageDamage);
    }
    // Mitigation is the fraction that armour takes away: 80 damage at 0.25 leaves 60. Penetration
    // goes into the lookup, and courage damage is not reduced by armour.
    result.damage -= result.damage * GetArmourMitigation(target, penetration);
}

// Multiplies its factors into result.accuracy, which the caller must have set to 1 first. The
// target must not be null, since the cover lookup dereferences it; ResolveHit returns earlier in
// that case. The product is not clamped here.
void ApplyAccuracyModifiers(const HitRequest& request, HitResult& result)
{
    const Entity* target = request.target;
    const Entity* attacker = request.attacker;
    const WeaponBag* bag = request.weaponBag;
    if (attacker != nullptr)
    {
        if (const SquadCombatBehaviourExt* behaviour =
                GetSquadCombatBehaviourExt(GetEntitySquad(*attacker)))
        {
            result.accuracy *= behaviour->GetAccuracyWindupMultiplier();
        }
    }
    result.accuracy *= Modifiers().ModifyEntityValue(1.0f, target, kReceivedAccuracy);
    result.accuracy *= WeaponValue(request.weapon, bag, attacker, 1.0f, kAccuracyWeapon);
    if (bag != nullptr)
    {
        if (IsEntityMoving(attacker))
        {
            result.accuracy *= bag->movingAccuracyMultiplier;
        }
        // Each attacker beyond the first multiplies the accuracy once more: a factor of 0.9 with 3
        // attackers gives 0.9^2 = 0.81. Callers pass -1 to leave the crowd out of it.
        if (request.attackerCount >= 2 && bag->mobAccuracyMultiplier != 1.0f)
        {
            result.accuracy *= PowerOfFloat(bag->mobAccuracyMultiplier, request.attackerCount - 1);
        }
    }
    if (const WeaponDamageBag* damageBag = DamageBagOf(bag))
    {
        float factor = 1.0f;
        GetCoverAccuracyMultiplier(attacker, *target, *damageBag, &factor);
        result.accuracy *= factor;
    }
}

bool IsInHold(const Entity* entity)
{
    return entity != nullptr && IsEntitySquadInHold(entity);
}

// The gates and the choice of a sync kill for a killing hit.
const SyncKillInfo* PickSyncKill(const HitRequest& request, const HitResult& result)
{
    const Entity* attacker = request.attacker;
    const Entity* target = request.target;
    // A sync kill needs a lethal hit that no other special outcome has claimed. extremeKill is
    // read here, so ResolveHit must settle it before it calls this.
    if (!result.kills || result.reserved || result.specialAttack >= 0 || result.extremeKill != -1 ||
        attacker == nullptr || !attacker->IsAliveAndSpawned() || target == nullptr ||
        IsEntityInMeleeStrikeOrDowning(*attacker) || IsEntityInMeleeStrikeOrDowning(*target) ||
        IsInHold(target))
    {
        return nullptr;
    }
    const CombatExt* combat = CombatExt::Of(*attacker);
    const PropertyBagGroup* targetBlueprint = target->GetBlueprint();
    const SyncDeathExtInfo* death =
        targetBlueprint != nullptr ? QuerySyncDeathExtInfo(*targetBlueprint) : nullptr;
    if (combat == nullptr || death == nullptr)
    {
        return nullptr;
    }
    // Worked out here but judged inside ChooseSyncKill after its chance roll, so the states do not
    // decide whether that random number is drawn.
    const bool statesAllow = !IsEntityInKnockback(*target) && IsEntityInMeleeStrike(*attacker);
    // The kills the victim has animations for: those of the weapon, else the attacker's own.
    ScratchVector<const SyncKillInfo*> candidateList;
    std::vector<const SyncKillInfo*>& candidates = candidateList.Get();
    const auto gather = [&](const SyncKillList& list)
    {
        for (const SyncKillInfo& info : list)
        {
            // The victim must know the ID, and an entry without a positive chance could not be
            // drawn anyway.
            if (death->HasSyncKillID(info.id) && info.chance > 0.0f)
            {
                candidates.push_back(&info);
            }
        }
    };
    if (request.weaponBag != nullptr)
    {
        gather(request.weaponBag->syncKills);
    }
    const PropertyBagGroup* attackerBlueprint = attacker->GetBlueprint();
    const SyncKillExtInfo* own =
        attackerBlueprint != nullptr ? QuerySyncKillExtInfo(*attackerBlueprint) : nullptr;
    // The attacker's own list is a fallback, not an addition: one usable entry from the weapon is
    // enough to shut it out.
    if (candidates.empty() && own != nullptr)
    {
        gather(own->synckillTypes);
    }
    // A kill the attacker was told to use is taken when it is a candidate.
    const int32_t requested = combat->GetSyncKillIdOverride();
    for (const SyncKillInfo* candidate : candidates)
    {
        // An override of 0 means no request. A requested kill that is not among the candidates is
        // ignored, and the whole list stays in play.
        if (requested != 0 && candidate->id == requested)
        {
            candidates = {candidate};
            // The assignment above replaces the vector this loop walks, so the loop has to end at
            // once.
            break;
        }
    }
    // Sync kills need a marker extension on the attacker's blueprint. Without it the error is
    // logged and the list is emptied, and ChooseSyncKill then finds no weight to choose from and
    // returns null.
    if (!candidates.empty() &&
        (attackerBlueprint == nullptr || QueryMarkerExtInfo(*attackerBlueprint) == nullptr))
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint,
            attackerBlueprint != nullptr ? attackerBlueprint->GetFilename().c_str() : "",
            "EBP has sync kills but no marker_ext");
        candidates.clear();
    }
    return ChooseSyncKill(death->forceSyncKillOnDeath, combat->GetSyncKillChance(), statesAllow,
                          candidates.data(), candidates.size());
}
}  // namespace

float ModifyWeaponBlueprintValue(const Weapon* weapon, const WeaponBag* bag, const Entity* attacker,
                                 float value, uint32_t index)
{
    // A blueprint without a live weapon has no modifier table of its own, so null is passed and
    // the weapon kind, attacker and index select what applies.
    return Modifiers().ModifyWeaponValue(weapon != nullptr ? weapon->GetModifierTable() : nullptr,
                                         KindOf(weapon, bag), value, attacker, index);
}

void InitHitResult(HitResult& result)
{
    result = HitResult();
}

// Raises by repeated squaring, one step for each bit of the exponent. For exponent 5, binary 101,
// the result takes base and then base^4. Exponent 0 gives 1, and a negative exponent gives the
// reciprocal.
float PowerOfFloat(float base, int32_t exponent)
{
    // Widened to 64 bits before the sign is turned, because the lowest int32_t has no positive
    // counterpart in 32 bits.
    uint32_t n = exponent < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(exponent))
                              : static_cast<uint32_t>(exponent);
    float result = 1.0f;
    float square = base;
    while (n != 0)
    {
        if ((n & 1u) != 0)
        {
            result *= square;
        }
        square *= square;
        n >>= 1;
    }
    return exponent < 0 ? 1.0f / result : result;
}

// Interpolates linearly between four range points and holds the end values outside them. The
// distances must ascend. A negative distance gives 0, while distance 0 gives the first multiplier.
float RangeCurve(const std::array<float, 4>& distances, const std::array<float, 4>& multipliers,
                 float distance)
{
    if (distance < 0.0f)
    {
        return 0.0f;
    }
    if (distance <= distances[0])
    {
        return multipliers[0];
    }
    if (distance >= distances[3])
    {
        return multipliers[3];
    }
    for (size_t i = 0; i + 1 < distances.size(); ++i)
    {
        const float low = distances[i];
        const float high = distances[i + 1];
        if (distance <= high)
        {
            // With distances 10, 20, 30, 40 and multipliers 1, 0.8, 0.5, 0.2, a distance of 25
            // falls in the second span: t = 0.5, and the result is 0.8 - 0.3 * 0.5 = 0.65. Two
            // equal distances take t = 1, which avoids a division by zero.
            const float t = high > low ? (distance - low) / (high - low) : 1.0f;
            return multipliers[i] + (multipliers[i + 1] - multipliers[i]) * t;
        }
    }
    // A distance below the last point returns inside the loop, so only a NaN, which fails every
    // comparison, comes this far.
    return multipliers[3];
}

bool IsAttackerBehind(const Entity* target, const Math::Vector3f& sourcePosition)
{
    const HealthExtInfo* health =
        target != nullptr ? QueryHealthExtInfoOrNull(target->GetBlueprint()) : nullptr;
    // A rear multiplier of 1 makes the direction irrelevant, so such a target never counts as hit
    // from behind and sends no rear-hit event later.
    if (health == nullptr || health->rearDamageMultiplier == 1.0f)
    {
        return false;
    }
    const float dx = sourcePosition.x - target->GetPosition().x;
    const float dz = sourcePosition.z - target->GetPosition().z;
    const Math::Vector3f& heading = target->GetHeading();
    // The dot product on the ground plane is negative when the source lies behind the heading;
    // height is ignored. Heading (0, 0, 1) with the source 5 units back on z gives -5, which is
    // behind. A source exactly to the side gives 0 and is not.
    return dx * heading.x + dz * heading.z < -0.000001f;
}

// Takes the blueprint from the weapon itself, so that modifiers and base values belong together,
// and works out the rear test from the source position. carriedSpecialChance is the carry that
// RollSpecialAttack builds on.
void ResolveHitForWeapon(const Math::Vector3f& targetPosition, const Math::Vector3f& sourcePosition,
                         const Weapon& weapon, const Entity* attacker, const Entity* target,
                         bool alwaysHit, int32_t attackerCount, float carriedSpecialChance,
                         bool areaFalloff, HitResult& result)
{
    HitRequest request;
    request.weapon = &weapon;
    request.weaponBag = weapon.GetWeaponBag();
    request.targetPosition = targetPosition;
    request.sourcePosition = sourcePosition;
    request.attacker = attacker;
    request.target = target;
    request.attackerCount = attackerCount;
    request.carriedSpecialChance = carriedSpecialChance;
    request.alwaysHit = alwaysHit;
    request.fromBehind = IsAttackerBehind(target, sourcePosition);
    request.areaFalloff = areaFalloff;
    ResolveHit(request, result);
}

// For an attack known only by its blueprint. ResolveHit then uses armour penetration 0 and leaves
// out the armour-class factor, since both are read for a live weapon.
void ResolveHitForBag(const Math::Vector3f& targetPosition, const Math::Vector3f& sourcePosition,
                      const WeaponBag& weaponBag, const Entity* attacker, const Entity* target,
                      bool alwaysHit, bool areaFalloff, HitResult& result)
{
    HitRequest request;
    request.weaponBag = &weaponBag;
    request.targetPosition = targetPosition;
    request.sourcePosition = sourcePosition;
    request.attacker = attacker;
    request.target = target;
    request.alwaysHit = alwaysHit;
    request.fromBehind = IsAttackerBehind(target, sourcePosition);
    request.areaFalloff = areaFalloff;
    ResolveHit(request, result);
}

// Makes special attacks come at an even rate: a failed roll adds its chance to the carry, and a
// success takes 100 off it. The caller has to hand the carry written to the result back in on the
// next attack, or the build-up is lost.
void RollSpecialAttack(float chance, float carried, const WeaponBag& bag, HitResult& result)
{
    // A single attack adds at most 25 points, however large the computed chance. At 0 or below no
    // number is drawn.
    const float c = std::clamp(chance, 0.0f, 25.0f);
    if (c <= 0.0f)
    {
        return;
    }
    const float s = carried + c;
    const float r = static_cast<float>(g_World->GetRandMax(100, FourLetterID("WSKL")));
    // With chance 20 and carry 30, s is 50. A draw of 70 fails and carries 50; the next attack has
    // s = 70, and a draw of 40 succeeds and carries -30. The attack after that stands at -10, so
    // successes do not bunch up.
    if (r >= s)
    {
        result.carriedSpecialChance = s;
        return;
    }
    result.carriedSpecialChance = s - 100.0f;
    const ModMatchRules& rules = ModMatchRules::Instance();
    // The two loops below must use the same flag, since the total and the picks have to come from
    // the same weights. An active survival mode switches the variant off.
    const bool boringMelee = rules.IsBoringMeleeMode() && !rules.IsSurvivalModeActive();
    float total = 0.0f;
    for (size_t i = 0; i < bag.specialAttacks.size(); ++i)
    {
        total += bag.GetSpecialAttackChance(i, boringMelee);
    }
    // A weighted pick: the weights are taken off x until it drops below 0. Weights 30 and 70 with
    // x = 45 leave 15 and then -55, so index 1 is chosen. If x never drops below 0, as with an
    // empty list, the hit stays an ordinary one and keeps its damage.
    float x = g_World->GetRandRange(0.0f, total, FourLetterID("SATK"));
    for (size_t i = 0; i < bag.specialAttacks.size(); ++i)
    {
        x -= bag.GetSpecialAttackChance(i, boringMelee);
        if (x < 0.0f)
        {
            result.specialAttack = static_cast<int32_t>(i);
            // The chosen attack works through its own action lists, which ApplyHit runs, so the
            // plain damage must not land as well.
            result.damage = 0.0f;
            result.courageDamage = 0.0f;
            return;
        }
    }
}

// Rolls whether a sync kill happens at all, then which one, by weight. A forced kill skips the
// first roll but still needs the states to allow it. Null means an ordinary death.
const SyncKillInfo* ChooseSyncKill(bool forced, float chance, bool statesAllow,
                                   const SyncKillInfo* const* candidates, size_t count)
{
    if (!forced && (chance <= 0.0f || g_World->GetRand(FourLetterID("MELE")) > chance))
    {
        return nullptr;
    }
    if (!statesAllow)
    {
        return nullptr;
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        total += candidates[i]->chance > 0.0f ? candidates[i]->chance : 0.0f;
    }
    if (total <= 0.0f)
    {
        return nullptr;
    }
    // Chances 1 and 3 make a total of 4; a draw of 0.5 gives x = 2, which passes the first sum of
    // 1 and lands in the second, 4. The chances are relative weights here and need not add up to
    // 1.
    const float x = g_World->GetRand(FourLetterID("SYKI")) * total;
    float sum = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        // Without this skip, a draw of exactly 0 would satisfy x <= sum at a leading entry that
        // has no chance.
        if (candidates[i]->chance <= 0.0f)
        {
            continue;
        }
        sum += candidates[i]->chance;
        if (x <= sum)
        {
            return candidates[i];
        }
    }
    return nullptr;
}

void ResolveHit(const HitRequest& request, HitResult& result)
{
    // 1.
    result.weaponBag = request.weaponBag;
    result.hit = false;
    result.kills = false;
    result.specialAttack = -1;
    const Entity* target = request.target;
    const Entity* attacker = request.attacker;
    const WeaponBag* bag = request.weaponBag;
    if (target == nullptr)
    {
        // Without a target only the four fields above are written; the others keep what the caller
        // put there, so the caller should start from a fresh result.
        return;
    }
    // 2. Distances
    const Math::Vector3f d = request.targetPosition - request.sourcePosition;
    // The range curve uses this distance to the requested target position, while the area distance
    // below is measured to where the target entity stands.
    result.distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    result.areaDistance = 0.0f;
    if (bag != nullptr && bag->hasAreaEffect)
    {
        // The blast is measured from its own centre when one is given, otherwise from the source.
        const Math::Vector3f& from =
            request.areaCentre != nullptr ? *request.areaCentre : request.sourcePosition;
        const Math::Vector3f e = target->GetPosition() - from;
        result.areaDistance = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    }
    // 3. Base values
    result.accuracy = 1.0f;
    result.damage = 0.0f;
    result.courageDamage = 0.0f;
    if (bag != nullptr)
    {
        result.damage =
            WeaponValue(request.weapon, bag, attacker, bag->damageHp, kDamageWeapon) *
            RangeFactor(bag->rangeDistances, bag->damageHpRangeModifier, result.distance);
        // Weapon modifiers must not push the damage below 0, because ApplyHit treats negative
        // damage as healing.
        result.damage = std::max(result.damage, 0.0f);
        result.courageDamage =
            WeaponValue(request.weapon, bag, attacker, bag->damageCourage, kCourageDamageWeapon) *
            RangeFactor(bag->rangeDistances, bag->damageCourageRangeModifier, result.distance);
        result.damage *= GetEntityLevelModifier(attacker, bag->isMelee);
        if (!bag->isMelee)
        {
            result.damage *= InMeleeRangedDamageFactor(*target);
        }
    }
    // 4. Modifiers: the area falloff, then the accuracy and target modifiers
    if (bag != nullptr && bag->hasAreaEffect && request.areaFalloff && result.areaDistance != 0.0f)
    {
        const Player* owner =
            attacker != nullptr ? g_World->GetPlayerFromID(attacker->GetOwnerID()) : nullptr;
        // Falloff differs for friends of the attacker's player. With no attacker, or none with a
        // player, the target counts as not friendly.
        const AreaEffectFalloff falloff =
            GetAreaEffectFalloff(bag->areaEffect, result.areaDistance,
                                 owner != nullptr && IsEntityOwnedOrAllied(owner, target));
        result.damage *= falloff.hitPoints;
        result.courageDamage *= falloff.courage;
    }
    ApplyAccuracyModifiers(request, result);
    if (request.weapon != nullptr)
    {
        // Penetration becomes a whole number by cutting off the fraction, so 2.9 counts as 2.
        const int32_t penetration = static_cast<int32_t>(WeaponValue(
            request.weapon, bag, attacker,
            static_cast<float>(bag != nullptr ? bag->armourPenetration : 0), kArmourPenetration));
        ApplyTargetDamageModifiers(request, penetration, result);
        const TypeExtInfo* type = GetTypeExtInfoOrNull(target->GetBlueprint());
        if (type != nullptr && type->armourClass != kNoArmourModifier)
        {
            // The target's armour class serves directly as the index of a weapon modifier, so an
            // upgrade can strengthen a weapon against one class alone.
            result.damage *= WeaponValue(request.weapon, bag, attacker, 1.0f, type->armourClass);
        }
    }
    else
    {
        ApplyTargetDamageModifiers(request, 0, result);
    }
    result.damage *= ModMatchRules::Instance().GetDamageReceivedMultiplier(target->GetOwnerID());
    // 5. and 6. The accuracy roll
    if (request.alwaysHit || (bag != nullptr && bag->hasAreaEffect && result.areaDistance > 0.0f))
    {
        result.hit = true;
    }
    else
    {
        result.hit = g_World->GetRand(FourLetterID("WFAC")) <= result.accuracy;
    }
    result.reserved = false;
    // 7. Special attack
    result.specialAttack = -1;
    // Only a melee hit by an attacker in mid-strike qualifies, on a target outside a hold that is
    // not already in a special attack. This comes before the kill test because a special attack
    // sets the damage to 0.
    if (bag != nullptr && bag->isMelee && result.hit && !IsEntityInMeleeSpecialAttack(*target) &&
        attacker != nullptr && IsEntityInMeleeStrike(*attacker) && !IsInHold(target) &&
        SquadHasMovingPostureMember(GetEntitySquad(*target)))
    {
        RollSpecialAttack(ComputeSpecialAttackChance(*attacker, *target),
                          request.carriedSpecialChance, *bag, result);
    }
    // 8. Kill test
    const HealthExt* health = HealthOf(target);
    // A miss still carries its computed damage at this point, so the hit flag has to be part of
    // the test.
    result.kills = result.hit && health != nullptr && health->WouldBeLethal(result.damage);
    // 9. Extreme kill
    result.extremeKill = -1;
    // Rolled only for a plain weapon kill. The result stays -1 when nothing is chosen, and only
    // then may a sync kill be considered.
    if (result.kills && !result.reserved && result.specialAttack == -1 && bag != nullptr)
    {
        if (const ExtremeDeathExtInfo* extreme =
                target->GetBlueprint() != nullptr
                    ? QueryExtremeDeathExtInfo(*target->GetBlueprint())
                    : nullptr)
        {
            result.extremeKill =
                extreme->ChooseExtremeKill(std::span<const ExtremeDeathExtInfo::KillChoice>(
                                               bag->extremeKills.data(), bag->extremeKills.size()),
                                           *g_World);
        }
    }
    // 10. Sync kill
    result.syncKill = PickSyncKill(request, result);
    // 11.
    result.hitFromBehind = result.hit && request.fromBehind;
    // Only health damage is cleared on a miss. Courage damage stays, so a shot that misses still
    // unnerves the target, and ApplySuppression relies on this as well.
    if (!result.hit)
    {
        result.damage = 0.0f;
    }
}

// Resolves damage that an action deals directly: it lands without an accuracy roll, and no special
// attack or sync kill is chosen. The hit flag is set even when there is no target.
void ResolveActionHit(HitResult& result, float damage, float courageDamage,
                      bool applyTargetModifiers, const Entity* attacker, const Entity* target,
                      std::span<const ExtremeDeathExtInfo::KillChoice> extremeKills)
{
    InitHitResult(result);
    result.damage = damage;
    result.courageDamage = courageDamage;
    result.hit = true;
    if (target == nullptr)
    {
        return;
    }
    if (applyTargetModifiers)
    {
        // The request names no weapon, so only the target's own factors apply, with armour taken
        // at penetration 0.
        HitRequest request;
        request.attacker = attacker;
        request.target = target;
        ApplyTargetDamageModifiers(request, 0, result);
    }
    const HealthExt* health = HealthOf(target);
    result.kills = health != nullptr && health->WouldBeLethal(result.damage);
    if (result.kills && target->GetBlueprint() != nullptr)
    {
        if (const ExtremeDeathExtInfo* extreme = QueryExtremeDeathExtInfo(*target->GetBlueprint()))
        {
            result.extremeKill = extreme->ChooseExtremeKill(extremeKills, *g_World);
        }
    }
}

int32_t ChooseDeathReaction(const HitResult& result, bool withWeapon)
{
    // Deaths that already have their own staging, and hits without a weapon blueprint, take the
    // ordinary reaction without a draw.
    if (result.weaponBag == nullptr || !result.kills || result.extremeKill != -1 ||
        result.syncKill != nullptr)
    {
        return DR_Ordinary;
    }
    // One draw decides both questions. With ragdollChance 0.3 and gibThreshold 0.5, a draw of 0.2
    // is a ragdoll, 0.4 a gib and 0.6 ordinary. The threshold is thus an upper bound and not a
    // chance of its own: here gibs come to 0.2.
    const float r = g_World->GetRand(FourLetterID("DINT"));
    if (r < result.weaponBag->ragdollChance)
    {
        return withWeapon ? DR_RagdollWithWeapon : DR_Ragdoll;
    }
    return r < result.weaponBag->gibThreshold ? DR_Gib : DR_Ordinary;
}

void RecordAttack(Entity& target, Entity* attacker, const Weapon* weapon, float courageDamage)
{
    if (HealthExt* health = HealthOf(&target))
    {
        // The victim is stamped even when no attacker is known; the last attacker and the
        // attacker's own stamp need one.
        health->MarkAttackedNow();
        if (attacker != nullptr)
        {
            health->SetLastAttacker(attacker);
            if (HealthExt* own = HealthOf(attacker))
            {
                own->MarkAttackingNow();
            }
        }
        (void)weapon;
    }
    // The victim's squad: its stamps, its courage, its memory of the attacker; the attacker's
    // squad: its stamps. A squad in a hold keeps its courage.
    RecordSquadCombatHit(attacker, target, IsInHold(&target) ? 0.0f : courageDamage);
}

// Spreads courage damage to hostile squads near the target, once per squad. The target's own squad
// is left out because RecordAttack has already given it its share.
void ApplySuppression(Entity* source, Entity* target, float radius, const Weapon& weapon)
{
    if (radius <= 0.0f || source == nullptr || target == nullptr || IsInHold(target))
    {
        return;
    }
    const Player* player = g_World->GetPlayerFromID(source->GetOwnerID());
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(Math::Spheref{target->GetPosition(), radius},
                                                CollisionSystem::kAllAttributes, hits, target);
    const Squad* targetSquad = GetEntitySquad(*target);
    ScratchVector<uint32_t> seen;  // lent: every hit of a suppressing weapon gathers them
    for (const CollisionSystem::Hit& hit : hits)
    {
        Entity* entity = hit.entity;
        const Squad* squad = entity != nullptr ? GetEntitySquad(*entity) : nullptr;
        // Relations are judged from the source's player. Squads in a hold are spared here just as
        // a directly hit target in a hold is.
        if (squad == nullptr || squad == targetSquad || squad->GetMemberCount() == 0 ||
            !IsEntityHostileToPlayer(entity, player) || IsInHold(entity) ||
            std::find(seen.begin(), seen.end(), squad->GetID()) != seen.end())
        {
            continue;
        }
        SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
        if (behaviour == nullptr)
        {
            continue;
        }
        // The first member found stands for its squad, so its position and modifiers decide how
        // much courage the squad loses.
        seen.push_back(squad->GetID());
        HitResult result;
        // A full hit is resolved, random draws included, but only its courage damage is used. The
        // nearby squads lose no health here.
        ResolveHitForWeapon(entity->GetPosition(), source->GetPosition(), weapon, source, entity,
                            false, -1, 0.0f, false, result);
        behaviour->ApplyCourageDamage(result.courageDamage);
    }
}

// Shares one hit on a hold among the entities inside. The damage is worked out once and then used
// up from occupant to occupant, so a full hold does not multiply it.
void DamageHoldOccupants(Entity& hold, const HitResult& result, Entity* source, Entity* attacker)
{
    const HoldExt* holdExt = GetEntityHoldExt(&hold);
    if (holdExt == nullptr || result.weaponBag == nullptr || source == nullptr)
    {
        return;
    }
    // The occupants are collected before any damage is dealt, so a death further down does not
    // alter the ID lists while they are being walked.
    std::vector<Entity*> occupants;
    for (uint32_t squadID : holdExt->GetHeldSquadIDs())
    {
        if (const Squad* squad = g_World->GetSquadFromID(squadID))
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                if (Entity* member = g_World->GetEntityFromID(id))
                {
                    occupants.push_back(member);
                }
            }
        }
    }
    // The attacker's own weapon of the blueprint, for its modifiers; else the blueprint alone.
    const Weapon* weapon = nullptr;
    if (const CombatExt* combat = attacker != nullptr ? CombatExt::Of(*attacker) : nullptr)
    {
        for (const Weapon* mounted : combat->GetActiveWeapons())
        {
            if (mounted != nullptr && mounted->GetWeaponBag() == result.weaponBag)
            {
                weapon = mounted;
                break;
            }
        }
    }
    HitResult share;
    bool resolved = false;
    float pool = 0.0f;
    // Two passes: occupants that are not leaders absorb the damage first, and leaders take only
    // what is left.
    for (const bool leaders : {false, true})
    {
        for (Entity* occupant : occupants)
        {
            const PropertyBagGroup* blueprint = occupant->GetBlueprint();
            const bool leader = blueprint != nullptr && QueryLeaderExtInfo(*blueprint) != nullptr;
            if (leader != leaders || !occupant->IsAliveAndSpawned())
            {
                continue;
            }
            // The first living occupant's armour and modifiers set the pool for all of them. The
            // hit is forced, since the hold itself has already been hit.
            if (!resolved)
            {
                if (weapon != nullptr)
                {
                    ResolveHitForWeapon(occupant->GetPosition(), source->GetPosition(), *weapon,
                                        attacker, occupant, true, -1, 0.0f, false, share);
                }
                else
                {
                    ResolveHitForBag(occupant->GetPosition(), source->GetPosition(),
                                     *result.weaponBag, attacker, occupant, true, false, share);
                }
                // Special attacks and staged kills chosen for that first occupant must not be
                // repeated on the others.
                share.specialAttack = -1;
                share.syncKill = nullptr;
                share.extremeKill = -1;
                share.reserved = false;
                pool = share.damage;
                resolved = true;
            }
            const HealthExt* health = HealthOf(occupant);
            if (health == nullptr)
            {
                continue;
            }
            const float current = health->GetHealth();
            // A pool of 100 against healths 40, 30 and 50 deals 40, 30 and 30; the first two die
            // and the third keeps 20. Once the pool is empty, later occupants still go through
            // ApplyHit with damage 0, so the on-hit actions run for them too.
            const float part = std::min(pool, current);
            share.kills = pool >= current;
            pool = std::max(pool - part, 0.0f);
            share.damage = part;
            // No weapon is passed on, which keeps lifesteal and suppression from being applied
            // again for each occupant.
            ApplyHit(share, source, attacker, occupant, nullptr, nullptr, 0);
        }
    }
}

namespace
{
// One running tally for the whole process, kept until it is reset. ApplyHit adds hits and kills;
// CountShotFired adds shots.
WeaponFightCounts g_fightCounts;
}  // namespace

const WeaponFightCounts& GetWeaponFightCounts()
{
    return g_fightCounts;
}

void ResetWeaponFightCounts()
{
    g_fightCounts = WeaponFightCounts{};
}

void CountShotFired()
{
    ++g_fightCounts.shotsFired;
}

void StartExtremeKill(Entity& target, int32_t extremeKill, Entity* attacker)
{
    // -1 stands for no extreme kill. The target is checked again here because the actions that run
    // before this in ApplyHit may already have ended it.
    if (extremeKill == -1 || !target.IsAliveAndSpawned() ||
        IsEntityInvincibleToTeamWeapons(&target) || target.GetBlueprint() == nullptr)
    {
        return;
    }
    if (const ExtremeDeathExtInfo* extreme = QueryExtremeDeathExtInfo(*target.GetBlueprint()))
    {
        RunExtremeDeath(target, extremeKill, *extreme, attacker);
    }
}

// Carries out a resolved hit. The source is what struck and the attacker is who gets the credit;
// with no attacker the source takes that role. A null weapon leaves out lifesteal and suppression.
// deathBag and a non-zero deathReaction override what the result would give.
void ApplyHit(const HitResult& result, Entity* source, Entity* attacker, Entity* target,
              const Weapon* weapon, const WeaponBag* deathBag, int32_t deathReaction)
{
    // 1.
    if (target == nullptr || !target->IsAliveAndSpawned())
    {
        return;
    }
    HealthExt* health = HealthOf(target);
    // A target whose kill is already under way takes no second hit, so its death is not handled
    // twice.
    if (health != nullptr && health->IsKillInProgress())
    {
        return;
    }
    Entity* a = attacker != nullptr ? attacker : source;
    // 2. The attack is recorded
    if (result.damage > 0.0f || result.courageDamage > 0.0f || weapon != nullptr)
    {
        RecordAttack(*target, a, weapon, result.courageDamage);
        if (attacker != nullptr && GameEventSys::Instance() != nullptr)
        {
            const Player* attackerPlayer = g_World->GetPlayerFromID(attacker->GetOwnerID());
            // Damage to a construction of the attacker's own side is recorded but not announced as
            // an attack.
            const bool ownConstruction =
                target->GetBlueprint() != nullptr &&
                QueryConstructionExtInfo(*target->GetBlueprint()) != nullptr &&
                IsEntityOwnedOrAllied(attackerPlayer, target);
            if (!ownConstruction)
            {
                GameEventSys::Instance()->SendEvent(EntityAttackedGameEvent(
                    GameEventSys::GE_EntityAttacked, g_World->GetPlayerFromID(target->GetOwnerID()),
                    attacker->GetID(), target->GetID(), result.damage));
            }
        }
    }
    // 3. On-hit actions
    const WeaponBag* bag = result.weaponBag;
    // The occupants are hurt before the hold takes its own damage further down, while they are
    // still listed inside it.
    if (result.hit && bag != nullptr && a != nullptr && bag->familyBag != nullptr &&
        bag->familyBag->damagesAllOccupants && GetEntityHoldExt(target) != nullptr)
    {
        DamageHoldOccupants(*target, result, a, attacker);
    }
    if (result.hit && bag != nullptr && a != nullptr && a->IsAliveAndSpawned())
    {
        if (const CombatExt* combat = CombatExt::Of(*a))
        {
            Target victim;
            victim.SetEntity(*target);
            combat->RunExtraOnHitActions(bag->isMelee ? 1 : 0, victim);
        }
        Target victim;
        victim.SetEntity(*target);
        Target self;
        self.SetEntity(*a);
        const ConstOwnerPointer owner(a);
        // Charge actions come on top of the normal ones, whereas a special attack replaces the
        // on-hit lists.
        if (result.reserved)
        {
            ExecuteActionList(ActionExecuteContext(), bag->chargeAttackActions, owner, victim, 3);
        }
        // An index outside the blueprint's list falls back to the ordinary on-hit actions.
        if (result.specialAttack >= 0 &&
            static_cast<size_t>(result.specialAttack) < bag->specialAttacks.size())
        {
            const WeaponBag::SpecialAttack& special =
                bag->specialAttacks[static_cast<size_t>(result.specialAttack)];
            ExecuteActionList(ActionExecuteContext(), special.actions, owner, victim, 3);
            ExecuteActionList(ActionExecuteContext(), special.selfActions, owner, self, 3);
        }
        else
        {
            ExecuteActionList(ActionExecuteContext(), bag->onHitActions, owner, victim, 3);
            ExecuteActionList(ActionExecuteContext(), bag->onHitSelfActions, owner, self, 3);
        }
    }
    // 4. Extreme kill
    StartExtremeKill(*target, result.extremeKill, a);
    // 5. The target's wargear answers the hit
    if (WargearRecord* wargear = WargearRecord::Of(*target))
    {
        // Wargear is told about misses too, since the hit flag is not looked at here.
        wargear->OnTakeHit(bag != nullptr && bag->isMelee, a);
    }
    // 6. Health
    health = HealthOf(target);
    const bool weaponHit = result.hit && bag != nullptr;
    g_fightCounts.hits += weaponHit ? 1u : 0u;
    // Checked anew because the actions, the extreme kill or the wargear above may have changed the
    // target. One that is unconscious gets neither damage nor healing.
    if (target->IsAliveAndSpawned() && health != nullptr && !health->IsUnconscious())
    {
        if (result.damage > 0.0f)
        {
            const int32_t reaction =
                deathReaction != 0 ? deathReaction : ChooseDeathReaction(result, weapon != nullptr);
            const WeaponBag* attack = deathBag != nullptr ? deathBag : result.weaponBag;
            health->ApplyDamage(result.damage, reaction, a,
                                attack != nullptr ? attack->owner : nullptr);
            // Read after the damage is applied: a death may still be running or already be
            // complete, and both count as a kill.
            const bool killed =
                health->IsKillInProgress() || !target->HasEntityFlag(Entity::EF_Alive);
            g_fightCounts.kills += weaponHit && killed ? 1u : 0u;
            if (attacker != nullptr && weapon != nullptr)
            {
                // The base is 0, so a weapon has lifesteal only when a modifier grants it.
                const float lifesteal =
                    WeaponValue(weapon, weapon->GetWeaponBag(), attacker, 0.0f, kLifesteal);
                HealthExt* attackerHealth = HealthOf(attacker);
                if (lifesteal > 0.0f && attackerHealth != nullptr)
                {
                    // Based on the damage of the hit and not on the health actually lost: 30
                    // damage at 0.2 heals 6, even if the victim had only 5 left.
                    attackerHealth->Heal(result.damage * lifesteal);
                }
            }
        }
        else if (result.damage < 0.0f)
        {
            // Negative damage is healing, and the sign is turned because Heal takes the amount as
            // a positive number.
            health->Heal(-result.damage);
        }
    }
    // 8. Suppression
    if (bag != nullptr && weapon != nullptr)
    {
        ApplySuppression(a, target, bag->suppressionRadius, *weapon);
    }
    // 9. Rear hit
    if (result.hitFromBehind && GameEventSys::Instance() != nullptr)
    {
        // The rear-hit event tells only who was hit and how hard; player and attacker are left
        // empty.
        GameEventSys::Instance()->SendEvent(EntityAttackedGameEvent(
            GameEventSys::GE_RearHit, nullptr, 0, target->GetID(), result.damage));
    }
}
