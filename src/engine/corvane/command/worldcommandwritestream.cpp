#include "engine/corvane/command/worldcommandwritestream.h"

#include "engine/corvane/worldcommand.h"

bool WorldCommandWriteStream::ApplyTo(WorldCommand& command) const
{
    return command.SetCustomDataRaw(m_dataType, m_bytes.data(), m_bytes.size());
}

void WorldCommandWriteStream::Write(const Target& target)
{
    target.PackTarget(m_writer);
    if (!m_saved)
    {
        return;
    }
    const Target::Kind kind = target.GetKind();
    const bool object =
        kind == Target::TK_Entity || kind == Target::TK_Squad || kind == Target::TK_Player;
    Write(object);
    if (object)
    {
        Write(target.GetKeptPosition());
    }
}
