/*
 * Loads the distance and duration of a fidget step for each of three postures and derives its
 * speed from them.
 */
#include "game/gamemod/simulation/propertybags/simanimationinfo.h"

#include <string>

#include "engine/util/attrib/propreaders.h"

namespace ModTuning
{
namespace
{
// The order fixes the posture index of SimAnimationInfo::fidgets, and the length must match the
// three records that Load assigns.
constexpr const char* kPostureNames[3] = {"prone", "crouch", "stand"};
}  // namespace

const PropertyBagKey SimAnimationInfo::kKey{"sim_animator_info"};

void SimAnimationInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Starts from three fresh records, so that a second load does not add to the first.
    fidgets.assign(3, Fidget{});
    for (size_t i = 0; i < fidgets.size(); ++i)
    {
        Fidget& fidget = fidgets[i];
        const std::string posture = kPostureNames[i];
        prop::GetFloatWithDefault(attributes, posture + "_fidget_distance", 0.0f, 2.0f, 1.0f,
                                  fidget.fidgetDistance);
        prop::GetFloatWithDefault(attributes, posture + "_fidget_duration_in_secs", 0.0f, 2.0f,
                                  1.0f, fidget.fidgetDuration);
        // A duration of 0 from data would divide by zero: such a step has no speed.
        fidget.fidgetSpeed =
            fidget.fidgetDuration > 0.0f ? fidget.fidgetDistance / fidget.fidgetDuration : 0.0f;
    }
}
}  // namespace ModTuning
