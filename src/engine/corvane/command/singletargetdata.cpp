#include "engine/corvane/command/singletargetdata.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"

bool SingleTargetData::Write(WorldCommand& command) const
{
    WorldCommandWriteStream stream(kDataType);
    m_target.PackTarget(stream.GetWriter());
    return stream.ApplyTo(command);
}

bool SingleTargetData::Read(const WorldCommand& command, SingleTargetData& out)
{
    WorldCommandReadStream stream(command, kDataType);
    Target target;
    stream.ReadTarget(target);
    if (!stream.Finish("single target data"))
    {
        return false;
    }
    out.m_target = target;
    return true;
}
