/*
 * Turns squads, entities and wargear into ratings, with durability and damage for each armour type
 * and counts of special traits, and plays two ratings against each other to forecast a fight. A
 * rating starts from the AI tuning, from the live state of a squad or entity, or from a blueprint
 * with its wargear. Values fixed by blueprints pass through AIRatingCache, which the shared AI
 * statistics keep between calls. SimulateCombat first adjusts each side for the other's traits,
 * then compares the times to kill; GetCombatOutcome and GetCombatRatio both read its result.
 */
#include "game/gamemod/ai/aiclassrating.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aithinkingturn.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/squadcombatbehaviourextinfo.h"
#include "game/gamemod/simulation/propertybags/squadwargearextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using Vector = AIClassRating::Vector;

// Limited to 0 .. the largest float; NaN becomes 0.
float Limited(float value)
{
    // The test is written this way round because NaN fails it and takes the zero branch;
    // std::max(value, 0.0f) would hand the NaN back.
    return value > 0.0f ? std::min(value, FLT_MAX) : 0.0f;
}

int32_t Floored(int32_t value)
{
    return std::max<int32_t>(0, value);
}

float Sum(const Vector& vector)
{
    float sum = 0.0f;
    for (const float value : vector)
    {
        sum += value;
    }
    return sum;
}

// The lowest index of the largest durability.
uint32_t PrimaryArmourTypeOf(const AIClassRating& rating)
{
    // With every durability at zero, as for a squad without tuning, this gives index 0, which is
    // still a valid index.
    const auto largest = std::max_element(rating.durability.begin(), rating.durability.end());
    return static_cast<uint32_t>(largest - rating.durability.begin());
}

void AppendVector(std::string& text, const char* name, const Vector& vector)
{
    text += name;
    text += '(';
    char buffer[32];
    for (size_t i = 0; i < vector.size(); ++i)
    {
        // The buffer holds 31 characters, so a huge value is cut short in the text and cannot
        // overrun it.
        std::snprintf(buffer, sizeof(buffer), i == 0 ? "%.2f" : ", %.2f",
                      static_cast<double>(vector[i]));
        text += buffer;
    }
    text += ") ";
}
}  // namespace

// Traits are added as counts, so a sum of several squads knows how many of them suppress, fight in
// melee and so on. PrepareCombatSide depends on those counts.
void AIClassRating::Add(const AIClassRating& other)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        durability[i] += other.durability[i];
        rangedDamage[i] += other.rangedDamage[i];
        meleeDamage[i] += other.meleeDamage[i];
    }
    regeneration += other.regeneration;
    suppressing += other.suppressing;
    suppressionImmune += other.suppressionImmune;
    melee += other.melee;
    disruption += other.disruption;
    inspiration += other.inspiration;
    members += other.members;
}

// Each value stops at zero, so taking off more than is there cannot be undone: 3 less 5 gives 0,
// and adding the 5 back gives 5. Subtract only ratings that were added before.
void AIClassRating::Subtract(const AIClassRating& other)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        durability[i] = std::max(0.0f, durability[i] - other.durability[i]);
        rangedDamage[i] = std::max(0.0f, rangedDamage[i] - other.rangedDamage[i]);
        meleeDamage[i] = std::max(0.0f, meleeDamage[i] - other.meleeDamage[i]);
    }
    regeneration = std::max(0.0f, regeneration - other.regeneration);
    suppressing = Floored(suppressing - other.suppressing);
    suppressionImmune = Floored(suppressionImmune - other.suppressionImmune);
    melee = Floored(melee - other.melee);
    disruption = Floored(disruption - other.disruption);
    inspiration = Floored(inspiration - other.inspiration);
    members = Floored(members - other.members);
}

void AIClassRating::AddRangedDamage(const Vector& damage)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        rangedDamage[i] += damage[i];
    }
}

void AIClassRating::SubtractRangedDamage(const Vector& damage)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        rangedDamage[i] = std::max(0.0f, rangedDamage[i] - damage[i]);
    }
}

// Only the durability and damage vectors change. Regeneration, the trait counts and the member
// count keep their values, so a scaled rating still stands for the same number of members.
void AIClassRating::Scale(float factor)
{
    for (size_t i = 0; i < kArmourTypes; ++i)
    {
        durability[i] *= factor;
        rangedDamage[i] *= factor;
        meleeDamage[i] *= factor;
    }
}

float GetInspirationBonus(const AIClassRating& rating)
{
    // Both counts read as whole unsigned numbers; the bonus never passes 0.5.
    const uint32_t product =
        static_cast<uint32_t>(rating.inspiration) * static_cast<uint32_t>(rating.members);
    // Two inspiring squads among five members give 10 * 0.025 = 0.25. The limit is reached at a
    // product of 20.
    return std::min(static_cast<float>(product) * 0.025f, 0.5f);
}

float AIClassRating::GetStrength() const
{
    // A total durability of 200 with a bonus of 0.25 counts as 250.
    return Sum(durability) * (1.0f + GetInspirationBonus(*this));
}

float AIClassRating::GetTotalRangedDamage() const
{
    return Sum(rangedDamage);
}

void AIClassRating::AppendDebugText(std::string& text) const
{
    AppendVector(text, "C", durability);
    text += '\n';
    AppendVector(text, "AC", rangedDamage);
}

AIClassRating AIClassRating::FromSquadBlueprint(const PropertyBagGroup& squad)
{
    AIClassRating rating;
    // The tuning keys its table by blueprint id: only a squad blueprint may look it up.
    const AITuningInfo* tuning = squad.GetType() == BGT_Squad ? GetAITuningInfo() : nullptr;
    if (tuning == nullptr)
    {
        return rating;
    }
    const AITuningInfo::SquadRating& entry = tuning->GetSquadClassRatings(squad);
    // An unrated blueprint gives an empty rating whose member count is 0, not 1, so adding it to a
    // sum changes nothing.
    if (!entry.valid)
    {
        return rating;
    }
    rating.durability = entry.classRating;
    rating.regeneration = entry.regenRate;
    rating.rangedDamage = entry.antiClassRating;
    rating.meleeDamage = entry.antiClassRatingMelee;
    // The flags become counts of 0 or 1, and the squad as a whole is one member. That lets Add
    // build the rating of a group in which the members are squads.
    rating.suppressing = entry.suppresses ? 1 : 0;
    rating.suppressionImmune = entry.suppressionImmune ? 1 : 0;
    rating.melee = entry.melee ? 1 : 0;
    rating.disruption = entry.disruption ? 1 : 0;
    rating.inspiration = entry.inspiration ? 1 : 0;
    rating.members = 1;
    return rating;
}

AICombatSide PrepareCombatSide(const AIClassRating& side, const AIClassRating& opponent)
{
    AICombatSide out{side.durability, side.rangedDamage};
    const int64_t members = static_cast<uint32_t>(side.members);
    // A side without members keeps its vectors as they are. Leaving here also protects the
    // divisions by the count below.
    if (members == 0)
    {
        return out;
    }
    // Each disrupting member cancels two of the opponent's suppressors, and each suppressor left
    // over pins four members. With 3 suppressors against 1 disruptor one remains, so of 10 members
    // 6 stay free. The 64-bit arithmetic lets the free count drop below zero without wrapping.
    const int64_t suppressed =
        std::max<int64_t>(0, int64_t{opponent.suppressing} - 2 * int64_t{side.disruption});
    const int64_t free = members - 4 * suppressed;
    // Immune members fight on however many suppressors there are, so their number is the least
    // that stays active. With none immune and more pinned than present, the active count is zero
    // and the side deals no damage.
    const int64_t active = std::max<int64_t>(side.suppressionImmune, free);
    // Each melee member of the opponent ties up one active member, who then deals melee damage in
    // place of ranged. With 10 members, 6 active and 2 melee opponents, the ranged share is 0.4
    // and the melee share 0.2; the pinned 4 add nothing.
    const int64_t engaged = std::min<int64_t>(opponent.melee, active);
    const float count = static_cast<float>(members);
    const float ranged = static_cast<float>(active - engaged) / count;
    const float inMelee = static_cast<float>(engaged) / count;
    const float bonus = 1.0f + GetInspirationBonus(side);
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        // The order of the steps decides the result: shares first, then the opponent's
        // regeneration as a flat loss for each armour type, the bonus last. Ranged 100 at 0.4 plus
        // melee 50 at 0.2 makes 50; regeneration of 5 leaves 45, and a bonus of 0.25 makes 56.25.
        // Limiting each step turns damage that is weaker than the regeneration into zero, not a
        // negative value.
        float damage = Limited(out.damage[i] * ranged);
        if (engaged > 0)
        {
            damage = Limited(damage + Limited(side.meleeDamage[i] * inMelee));
        }
        if (opponent.regeneration > 0.0f)
        {
            damage = Limited(damage - opponent.regeneration);
        }
        out.damage[i] = Limited(damage * bonus);
        // The bonus also makes the side harder to kill, so it counts twice over in a fight.
        out.durability[i] = Limited(out.durability[i] * bonus);
    }
    return out;
}

float GetTimeToKill(const Vector& durability, const Vector& damage)
{
    float time = 0.0f;
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        // Zero damage is handled apart from the division. Against some durability the target can
        // never be killed; against none the type does not matter and is skipped, which avoids 0 /
        // 0.
        if (damage[i] == 0.0f)
        {
            if (durability[i] > 0.0f)
            {
                return FLT_MAX;
            }
            continue;
        }
        // All armour types wear down at the same time, each under its own damage, so the slowest
        // decides. Durabilities of 100 and 60 under damages of 20 and 5 take 5 and 12, and the
        // answer is 12.
        time = std::max(time, std::min(durability[i] / damage[i], FLT_MAX));
    }
    return time;
}

AICombatResult SimulateCombat(const AIClassRating& x, const AIClassRating& y)
{
    // Both sides are prepared from the ratings as passed in, so neither sees the other's
    // adjustments and the order of the two calls does not matter.
    const AICombatSide sideX = PrepareCombatSide(x, y);
    const AICombatSide sideY = PrepareCombatSide(y, x);
    AICombatResult out;
    out.timeXKillsY = GetTimeToKill(sideY.durability, sideX.damage);
    out.timeYKillsX = GetTimeToKill(sideX.durability, sideY.damage);
    out.remainingX = sideX.durability;
    out.remainingY = sideY.durability;
    // The fight stops when the first side is dead. The shorter time is FLT_MAX only if neither can
    // kill the other; then both keep their full durability and the result stays at its starting
    // value.
    const float t = std::min(out.timeXKillsY, out.timeYKillsX);
    if (t == FLT_MAX)
    {
        return out;
    }
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        // Losses grow evenly with time. Say X has durability 100 and damage 20, and Y has 60 and
        // 10, all in one armour type: X needs 3, Y needs 10, so after 3 X has 70 left and Y
        // nothing, and the result is 70. A positive result favours X.
        out.remainingX[i] = std::max(0.0f, sideX.durability[i] - t * sideY.damage[i]);
        out.remainingY[i] = std::max(0.0f, sideY.durability[i] - t * sideX.damage[i]);
    }
    out.result = Sum(out.remainingX) - Sum(out.remainingY);
    return out;
}

float GetCombatOutcome(const AIClassRating& x, const AIClassRating& y)
{
    return SimulateCombat(x, y).result;
}

float GetCombatRatio(const AIClassRating& x, const AIClassRating& y)
{
    const AICombatResult fight = SimulateCombat(x, y);
    const float timeX = fight.timeXKillsY;
    const float timeY = fight.timeYKillsX;
    // The extreme times are sorted out before the division. An X that can never win gets 0, or 1
    // when Y cannot win either.
    if (timeX == FLT_MAX)
    {
        return timeY == FLT_MAX ? 1.0f : 0.0f;
    }
    if (timeY == FLT_MAX)
    {
        return FLT_MAX;
    }
    // X needs no time: an even draw when Y needs none either, else X wins outright.
    if (timeX == 0.0f)
    {
        return timeY == 0.0f ? 1.0f : FLT_MAX;
    }
    // Values above 1 favour X: if Y needs 10 to kill X and X needs 3 to kill Y, the ratio is about
    // 3.33.
    return std::min(timeY / timeX, FLT_MAX);
}

// ---- blueprint-constant inputs ----

const AIRatingCache::WeaponInfo& AIRatingCache::GetWeapon(const PropertyBagGroup* weapon)
{
    // The record for "no weapon" is static because the function returns a reference, which must
    // stay valid after the call.
    static const WeaponInfo s_none{};
    if (weapon == nullptr)
    {
        return s_none;
    }
    // The record goes into the map before it is filled. A weapon without a bag therefore keeps a
    // default record and is not looked up again on later calls.
    const auto [found, added] = m_weapons.try_emplace(weapon);
    WeaponInfo& info = found->second;
    if (!added)
    {
        return info;
    }
    const WeaponBag* bag = RequireWeaponBag(*weapon);
    if (bag == nullptr)
    {
        return info;
    }
    const float rate = bag->GetEffectiveDamageRate();
    const WeaponDamageBag* damage = bag->familyBag != nullptr ? bag->familyBag->damageBag : nullptr;
    for (size_t i = 0; i < AIClassRating::kArmourTypes; ++i)
    {
        // An armour type beyond the end of the multiplier list, or a weapon without a family or
        // damage bag, takes the plain rate. A rate of 12 with a multiplier of 0.5 gives 6 against
        // that type.
        const float multiplier = damage != nullptr && i < damage->armourDamageMultipliers.size()
                                     ? damage->armourDamageMultipliers[i]
                                     : 1.0f;
        info.damage[i] = multiplier * rate;
    }
    float courage = 0.0f;
    for (const float modifier : bag->damageCourageRangeModifier)
    {
        courage += modifier;
    }
    // The mean over all ranges decides, so one positive range is not enough: modifiers of 0.3, 0
    // and -0.6 average -0.1 and do not suppress, whatever the radius.
    info.suppressive = bag->suppressionRadius > 1.0f &&
                       courage / static_cast<float>(bag->damageCourageRangeModifier.size()) > 0.0f;
    info.melee = bag->isMelee;
    return info;
}

const AIRatingCache::EntityInfo& AIRatingCache::GetEntity(const PropertyBagGroup* entity)
{
    const auto [found, added] = m_entities.try_emplace(entity);
    EntityInfo& info = found->second;
    if (added)
    {
        const BlueprintAccess& blueprints = BlueprintAccess::Instance();
        info.baseHitpoints = blueprints.GetValue(entity, "health_ext", "hitpoints", 0.0f);
        // A blueprint without this value counts as an ordinary entity. One that has it set is kept
        // out of both health totals in SquadHealthTotals.
        info.counted =
            blueprints.GetValue(entity, "health_ext", "is_invincible_team_weapon", 0.0f) == 0.0f;
    }
    return info;
}

const AIRatingCache::SquadInfo& AIRatingCache::GetSquad(const PropertyBagGroup& squad)
{
    const auto [found, added] = m_squads.try_emplace(&squad);
    SquadInfo& info = found->second;
    if (added)
    {
        info.tuning = AIClassRating::FromSquadBlueprint(squad);
        info.primary = PrimaryArmourTypeOf(info.tuning);
        // Blueprints of another group type (made in code) have no squad bags to ask.
        const SquadCombatBehaviourExtInfo* behaviour =
            squad.GetType() == BGT_Squad ? QuerySquadCombatBehaviourExtInfo(squad) : nullptr;
        info.hasBehaviour = behaviour != nullptr;
        info.canBeSuppressed = behaviour != nullptr && behaviour->canBeSuppressed;
        info.loadout = BlueprintAccess::Instance().GetSquadLoadout(&squad);
        // One slot is added for each loadout entry, null for an entry without a blueprint, so the
        // same index fits both lists. The slots point into m_entities, whose records must
        // therefore stay in place as long as the squad records exist.
        for (const SquadLoadoutEntry& entry : info.loadout)
        {
            info.loadoutInfo.push_back(
                entry.entityBlueprint != nullptr ? &GetEntity(entry.entityBlueprint) : nullptr);
        }
    }
    return info;
}

void AIRatingCache::Clear()
{
    // The three maps are emptied together because squad records point at entity records.
    // References handed out by the getters are dead after this, so it must not run while a rating
    // is being worked out.
    m_weapons.clear();
    m_entities.clear();
    m_squads.clear();
}

namespace
{
// The cache of the shared AI statistics while there are any, else a cache for one call.
class CacheScope
{
public:
    // The pointer may lead to the object's own m_local. References taken from the cache must then
    // not outlive this scope, and a copy of the scope would still point into the one it was copied
    // from.
    CacheScope()
    {
        AISharedStatistics* shared = AISharedStatistics::Get();
        m_cache = shared != nullptr ? &shared->GetRatingCache() : &m_local;
    }
    AIRatingCache& operator*() { return *m_cache; }

private:
    AIRatingCache m_local;
    AIRatingCache* m_cache = nullptr;
};

float HoldFactor(bool inHold)
{
    // Outside hold, or without tuning, the factor is 1 and the durability stays unchanged.
    const AITuningInfo* tuning = inHold ? GetAITuningInfo() : nullptr;
    return tuning != nullptr ? tuning->holdRatingBonus : 1.0f;
}

// What an entity's rating takes from its squad: the hold factor, whether the squad fights in
// melee stance, and the suppression immunity of its blueprint.
struct SquadContext
{
    float hold = 1.0f;
    bool meleeStance = false;
    // An entity without a squad, or in a squad without a blueprint, keeps this default and counts
    // as immune.
    int32_t suppressionImmune = 1;
};

SquadContext ContextOf(const Squad& squad, const AIRatingCache::SquadInfo* info)
{
    SquadContext context;
    context.hold = HoldFactor(IsSquadInHold(&squad));
    const SquadCombatStanceExt* stance = GetSquadCombatStance(&squad);
    context.meleeStance = stance != nullptr && stance->GetEffectiveRangeStance() == 1;
    if (info != nullptr)
    {
        // Immunity is lost only when the blueprint has a combat behaviour that allows suppression;
        // a blueprint without one counts as immune.
        context.suppressionImmune = info->hasBehaviour && info->canBeSuppressed ? 0 : 1;
    }
    return context;
}

AIClassRating::Vector Scaled(const AIClassRating::Vector& damage, float factor)
{
    AIClassRating::Vector out;
    for (size_t i = 0; i < out.size(); ++i)
    {
        out[i] = damage[i] * factor;
    }
    return out;
}

AIClassRating EntityRating(const Entity& entity, const SquadContext& context, AIRatingCache& cache)
{
    AIClassRating rating;
    const EntityController* controller = entity.GetController();
    const auto* health = controller != nullptr
                             ? ExtensionCast<const HealthExt*>(controller->QI(EXTID_Health))
                             : nullptr;
    // Stays at zero without a health extension or with a maximum of zero, so such an entity adds
    // no durability.
    float fraction = 0.0f;
    if (health != nullptr)
    {
        const float maximum = health->GetMaxHealth();
        fraction = maximum > 0.0f ? health->GetHealth() / maximum : 0.0f;
    }
    const auto* type =
        controller != nullptr ? ExtensionCast<const TypeExt*>(controller->QI(EXTID_Type)) : nullptr;
    if (type != nullptr && health != nullptr)
    {
        // Armour types above 10 are counted under index 10, which keeps the write inside the
        // vector.
        const size_t armour = std::min<uint32_t>(type->GetArmorType(), 10);
        // An entity with 150 of 200 hit points and a hold factor of 1.2 gets 200 * 1.2 * 0.75 =
        // 180. Regeneration on the next line depends on neither the health left nor the hold
        // factor.
        rating.durability[armour] = health->GetMaxHealth() * context.hold * fraction;
        rating.regeneration = 10.0f * health->GetRegeneration();
    }
    const auto* combat = controller != nullptr
                             ? ExtensionCast<const CombatExt*>(controller->QI(EXTID_Combat))
                             : nullptr;
    const PropertyBagGroup* meleeWeapon = nullptr;
    const PropertyBagGroup* rangeWeapon = nullptr;
    float factor = 0.5f;
    if (combat != nullptr)
    {
        const WeaponHardPoint* primary = combat->FindHardpoint(0);
        // An entity with nothing in hardpoint 0 still gets credit for its other weapons, but at
        // half their damage.
        factor = primary != nullptr && primary->GetCurrentWeapon() != nullptr ? 1.0f : 0.5f;
        if (const Weapon* weapon = combat->GetMeleeWeapon())
        {
            meleeWeapon = weapon->GetWeaponGroup();
        }
        if (const Weapon* weapon = combat->GetRangedWeapon())
        {
            rangeWeapon = weapon->GetWeaponGroup();
        }
    }
    const AIRatingCache::WeaponInfo& melee = cache.GetWeapon(meleeWeapon);
    rating.meleeDamage = Scaled(melee.damage, factor);
    if (context.meleeStance)
    {
        // In melee stance the melee damage stands in for the ranged damage too, so
        // PrepareCombatSide applies it to the engaged and the unengaged share alike. The ranged
        // weapon then counts for nothing, not even for suppression.
        rating.rangedDamage = rating.meleeDamage;
        rating.suppressing = melee.suppressive ? 1 : 0;
    }
    else
    {
        const AIRatingCache::WeaponInfo& ranged = cache.GetWeapon(rangeWeapon);
        rating.rangedDamage = Scaled(ranged.damage, factor);
        rating.suppressing = ranged.suppressive ? 1 : 0;
    }
    rating.suppressionImmune = context.suppressionImmune;
    rating.members = 1;
    return rating;
}

// The squad's hit points and their maximum, as GetSquadHealthTotals counts them, with the
// blueprint values taken from the cache.
bool SquadHealthTotals(const Squad& squad, const AIRatingCache::SquadInfo& info,
                       AIRatingCache& cache, float& current, float& maximum)
{
    current = 0.0f;
    maximum = 0.0f;
    const SquadController* controller = squad.GetController();
    const auto* loadoutExt =
        controller != nullptr
            ? ExtensionCast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
            : nullptr;
    if (loadoutExt == nullptr || info.loadout.empty())
    {
        return false;
    }
    // The maximum starts from a full squad at blueprint health, so fallen members show up as
    // missing health. With a limit of 5 at 100 hit points this gives 500.
    for (size_t i = 0; i < info.loadout.size(); ++i)
    {
        const PropertyBagGroup* blueprint = info.loadout[i].entityBlueprint;
        if (blueprint != nullptr)
        {
            const AIRatingCache::EntityInfo& entity = cache.GetEntity(blueprint);
            if (entity.counted)
            {
                maximum +=
                    static_cast<float>(loadoutExt->GetLoadoutLimit(i)) * entity.baseHitpoints;
            }
        }
    }
    if (maximum == 0.0f)
    {
        return false;
    }
    const size_t members = GetSquadMemberListSize(&squad);
    for (size_t index = 0; index < members; ++index)
    {
        const Entity* member = GetSquadMemberAt(&squad, index, false);
        const EntityController* memberController =
            member != nullptr ? member->GetController() : nullptr;
        const auto* health =
            memberController != nullptr
                ? ExtensionCast<const HealthExt*>(memberController->QI(EXTID_Health))
                : nullptr;
        if (health == nullptr)
        {
            continue;
        }
        // The member's blueprint values from its loadout entry, else from the cache.
        const AIRatingCache::EntityInfo* entity = nullptr;
        float entryBase = 0.0f;
        bool based = false;
        // Several loadout entries may name the same blueprint. The first match supplies the
        // record, while the base health comes from the first match that has at least one member.
        // If none has, the base stays 0 and the member's whole maximum is added below.
        for (size_t i = 0; i < info.loadout.size(); ++i)
        {
            if (info.loadout[i].entityBlueprint == member->GetBlueprint())
            {
                entity = entity != nullptr ? entity : info.loadoutInfo[i];
                if (info.loadout[i].num >= 1 && !based)
                {
                    entryBase = info.loadoutInfo[i]->baseHitpoints;
                    based = true;
                }
            }
        }
        if (entity == nullptr)
        {
            entity = &cache.GetEntity(member->GetBlueprint());
        }
        // The loadout sum left such entities out as well, so skipping them here keeps the two
        // totals in step.
        if (!entity->counted)
        {
            continue;
        }
        current += health->GetHealth();
        // The base health is already in the loadout sum, so only the difference is added.
        // Continuing from 500, three members left at 90 of 120 add 20 each: the maximum becomes
        // 560, the current health 270, and the squad stands at about 0.48.
        maximum += health->GetMaxHealth() - entryBase;
    }
    // Written as a negation so that a NaN maximum is turned away along with zero and negative
    // ones.
    if (!(maximum > 0.0f))
    {
        return false;
    }
    // Capped so that the fraction the caller forms never exceeds 1.
    current = std::min(current, maximum);
    return true;
}
}  // namespace

AIClassRating::Vector ComputeWeaponDamageVector(const PropertyBagGroup* weapon, float factor)
{
    CacheScope cache;
    // Scaled returns a new vector, so the result stays good when a cache made for this call alone
    // is destroyed on return.
    return Scaled((*cache).GetWeapon(weapon).damage, factor);
}

bool IsWeaponSuppressive(const PropertyBagGroup* weapon)
{
    CacheScope cache;
    return (*cache).GetWeapon(weapon).suppressive;
}

bool IsWeaponMelee(const PropertyBagGroup* weapon)
{
    CacheScope cache;
    return (*cache).GetWeapon(weapon).melee;
}

uint32_t GetPrimaryArmourType(const PropertyBagGroup& squad)
{
    CacheScope cache;
    return (*cache).GetSquad(squad).primary;
}

AIClassRating ComputeEntityClassRating(const Entity& entity)
{
    CacheScope cache;
    SquadContext context;
    if (const Squad* squad = GetEntitySquad(entity))
    {
        const auto compute = [&]
        {
            return ContextOf(*squad, squad->GetBlueprint() != nullptr
                                         ? &(*cache).GetSquad(*squad->GetBlueprint())
                                         : nullptr);
        };
        // The members of a squad share its context: within a thinking turn it is worked out
        // once per squad.
        static AITurnMemo<uint32_t, SquadContext> s_contexts;
        // Keyed by squad ID, so a change of stance or hold within a turn does not show in entity
        // ratings until the next one. ComputeSquadClassRating works the context out afresh on each
        // call.
        context = s_contexts.Get(squad->GetID(), compute);
    }
    return EntityRating(entity, context, *cache);
}

AIClassRating ComputeSquadClassRating(const Squad& squad)
{
    AIClassRating rating;
    if (squad.GetBlueprint() == nullptr)
    {
        return rating;
    }
    CacheScope cache;
    const AIRatingCache::SquadInfo& info = (*cache).GetSquad(*squad.GetBlueprint());
    float current = 0.0f;
    float maximum = 0.0f;
    const float health =
        SquadHealthTotals(squad, info, *cache, current, maximum) ? current / maximum : 0.0f;
    const SquadContext context = ContextOf(squad, &info);
    // The tuning contributes only its largest durability, scaled by the squad's health and the
    // hold factor; the members' own durability is added on top. A tuned value of 40 at half health
    // without hold starts the squad off with 20.
    rating.durability[info.primary] = info.tuning.durability[info.primary] * health * context.hold;
    const size_t members = GetSquadMemberListSize(&squad);
    for (size_t index = 0; index < members; ++index)
    {
        if (const Entity* member = GetSquadMemberAt(&squad, index, false))
        {
            rating.Add(EntityRating(*member, context, *cache));
        }
    }
    // The members were added one by one, so five suppressing members arrive as 5. A squad counts
    // as one unit, as it does in FromSquadBlueprint. The damage vectors already hold the whole
    // squad's damage, and PrepareCombatSide would share them out wrongly with a larger member
    // count.
    rating.suppressing = std::min(rating.suppressing, 1);
    if (info.hasBehaviour)
    {
        rating.suppressionImmune = info.canBeSuppressed ? 0 : 1;
    }
    rating.melee = std::min(rating.melee, 1);
    // EntityRating leaves these two traits at their defaults, so they are taken from the tuning of
    // the blueprint.
    rating.disruption = info.tuning.disruption;
    rating.inspiration = info.tuning.inspiration;
    rating.members = std::min(rating.members, 1);
    return rating;
}

bool GatherWargearHealthModifiers(const Wargear& item, float& durability, float& regeneration)
{
    // Both outputs are cleared before the first return, so a caller may use them without looking
    // at the result.
    durability = 0.0f;
    regeneration = 0.0f;
    if (item.kind != kWargearArmour)
    {
        return false;
    }
    std::vector<const Modifier*> modifiers;
    GatherAllFromActionList(item.onEquipEntityActions, ConstOwnerPointer(), AQ_Modifiers,
                            &modifiers);
    GatherAllFromActionList(item.onEquipSquadActions, ConstOwnerPointer(), AQ_Modifiers,
                            &modifiers);
    for (const Modifier* modifier : modifiers)
    {
        const Modifier::Definition& definition = modifier->GetDefinition();
        // Only amounts added to an entity count. A modifier that multiplies, or that targets
        // something else, cannot be expressed as a flat adjustment here.
        if (definition.targetFamily != Modifier::TF_Entity ||
            definition.usageType != Modifier::UT_Addition)
        {
            continue;
        }
        if (definition.kindIndex == 0)  // health_maximum_modifier
        {
            durability += definition.value;
        }
        else if (definition.kindIndex == 1)  // health_regeneration_modifier
        {
            regeneration += definition.value;
        }
    }
    // True means that some modifier was found, not that it touches health: both outputs may still
    // be zero.
    return !modifiers.empty();
}

namespace
{
// The first of the item's weapons that names a blueprint; null when none does.
const PropertyBagGroup* FirstWeapon(const Wargear& item, const PropertyBagGroup& squad)
{
    for (size_t i = 0; i < item.GetWeaponCount(&squad); ++i)
    {
        if (const PropertyBagGroup* weapon = item.GetWeapon(&squad, i))
        {
            return weapon;
        }
    }
    return nullptr;
}

// What equipping the item adds, or what taking a default item off removes: armour its health
// adjustments (added to every durability it has; taken off every durability, leaving at least
// 1), a weapon its first weapon's damage (added to melee too for a melee weapon).
void ApplyWargearEffect(AIClassRating& rating, const Wargear& item, const PropertyBagGroup& squad,
                        bool equip)
{
    if (item.kind == kWargearArmour)
    {
        float durability = 0.0f;
        float regeneration = 0.0f;
        GatherWargearHealthModifiers(item, durability, regeneration);
        for (float& value : rating.durability)
        {
            if (!equip)
            {
                value = std::max(1.0f, value - durability);
            }
            else if (value != 0.0f)
            {
                // Armour strengthens only the armour types the squad already has. With an
                // adjustment of 50, a durability of 300 becomes 350 while a zero stays zero, so
                // the item does not invent a new type.
                value = Limited(value + durability);
            }
        }
        // Regeneration is not floored and may end below zero after an item is taken off.
        // PrepareCombatSide ignores anything that is not positive.
        rating.regeneration += equip ? regeneration : -regeneration;
        return;
    }
    const PropertyBagGroup* weapon =
        item.kind == kWargearWeapon ? FirstWeapon(item, squad) : nullptr;
    if (weapon == nullptr)
    {
        return;
    }
    const AIClassRating::Vector damage = ComputeWeaponDamageVector(weapon, 1.0f);
    const bool melee = equip && IsWeaponMelee(weapon);
    for (size_t i = 0; i < damage.size(); ++i)
    {
        // The floor at zero matters when an item is taken off: removing 40 from a ranged damage of
        // 30 leaves 0.
        rating.rangedDamage[i] = Limited(rating.rangedDamage[i] + (equip ? damage[i] : -damage[i]));
        if (melee)
        {
            rating.meleeDamage[i] = Limited(rating.meleeDamage[i] + damage[i]);
        }
    }
}

// The wargear the source's action list equips first; null without one.
const Wargear* GrantedWargear(const PropertyBagGroup* source)
{
    // Only an upgrade can grant wargear here. The type is tested before its bag is asked for, and
    // a null answer means that nothing on the list is displaced.
    if (source == nullptr || source->GetType() != BGT_Upgrade)
    {
        return nullptr;
    }
    const UpgradeBag* upgrade = RequireUpgradeBag(*source);
    std::vector<const PropertyBagGroup*> gathered;
    if (upgrade == nullptr ||
        !GatherFirstFromActionList(upgrade->actions, ConstOwnerPointer(), AQ_Wargear, &gathered) ||
        gathered.empty() || gathered.front() == nullptr)
    {
        return nullptr;
    }
    return RequireWargear(*gathered.front());
}
}  // namespace

AIClassRating ComputeWargearClassRating(const PropertyBagGroup& squadBlueprint,
                                        const std::vector<const PropertyBagGroup*>& wargear,
                                        const PropertyBagGroup* source)
{
    AIClassRating rating = AIClassRating::FromSquadBlueprint(squadBlueprint);
    const Wargear* granted = GrantedWargear(source);
    const SquadWargearExtInfo* defaults =
        squadBlueprint.GetType() == BGT_Squad ? GetSquadWargearExt(squadBlueprint) : nullptr;
    for (const PropertyBagGroup* group : wargear)
    {
        const Wargear* item = group != nullptr ? RequireWargear(*group) : nullptr;
        if (item == nullptr)
        {
            continue;
        }
        // Default items are treated as already part of the blueprint's rating, so they are never
        // added again.
        const bool isDefault =
            defaults != nullptr &&
            std::find(defaults->defaultWargear.begin(), defaults->defaultWargear.end(), group) !=
                defaults->defaultWargear.end();
        // An item that shares a slot with the granted one gives way to it. A default item then has
        // its effect taken off, while any other item is simply never added.
        if (granted != nullptr && WargearSlotsConflict(&squadBlueprint, *granted, *item, false))
        {
            if (isDefault)
            {
                ApplyWargearEffect(rating, *item, squadBlueprint, false);
            }
        }
        else if (!isDefault)
        {
            ApplyWargearEffect(rating, *item, squadBlueprint, true);
        }
    }
    // The granted item must come last. With ranged damage 30, a displaced default of 40 and a
    // granted weapon of 25, removing first gives 0 and then 25; adding first would give 55 and
    // then only 15.
    if (granted != nullptr)
    {
        ApplyWargearEffect(rating, *granted, squadBlueprint, true);
    }
    // Set even when the tuning had no entry, so a rating built from wargear alone still counts as
    // one squad.
    rating.members = 1;
    return rating;
}

void SumRememberedEnemyRatings(const Squad& squad, const AIPlayer& ai, AIClassRating& rating)
{
    const auto* behaviour = QuerySquadExt6(&squad);
    const AISharedStatistics* shared = ai.GetSharedStatistics();
    // The sums are added to what the caller passed in, and nothing is cleared first. Leaving early
    // therefore returns the rating unchanged.
    if (behaviour == nullptr || shared == nullptr || g_World == nullptr)
    {
        return;
    }
    // A remembered squad counts once, however many of its members are remembered.
    std::vector<uint32_t> counted;
    for (const uint32_t id : behaviour->GetAttackMemory().GetMemories(16))
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        if (entity == nullptr || entity->GetOwnerID() == Player::InvalidID)
        {
            continue;
        }
        const AIPlayerStats* owner = shared->FindPlayerStats(entity->GetOwnerID());
        if (const Squad* enemy = GetEntitySquad(*entity))
        {
            if (std::find(counted.begin(), counted.end(), enemy->GetID()) != counted.end())
            {
                continue;
            }
            // Noted before the statistics are looked up, so a squad that has none is not searched
            // for again through its other members.
            counted.push_back(enemy->GetID());
            const AIStatsSquad* stats =
                owner != nullptr ? owner->GetSquads().FindById(enemy->GetID()) : nullptr;
            if (stats != nullptr)
            {
                // This is the rating kept in the owner's statistics, not one worked out now from
                // the squad's live state.
                rating.Add(stats->GetRating());
            }
        }
        else if (owner != nullptr)
        {
            // An entity without a squad is looked up under its own ID among the owner's military
            // points. If it is not one of them, it adds nothing.
            if (const AIStatsMilitaryPoint* point = owner->GetMilitaryPoints().FindById(id))
            {
                rating.Add(point->GetRating());
            }
        }
    }
}
