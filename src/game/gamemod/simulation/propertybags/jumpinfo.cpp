/*
 * Reads a jump description from a blueprint table and carries it through a jump command as a fixed
 * block of bytes. ReadJumpInfo converts seconds to ticks and speeds per second to speeds per tick,
 * so the packed values are already in simulation units. The pass type travels as a blueprint id
 * with its crush level, and UnpackJumpInfo looks the id up again and recomputes the level to
 * compare. PackJumpInfo and UnpackJumpInfo must keep the same field order, and the ranges accepted
 * when unpacking mirror those given when reading.
 */
#include "game/gamemod/simulation/propertybags/jumpinfo.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"

namespace
{
constexpr size_t kMaxNameLength = 255;

// The default is in seconds like the authored value, so both pass through the same conversion; the
// 1.0f given for "breakdown_time" means one second, not one tick.
int32_t ReadTicks(const AttributesInterface& attributes, const char* name, float defaultSeconds)
{
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, name, 0.0f, std::numeric_limits<float>::max(),
                              defaultSeconds, seconds);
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
    // `name` hands the raw text back beside the result, so a caller can tell "nothing given"
    // (empty name) from "given but not usable" (null result with a name).
    name.clear();
    prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, name);
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* found =
        manager != nullptr && !name.empty() ? manager->GetGroup(name) : nullptr;
    // A group that exists under this name but is of another type counts as not found, so callers
    // may treat a non-null result as a pass-type blueprint.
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
    // The upper bound is the height read just above, so "jump_height" has to be read first. With
    // jump_height = 20 the range for the minimum is 0 to 20; UnpackJumpInfo relies on the same
    // relation.
    prop::GetFloatWithDefault(attributes, "jump_min_height", 0.0f, out.jumpHeight, 0.0f,
                              out.jumpMinHeight);
    out.maxForwardSpeed = ReadPerTick(attributes, "max_forward_speed");
    out.minForwardSpeed = ReadPerTick(attributes, "min_forward_speed");
    prop::GetFloatWithDefault(attributes, "aggression", 0.0f, 1.0f, out.aggression);
    out.anticipationTime = ReadTicks(attributes, "anticipation_time", 0.0f);
    out.breakdownTime = ReadTicks(attributes, "breakdown_time", 1.0f);
    prop::GetIntWithDefault(attributes, "number_of_jumpers", 0, std::numeric_limits<int32_t>::max(),
                            0, out.numberOfJumpers);
    prop::GetBoolWithDefault(attributes, "teleport", false, out.teleport);
    prop::GetBoolWithDefault(attributes, "use_special_on_completion_actions", false,
                             out.useSpecialOnCompletionActions);
    prop::GetBoolWithDefault(attributes, "skip_facing", false, out.skipFacing);
    std::string name;
    out.jumpPassType = ReadPassType(attributes, "jump_pass_type", name);
    out.jumpPassTypeID = PassTypeID(out.jumpPassType);
    // A missing pass type is legal and stays silent; only a name that does not resolve is logged.
    // Reading goes on either way, with a null pass type and the id -1.
    if (out.jumpPassType == nullptr && !name.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Invalid pass type '%s' for jump_info", name.c_str());
    }
}

int32_t CrushLevelFromPassType(const PropertyBagGroup* passType)
{
    const PassTypeBag* bag = passType != nullptr ? RequirePassTypeBag(*passType) : nullptr;
    if (bag == nullptr)
    {
        return 0;
    }
    // land, light, medium, heavy crushing, jumper
    const std::array<uint8_t, 5> flags = bag->GetFlagBytes();
    // The highest crushing flag wins, and the land and jumper flags (0 and 4) play no part. Flags
    // {1, 1, 0, 1, 0} give 3, and {1, 0, 0, 0, 1} give 0.
    return flags[3] != 0 ? 3 : flags[2] != 0 ? 2 : flags[1] != 0 ? 1 : 0;
}

// Nine 4-byte numbers, three flag bytes and two more 4-byte numbers: 36 + 3 + 8 = 47 bytes. A
// field added here must also change kPackedJumpInfoBytes and UnpackJumpInfo.
void PackJumpInfo(base::ByteWriter& out, const JumpInfo& info)
{
    out.WriteF32(info.jumpDistanceMax);
    out.WriteF32(info.jumpHeight);
    out.WriteF32(info.jumpMinHeight);
    out.WriteF32(info.maxForwardSpeed);
    out.WriteF32(info.minForwardSpeed);
    out.WriteF32(info.aggression);
    out.WriteI32(info.anticipationTime);
    out.WriteI32(info.breakdownTime);
    out.WriteI32(info.numberOfJumpers);
    out.WriteBool(info.teleport);
    out.WriteBool(info.useSpecialOnCompletionActions);
    out.WriteBool(info.skipFacing);
    // The id is taken from the pointer, not from jumpPassTypeID, so it agrees with the crush level
    // written next. For no pass type, -1 becomes 0xFFFFFFFF in the cast, the marker UnpackJumpInfo
    // tests for.
    out.WriteU32(static_cast<uint32_t>(PassTypeID(info.jumpPassType)));
    out.WriteI32(CrushLevelFromPassType(info.jumpPassType));
}

bool UnpackJumpInfo(base::ByteReader& in, JumpInfo& out)
{
    if (in.GetRemaining() < kPackedJumpInfoBytes)
    {
        in.Skip(in.GetRemaining() + 1);  // fails the reader
        return false;
    }
    // Everything is read into a local and copied to `out` only at the very end, so no failure
    // leaves `out` half filled.
    JumpInfo info;
    // The flags are read as raw bytes rather than as bools so that a value such as 2 can be
    // refused below instead of passing for true.
    uint8_t flags[3] = {};
    uint32_t passTypeID = 0;
    int32_t crushLevel = 0;
    in.ReadF32(info.jumpDistanceMax);
    in.ReadF32(info.jumpHeight);
    in.ReadF32(info.jumpMinHeight);
    in.ReadF32(info.maxForwardSpeed);
    in.ReadF32(info.minForwardSpeed);
    in.ReadF32(info.aggression);
    in.ReadI32(info.anticipationTime);
    in.ReadI32(info.breakdownTime);
    in.ReadI32(info.numberOfJumpers);
    for (uint8_t& flag : flags)
    {
        in.ReadU8(flag);
    }
    in.ReadU32(passTypeID);
    in.ReadI32(crushLevel);
    const auto within = [](float value, float high)
    { return std::isfinite(value) && value >= 0.0f && value <= high; };
    const float unbounded = std::numeric_limits<float>::max();
    // The minimum height is measured against the height from the same message, not the blueprint
    // limit of 1000. The speeds have no blueprint maximum, so for them only negative, infinite or
    // NaN values fail.
    if (in.HasFailed() || !within(info.jumpDistanceMax, 10000.0f) ||
        !within(info.jumpHeight, 1000.0f) || !within(info.jumpMinHeight, info.jumpHeight) ||
        !within(info.maxForwardSpeed, unbounded) || !within(info.minForwardSpeed, unbounded) ||
        !within(info.aggression, 1.0f) || info.anticipationTime < 0 || info.breakdownTime < 0 ||
        info.numberOfJumpers < 0 || flags[0] > 1 || flags[1] > 1 || flags[2] > 1)
    {
        return false;
    }
    info.teleport = flags[0] == 1;
    info.useSpecialOnCompletionActions = flags[1] == 1;
    info.skipFacing = flags[2] == 1;
    // With the marker for none, the pointer and id keep their defaults of null and -1, and the
    // check below then demands a crush level of 0.
    if (passTypeID != 0xFFFFFFFFu)
    {
        const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
        info.jumpPassType =
            manager != nullptr ? manager->GetGroup(PassTypeBag::kGroupType, passTypeID) : nullptr;
        if (info.jumpPassType == nullptr)
        {
            return false;
        }
        info.jumpPassTypeID = static_cast<int32_t>(passTypeID);
    }
    // The level is worked out again from the local blueprint, so a message whose sender had
    // different crushing flags under the same id is refused.
    if (crushLevel != CrushLevelFromPassType(info.jumpPassType))
    {
        return false;
    }
    out = info;
    return true;
}
