/*
 * Gathers what the selection knows about the pointer and derives a heading from a transform; the
 * two functions share no state.
 */
#include "game/gamemodui/panels/hoverinfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"

void FillHoverInfo(NewSelectionCL& selection, HoverInfo& out)
{
    // Cleared first, so a failed lookup leaves null or the origin rather than the previous hover.
    out = HoverInfo();
    const UIAnimator* link = UIAnimator::Of(selection.GetHoveredVisual());
    const UIEntity* entity = link != nullptr ? link->GetEntity() : nullptr;
    if (entity != nullptr && entity->GetBlueprint() != nullptr)
    {
        out.blueprint = entity->GetBlueprint();
        out.uiInfo = QueryUIExtInfo(*out.blueprint);
    }
    Math::Vector3f ground;
    if (selection.GroundPointUnderCursor(ground) &&
        GroundDynamicsUtils::IsPointInsideWorld2D({ground.x, ground.z}))
    {
        out.position = ground;
        out.hasPosition = true;
    }
}

float GetGroundHeading(const Math::Matrix43f& transform)
{
    Math::Vector3f axis = transform.Row(2);
    if (axis.x * axis.x + axis.z * axis.z <= 0.0f)
    {
        axis = transform.Row(1);
    }
    const float length = std::sqrt(axis.x * axis.x + axis.z * axis.z);
    if (!(length > 0.0f))
    {
        return 0.0f;
    }
    // acos covers only 0 to pi, so the sign of x picks the half: (x, z) = (1, 0) gives pi / 2,
    // (-1, 0) gives 3 pi / 2. The clamp keeps a quotient rounded past 1 from becoming NaN.
    const float angle = std::acos(std::clamp(axis.z / length, -1.0f, 1.0f));
    const float heading = axis.x < 0.0f ? 2.0f * std::numbers::pi_v<float> - angle : angle;
    // A tiny negative x can round to a full turn, which must become 0.
    return heading >= 2.0f * std::numbers::pi_v<float> ? 0.0f : heading;
}
