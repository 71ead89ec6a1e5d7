/*
 * Instantiates the shared pack and unpack templates for SingleTargetData, packing under the first
 * entry of kDataTypes.
 */
#include "engine/corvane/command/singletargetdata.h"

#include "engine/corvane/command/customdatarecord.h"

bool SingleTargetData::Write(WorldCommand& command) const
{
    return PackCustomData(command, *this);
}

bool SingleTargetData::Read(const WorldCommand& command, SingleTargetData& out)
{
    return UnpackCustomData(command, out);
}
