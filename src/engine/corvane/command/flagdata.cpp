/*
 * Instantiates the shared pack and unpack templates for FlagData, packing under the first entry of
 * kDataTypes.
 */
#include "engine/corvane/command/flagdata.h"

#include "engine/corvane/command/customdatarecord.h"

bool FlagData::Write(WorldCommand& command) const
{
    return PackCustomData(command, *this);
}

bool FlagData::Read(const WorldCommand& command, FlagData& out)
{
    return UnpackCustomData(command, out);
}
