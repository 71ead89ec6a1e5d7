/*
 * Works out where a thrown entity lands and hands that point to its knock-back state. Execute
 * checks the target, finds the point to throw away from and passes both to StartKnockback, which
 * can also be called directly with other settings. The random draws come from the synchronised
 * stream, so their number and order are part of the result.
 */
#include "game/gamemod/simulation/actions/knockbackaction.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/knockbackext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/stateknockback.h"

namespace
{
const FourLetterID kKnockbackDraw("KNKB");

bool HasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}

// Without a world there is no random stream and the lower bound is used, so a caller gets the low
// end of its range and not the middle.
float Draw(float low, float high)
{
    return g_World != nullptr ? g_World->GetRandRange(low, high, kKnockbackDraw) : low;
}
}  // namespace

bool CanBeKnockedBack(const Entity& entity, int32_t type)
{
    const EntityController* controller = entity.GetController();
    if (ModMatchRules::Instance().IsBoringMeleeMode() || controller == nullptr)
    {
        return false;
    }
    const auto* knockback = ExtensionCast<const KnockbackExt*>(controller->QI(EXTID_Knockback));
    if (knockback == nullptr || knockback->IsImmune(type))
    {
        return false;
    }
    // An installed override already steers the entity's movement, so a knock-back is refused. An
    // entity without these ground dynamics passes this test.
    const StraightLineDynamics* ground = StraightLineDynamics::OfMover(*controller);
    if (ground != nullptr && ground->GetInstalledOverride() != nullptr)
    {
        return false;
    }
    return !IsEntityUnconscious(&entity) && !IsEntitySquadInHold(&entity);
}

bool KnockbackAction::Load(AttributesInterface& attributes)
{
    LoadKnockbackSettings(attributes, settings);
    return true;
}

bool KnockbackAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if (entity == nullptr || !CanBeKnockedBack(*entity, settings.type))
    {
        return false;
    }
    return !settings.ignorePathfinding || !IsEntityUnconsciousOnDeath(entity);
}

// Picks the point to throw away from, in falling priority: the context's resolved target, the
// owner's position, the context's position target, and last the target's own position.
Math::Vector3f KnockbackAction::FindOrigin(const ConstOwnerPointer& owner, const Target& target,
                                           const ActionExecuteContext& context,
                                           const KnockbackSettings& settings)
{
    const Math::Vector3f at = target.GetPosition();
    Math::Vector3f origin = at;
    Target source;
    const Target ownerTarget = OwnerAsTarget(owner);
    if (ResolveContextTarget(context, source))
    {
        // The resolved position is used as an offset, not as a place. For a target at x = 50 and
        // an offset of 10 the origin is 40, so StartKnockback, which throws from origin to entity,
        // gets the offset back as its direction.
        origin = at - source.GetPosition();
    }
    else if (!HasPosition(ownerTarget))
    {
        const Target& position = context.GetPositionTarget();
        origin = HasPosition(position) ? position.GetPosition() : at;
    }
    else
    {
        origin = ownerTarget.GetPosition();
    }
    if (settings.knockTowardsExecuter)
    {
        // Mirrors the origin through the target: at x = 10 with the origin at 4 it becomes 16, and
        // throwing away from 16 moves the entity towards 4.
        origin = at * 2.0f - origin;
    }
    return origin;
}

std::unique_ptr<Action> KnockbackAction::Execute(const ConstOwnerPointer& owner,
                                                 const Target& target,
                                                 const ActionExecuteContext& context) const
{
    if (!CheckTarget(owner, target) || target.GetEntity() == nullptr)
    {
        return nullptr;
    }
    StartKnockback(*target.GetEntity(), settings, FindOrigin(owner, target, context, settings));
    return nullptr;
}

std::unique_ptr<Action> KnockbackAction::ExecuteOnTarget(const Target& target) const
{
    if (settings.knockTowardsExecuter)
    {
        return nullptr;
    }
    return Execute(ConstOwnerPointer(), target, ActionExecuteContext());
}

// Tests less than CanBeKnockedBack: the match mode, installed overrides, unconsciousness and squad
// hold are not looked at here, so a direct caller gets only the extension's own answer.
bool KnockbackAction::StartKnockback(Entity& entity, const KnockbackSettings& settings,
                                     const Math::Vector3f& origin)
{
    EntityController* controller = entity.GetController();
    const auto* knockback =
        controller != nullptr ? ExtensionCast<const KnockbackExt*>(controller->QI(EXTID_Knockback))
                              : nullptr;
    if (knockback == nullptr || !knockback->CanBeKnockedBackBy(settings.type))
    {
        return false;
    }
    float levitateAngle = settings.levitateScatter;
    if (settings.levitateTicks > 0)
    {
        levitateAngle = Draw(0.0f, 0.0f);
    }
    const Math::Vector3f& at = entity.GetPosition();
    // Height is left out, so an origin above or below the entity does not tilt the throw.
    Math::Vector3f d{at.x - origin.x, 0.0f, at.z - origin.z};
    // Within about a millimetre of the origin there is no usable direction, and the normalisation
    // below would divide by zero or close to it.
    if (Math::LengthSq(d) <= 1e-6f)
    {
        d = {0.0f, 1.0f, 0.0f};
    }
    // The setting is the full width of the spread: 0.5 gives a turn between -0.25 and 0.25 about
    // the vertical axis.
    const float t = Draw(-settings.scatterAngle * 0.5f, settings.scatterAngle * 0.5f);
    const float c = Numbrel::Cos(t);
    const float s = Numbrel::Sin(t);
    d = {d.x * c + d.z * s, d.y, d.z * c - d.x * s};
    d = d * (1.0f / Numbrel::Sqrt(Math::LengthSq(d)));
    // One factor scales both distance and loft, so a longer throw also goes higher. With a scatter
    // of 0.2 and a distance of 10 the flight covers 8 to 12.
    const float k = Draw(1.0f - settings.scatterFlight, 1.0f + settings.scatterFlight);
    const Math::Vector3f destination = at + d * (settings.flightDistance * k);
    // Drawn in its own statement because the order in which call arguments are evaluated is
    // unspecified, which could reorder the draws. The cast drops the fraction, so 9.7 gives 9.
    const auto extraRagdoll = static_cast<int32_t>(Draw(1.0f, 10.0f));
    StateKnockback::Flags flags;
    flags.keepTargets = settings.ignorePathfinding;
    flags.overridingPassType = settings.crushPassType;
    return StateKnockback::StartKnockbackToPosition(
        destination, static_cast<StateKnockback*>(controller->QIState(ESID_Knockback)),
        settings.levitateTicks, levitateAngle, k * settings.flightLoft, extraRagdoll,
        settings.dominoStrength, flags);
}
