/*
 * Answers questions about abilities: how far they reach, whether a target lies in range and
 * facing, what target an ability would take, which ability is the default for a target, whether
 * one is running and how many uses are left. The functions keep no state of their own; they read
 * the blueprint's AbilityBag and ask the extensions and containers of the squad, its members and
 * the player. Target conversion runs from MakeTargetForAbility into MakeAbilityTarget, and the
 * separate use counts meet in GetAbilityAvailableUses. A blueprint without a bag gets a neutral
 * answer, such as FLT_MAX for a range or -1 for a count.
 */
#include "game/gamemod/simulation/abilities/abilityqueries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstateability.h"

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kPi = 3.14159265f;
// Already squared: it stands for a distance of 0.001.
constexpr float kFacingSkipDistanceSq = 1e-6f;
// A bit of AbilityBag::targetKinds that does not choose a target; it makes MakeAbilityTarget hand
// back the position of the chosen entity or squad instead of the object.
constexpr int32_t kTargetPreferredPosition = 16;

const AbilityBag* BagOf(const PropertyBagGroup& blueprint)
{
    return RequireAbilityBag(blueprint);
}

bool HasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}

// Goes through a temporary Target so that the result is the same position a squad target reports.
Math::Vector3f SquadPosition(const Squad& squad)
{
    Target target;
    target.SetSquad(squad);
    return target.GetPosition();
}

// The entity's holder while its squad sits in the hold, else null.
Entity* HoldingEntity(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    if (holdable == nullptr || !holdable->HasHoldEntity())
    {
        return nullptr;
    }
    // A hold entity can be set while the squad is still loading or already unloading, so its
    // presence alone does not prove that the squad sits inside.
    const int32_t state = holdable->GetHoldableState();
    return state == SquadHoldableExt::HS_Loading || state == SquadHoldableExt::HS_Unloading
               ? nullptr
               : holdable->GetHoldEntity();
}

bool ListHasRetreatCastable(const std::vector<const PropertyBagGroup*>& blueprints)
{
    return std::any_of(blueprints.begin(), blueprints.end(),
                       [](const PropertyBagGroup* blueprint)
                       {
                           const AbilityBag* bag =
                               blueprint != nullptr ? RequireAbilityBag(*blueprint) : nullptr;
                           return bag != nullptr && bag->canWorkInRetreat;
                       });
}

// The ability's "target" kinds take the target's kind: a position, an entity (with or without
// a squad) or a squad.
bool AcceptsTargetKind(const AbilityBag& bag, const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Position:
            return (bag.targetKinds & AbilityBag::kTargetPosition) != 0;
        case Target::TK_Entity:
            return (bag.targetKinds &
                    (AbilityBag::kTargetEntity | AbilityBag::kTargetSquadEntity)) != 0;
        case Target::TK_Squad:
            return (bag.targetKinds & AbilityBag::kTargetSquad) != 0;
        default:
            return false;
    }
}

const PropertyBagGroup* FirstDefaultFor(const std::vector<const PropertyBagGroup*>& blueprints,
                                        const ConstOwnerPointer& owner,
                                        const AbilityTargets& targets)
{
    for (const PropertyBagGroup* blueprint : blueprints)
    {
        // The cheap flag and kind tests come before the full usability check. Only the first
        // target's kind is compared, while CheckUsableOnTarget receives the whole set. The reasons
        // are fresh for each blueprint and dropped, since the caller wants only the first match in
        // list order.
        const AbilityBag* bag = blueprint != nullptr ? RequireAbilityBag(*blueprint) : nullptr;
        UseReasonList reasons;
        if (bag != nullptr && bag->isDefaultAction && AcceptsTargetKind(*bag, targets[0]) &&
            CheckUsableOnTarget(owner, std::span<const Target>(targets), blueprint, reasons, false,
                                false))
        {
            return blueprint;
        }
    }
    return nullptr;
}
}  // namespace

float GetSquadAbilityRange(const PropertyBagGroup& blueprint, const Squad& squad)
{
    const AbilityBag* bag = BagOf(blueprint);
    return bag != nullptr ? bag->GetRange(ConstOwnerPointer(&squad)) : FLT_MAX;
}

// The smallest range among the entities, so the least capable one sets the limit. Null entries are
// skipped; an empty list or a blueprint without a bag leaves FLT_MAX, which means no limit.
float GetEntitiesAbilityRange(const PropertyBagGroup& blueprint,
                              const std::vector<Entity*>& entities)
{
    const AbilityBag* bag = BagOf(blueprint);
    float range = FLT_MAX;
    for (const Entity* entity : entities)
    {
        if (bag != nullptr && entity != nullptr)
        {
            range = std::min(range, bag->GetRange(ConstOwnerPointer(entity)));
        }
    }
    return range;
}

float GetSmallestAbilityRange(const ConstOwnerPointer& owner,
                              const std::vector<const PropertyBagGroup*>& blueprints)
{
    float range = FLT_MAX;
    for (const PropertyBagGroup* blueprint : blueprints)
    {
        if (const AbilityBag* bag = blueprint != nullptr ? BagOf(*blueprint) : nullptr)
        {
            range = std::min(range, bag->GetRange(owner));
        }
    }
    return range;
}

float GetSmallestProviderRange(const ConstOwnerPointer& owner, const ActionList& providers)
{
    return GatherRangeFromActionList(providers, owner, FLT_MAX);
}

// The list only matters by being empty or not: the result is the bag's own minRange, without any
// change for the entities, and 0 when there is nobody to measure from.
float GetAbilityMinRange(const std::vector<Entity*>& entities, const PropertyBagGroup& blueprint)
{
    const AbilityBag* bag = BagOf(blueprint);
    return bag != nullptr && !entities.empty() ? bag->minRange : 0.0f;
}

// True as soon as one entity is closer than the range shared by all, which is the smallest of
// theirs. With ranges 30 and 40 the limit is 30, so the second entity at distance 35 does not
// count although its own range would reach. The distance includes height and must be strictly
// below the limit. An ability with rangeIgnore passes even for an empty list.
bool IsAbilityTargetInRange(const std::vector<Entity*>& entities, const PropertyBagGroup& blueprint,
                            const Target& target)
{
    const AbilityBag* bag = BagOf(blueprint);
    if (bag == nullptr)
    {
        return false;
    }
    if (bag->rangeIgnore)
    {
        return true;
    }
    if (entities.empty())
    {
        return false;
    }
    const float range = GetEntitiesAbilityRange(blueprint, entities);
    // An unlimited range of FLT_MAX overflows to infinity here, and any finite distance still
    // compares as smaller.
    const float rangeSq = range * range;
    for (const Entity* entity : entities)
    {
        Math::Vector3f from = entity->GetPosition();
        // An entity that is not spawned is measured from its squad's position instead of its own;
        // without a squad there is no place to measure from, and the answer is false for the whole
        // list.
        if (!entity->HasEntityFlag(Entity::EF_Spawned))
        {
            const Squad* squad = GetEntitySquad(*entity);
            if (squad == nullptr)
            {
                return false;
            }
            from = SquadPosition(*squad);
        }
        // Targets without a place, such as a direction or a player, count as distance 0 and so
        // pass for any range other than 0.
        const float distanceSq =
            HasPosition(target) ? Math::LengthSq(target.GetPosition() - from) : 0.0f;
        if (distanceSq < rangeSq)
        {
            return true;
        }
    }
    return false;
}

bool IsAbilityTargetInRange(const Squad& squad, const PropertyBagGroup& blueprint,
                            const Target& target)
{
    return IsAbilityTargetInRange(GetSquadMembers(&squad, false), blueprint, target);
}

// Asks the start-target actions for the range, starting from the bag's range and with no upper
// bound, and then takes the smaller of result and bound. Unlike IsAbilityTargetInRange it measures
// once from the squad's position, on the ground, and includes the edge: with range 30, an offset
// of 18 in x and 24 in z gives 324 + 576 = 900, which still passes. Coordinates that are not
// finite are refused before any arithmetic.
bool IsPositionInAbilityRange(const Squad* squad, const AbilityBag& bag,
                              const Math::Vector3f& position)
{
    if (squad == nullptr || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z))
    {
        return false;
    }
    const ConstOwnerPointer owner(squad);
    ActionRangeQuery query;
    query.targetedRange = bag.range;
    query.upperBound = FLT_MAX;
    query.result = bag.range;
    if (!GatherAllFromActionList(bag.startTargetActions, owner, AQ_Range, &query))
    {
        return true;  // nothing limits how far the ability reaches
    }
    const float range = std::min(query.result, query.upperBound);
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    // The first member stands for the whole squad: if it is not alive and spawned, the answer is
    // false even when others are.
    const Entity* first = members.empty() ? nullptr : members.front();
    if (first == nullptr || !first->IsAliveAndSpawned())
    {
        return false;
    }
    Target at;
    at.SetSquad(*squad);
    const Math::Vector3f from = at.GetPosition();
    const float dx = position.x - from.x;
    const float dz = position.z - from.z;
    return dx * dx + dz * dz <= range * range;
}

// True when the entity would have to turn to face the target. The comparison is strict, and
// facingAngle applies to each side: heading along +z with an offset of 3 in x and 3 in z gives 45
// degrees, which is outside an angle of 30 but not outside 45. Entities in a hold or without an
// AbilityExt are never reported as outside.
bool IsTargetOutsideFacing(const Entity& entity, const AbilityBag& bag, const Target& target)
{
    const Target::Kind kind = target.GetKind();
    if (bag.facingIgnore || IsEntitySquadInHold(&entity) || FindAbilityExt(&entity) == nullptr ||
        kind == Target::TK_None || kind == Target::TK_Invalid)
    {
        return false;
    }
    const Math::Vector3f offset = target.GetPosition() - entity.GetPosition();
    if (Math::LengthSq(offset) < kFacingSkipDistanceSq)
    {
        return false;
    }
    // Into the entity's frame on the ground: forward along its heading, sideways across it.
    const Math::Vector3f& heading = entity.GetHeading();
    const float headingLength = Numbrel::Sqrt(heading.x * heading.x + heading.z * heading.z);
    if (headingLength <= 0.0f)
    {
        return false;  // no heading: nothing to turn from
    }
    const float fx = heading.x / headingLength;
    const float fz = heading.z / headingLength;
    // The height difference is dropped, so a target straight above ends as a zero vector, for
    // which AngleToForwardDegrees returns 0: it counts as lying ahead.
    const Math::Vector3f local{offset.x * fz - offset.z * fx, 0.0f, offset.x * fx + offset.z * fz};
    return std::abs(AngleToForwardDegrees(local)) > bag.facingAngle;
}

// The angle between the vector and the local z axis. The sideways part enters only through the
// length, so left and right give the same value: (1, 0, 1) and (-1, 0, 1) both give 45.
float AngleToForwardDegrees(const Math::Vector3f& local)
{
    const float length = Numbrel::Sqrt(Math::LengthSq(local));
    // Written as a negation so that a NaN length also returns here instead of reaching the
    // division.
    if (!(length > 1e-6f))
    {
        return 0.0f;
    }
    // Rounding can push the ratio slightly above 1, where the arccosine is undefined, hence the
    // upper limit.
    float angle = Numbrel::Acos(std::min(local.z / length, 1.0f));
    if (angle > kPi)
    {
        angle -= 2.0f * kPi;
    }
    return angle * kDegreesPerRadian;
}

// Picks the first form the ability takes, so the order of the branches is the priority: the entity
// itself, then the holder of its squad, then the squad, then the given position. The entity bit
// covers an entity without a squad, the squad-entity bit a squad member. A missing, dead or
// unspawned entity leaves only the given position. The result is empty, and false is returned,
// when nothing fits.
bool MakeAbilityTarget(const Entity* entity, const AbilityBag& bag, Target& out,
                       const Math::Vector3f* position)
{
    out = Target();
    if (entity == nullptr || !entity->IsAliveAndSpawned())
    {
        if ((bag.targetKinds & AbilityBag::kTargetPosition) != 0 && position != nullptr)
        {
            out.SetPosition(*position);
        }
        return out.IsSet();
    }
    const int32_t mask = bag.targetKinds;
    const bool preferPosition = (mask & kTargetPreferredPosition) != 0;
    const Squad* squad = GetEntitySquad(*entity);
    if (((mask & AbilityBag::kTargetSquadEntity) != 0 && squad != nullptr) ||
        ((mask & AbilityBag::kTargetEntity) != 0 && squad == nullptr))
    {
        preferPosition ? out.SetPosition(entity->GetPosition()) : out.SetEntity(*entity);
    }
    else if ((mask & AbilityBag::kTargetEntity) != 0 && IsSquadInHold(squad))
    {
        // Once this branch is taken, the squad and position forms are no longer tried; without a
        // holder the target stays empty.
        if (const Entity* holder = HoldingEntity(squad))
        {
            preferPosition ? out.SetPosition(holder->GetPosition()) : out.SetEntity(*holder);
        }
    }
    else if ((mask & AbilityBag::kTargetSquad) != 0 && squad != nullptr)
    {
        preferPosition ? out.SetPosition(SquadPosition(*squad)) : out.SetSquad(*squad);
    }
    else if ((mask & AbilityBag::kTargetPosition) != 0 && position != nullptr)
    {
        out.SetPosition(*position);
    }
    return out.IsSet();
}

// Source and out must be different objects, because out is cleared first. For a squad target and
// an ability that takes squads, a living member is picked here, its squad is found again in
// MakeAbilityTarget, and that squad becomes the target. If no member qualifies, only the squad's
// position can be used, and only by an ability that takes positions.
bool MakeTargetForAbility(const Target& source, Target& out, uint32_t abilityID)
{
    out = Target();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* ability =
        groups != nullptr ? groups->GetGroup(BGT_Ability, abilityID) : nullptr;
    const AbilityBag* bag = ability != nullptr ? RequireAbilityBag(*ability) : nullptr;
    if (bag == nullptr)
    {
        return false;
    }
    const Math::Vector3f position = source.GetPosition();
    // A squad target stands for its first living spawned member, so that a squad ability keeps
    // it; a member still lying in its death time does not stand for the squad.
    const Entity* entity = source.GetKind() == Target::TK_Entity ? source.GetEntity() : nullptr;
    if (source.GetKind() == Target::TK_Squad)
    {
        entity = nullptr;
        AnySquadMember(source.GetSquad(), true,
                       [&entity](const Entity* member)
                       {
                           entity = member->IsAliveAndSpawned() ? member : nullptr;
                           return entity != nullptr;
                       });
    }
    return MakeAbilityTarget(entity, *bag, out, source.IsSet() ? &position : nullptr);
}

// Needs two answers: the squad may use the ability on these targets, and casters can be chosen for
// it. The caster choice looks at the first target only; the chosen casters and the reasons are
// discarded, so this is purely a query. skipChecks fills both skip arguments of each call.
bool CanSquadUseAbilityOnTargets(const Squad& squad, const PropertyBagGroup& ability,
                                 const AbilityTargets& targets, bool checkOwnership,
                                 bool skipChecks)
{
    UseReasonList reasons;
    if (!CanUseAbility(MakeOwnerWithPlayer(ConstOwnerPointer(&squad), nullptr), &ability,
                       targets.data(), checkOwnership, skipChecks, skipChecks, reasons))
    {
        return false;
    }
    const Squad* squadCaster = nullptr;
    std::vector<uint32_t> casters;
    return SelectAbilityCasters(squadCaster, squad, ability, false, casters, targets[0], skipChecks,
                                skipChecks);
}

// The squad's own abilities come before those of its members, and members are tried in squad
// order, so the first match wins. Each member is checked as the owner of its own abilities, not on
// behalf of the squad.
const PropertyBagGroup* FindDefaultAbilityForTarget(const Squad& squad,
                                                    const AbilityTargets& targets)
{
    if (const SquadAbilityExt* ext = FindSquadAbilityExt(&squad))
    {
        if (const PropertyBagGroup* found =
                FirstDefaultFor(ext->GetAbilityBlueprints(), ConstOwnerPointer(&squad), targets))
        {
            return found;
        }
    }
    for (const Entity* member : GetSquadMembers(&squad, false))
    {
        if (const AbilityExt* ext = FindAbilityExt(member))
        {
            if (const PropertyBagGroup* found = FirstDefaultFor(ext->GetAbilityBlueprints(),
                                                                ConstOwnerPointer(member), targets))
            {
                return found;
            }
        }
    }
    return nullptr;
}

// Looks at the squad's own list only; AnySquadHasRetreatCastableAbility also covers the members.
bool SquadHasRetreatCastableAbility(const Squad& squad)
{
    const SquadAbilityExt* ext = FindSquadAbilityExt(&squad);
    return ext != nullptr && ListHasRetreatCastable(ext->GetAbilityBlueprints());
}

bool EntityHasRetreatCastableAbility(const Entity& entity)
{
    const AbilityExt* ext = FindAbilityExt(&entity);
    return ext != nullptr && !IsEntityUnderConstruction(entity) &&
           ListHasRetreatCastable(ext->GetAbilityBlueprints());
}

bool AnyEntityHasRetreatCastableAbility(const std::vector<Entity*>& entities)
{
    return std::any_of(entities.begin(), entities.end(),
                       [](const Entity* entity)
                       { return entity != nullptr && EntityHasRetreatCastableAbility(*entity); });
}

bool AnySquadHasRetreatCastableAbility(const std::vector<Squad*>& squads)
{
    return std::any_of(squads.begin(), squads.end(),
                       [](const Squad* squad)
                       {
                           return squad != nullptr && (SquadHasRetreatCastableAbility(*squad) ||
                                                       AnyEntityHasRetreatCastableAbility(
                                                           GetSquadMembers(squad, false)));
                       });
}

// The player's own abilities do not count, only those of others on the same team.
bool TeammateOwnsAbility(const Player* player, const PropertyBagGroup& blueprint)
{
    if (player == nullptr || g_World == nullptr)
    {
        return false;
    }
    const int32_t team = GetPlayerTeamID(player);
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* other = g_World->GetPlayerAt(i);
        if (other != nullptr && other != player && GetPlayerTeamID(other) == team &&
            PlayerOwnsAbility(blueprint, other))
        {
            return true;
        }
    }
    return false;
}

bool IsAbilityActive(const PropertyBagGroup& blueprint, const ConstOwnerPointer& owner)
{
    const AbilityContainer* container = GetOwnerAbilityContainer(blueprint, owner);
    const Ability* ability = container != nullptr ? container->FindAbility(&blueprint) : nullptr;
    // The container is also found for an ability that is merely recharging, so the status has to
    // be tested as well.
    return ability != nullptr && ability->GetStatus() == Ability::kRunning;
}

// Also true while the squad's current state is the ability state for this very blueprint, even if
// no container reports it as running. Blueprints are compared by address.
bool IsSquadAbilityActive(const PropertyBagGroup& blueprint, const Squad& squad)
{
    if (IsAbilityActive(blueprint, ConstOwnerPointer(&squad)))
    {
        return true;
    }
    const SquadController* controller = squad.GetController();
    const auto* state = controller != nullptr
                            ? dynamic_cast<const SquadStateAbility*>(
                                  controller->GetStateProcessor().GetCurrentState())
                            : nullptr;
    return state != nullptr && state->GetAbility() == &blueprint;
}

// A negative value means that no count applies, so it gives way to the other: (-1, 3) gives 3 and
// (2, 5) gives 2. Zero is a real count and wins: (0, 4) gives 0. Two negatives stay negative.
int32_t MinNonNegative(int32_t a, int32_t b)
{
    if (a < 0)
    {
        return b;
    }
    return b < 0 ? a : std::min(a, b);
}

// Returns -1, not 0, when the entity is not a caster of this blueprint: 0 would win in
// MinNonNegative and wrongly report that no use is left. Entities under construction are left out
// in the same way.
int32_t GetEntityAvailableUses(const PropertyBagGroup& blueprint, const Entity& entity)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    const AbilityExt* ext = FindAbilityExt(&entity);
    if (bag == nullptr || ext == nullptr || IsEntityUnderConstruction(entity) ||
        (bag->squadCaster != AbilityBag::SC_AllEntities &&
         bag->squadCaster != AbilityBag::SC_AnyEntities &&
         bag->squadCaster != AbilityBag::SC_OneEntity))
    {
        return -1;
    }
    return ext->GetAbilities().GetAvailableUses(&blueprint);
}

int32_t GetSquadAvailableUses(const PropertyBagGroup& blueprint, const Squad& squad)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    const SquadAbilityExt* ext = FindSquadAbilityExt(&squad);
    return bag != nullptr && ext != nullptr && bag->squadCaster == AbilityBag::SC_Squad
               ? ext->GetAbilities().GetAvailableUses(&blueprint)
               : -1;
}

// Counts how many uses the player can afford, whichever kind of caster the blueprint has.
int32_t GetPlayerAvailableUses(const PropertyBagGroup& blueprint, const Player* player)
{
    const AbilityBag* bag = RequireAbilityBag(blueprint);
    return bag != nullptr && player != nullptr
               ? bag->GetAffordableUseCount(ConstOwnerPointer(player))
               : -1;
}

// The smallest count that applies among squad, members and player. With two members holding 3 and
// 1 uses and a player who can afford 5, the squad part gives -1 for an entity-cast ability, the
// members bring it to 3 and then 1, and the player leaves it at 1. An entity in a squad is
// answered for the whole squad; one without a squad counts alone. A player as owner gets only the
// affordable count.
int32_t GetAbilityAvailableUses(const ConstOwnerPointer& owner, const PropertyBagGroup& blueprint)
{
    if (RequireAbilityBag(blueprint) == nullptr)
    {
        return -1;
    }
    int32_t uses = -1;
    const Entity* entity = owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
    const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
    if (entity != nullptr && squad == nullptr)
    {
        squad = GetOwnerSquad(owner);
        if (squad == nullptr)
        {
            uses = GetEntityAvailableUses(blueprint, *entity);
        }
    }
    if (squad != nullptr)
    {
        uses = GetSquadAvailableUses(blueprint, *squad);
        for (const Entity* member : GetSquadMembers(squad, false))
        {
            uses = MinNonNegative(uses, GetEntityAvailableUses(blueprint, *member));
        }
    }
    return MinNonNegative(uses, GetPlayerAvailableUses(blueprint, owner.GetOwningPlayer()));
}
