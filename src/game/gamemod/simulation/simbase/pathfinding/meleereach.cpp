/*
 * Tests melee reach in two layers. The entity overloads refuse missing entities, gather a
 * MeleeReachParty for each one and read the combat tuning; the party overloads then do the
 * arithmetic on those values alone. Which distance is measured depends on who has melee data: such
 * an entity counts as a circle around a point, one without as its footprint box. Distances stay
 * squared throughout, so the radii are summed first and squared last.
 */
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"

namespace
{
float Square(float v)
{
    return v * v;
}

float RadiusOrSmall(const MeleeReachParty& party)
{
    return party.hasMelee ? party.meleeRadius : MeleeExtInfo::kSmallBaseSize;
}

// Null stands for "no melee data" in all cases: no blueprint, one not fully loaded, or one of
// another group type. The callers then fall back to their defaults.
const MeleeExtInfo* MeleeDataOf(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    if (blueprint == nullptr || !blueprint->IsLoadComplete() ||
        blueprint->GetType() != MeleeExtInfo::kGroupType)
    {
        return nullptr;
    }
    return QueryMeleeExtInfo(*blueprint);
}

}  // namespace

bool IsTargetMovingFreely(const Entity& entity, const Entity& attacker)
{
    if (!IsEntityMoving(&entity))
    {
        return false;
    }
    // A moving entity without a melee record, or one fighting somebody other than the attacker,
    // still counts as moving freely.
    const MeleeRecord* melee = MeleeRecord::Of(entity);
    return melee == nullptr || melee->GetMeleeTarget() != &attacker;
}

MeleeReachTuning MeleeReachTuning::FromTuning()
{
    MeleeReachTuning tuning;
    if (const ModTuning::CombatInfo* combat = GetCombatInfo())
    {
        tuning.fudgeFactor = combat->meleeMovementFudgeFactor;
        tuning.rangeAllowance = combat->meleeWeaponRangeAllowance;
    }
    return tuning;
}

Math::OBB2f GetEntityFootprintBox(const Entity& entity)
{
    if (!BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), "moving_ext"))
    {
        return entity.GetFootprint();
    }
    // The building box rule: the heading (normalised, (0, 1) when it has no length) and its
    // turn by -90 degrees as the axes, half extents of the size plus half a cell, at least 1.42.
    Math::OBB2f box;
    box.centre = entity.GetPosition2D();
    Math::Vector2f forward;
    Math::Vector2NormalizeSafeTo(forward, {entity.GetHeading().x, entity.GetHeading().z});
    // For a heading of (0, 1) the first axis is (1, 0). A size of 2 gives a half extent of 2.5,
    // while 0.5 would give 1.0 and is raised to the minimum.
    box.axes[0] = {forward.y, -forward.x};
    box.axes[1] = forward;
    box.extents[0] = std::max(entity.GetSize().x + 0.5f, Entity::kMinFootprintHalfExtent);
    box.extents[1] = std::max(entity.GetSize().z + 0.5f, Entity::kMinFootprintHalfExtent);
    return box;
}

MeleeReachParty GetMeleeReachRadius(const Entity& entity)
{
    MeleeReachParty party;
    if (const MeleeExtInfo* melee = MeleeDataOf(entity))
    {
        party.hasMelee = true;
        party.meleeRadius = melee->meleeBaseSize;
    }
    return party;
}

MeleeReachParty GetMeleeReachParty(const Entity& entity)
{
    MeleeReachParty party = GetMeleeReachRadius(entity);
    party.position = entity.GetPosition2D();
    party.footprint = GetEntityFootprintBox(entity);
    // The cast yields null both for missing dynamics and for dynamics of another kind; either way
    // the priority is 0.
    const auto* dynamics = dynamic_cast<const StraightLineDynamics*>(
        GroundDynamicsUtils::GetEntityGroundDynamics(&entity));
    party.priority = dynamics != nullptr ? dynamics->GetRightOfWayPriority() : 0;
    return party;
}

std::pair<float, bool> CombinedMeleeRadius(const MeleeReachParty& a, const MeleeReachParty& b)
{
    // Not symmetric: without melee data `a` still counts as small, but `b` adds nothing. No data
    // against a large base gives 1.35 + 3.03 = 4.38; the other way round it is 3.03 alone. The
    // flag tells the caller whether the sum is meant for a distance to b's position or to its box.
    return {RadiusOrSmall(a) + (b.hasMelee ? b.meleeRadius : 0.0f), b.hasMelee};
}

float DistanceSqForReach(const MeleeReachParty& entity, const Math::Vector2f& point, bool hasMelee)
{
    if (hasMelee)
    {
        return Math::LengthSq(point - entity.position);
    }
    return PointOBB2fDistanceSq(point, entity.footprint);
}

bool IsOnReachRing(const MeleeReachParty& entity, const Math::Vector2f& centre, float radius,
                   const MeleeReachTuning& tuning)
{
    // With radius 1.35, a medium entity (1.65) and tolerance 0.1, c is 3.0 and squared distances
    // from 8.41 to 9.61 pass, both bounds included.
    const float c = radius + (entity.hasMelee ? entity.meleeRadius : 0.0f);
    const float d2 = DistanceSqForReach(entity, centre, entity.hasMelee);
    // A ring narrower than the tolerance is a disc: its inner bound is 0, not (c - tol)^2.
    const float inner = std::max(c - tuning.fudgeFactor, 0.0f);
    return Square(inner) <= d2 && d2 <= Square(c + tuning.fudgeFactor);
}

bool IsInMeleeReach(const MeleeReachParty* a, const MeleeReachParty* b, const Math::Vector2f& point,
                    bool aMovesFreely, const MeleeReachTuning& tuning)
{
    if (a == nullptr || b == nullptr)
    {
        return false;
    }
    float d2 = 0.0f;
    float s = 0.0f;
    if (a->hasMelee && b->hasMelee)
    {
        // `point` is read in this case alone, and is measured against a's position; b's own
        // position plays no part.
        d2 = Math::LengthSq(point - a->position);
        s = a->meleeRadius + b->meleeRadius;
    }
    else if (b->hasMelee)
    {
        d2 = PointOBB2fDistanceSq(b->position, a->footprint);
        s = b->meleeRadius;
    }
    else if (a->hasMelee)
    {
        d2 = PointOBB2fDistanceSq(a->position, b->footprint);
        s = a->meleeRadius;
    }
    else
    {
        // Box against box: `s` stays 0, so the allowance below is the whole reach.
        d2 = OBB2fDistanceSq(a->footprint, b->footprint);
    }
    // The allowance scales with b's radius, or the small one when b has none, so it does not
    // vanish for a target without melee data. Two small fighters at 1.1 reach 2.7 + 1.485 = 4.185.
    // When `a` has no data and the tripling applies, a small `b` reaches 1.35 + 4.455 = 5.805
    // instead of 2.835.
    float k = tuning.rangeAllowance * RadiusOrSmall(*b);
    if (!a->hasMelee && aMovesFreely && b->priority < a->priority)
    {
        k *= 3.0f;
    }
    return Square(s + k) >= d2;
}

bool IsOnReachRing(const Entity* entity, const Math::Vector2f& centre, float radius)
{
    if (entity == nullptr)
    {
        return false;
    }
    return IsOnReachRing(GetMeleeReachParty(*entity), centre, radius,
                         MeleeReachTuning::FromTuning());
}

bool IsInMeleeReach(const Entity* a, const Entity* b, const Math::Vector2f& point)
{
    if (a == nullptr || b == nullptr)
    {
        return false;
    }
    const MeleeReachParty first = GetMeleeReachParty(*a);
    const MeleeReachParty second = GetMeleeReachParty(*b);
    // Here `a` takes the role of the target that may be moving and `b` that of the attacker, so
    // swapping the two changes the answer.
    return IsInMeleeReach(&first, &second, point, IsTargetMovingFreely(*a, *b),
                          MeleeReachTuning::FromTuning());
}

bool IsInMeleeReach(const Entity* a, const ConstTarget& target, const Math::Vector2f& point)
{
    return IsInMeleeReach(a, target.GetEntity(), point);
}
