#include "game/gamemod/simulation/propertybags/jumpinfo.h"

#include <limits>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"

namespace
{
constexpr int kMessageNote = 0;
constexpr int kContentBlueprint = 2;
constexpr size_t kMaxNameLength = 255;

int32_t ReadTicks(const AttributesInterface& attributes, const char* name)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, std::numeric_limits<float>::max(), 0.0f,
                              seconds);
    return SecondsToTicks()(seconds);
}

float ReadPerTick(const AttributesInterface& attributes, const char* name)
{
    float perSecond = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, perSecond);
    return PerSecondToPerTick()(perSecond);
}
}  // namespace

const PropertyBagGroup* ReadPassType(const AttributesInterface& attributes, const char* key,
                                     std::string& name)
{
    name.clear();
    prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, name);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* found =
        manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
    return found != nullptr && found->GetType() == PassTypeBag::kGroupType ? found : nullptr;
}

int32_t PassTypeID(const PropertyBagGroup* passType)
{
    return passType != nullptr ? static_cast<int32_t>(passType->GetID()) : -1;
}

void ReadJumpInfo(JumpInfo& out, AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "jump_distance_max", 0.0f, 10000.0f, out.jumpDistanceMax);
    prop::GetFloatWithDefault(attributes, "jump_height", 0.0f, 1000.0f, 25.0f, out.jumpHeight);
    prop::GetFloatWithDefault(attributes, "jump_min_height", 0.0f, out.jumpHeight, 0.0f,
                              out.jumpMinHeight);
    out.maxForwardSpeed = ReadPerTick(attributes, "max_forward_speed");
    out.minForwardSpeed = ReadPerTick(attributes, "min_forward_speed");
    prop::GetFloatWithDefault(attributes, "aggression", 0.0f, 1.0f, out.aggression);
    out.anticipationTime = ReadTicks(attributes, "anticipation_time");
    out.breakdownTime = ReadTicks(attributes, "breakdown_time");
    prop::GetIntWithDefault(attributes, "number_of_jumpers", 0, std::numeric_limits<int32_t>::max(),
                            0, out.numberOfJumpers);
    prop::GetBoolWithDefault(attributes, "teleport", false, out.teleport);
    prop::GetBoolWithDefault(attributes, "skip_facing", false, out.skipFacing);
    prop::GetBoolWithDefault(attributes, "use_special_on_completion_actions", false,
                             out.useSpecialOnCompletionActions);
    std::string name;
    out.jumpPassType = ReadPassType(attributes, "jump_pass_type", name);
    out.jumpPassTypeID = PassTypeID(out.jumpPassType);
    if (out.jumpPassType == nullptr && !name.empty())
    {
        dbContent::LogMessage(kMessageNote, kContentBlueprint, attributes.GetRelativeName().c_str(),
                              "Invalid pass type '%s' for jump_info", name.c_str());
    }
}
