/*
 * Builds and compares commands as plain values: ids, a receiver list and a block of custom data
 * bytes. Receivers are stored as given, with no check for duplicates or for ids that exist.
 * SetCustomDataRaw keeps the type byte and the bytes consistent, which HasCustomData and
 * IsSameCommand rely on.
 */
#include "engine/corvane/worldcommand.h"

#include <cstring>

#include "engine/corvane/player.h"

WorldCommand::WorldCommand(uint32_t commandId, ProcessType processType, uint32_t playerId)
    : m_commandId(commandId), m_processType(processType), m_playerId(playerId)
{
}

bool WorldCommand::HasPlayer() const
{
    return m_playerId != Player::InvalidID;
}

void WorldCommand::AddReceiver(uint32_t type, uint32_t id)
{
    m_receivers.push_back({type, id});
}

void WorldCommand::AddReceiver(const WorldCommandReceiver& receiver)
{
    AddReceiver(receiver.GetType(), receiver.GetID());
}

void WorldCommand::SetReceivers(std::span<const Receiver> receivers)
{
    // The clear below would empty the source if the span views this command's own list.
    if (receivers.data() == m_receivers.data())
    {
        return;
    }
    m_receivers.clear();
    m_receivers.reserve(static_cast<uint32_t>(receivers.size()));
    for (const Receiver& receiver : receivers)
    {
        m_receivers.push_back(receiver);
    }
}

bool WorldCommand::SetCustomDataRaw(uint8_t type, const void* data, size_t length)
{
    const bool none = type == kNoCustomData || type == kNoneKind;
    // Runs before the first write, so a refused call leaves the old data whole: 32767 bytes pass,
    // 32768 do not.
    if (length > kMaxCustomDataSize || (data == nullptr && length > 0) || (none && length > 0))
    {
        return false;
    }
    if (none)
    {
        // One stored form for "none" lets HasCustomData test a single value.
        type = kNoCustomData;
    }
    m_customDataType = type;
    m_customData.resize(static_cast<uint32_t>(length));
    // Data may be null here when length is 0, and memcpy must not be given a null pointer even for
    // no bytes.
    if (length > 0)
    {
        std::memcpy(m_customData.data(), data, length);
    }
    return true;
}

bool WorldCommand::IsSameCommand(const WorldCommand& other) const
{
    return m_commandId == other.m_commandId && m_processType == other.m_processType &&
           m_playerId == other.m_playerId && m_receivers == other.m_receivers &&
           m_customDataType == other.m_customDataType && m_customData == other.m_customData &&
           m_reserved == other.m_reserved;
}
