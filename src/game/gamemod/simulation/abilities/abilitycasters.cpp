#include "game/gamemod/simulation/abilities/abilitycasters.h"

#include <algorithm>
#include <cfloat>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilityusechecks.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queryhelpers.h"

namespace
{
bool MemberMayCast(const Entity& member, const PropertyBagGroup& ability, bool ownerCheck,
                   const Target& target, bool skipCost, bool skipRequirements)
{
    if (!member.IsAliveAndSpawned())
    {
        return false;
    }
    if (ownerCheck)
    {
        const AbilityExt* own = FindAbilityExt(&member);
        if (own == nullptr || !own->ListsAbility(&ability))
        {
            return false;
        }
    }
    UseReasonList reasons;
    if (ownerCheck)
    {
        return CheckUsableOnTarget(ConstOwnerPointer(&member), target, &ability, reasons, skipCost,
                                   skipRequirements);
    }
    return true;
}

float DistanceSq(const Entity& entity, const Target& target)
{
    return Math::LengthSq(entity.GetPosition() - target.GetPosition());
}
}  // namespace

bool SelectAbilityCasters(const Squad*& squadCaster, const Squad& squad,
                          const PropertyBagGroup& ability, bool ownerCheck,
                          std::vector<uint32_t>& entityCasters, const Target& target, bool skipCost,
                          bool skipRequirements)
{
    const AbilityBag* bag = RequireAbilityBag(ability);
    if (bag == nullptr)
    {
        return false;
    }
    if (bag->squadCaster == AbilityBag::SC_Squad)
    {
        if (ownerCheck)
        {
            const SquadAbilityExt* ext = FindSquadAbilityExt(&squad);
            if (ext == nullptr || !ext->ListsAbility(&ability))
            {
                return false;
            }
        }
        if (!IsAnySquadMemberAliveAndSpawned(&squad))
        {
            return false;
        }
        squadCaster = &squad;
        return true;
    }
    const Entity* closest = nullptr;
    float closestDistance = 0.0f;
    bool found = false;
    for (const Entity* member : GetSquadMembers(&squad, true))
    {
        if (!MemberMayCast(*member, ability, ownerCheck, target, skipCost, skipRequirements))
        {
            continue;
        }
        if (bag->squadCaster == AbilityBag::SC_OneEntity)
        {
            const float distance = DistanceSq(*member, target);
            if (closest == nullptr || distance < closestDistance)
            {
                closest = member;
                closestDistance = distance;
            }
            continue;
        }
        entityCasters.push_back(member->GetID());
        found = true;
    }
    if (closest != nullptr)
    {
        entityCasters.push_back(closest->GetID());
        found = true;
    }
    return found;
}

bool CanSquadUseAbilityOnTarget(const Squad& squad, const PropertyBagGroup& ability,
                                const Target& target, bool skipCost, bool skipRequirements)
{
    UseReasonList reasons;
    if (!CheckUsableOnTarget(ConstOwnerPointer(&squad), target, &ability, reasons, skipCost,
                             skipRequirements))
    {
        return false;
    }
    const Squad* squadCaster = nullptr;
    std::vector<uint32_t> casters;
    return SelectAbilityCasters(squadCaster, squad, ability, false, casters, target, skipCost,
                                skipRequirements);
}

float GetAbilityCasterRange(const std::vector<Entity*>& casters, const PropertyBagGroup& ability)
{
    const AbilityBag* bag = RequireAbilityBag(ability);
    float range = FLT_MAX;
    for (const Entity* caster : casters)
    {
        if (bag != nullptr)
        {
            range = std::min(range, bag->GetRange(ConstOwnerPointer(caster)));
        }
    }
    return range;
}

bool IsAbilityTargetInRange(const std::vector<Entity*>& casters, const PropertyBagGroup& ability,
                            const Target& target)
{
    const AbilityBag* bag = RequireAbilityBag(ability);
    if (bag == nullptr || casters.empty() || !target.IsSet())
    {
        return false;
    }
    if (bag->rangeIgnore)
    {
        return true;
    }
    const float range = GetAbilityCasterRange(casters, ability);
    const float rangeSq = range * range;
    for (const Entity* caster : casters)
    {
        if (DistanceSq(*caster, target) < rangeSq)
        {
            return true;
        }
    }
    return false;
}
