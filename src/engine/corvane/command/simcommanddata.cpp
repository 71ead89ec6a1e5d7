#include "engine/corvane/command/simcommanddata.h"

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"

namespace
{
// The record's `target` when the command carries one of its kinds.
template <typename Record>
bool TakeTarget(const WorldCommand& command, Target& out)
{
    Record record;
    if (!UnpackCustomData(command, record))
    {
        return false;
    }
    out = record.target;
    return true;
}

template <typename Record>
bool TakeFlags(const WorldCommand& command, uint32_t& out)
{
    Record record;
    if (!UnpackCustomData(command, record))
    {
        return false;
    }
    out = record.flags;
    return true;
}
}  // namespace

namespace SimCommandData
{
bool GetTargetFromCustom(const WorldCommand& command, Target& out)
{
    switch (command.GetCustomDataType())
    {
        case SingleTargetData::kDataType:
        {
            SingleTargetData data;
            if (!SingleTargetData::Read(command, data))
            {
                return false;
            }
            out = data.GetTarget();
            return true;
        }
        case SingleTargetBoolData::kDataTypes[0]:
            return TakeTarget<SingleTargetBoolData>(command, out);
        case DualTargetData::kDataTypes[0]:
            return TakeTarget<DualTargetData>(command, out);
        case DualTargetBoolData::kDataTypes[0]:
            return TakeTarget<DualTargetBoolData>(command, out);
        case FlagTargetData::kDataTypes[0]:
            return TakeTarget<FlagTargetData>(command, out);
        case FlagTargetBoolData::kDataTypes[0]:
            return TakeTarget<FlagTargetBoolData>(command, out);
        case FlagDualTargetData::kDataTypes[0]:
            return TakeTarget<FlagDualTargetData>(command, out);
        default:
            return false;
    }
}

bool GetUnsignedFromCustom(const WorldCommand& command, uint32_t& out)
{
    switch (command.GetCustomDataType())
    {
        case FlagData::kDataType:
        {
            FlagData data;
            if (!FlagData::Read(command, data))
            {
                return false;
            }
            out = data.GetFlags();
            return true;
        }
        case FlagTargetData::kDataTypes[0]:
            return TakeFlags<FlagTargetData>(command, out);
        case FlagTargetBoolData::kDataTypes[0]:
            return TakeFlags<FlagTargetBoolData>(command, out);
        case FlagDualTargetData::kDataTypes[0]:
            return TakeFlags<FlagDualTargetData>(command, out);
        default:
            return false;
    }
}
}  // namespace SimCommandData
