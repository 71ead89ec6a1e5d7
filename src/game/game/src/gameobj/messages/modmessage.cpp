/*
 * Builds and parses the bodies of the in-match messages, each a 32-bit type word followed by that
 * type's fields. Every writer assembles the body in a local buffer and copies it into the message
 * last. The matching reader takes the fields in the same order into a local record and hands that
 * over once all have been read, so a change to one side's order or widths needs the same change on
 * the other.
 */
#include "game/game/src/gameobj/messages/modmessage.h"

#include <string>
#include <string_view>

#include "game/game/src/gameobj/messages/messagelists.h"
#include "shared/assist/messagebuffer.h"

int32_t ModMessage::GetTypeByte() const
{
    return MessageLists::TypeByte(GetBody());
}

bool ModMessage::WritePlayerData(const PlayerData& data)
{
    // All limits are tested before anything is written, so a refused call keeps the message's
    // previous body. A payload of 1024 bytes passes, 1025 does not.
    if (data.payload.empty() || data.payload.size() > kMaxPayloadBytes ||
        data.recipients.size() > MessageLists::kMaxListEntries)
    {
        return false;
    }
    MessageBuffer buffer;
    buffer.WriteUInt32(MODMT_PlayerData);
    buffer.WriteUInt32(data.senderId);
    // The result can be ignored because the recipient count was checked above against the same
    // limit this function applies.
    MessageLists::WriteU32List(buffer, data.recipients);
    buffer.WriteByteArray(
        std::string_view(reinterpret_cast<const char*>(data.payload.data()), data.payload.size()));
    buffer.CopyBytes(GetBody());
    return true;
}

void ModMessage::WriteKickVote(const KickVote& vote)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(MODMT_KickVote);
    buffer.WriteUInt64(vote.station);
    // The reserved byte is sent although nothing here interprets it; the reader expects it between
    // the station and the vote, and leaving it out would shift the fields after it.
    buffer.WriteUInt8(vote.reserved);
    buffer.WriteUInt32(vote.vote);
    buffer.WriteBool(vote.opensVote);
    buffer.CopyBytes(GetBody());
}

void ModMessage::WriteLowFrameRate(uint64_t station)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(MODMT_LowFrameRate);
    buffer.WriteUInt64(station);
    buffer.CopyBytes(GetBody());
}

void ModMessage::WritePlayerLeaving(const PlayerLeaving& leaving)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(MODMT_PlayerLeaving);
    buffer.WriteUInt64(leaving.station);
    buffer.WriteUInt64(leaving.userId);
    buffer.WriteUInt8(leaving.reason);
    buffer.CopyBytes(GetBody());
}

void ModMessage::WriteConcede(const Concede& concede)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(MODMT_Concede);
    buffer.WriteUInt32(concede.playerId);
    buffer.WriteBool(concede.agree);
    buffer.CopyBytes(GetBody());
}

bool ModMessage::ReadPlayerData(PlayerData& data) const
{
    MessageBuffer buffer(GetBody());
    PlayerData read;
    std::string payload;
    // The writer's payload limits are applied again, since the body comes from another machine and
    // need not have been built by WritePlayerData. An empty payload is therefore refused on both
    // sides.
    if (!MessageLists::ReadType(buffer, MODMT_PlayerData) || !buffer.ReadUInt32(read.senderId) ||
        !MessageLists::ReadU32List(buffer, read.recipients) || !buffer.ReadByteArray(payload) ||
        payload.empty() || payload.size() > kMaxPayloadBytes)
    {
        return false;
    }
    // The buffer delivers bytes as a string, while the record keeps them as unsigned bytes, hence
    // the copy.
    read.payload.assign(payload.begin(), payload.end());
    data = std::move(read);
    return true;
}

bool ModMessage::ReadKickVote(KickVote& vote) const
{
    MessageBuffer buffer(GetBody());
    KickVote read;
    // The `||` chain stops at the first field that cannot be read, so a body cut short after the
    // station fails and `vote` keeps its old contents.
    if (!MessageLists::ReadType(buffer, MODMT_KickVote) || !buffer.ReadUInt64(read.station) ||
        !buffer.ReadUInt8(read.reserved) || !buffer.ReadUInt32(read.vote) ||
        !buffer.ReadBool(read.opensVote))
    {
        return false;
    }
    vote = read;
    return true;
}

bool ModMessage::ReadLowFrameRate(uint64_t& station) const
{
    MessageBuffer buffer(GetBody());
    uint64_t read = 0;
    if (!MessageLists::ReadType(buffer, MODMT_LowFrameRate) || !buffer.ReadUInt64(read))
    {
        return false;
    }
    station = read;
    return true;
}

bool ModMessage::ReadPlayerLeaving(PlayerLeaving& leaving) const
{
    MessageBuffer buffer(GetBody());
    PlayerLeaving read;
    // The station comes before the user id. Both are 64-bit, so swapping them would still parse
    // and go unnoticed here.
    if (!MessageLists::ReadType(buffer, MODMT_PlayerLeaving) || !buffer.ReadUInt64(read.station) ||
        !buffer.ReadUInt64(read.userId) || !buffer.ReadUInt8(read.reason))
    {
        return false;
    }
    leaving = read;
    return true;
}

bool ModMessage::ReadConcede(Concede& concede) const
{
    MessageBuffer buffer(GetBody());
    Concede read;
    if (!MessageLists::ReadType(buffer, MODMT_Concede) || !buffer.ReadUInt32(read.playerId) ||
        !buffer.ReadBool(read.agree))
    {
        return false;
    }
    concede = read;
    return true;
}
