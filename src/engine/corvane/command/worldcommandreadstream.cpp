/*
 * Sets up the bounded reader over a command's custom data or a saved record, reads targets and
 * gives the final verdict on a record. A failed step sets a flag that stays set and stops further
 * fields from being read, so a Transfer can list its fields without checking each one. Finish has
 * to come after the last field, since it is the step that notices bytes left over.
 */
#include "engine/corvane/command/worldcommandreadstream.h"

#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"

WorldCommandReadStream::WorldCommandReadStream(const WorldCommand& command, CustomDataKind expected)
    : m_commandID(command.GetCommandID()),
      m_typeMatches(command.GetCustomDataKind() == expected),
      m_type(command.GetCustomDataType()),
      m_reader(command.GetCustomData())
{
}

WorldCommandReadStream::WorldCommandReadStream(std::span<const uint8_t> bytes)
    : m_commandID(0), m_typeMatches(true), m_type(0), m_reader(bytes), m_saved(true)
{
}

bool WorldCommandReadStream::ReadTarget(Target& target)
{
    if (!m_typeMatches || m_failed || !target.UnpackTarget(m_reader))
    {
        m_failed = true;
        return false;
    }
    // A saved record keeps an object target's position after it (WorldCommandWriteStream's
    // SavedRecord form): a flag, then the position; the position stays as it was saved.
    if (!m_saved)
    {
        return true;
    }
    bool object = false;
    Read(object);
    // The flag takes one byte and the position three floats, so an object target is 13 bytes
    // longer than its packed form and another target 1 byte longer.
    if (object)
    {
        Math::Vector3f position;
        Read(position);
        // A position that was cut short or is not finite must not reach the target.
        if (HasFailed())
        {
            return false;
        }
        target.RestoreObjectPosition(position);
    }
    return !HasFailed();
}

bool WorldCommandReadStream::Finish(const char* what)
{
    // Tested first because reading fields of a mismatched type sets m_failed as well, and the
    // trace would then call the record malformed.
    if (!m_typeMatches)
    {
        dbTracef("SIM -- Refused the %s of command %u: custom data of type %u", what, m_commandID,
                 m_type);
        return false;
    }
    if (m_saved && (HasFailed() || !m_reader.IsAtEnd()))
    {
        dbTracef("SIM -- Refused the saved %s: malformed or with %zu bytes left over", what,
                 m_reader.GetRemaining());
        return false;
    }
    if (HasFailed())
    {
        dbTracef("SIM -- Refused the %s of command %u: malformed record of type %u", what,
                 m_commandID, m_type);
        return false;
    }
    // A FlagData record takes 4 bytes, so 6 bytes of that kind read without failure and are
    // refused here with 2 left over.
    if (!m_reader.IsAtEnd())
    {
        dbTracef("SIM -- Refused the %s of command %u: %zu bytes left over in a record of type %u",
                 what, m_commandID, m_reader.GetRemaining(), m_type);
        return false;
    }
    return true;
}
