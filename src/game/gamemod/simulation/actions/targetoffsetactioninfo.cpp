/*
 * Moves a target to an offset point and starts the sub-actions there. Load fills the method and
 * the offsets, and ComputePoint turns caster, reference and input direction into one world point.
 * CheckTarget tests the sub-actions against that point without an input direction. Execute calls
 * CheckTarget first, then computes the point again with the direction found in the context, so the
 * point tested and the point used can differ.
 */
#include "game/gamemod/simulation/actions/targetoffsetactioninfo.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/converttopositionactioninfo.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/subactionstate.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"

namespace
{
// The index of a name is the method value Load stores, so the order here must match the Method
// enum.
constexpr std::array<const char*, 5> kMethodNames{
    "from_target_pos_in_caster_to_target_dir", "from_target_pos_in_input_dir",
    "from_target_pos_in_x_dir", "from_caster_pos_in_caster_facing_dir",
    "from_caster_pos_in_input_dir"};
}  // namespace

bool TargetOffsetActionInfo::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "offset_x", 0.0f, offsetX);
    prop::GetFloatWithDefault(attributes, "offset_y", 0.0f, offsetY);
    LoadSubActions(attributes, "sub_actions");
    std::string name;
    prop::GetStringWithDefault(attributes, "method", "", kMaxMethodLength, name);
    method = TM_FromTargetInCasterToTargetDir;
    // An empty text keeps the default silently. An unknown one keeps it too but is logged, and
    // loading still succeeds.
    if (!name.empty())
    {
        bool found = false;
        for (size_t i = 0; i < kMethodNames.size() && !found; ++i)
        {
            if (base::EqualsNoCase(name, kMethodNames[i]))
            {
                method = static_cast<int32_t>(i);
                found = true;
            }
        }
        if (!found)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  attributes.GetRelativeName().c_str(), "Invalid method %s",
                                  name.c_str());
        }
    }
    return true;
}

bool TargetOffsetActionInfo::ComputePoint(const Target& caster, const Target& reference,
                                          const Math::Vector3f* inputDirection,
                                          Math::Vector3f& out) const
{
    const Target::Kind kind = reference.GetKind();
    // A direction target also answers GetPosition (Execute reads its vector that way), so it has
    // to be turned away before that vector is taken for a place.
    if (kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player)
    {
        return false;
    }
    const Target casterSquad = ConvertTarget(TKD_Squad, caster);
    const Entity* casterEntity = caster.GetEntity();
    const Math::Vector3f referencePosition = reference.GetPosition();
    // Without a caster squad or entity the caster is assumed one unit along +x from the reference,
    // so method 0 gets the direction (-1, 0, 0) rather than a zero vector.
    Math::Vector3f casterPosition = referencePosition + Math::Vector3f{1.0f, 0.0f, 0.0f};
    // A caster that converts to a squad is placed at the squad's position, even when the caster is
    // itself an entity.
    if (casterSquad.IsSet())
    {
        casterPosition = casterSquad.GetPosition();
    }
    else if (casterEntity != nullptr)
    {
        casterPosition = casterEntity->GetPosition();
    }
    const Math::Vector3f none{0.0f, 0.0f, 0.0f};
    const Math::Vector3f input = inputDirection != nullptr ? *inputDirection : none;
    Math::Vector3f base = referencePosition;
    Math::Vector3f direction = none;
    switch (method)
    {
        case TM_FromTargetInCasterToTargetDir:
            direction = base - casterPosition;
            break;
        case TM_FromTargetInInputDir:
            direction = input;
            break;
        case TM_FromTargetInXDir:
            direction = Math::Vector3f{1.0f, 0.0f, 0.0f};
            break;
        // The direction stays zero on purpose of the fallback below, which then takes the caster's
        // heading.
        case TM_FromCasterInCasterFacingDir:
            base = casterPosition;
            break;
        default:
            base = casterPosition;
            direction = input;
            break;
    }
    // This heading replaces a zero direction. Method 3 takes it from the caster and the others
    // from the reference, so method 1 without an input direction follows the way the reference
    // entity faces.
    const Entity* facing =
        method == TM_FromCasterInCasterFacingDir ? casterEntity : reference.GetEntity();
    const float lengthSqr =
        direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    // Only a non-zero vector is normalised, which avoids a division by zero and makes the offsets
    // world units whatever the distance between caster and target.
    if (lengthSqr > 0.0f)
    {
        const float length = std::sqrt(lengthSqr);
        direction =
            Math::Vector3f{direction.x / length, direction.y / length, direction.z / length};
    }
    else if (facing != nullptr)
    {
        direction = facing->GetHeading();
    }
    else
    {
        direction = Math::Vector3f{0.0f, 0.0f, 1.0f};
    }
    // For a level direction the sideways axis is (direction.z, 0, -direction.x). With direction
    // (0, 0, 1), offsetX 5 and offsetY 2 the point is base + (2, 0, 5).
    out = Math::Vector3f{base.x + offsetX * direction.x + offsetY * direction.z,
                         base.y + offsetX * direction.y + offsetY * direction.y,
                         base.z + offsetX * direction.z - offsetY * direction.x};
    GroundDynamicsUtils::ClampPositionInsideWorld(out);
    return true;
}

bool TargetOffsetActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    return ActionListCheckOwner(subActions, owner);
}

bool TargetOffsetActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    Math::Vector3f point;
    // The point is only read once ComputePoint has returned true, since a refused reference leaves
    // it unset.
    return ComputePoint(OwnerAsTarget(owner), target, nullptr, point) &&
           ActionListCheckTarget(subActions, owner, PositionTarget(point));
}

std::unique_ptr<Action> TargetOffsetActionInfo::Execute(const ConstOwnerPointer& owner,
                                                        const Target& target,
                                                        const ActionExecuteContext& context) const
{
    const Target position = PositionOf(target);
    // A refused target returns null before any state is created.
    if (!CheckTarget(owner, position))
    {
        return nullptr;
    }
    const Target caster = IsOwnerValid(owner) ? OwnerAsTarget(owner) : Target();
    auto state = std::make_unique<SubActionState>("TargetOffsetAction", caster, position, context);
    const Target source = FunctionalActions::GetContextDirectionTarget(context);
    Math::Vector3f inputDirection;
    // Any other kind of source counts as no input: null is passed on, ComputePoint reads it as a
    // zero vector and falls back to a heading or +z.
    const bool hasInput = source.GetKind() == Target::TK_Direction;
    if (hasInput)
    {
        inputDirection = source.GetPosition();
    }
    Math::Vector3f point;
    if (!ComputePoint(caster, position, hasInput ? &inputDirection : nullptr, point))
    {
        return state;
    }
    // The sub-actions get a context of their own, with the offset point as position target. The
    // call depth is not among these constructor arguments, so it is copied separately to keep the
    // count of the calling run.
    ActionExecuteContext pointContext(context.GetOriginBlueprint(), source,
                                      context.GetSecondTarget());
    pointContext.SetPositionTarget(point);
    pointContext.SetCallDepth(context.GetCallDepth());
    state->StartOn(subActions, pointContext, true, PositionTarget(point));
    return state;
}

std::unique_ptr<Action> TargetOffsetActionInfo::ExecuteOnTarget(const Target& target) const
{
    return Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext());
}
