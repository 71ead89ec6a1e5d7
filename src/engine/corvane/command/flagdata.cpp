#include "engine/corvane/command/flagdata.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"

bool FlagData::Write(WorldCommand& command) const
{
    WorldCommandWriteStream stream(kDataType);
    stream.GetWriter().WriteU32(m_flags);
    return stream.ApplyTo(command);
}

bool FlagData::Read(const WorldCommand& command, FlagData& out)
{
    WorldCommandReadStream stream(command, kDataType);
    uint32_t flags = 0;
    stream.GetReader().ReadU32(flags);
    if (!stream.Finish("flag data"))
    {
        return false;
    }
    out.m_flags = flags;
    return true;
}
