#include "engine/corvane/command/worldcommandwritestream.h"

#include "engine/corvane/worldcommand.h"

bool WorldCommandWriteStream::ApplyTo(WorldCommand& command) const
{
    return command.SetCustomDataRaw(m_dataType, m_bytes.data(), m_bytes.size());
}
