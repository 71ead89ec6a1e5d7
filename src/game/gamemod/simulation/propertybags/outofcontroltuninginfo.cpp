/*
 * Hands the tuning blueprint's out-of-control table to the shared reader, then checks its
 * end-of-path actions once loading is done.
 */
#include "game/gamemod/simulation/propertybags/outofcontroltuninginfo.h"

namespace ModTuning
{
const PropertyBagKey OutOfControlTuningInfo::kKey{"out_of_control"};

void OutOfControlTuningInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ReadOutOfControlInfo(info, attributes);
}

void OutOfControlTuningInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    ValidateActionList(ActionInfoRegistry::Global(), group, info.endOfPathActions);
}
}  // namespace ModTuning
