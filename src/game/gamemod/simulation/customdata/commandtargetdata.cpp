#include "game/gamemod/simulation/customdata/commandtargetdata.h"

#include "engine/corvane/command/simcommanddata.h"
#include "game/gamemod/simulation/customdata/commanddata.h"

namespace
{
constexpr uint8_t kAbilityIdKind = AbilityIdData::kDataTypes[0];
constexpr uint8_t kAbilityTargetKind = AbilityCommandData::kDataTypes[0];
}  // namespace

bool GetCommandTargetData(const WorldCommand& command, Target& out)
{
    if (command.GetCustomDataType() != kAbilityTargetKind)
    {
        return SimCommandData::GetTargetFromCustom(command, out);
    }
    AbilityCommandData data;
    if (!UnpackCustomData(command, data))
    {
        return false;
    }
    out = data.target;
    return true;
}

bool GetCommandUnsignedData(const WorldCommand& command, uint32_t& out)
{
    const uint8_t kind = command.GetCustomDataType();
    if (kind == kAbilityIdKind)
    {
        AbilityIdData data;
        if (!UnpackCustomData(command, data))
        {
            return false;
        }
        out = data.abilityID;
        return true;
    }
    if (kind == kAbilityTargetKind)
    {
        AbilityCommandData data;
        if (!UnpackCustomData(command, data))
        {
            return false;
        }
        out = data.abilityID;
        return true;
    }
    return SimCommandData::GetUnsignedFromCustom(command, out);
}
