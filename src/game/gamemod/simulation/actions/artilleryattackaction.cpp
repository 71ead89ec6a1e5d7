/*
 * Decides whether an entity or squad can fire artillery at a target, and starts the running attack
 * for an entity. The checks, the range query and Execute share one lookup: the hardpoint chosen in
 * the data, then the first artillery weapon on it. Distances are kept squared and are compared
 * with squared weapon ranges. A squad can pass the checks and answer range queries, but Execute
 * starts a state for an entity owner alone.
 */
#include "game/gamemod/simulation/actions/artilleryattackaction.h"

#include <algorithm>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/artilleryattackactionstate.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/projectileweapon.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
float DistSqr(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Math::LengthSq(a - b);
}

// The other target kinds have no place to measure from, and the distance functions answer 0 for
// them.
bool HasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind == Target::TK_Position || kind == Target::TK_Entity || kind == Target::TK_Squad;
}
}  // namespace

bool ArtilleryAttackAction::Load(AttributesInterface& attributes)
{
    prop::GetIntWithDefault(attributes, "num_salvo", 1, 10000, 1, salvoCount);
    int32_t useHardpoint = 0;
    prop::GetIntWithDefault(attributes, "use_hardpoint", 0, 1000, 0, useHardpoint);
    // The data counts hardpoints from 1 and uses 0 for no choice, the code counts from 0 and uses
    // -1: 0 becomes -1, 1 becomes 0, 3 becomes 2.
    hardpointNumber = useHardpoint > 0 ? useHardpoint - 1 : -1;
    prop::GetBoolWithDefault(attributes, "disable_parent_hardpoint", false, disableParentHardpoint);
    return true;
}

bool ArtilleryAttackAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    // A null target leaves out every check on target and range and asks just for a usable weapon.
    return CanFireArtillery(owner, nullptr, hardpointNumber);
}

bool ArtilleryAttackAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return CanFireArtillery(owner, &target, hardpointNumber);
}

bool ArtilleryAttackAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                                   const ActionQueryOutput& output, int32_t) const
{
    // The output may hold another type of query, so it is tested before std::get, which would
    // throw on a mismatch.
    if ((queryKind != AQ_Range && queryKind != AQ_MinRange) ||
        !std::holds_alternative<ActionRangeQuery*>(output))
    {
        return false;
    }
    ActionRangeQuery* query = std::get<ActionRangeQuery*>(output);
    std::vector<const Entity*> casters;
    if (const Entity* entity = owner.GetEntity())
    {
        casters.push_back(entity);
    }
    else if (const Squad* squad = owner.GetSquad())
    {
        for (const Entity* member : GetSquadMembers(squad, false))
        {
            casters.push_back(member);
        }
    }
    bool taken = false;
    for (const Entity* caster : casters)
    {
        const Weapon* weapon = FindArtilleryWeapon(*caster, hardpointNumber);
        if (weapon != nullptr && weapon->GetWeaponGroup() != nullptr && query != nullptr)
        {
            // Narrows the range to what suits all the casters with an artillery weapon: the
            // smallest maximum and the largest minimum. Starting from 100, members reaching 80 and
            // 60 give 60. The value already in the query takes part, so the caller must set it
            // beforehand.
            query->result = queryKind == AQ_Range ? std::min(query->result, weapon->GetMaxRange())
                                                  : std::max(query->result, weapon->GetMinRange());
            taken = true;
        }
    }
    // False when no caster contributed, in which case the query's value is unchanged.
    return taken;
}

std::unique_ptr<Action> ArtilleryAttackAction::Execute(const ConstOwnerPointer& owner,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target) || !target.IsSet())
    {
        return nullptr;
    }
    const Entity* entity = owner.GetEntity();
    // A squad owner can get past CheckTarget, yet the state needs the hardpoint of one particular
    // entity.
    if (entity == nullptr)
    {
        return nullptr;
    }
    WeaponHardPoint* hardpoint = FindArtilleryHardpoint(*entity, hardpointNumber);
    if (hardpoint == nullptr || FindArtilleryWeaponOn(*hardpoint) == nullptr)
    {
        return nullptr;
    }
    // The state is given the hardpoint's index, not the pointer found above.
    auto state = std::make_unique<ArtilleryAttackActionState>(OwnerAsTarget(owner), target, *this,
                                                              hardpoint->GetIndex());
    state->SetSavedSource(this);
    return state;
}

std::unique_ptr<Action> ArtilleryAttackAction::RestoreRunning(const Target& owner,
                                                              const Target& target,
                                                              fs::Chunky& chunky) const
{
    // No weapon or target is checked on this path; the state starts with hardpoint index 0 and
    // goes to ReadRestoredState together with the saved data.
    auto state = std::make_unique<ArtilleryAttackActionState>(owner, target, *this, 0);
    return ReadRestoredState(std::move(state), chunky);
}

// Hardpoint 0 stands in both for no choice (-1) and for a number the entity lacks: asking for 5 on
// an entity with hardpoints 0 and 1 gives 0. The result is null without a combat extension or when
// hardpoint 0 is missing too.
WeaponHardPoint* FindArtilleryHardpoint(const Entity& entity, int32_t hardpointNumber)
{
    const CombatExt* combat = CombatExt::Of(entity);
    if (combat == nullptr)
    {
        return nullptr;
    }
    WeaponHardPoint* fallback = combat->FindHardpoint(0);
    if (hardpointNumber == -1)
    {
        return fallback;
    }
    WeaponHardPoint* chosen = combat->FindHardpoint(hardpointNumber);
    return chosen != nullptr ? chosen : fallback;
}

// Returns the first match in list order, still owned by the hardpoint.
Weapon* FindArtilleryWeaponOn(const WeaponHardPoint& hardpoint)
{
    for (const std::unique_ptr<Weapon>& weapon : hardpoint.GetWeapons())
    {
        if (weapon == nullptr)
        {
            // An empty slot ends the search; weapons behind it are not looked at.
            break;
        }
        if (weapon->GetWeaponKind() != WeaponRecord::WK_Projectile)
        {
            continue;
        }
        const auto* projectile = dynamic_cast<const ProjectileWeapon*>(weapon.get());
        const ProjectileExtInfo* info =
            projectile != nullptr ? projectile->GetProjectileInfo() : nullptr;
        if (info != nullptr && info->flightKind == ProjectileExtInfo::kArtillery)
        {
            return weapon.get();
        }
    }
    return nullptr;
}

Weapon* FindArtilleryWeapon(const Entity& entity, int32_t hardpointNumber)
{
    const WeaponHardPoint* hardpoint = FindArtilleryHardpoint(entity, hardpointNumber);
    return hardpoint != nullptr ? FindArtilleryWeaponOn(*hardpoint) : nullptr;
}

bool CanFireArtillery(const ConstOwnerPointer& owner, const Target* target, int32_t hardpointNumber)
{
    // A null pointer means that no target is being asked about, while a target of kind none or
    // invalid is a failed choice and is refused.
    if (target != nullptr &&
        (target->GetKind() == Target::TK_None || target->GetKind() == Target::TK_Invalid))
    {
        return false;
    }
    if (const Entity* entity = owner.GetEntity())
    {
        return CanEntityFireArtillery(target, *entity, hardpointNumber);
    }
    if (const Squad* squad = owner.GetSquad())
    {
        for (const Entity* member : GetSquadMembers(squad, false))
        {
            // One member able to fire is enough for the squad; a squad without members cannot.
            if (CanEntityFireArtillery(target, *member, hardpointNumber))
            {
                return true;
            }
        }
    }
    return false;
}

bool CanEntityFireArtillery(const Target* target, const Entity& entity, int32_t hardpointNumber)
{
    const Weapon* weapon = FindArtilleryWeapon(entity, hardpointNumber);
    if (weapon == nullptr || CombatExt::Of(entity) == nullptr)
    {
        return false;
    }
    if (target == nullptr)
    {
        return true;
    }
    Target position;
    // Reduces the target to a plain position, so the distance below includes height even when the
    // target is an entity.
    position.SetPosition(target->GetPosition());
    float distance = 0.0f;
    // An entity that is not spawned is measured from its squad instead, and without a squad it
    // cannot fire.
    if (entity.HasEntityFlag(Entity::EF_Spawned))
    {
        distance = DistSqrEntityToTarget(position, &entity);
    }
    else
    {
        const Squad* squad =
            g_World != nullptr ? g_World->GetSquadFromID(entity.GetSquadID()) : nullptr;
        if (squad == nullptr)
        {
            return false;
        }
        distance = DistSqrSquadToTarget(position, squad);
    }
    // Comes after the squad lookup on purpose of order: an unspawned entity without a squad is
    // refused even if it is mobile.
    if (IsEntityMobile(&entity) && !IsEntityDefaultCapabilityOne(&entity))
    {
        return true;  // a mobile entity walks into range itself
    }
    const float minimum = weapon->GetMinRange();
    const float maximum = weapon->GetMaxRange();
    // Both limits are squared to match the distance, and both count as in range: a weapon of 20 to
    // 100 accepts 400 to 10000, so a target 50 away (2500) passes.
    return minimum * minimum <= distance && distance <= maximum * maximum;
}

// Without an entity or a squad the answer is 0, which callers cannot tell from standing on the
// target.
float DistSqrOwnerToTarget(const ConstOwnerPointer& owner, const Target& target)
{
    if (const Entity* entity = owner.GetEntity())
    {
        return DistSqrEntityToTarget(target, entity);
    }
    if (const Squad* squad = owner.GetSquad())
    {
        return DistSqrSquadToTarget(target, squad);
    }
    return 0.0f;
}

float DistSqrEntityToTarget(const Target& target, const Entity* entity)
{
    if (entity == nullptr || !HasPosition(target))
    {
        return 0.0f;
    }
    return DistSqr(entity->GetPosition(), target.GetPosition());
}

float DistSqrSquadToTarget(const Target& target, const Squad* squad)
{
    if (squad == nullptr || !HasPosition(target))
    {
        return 0.0f;
    }
    Target squadTarget;
    // The squad's position is obtained by way of a squad target, the same way a target's own
    // position is read.
    squadTarget.SetSquad(*squad);
    const Math::Vector3f squadPosition = squadTarget.GetPosition();
    // Against an entity the squad is lifted to the target's height, leaving the horizontal
    // distance: a squad at (0, 0, 0) and an entity at (3, 10, 4) give 25, not 125. Other targets
    // keep the height difference.
    if (target.GetKind() == Target::TK_Entity)
    {
        const Math::Vector3f ground{squadPosition.x, target.GetPosition().y, squadPosition.z};
        return DistSqr(target.GetPosition(), ground);
    }
    return DistSqr(target.GetPosition(), squadPosition);
}
