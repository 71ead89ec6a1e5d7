/*
 * Makes hit entities flinch away from the action's owner. Execute takes the owner's position as
 * the source of the hit, then Flinch works out an angle for each hit entity and passes it to the
 * animator. Everything happens inside Execute, so no running action is returned.
 */
#include "game/gamemod/simulation/actions/bullethitaction.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr float kPi = 3.14159265f;

void Flinch(const Entity& entity, const Math::Vector3f& source)
{
    const float angle = ComputeFlinchAngle(entity.GetHeading(), entity.GetPosition(), source);
    if (ModActor::Of(entity) == nullptr)
    {
        return;
    }
    AnimatorDispatch& animator = AnimatorDispatch::Instance();
    // The variable is set before the event, so the direction is already there when "Hit" is
    // handled.
    animator.SetVariable(entity.GetID(), "Flinch_Direction", angle, false);
    animator.FireEvent(entity.GetID(), "Hit");
}
}  // namespace

float ComputeFlinchAngle(const Math::Vector3f& heading, const Math::Vector3f& entityPosition,
                         const Math::Vector3f& sourcePosition)
{
    Math::Vector2f h{heading.x, heading.z};
    const float headingLength = Math::LengthSq(h);
    // headingLength is still squared here, so 1e-6 stands for a length of 1e-3; the square root is
    // taken in the division.
    h = headingLength < 1e-6f ? Math::Vector2f{0.0f, 1.0f}
                              : Math::Vector2f{h.x / Numbrel::Sqrt(headingLength),
                                               h.y / Numbrel::Sqrt(headingLength)};
    const Math::Vector3f offset = entityPosition - sourcePosition;
    if (Math::LengthSq(offset) == 0.0f)
    {
        return 0.0f;
    }
    Math::Vector2f v{offset.x, offset.z};
    const float length = Numbrel::Sqrt(Math::LengthSq(v));
    if (length == 0.0f)
    {
        return 0.0f;  // straight above or below: no horizontal direction
    }
    v = {v.x / length, v.y / length};
    // Rounding can push the dot product of two unit vectors slightly past 1, where the arc cosine
    // is undefined.
    float angle = Numbrel::Acos(std::clamp(Math::Dot(h, v), -1.0f, 1.0f));
    // The arc cosine gives no side, so the sign of this cross product does. Heading +z with the
    // source at +x: v is (-1, 0), the angle is 90 degrees and the product -1, which makes 270 and,
    // after the wrap below, -90.
    if (-h.x * v.y + h.y * v.x < 0.0f)
    {
        angle = 2.0f * kPi - angle;
    }
    float degrees = angle * (180.0f / kPi);
    if (degrees > 180.0f)
    {
        degrees -= 360.0f;
    }
    return degrees;
}

bool BulletHitAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return target.IsSet() && owner.GetKind() != OwnerPointer::OP_Player;
}

std::unique_ptr<Action> BulletHitAction::Execute(const ConstOwnerPointer& owner,
                                                 const Target& target,
                                                 const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    Math::Vector3f source;
    if (const Entity* entity = owner.GetEntity())
    {
        source = entity->GetPosition();
    }
    else if (const Squad* squad = owner.GetSquad())
    {
        Target squadTarget;
        squadTarget.SetSquad(*squad);
        source = squadTarget.GetPosition();
    }
    else
    {
        return nullptr;
    }
    // A target that is just a position passes CheckTarget but matches neither branch, so nothing
    // flinches.
    if (target.GetKind() == Target::TK_Entity)
    {
        Flinch(*target.GetEntity(), source);
    }
    else if (target.GetKind() == Target::TK_Squad)
    {
        for (const Entity* member : GetSquadMembers(target.GetSquad(), false))
        {
            Flinch(*member, source);
        }
    }
    return nullptr;
}
