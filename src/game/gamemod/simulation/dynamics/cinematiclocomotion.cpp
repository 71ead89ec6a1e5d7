/*
 * Builds a short ground path out of a cinematic actor's named values and hands it to the entity's
 * dynamics. ApplyCinematicLocomotion checks velocity and direction before it changes anything, so
 * a rejected command leaves speed, posture and path as they were. After that it sets the speed,
 * lets ApplyLocomotionState ask for the posture, and requests the path last.
 */
#include "game/gamemod/simulation/dynamics/cinematiclocomotion.h"

#include <cmath>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/math/scalar.h"
#include "engine/math/vector2helpers.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// How long a walker handed a cinematic's locomotion holds its posture decision.
constexpr uint32_t kLocomotionHoldTicks = 20;

void ApplyLocomotionState(const CinematicParameters& command, Entity& entity)
{
    PostureExt* posture = GetEntityPostureExt(&entity);
    // The table is looked up only for an entity with a posture extension, so the null test on the
    // table below also covers the posture pointer.
    const PostureLocomotionTable* table =
        posture != nullptr ? BlueprintAccess::Instance().GetPostureLocomotion(entity.GetBlueprint())
                           : nullptr;
    const std::string* name = command.FindLocomotionParameter();
    if (table == nullptr || name == nullptr)
    {
        return;
    }
    dca::Key key;
    uint32_t found = PostureExt::NoPosture;
    uint32_t pace = PostureExt::NoPace;
    if (dca::FindKey(name->c_str(), key))
    {
        table->FindLocomotionState(key, found, pace);
    }
    // A name that matches no state leaves the requested posture alone, but the decision delay
    // below is still raised.
    if (found != PostureExt::NoPosture)
    {
        posture->SetRequestedPosture(found);
    }
    posture->RaiseDecisionDelay(kLocomotionHoldTicks);
}
}  // namespace

bool CinematicParameters::FindNamedFloatParameter(std::string_view name, float& out) const
{
    for (const auto& [key, value] : values)
    {
        if (base::EqualsNoCase(key, name))
        {
            out = value;
            return true;
        }
    }
    return false;
}

const std::string* CinematicParameters::FindLocomotionParameter() const
{
    for (const auto& [key, text] : texts)
    {
        if (base::EqualsNoCase(key, "Locomotion"))
        {
            return &text;
        }
    }
    return nullptr;
}

void ApplyCinematicLocomotion(const CinematicParameters& command, Entity& entity,
                              GroundDynamics& dynamics, const Math::Matrix43f& transform)
{
    float velocity = 0.0f;
    if (!command.FindNamedFloatParameter("velocity", velocity) || !std::isfinite(velocity))
    {
        return;
    }
    Math::Vector2f dir;
    // Row 2 is flattened onto the ground: the 2D vector's y holds the world z, here and in the
    // points below.
    Math::Vector2NormalizeSafe({transform.Row(2).x, transform.Row(2).z}, dir);
    float degrees = 0.0f;
    if (command.FindNamedFloatParameter("direction", degrees))
    {
        if (!std::isfinite(degrees))
        {
            return;
        }
        const float a = degrees * kDegreesToRadians;
        const float s = Math::SinF(a);
        const float c = Math::CosF(a);
        // Positive degrees turn from +z towards +x: (0, 1) turned by 90 has s = 1 and c = 0 and
        // becomes (1, 0).
        dir = {dir.y * s + dir.x * c, -dir.x * s + dir.y * c};
    }
    const Math::Vector2f start{transform.Row(3).x, transform.Row(3).z};
    // At velocity 3 the end lies 6 ahead, two seconds of walking.
    const Math::Vector2f end = start + dir * (velocity * 2.0f);
    dynamics.SetCurrentSpeed(velocity);
    ApplyLocomotionState(command, entity);

    SimPath path;
    SimPathPoint point;
    // Direction and stop flag are set once and serve both points; only the position changes
    // between the appends.
    point.direction = dir;
    point.flags = SimPath::kStopPoint;
    point.position = start;
    path.Append(point);
    point.position = end;
    path.Append(point);
    dynamics.RequestFollowPath(path, -1);
}
