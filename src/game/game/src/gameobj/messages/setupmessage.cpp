/*
 * Builds and parses the bodies of the set-up messages. A writer fills a MessageBuffer with the
 * 32-bit type and then the fields, and copies the bytes into the message body. The matching reader
 * opens its own buffer on that body, checks the type first and takes the fields in the same order.
 * Nothing in a body names its fields, so a change to a writer's order or widths needs the same
 * change in its reader.
 */
#include "game/game/src/gameobj/messages/setupmessage.h"

#include "game/game/src/gameobj/messages/messagelists.h"
#include "shared/assist/messagebuffer.h"

namespace
{
void WriteTypeAndU64(std::vector<uint8_t>& body, uint32_t type, uint64_t value)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(type);
    buffer.WriteUInt64(value);
    buffer.CopyBytes(body);
}

// Reads into a local first, so a wrong type or a short body leaves value as the caller had it.
bool ReadTypeAndU64(const std::vector<uint8_t>& body, uint32_t type, uint64_t& value)
{
    MessageBuffer buffer(body);
    uint64_t read = 0;
    if (!MessageLists::ReadType(buffer, type) || !buffer.ReadUInt64(read))
    {
        return false;
    }
    value = read;
    return true;
}

// The smallest station assignment: its station and an empty slot list.
constexpr size_t kMinAssignmentBytes = 12;
}  // namespace

// Lets a receiver choose the reader to call; the readers check the type again themselves.
int32_t SetupMessage::GetTypeByte() const
{
    return MessageLists::TypeByte(GetBody());
}

void SetupMessage::WriteCountdown(int32_t secondsLeft)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(SMT_UpdateCountDown_To_Everyone);
    // The cast keeps the bit pattern, so a negative count survives the trip: -1 is written as
    // 0xFFFFFFFF and ReadCountdown casts it back to -1.
    buffer.WriteUInt32(static_cast<uint32_t>(secondsLeft));
    buffer.CopyBytes(GetBody());
}

bool SetupMessage::WriteStart(const StartRecord& record)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(SMT_StartGame_To_Everyone);
    buffer.WriteUInt32(record.startTime);
    // The guid has a fixed 16 bytes, so no length goes before it.
    for (const uint8_t byte : record.guid)
    {
        buffer.WriteUInt8(byte);
    }
    bool ok = true;
    if (record.stations.size() > MessageLists::kMaxListEntries)
    {
        // Too many stations are replaced by a count of zero. The two bytes after the list still
        // follow, so the body keeps its layout, and the false result tells the caller that the
        // assignments are not in it.
        buffer.WriteUInt32(0);
        ok = false;
    }
    else
    {
        buffer.WriteUInt32(static_cast<uint32_t>(record.stations.size()));
        for (const StationAssignment& station : record.stations)
        {
            buffer.WriteUInt64(station.station);
            // The call stands left of && so that it runs even after an earlier list failed. The
            // other way round, later stations would lack their slot list and the reader would lose
            // its place.
            ok = MessageLists::WriteU32List(buffer, station.slots) && ok;
        }
    }
    buffer.WriteUInt8(record.descriptionValue);
    buffer.WriteUInt8(record.setupKind);
    buffer.CopyBytes(GetBody());
    return ok;
}

void SetupMessage::WriteRequestCountdownStop(uint64_t userId)
{
    WriteTypeAndU64(GetBody(), SMT_RequestCountdownStop_To_Host, userId);
}

void SetupMessage::WriteRequestAck(uint32_t secondsLeft)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(SMT_RequestAck_To_Everyone);
    buffer.WriteUInt32(secondsLeft);
    // Makes the body 16 bytes: 4 of type, 4 of seconds and these 8.
    buffer.WriteUInt64(0);
    buffer.CopyBytes(GetBody());
}

void SetupMessage::WriteAck(uint64_t userId)
{
    WriteTypeAndU64(GetBody(), SMT_Ack_To_Host, userId);
}

bool SetupMessage::ReadCountdown(int32_t& secondsLeft) const
{
    MessageBuffer buffer(GetBody());
    uint32_t value = 0;
    if (!MessageLists::ReadType(buffer, SMT_UpdateCountDown_To_Everyone) ||
        !buffer.ReadUInt32(value))
    {
        return false;
    }
    secondsLeft = static_cast<int32_t>(value);
    return true;
}

bool SetupMessage::ReadStart(StartRecord& record) const
{
    MessageBuffer buffer(GetBody());
    // Filled piece by piece and moved to the caller only at the end, so a body that breaks off in
    // the middle of the stations changes nothing outside.
    StartRecord read;
    if (!MessageLists::ReadType(buffer, SMT_StartGame_To_Everyone) ||
        !buffer.ReadUInt32(read.startTime))
    {
        return false;
    }
    for (uint8_t& byte : read.guid)
    {
        if (!buffer.ReadUInt8(byte))
        {
            return false;
        }
    }
    uint32_t count = 0;
    // The count has to be accepted before the resize below, which allocates by it. The 12 bytes
    // are 8 for the station and 4 for the count of an empty list.
    if (!MessageLists::ReadCount(buffer, kMinAssignmentBytes, count))
    {
        return false;
    }
    read.stations.resize(count);
    for (StationAssignment& station : read.stations)
    {
        if (!buffer.ReadUInt64(station.station) ||
            !MessageLists::ReadU32List(buffer, station.slots))
        {
            return false;
        }
    }
    if (!buffer.ReadUInt8(read.descriptionValue) || !buffer.ReadUInt8(read.setupKind))
    {
        return false;
    }
    record = std::move(read);
    return true;
}

bool SetupMessage::ReadRequestCountdownStop(uint64_t& userId) const
{
    return ReadTypeAndU64(GetBody(), SMT_RequestCountdownStop_To_Host, userId);
}

bool SetupMessage::ReadRequestAck(uint32_t& secondsLeft) const
{
    MessageBuffer buffer(GetBody());
    uint32_t value = 0;
    if (!MessageLists::ReadType(buffer, SMT_RequestAck_To_Everyone) || !buffer.ReadUInt32(value))
    {
        return false;
    }
    secondsLeft = value;
    return true;
}

bool SetupMessage::ReadAck(uint64_t& userId) const
{
    return ReadTypeAndU64(GetBody(), SMT_Ack_To_Host, userId);
}
