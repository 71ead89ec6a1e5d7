/*
 * Answers which weapons an entity or squad can use and scales a shot's damage, courage damage and
 * accuracy by the target's cover. The squad answers are built from the entity checks, member by
 * member. The cover functions try their sources in a fixed order: the hold's cover type, then no
 * change without a cover extension, then the objects blocking the shooter (with the terrain for
 * damage), or the target's current cover type when there is no shooter. The index found is looked
 * up in the damage bag's lists, and results are written only where the caller gave a pointer.
 */
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace
{
// The sign is tested before the cast, because a negative index would become a huge size_t. With a
// list of three entries, index 2 reads the last one, while -1 and 3 both give the neutral 1.0.
float Multiplier(const PropertyBagVector<float>& list, int32_t coverType)
{
    return coverType >= 0 && static_cast<size_t>(coverType) < list.size()
               ? list[static_cast<size_t>(coverType)]
               : 1.0f;
}

// The cover type of the hold the target's squad sits in; false when it is in none (walking
// in or out counts as none).
bool FindHoldCoverType(const Entity& target, int32_t& coverType)
{
    if (!IsEntitySquadInHold(&target))
    {
        return false;
    }
    const SquadHoldableExt* holdable = GetSquadHoldableExt(GetEntitySquad(target));
    const Entity* hold = holdable != nullptr ? holdable->GetHoldEntity() : nullptr;
    if (hold == nullptr)
    {
        return false;
    }
    // The blueprint value is a float and the cast drops any fraction, so 2.0 and 2.7 both give
    // index 2. On the false returns above, coverType keeps the caller's value.
    coverType = static_cast<int32_t>(
        BlueprintAccess::Instance().GetValue(hold->GetBlueprint(), "hold_ext", "cover_type", 0.0f));
    return true;
}

int32_t CurrentCoverType(const Entity& target)
{
    const CoverQueries* cover = CoverQueries::Installed();
    return cover != nullptr ? cover->GetEntityCoverType(target) : CoverQueries::kNoCover;
}

// The terrain cover type under the target; where no terrain cover is known (off the map, or no
// map), the default type of the "type_cover" family.
int32_t TerrainCoverType(const Entity& target)
{
    const CoverQueries* cover = CoverQueries::Installed();
    const Math::Vector3f& at = target.GetPosition();
    const int32_t type =
        cover != nullptr ? cover->GetCoverTypeAt({at.x, at.z}) : CoverQueries::kNoCover;
    const FamilyManager* families = FamilyManager::Instance();
    // A type of 0 or more is real terrain cover and wins. A negative one is also returned as it is
    // when the family is not loaded, and Multiplier then makes it 1.0.
    if (type >= 0 || families == nullptr ||
        families->GetFamilyCount() <= static_cast<size_t>(FamilyManager::kTypeCover))
    {
        return type;
    }
    return families->GetFamily(FamilyManager::kTypeCover).defaultIndex;
}

// Empty when no cover queries are installed, so the callers' loops do not run and their starting
// multiplier stands.
std::vector<int32_t> BlockingCoverTypes(const Entity& target, const Entity& shooter)
{
    std::vector<int32_t> types;
    if (const CoverQueries* cover = CoverQueries::Installed())
    {
        cover->CollectBlockingObjCoverTypes(target, shooter.GetPosition(), types);
    }
    return types;
}

void Write(float* out, float value)
{
    if (out != nullptr)
    {
        *out = value;
    }
}
}  // namespace

bool HasNoEnabledWeapon(const Entity* entity)
{
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    if (combat == nullptr)
    {
        return true;
    }
    const std::vector<Weapon*>& weapons = combat->GetActiveWeapons();
    // An empty list gives true, and null entries are skipped.
    return std::none_of(weapons.begin(), weapons.end(),
                        [](const Weapon* weapon)
                        { return weapon != nullptr && weapon->IsEnabled(); });
}

bool SquadHasNoEnabledWeapon(const Squad* squad)
{
    // Asks for one member that does have an enabled weapon and negates the answer, which is why a
    // squad without members yields true.
    return !AnySquadMember(squad, false,
                           [](const Entity* member) { return !HasNoEnabledWeapon(member); });
}

SquadWeaponSummary SummariseSquadWeapons(const Squad* squad)
{
    SquadWeaponSummary summary;
    ForEachSquadMember(
        squad, false,
        [&summary](const Entity* member)
        {
            // Must come before the spawned test, since unspawned members count for this flag but
            // not for the other three. Once the flag is true, the short circuit skips the weapon
            // check for later members.
            summary.enabledWeapon = summary.enabledWeapon || !HasNoEnabledWeapon(member);
            if (!member->HasEntityFlag(Entity::EF_Spawned))
            {
                return;
            }
            summary.meleeMember = summary.meleeMember || MeleeRecord::Of(*member) != nullptr;
            // EntityHasRangedWeapon and GetEntitySetupWeapon in one walk.
            const CombatWeaponsRecord* weapons = CombatWeaponsRecord::Of(*member);
            if (weapons == nullptr)
            {
                // Leaves only this member's callback; the walk goes on with the next member.
                return;
            }
            for (const CombatWeaponsRecord::Hardpoint& hardpoint : weapons->GetHardpoints())
            {
                if (hardpoint.weapon != nullptr)
                {
                    summary.rangedWeapon = summary.rangedWeapon || !hardpoint.weapon->IsMelee();
                    summary.setupWeapon = summary.setupWeapon || WeaponNeedsSetup(hardpoint.weapon);
                }
            }
        });
    return summary;
}

Weapon* GetEntityCurrentWeapon(const Entity* entity)
{
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    return combat != nullptr ? combat->GetCurrentWeapon() : nullptr;
}

const WeaponBag* GetEntityCurrentWeaponBlueprint(const Entity* entity, int32_t* hardpoint)
{
    const Weapon* weapon = GetEntityCurrentWeapon(entity);
    if (weapon == nullptr)
    {
        return nullptr;
    }
    if (hardpoint != nullptr)
    {
        *hardpoint = weapon->GetHardpointIndex();
    }
    // Can be null for a weapon without a blueprint group even though the hardpoint index was
    // already written, so a null result does not prove that the out value is unchanged.
    return weapon->GetWeaponBag();
}

bool CanWeaponSuppress(const WeaponBag* weapon)
{
    // A radius of exactly 1.0 does not suppress, and the negated comparison also turns away NaN.
    if (weapon == nullptr || !(weapon->suppressionRadius > 1.0f))
    {
        return false;
    }
    float sum = 0.0f;
    for (float band : weapon->damageCourageRangeModifier)
    {
        sum += band;
    }
    // Only the mean over the range bands counts: one positive band is enough if the rest are 0,
    // but negative bands can cancel it out.
    return sum / static_cast<float>(WeaponBag::kRangeBands) > 0.0f;
}

void GetCoverDamageMultipliers(const WeaponDamageBag& damage, const Entity& target,
                               const Entity* shooter, float* damageOut, float* courageOut)
{
    int32_t coverType = 0;
    // The hold's cover replaces the other sources, so terrain, blocking objects and the shooter
    // play no part for a garrisoned target.
    if (FindHoldCoverType(target, coverType))
    {
        Write(damageOut, Multiplier(damage.coverDamageMultipliers, coverType));
        Write(courageOut, Multiplier(damage.coverCourageDamageMultipliers, coverType));
        return;
    }
    if (GetEntityCoverExt(&target) == nullptr)
    {
        // Returns without writing, so the caller must set its out values beforehand, normally to a
        // neutral multiplier.
        return;
    }
    float d = 1.0f;
    float k = 1.0f;
    if (shooter != nullptr)
    {
        const int32_t terrain = TerrainCoverType(target);
        d = Multiplier(damage.coverDamageMultipliers, terrain);
        k = Multiplier(damage.coverCourageDamageMultipliers, terrain);
        // The strongest protection wins; multipliers are not multiplied together. With terrain at
        // 0.8 and objects at 0.5 and 0.9, d ends at 0.5. Damage and courage take their minimum
        // separately, so they may come from different objects.
        for (int32_t object : BlockingCoverTypes(target, *shooter))
        {
            d = std::min(d, Multiplier(damage.coverDamageMultipliers, object));
            k = std::min(k, Multiplier(damage.coverCourageDamageMultipliers, object));
        }
    }
    else
    {
        const int32_t current = CurrentCoverType(target);
        d = Multiplier(damage.coverDamageMultipliers, current);
        k = Multiplier(damage.coverCourageDamageMultipliers, current);
    }
    Write(damageOut, d);
    Write(courageOut, k);
}

void GetCoverAccuracyMultiplier(const Entity* shooter, const Entity& target,
                                const WeaponDamageBag& damage, float* accuracyOut)
{
    int32_t coverType = 0;
    if (FindHoldCoverType(target, coverType))
    {
        Write(accuracyOut, Multiplier(damage.coverAccuracyMultipliers, coverType));
        return;
    }
    if (GetEntityCoverExt(&target) == nullptr)
    {
        return;
    }
    // Starting at 1.0 means that against a shooter, objects can only lower the accuracy:
    // multipliers of 1.2 and 0.7 give 0.7, and 1.2 alone gives 1.0. The other branch has no such
    // cap.
    float a = 1.0f;
    if (shooter != nullptr)
    {
        // The ground under the target does not count here, unlike for the damage.
        for (int32_t object : BlockingCoverTypes(target, *shooter))
        {
            a = std::min(a, Multiplier(damage.coverAccuracyMultipliers, object));
        }
    }
    else
    {
        a = Multiplier(damage.coverAccuracyMultipliers, CurrentCoverType(target));
    }
    Write(accuracyOut, a);
}
