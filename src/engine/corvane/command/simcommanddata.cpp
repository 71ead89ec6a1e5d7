/*
 * Each reader switches on the command's kind to choose a record type, then unpacks the whole
 * record through that type. The one wanted field is copied to the caller only after the record was
 * accepted, and the other fields are dropped.
 */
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
    // Record needs a public member named target. Unpacking into a local keeps `out` as it was when
    // the record is refused.
    Record record;
    if (!UnpackCustomData(command, record))
    {
        return false;
    }
    out = record.target;
    return true;
}

// A bad field after the flags fails this too: a FlagTargetBoolData record cut off before its bool
// gives false, although its flags were already read.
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
    switch (command.GetCustomDataKind())
    {
        case CustomDataKind::SingleTargetData:
        {
            // The target of this class is private, so it comes through Read and GetTarget instead
            // of TakeTarget.
            SingleTargetData data;
            if (!SingleTargetData::Read(command, data))
            {
                return false;
            }
            out = data.GetTarget();
            return true;
        }
        // Each case must name the record type whose kDataTypes holds that kind; with another type,
        // unpacking would refuse every such command.
        case CustomDataKind::SingleTargetBoolData:
            return TakeTarget<SingleTargetBoolData>(command, out);
        case CustomDataKind::DualTargetData:
            return TakeTarget<DualTargetData>(command, out);
        case CustomDataKind::DualTargetBoolData:
            return TakeTarget<DualTargetBoolData>(command, out);
        case CustomDataKind::FlagTargetData:
            return TakeTarget<FlagTargetData>(command, out);
        case CustomDataKind::FlagTargetBoolData:
            return TakeTarget<FlagTargetBoolData>(command, out);
        case CustomDataKind::FlagDualTargetData:
            return TakeTarget<FlagDualTargetData>(command, out);
        // A kind without a target, such as FlagData, ends here without a trace, while a malformed
        // record is traced by the unpacking.
        default:
            return false;
    }
}

bool GetUnsignedFromCustom(const WorldCommand& command, uint32_t& out)
{
    switch (command.GetCustomDataKind())
    {
        case CustomDataKind::FlagData:
        {
            FlagData data;
            if (!FlagData::Read(command, data))
            {
                return false;
            }
            out = data.GetFlags();
            return true;
        }
        case CustomDataKind::FlagTargetData:
            return TakeFlags<FlagTargetData>(command, out);
        case CustomDataKind::FlagTargetBoolData:
            return TakeFlags<FlagTargetBoolData>(command, out);
        case CustomDataKind::FlagDualTargetData:
            return TakeFlags<FlagDualTargetData>(command, out);
        default:
            return false;
    }
}
}  // namespace SimCommandData
