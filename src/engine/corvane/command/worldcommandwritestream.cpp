/*
 * Hands the collected type byte and fields to the command, and packs targets in their plain or
 * saved form.
 */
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
    const bool object = Target::IsObjectKind(target.GetKind());
    // Written for other targets too, since the saved reader expects a flag after each one.
    Write(object);
    if (object)
    {
        Write(target.GetKeptPosition());
    }
}
