/*
 * Turns two text attributes into a plane mask and a behaviour code, and passes both to a new
 * SetPathfindingPlaneAction. The entities are changed in that action's constructor, so creating it
 * is what carries out the request.
 */
#include "game/gamemod/simulation/actions/setpathfindingplaneactioninfo.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/setpathfindingplaneaction.h"

namespace
{
constexpr size_t kMaxNameLength = 31;
}  // namespace

bool SetPathfindingPlaneActionInfo::Load(AttributesInterface& attributes)
{
    std::string plane;
    prop::GetStringWithDefault(attributes, "plane", "nil", kMaxNameLength, plane);
    // Each plane is a bit of its own, which lets add and remove work on one plane and leave the
    // others. The default text "nil" matches no name and falls through to kAboveGround.
    planeMask = base::EqualsNoCase(plane, "underground") ? 1u
                : base::EqualsNoCase(plane, "flying")    ? 4u
                : base::EqualsNoCase(plane, "campaign")  ? 8u
                                                         : kAboveGround;
    std::string behaviourName;
    prop::GetStringWithDefault(attributes, "behavior", "", kMaxNameLength, behaviourName);
    // The empty default matches neither word, so leaving out both attributes sets the mask to 2.
    behaviour = base::EqualsNoCase(behaviourName, "add")      ? B_Add
                : base::EqualsNoCase(behaviourName, "remove") ? B_Remove
                                                              : B_Set;
    return true;
}

std::unique_ptr<Action> SetPathfindingPlaneActionInfo::Execute(const ConstOwnerPointer& owner,
                                                               const Target& target,
                                                               const ActionExecuteContext&) const
{
    return std::make_unique<SetPathfindingPlaneAction>(OwnerAsTarget(owner), target, planeMask,
                                                       behaviour);
}
