/*
 * Converts match messages between records and byte vectors. Every builder ends in Build, which
 * puts the message type in front of the body; every parser ends in Parse, which steps over that
 * type before the body is read. A record's Write and Read name the same fields in the same order,
 * because nothing in the bytes identifies a field. No state is kept between calls, and no parser
 * compares the type with the one it handles, so the caller has to choose the parser by type first.
 */
#include "shared/network/internal/interfaces/matchmessagebodies.h"

#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"

namespace Net
{
// The 13 bytes of kMinWireBytes are 8 for the user, 1 for the kind and 4 left for the prefix of an
// empty text.
bool MatchChatMessage::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(senderUserID) && out.WriteUInt8(kind) &&
           out.WritePrefixedWideString(text);
}

bool MatchChatMessage::Read(MessageBuffer& in)
{
    return in.ReadUInt64(senderUserID) && in.ReadUInt8(kind) && in.ReadPrefixedWideString(text);
}

bool PlayerReadyRequest::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(userID) && out.WriteBool(ready);
}

bool PlayerReadyRequest::Read(MessageBuffer& in)
{
    return in.ReadUInt64(userID) && in.ReadBool(ready);
}

// With empty metaData this takes 8 + 4 + 1 + 1 + 1 bytes and 4 for the array's count, the 19 of
// kMinWireBytes; a new field changes that constant too.
bool PlayerSlotRequest::Write(MessageBuffer& out) const
{
    return out.WriteUInt64(userID) && out.WriteInt32(slot) && out.WriteUInt8(teamID) &&
           out.WriteUInt8(factionID) && out.WriteUInt8(raceID) && out.WriteByteArray(metaData);
}

bool PlayerSlotRequest::Read(MessageBuffer& in)
{
    return in.ReadUInt64(userID) && in.ReadInt32(slot) && in.ReadUInt8(teamID) &&
           in.ReadUInt8(factionID) && in.ReadUInt8(raceID) && in.ReadByteArray(metaData);
}

bool MatchInfoAck::Write(MessageBuffer& out) const
{
    // changeNumber has the type of MatchInfo::changeNumber, so the host can compare the two
    // directly.
    return out.WriteUInt64(stationID) && out.WriteInt32(changeNumber);
}

bool MatchInfoAck::Read(MessageBuffer& in)
{
    return in.ReadUInt64(stationID) && in.ReadInt32(changeNumber);
}

bool SwapSlotReplyToHost::Write(MessageBuffer& out) const
{
    // Only the low byte of reply travels, so its values have to stay within 0 to 255: 257 would
    // arrive as 1, which is kAccepted.
    return out.WriteUInt32(requestID) && out.WriteUInt8AsInt(reply) && out.WriteUInt8(teamID) &&
           out.WriteUInt8(factionID) && out.WriteUInt8(raceID) && out.WriteByteArray(metaData);
}

bool SwapSlotReplyToHost::Read(MessageBuffer& in)
{
    return in.ReadUInt32(requestID) && in.ReadUInt8AsInt(reply) && in.ReadUInt8(teamID) &&
           in.ReadUInt8(factionID) && in.ReadUInt8(raceID) && in.ReadByteArray(metaData);
}

bool SwapSlotReplyToPlayer::Write(MessageBuffer& out) const
{
    // The whole request is nested after reply, so a change to the layout of SwapSlotRequest
    // changes this message as well as the swap request itself.
    return out.WriteUInt32(requestID) && out.WriteUInt8AsInt(reply) && request.Write(out) &&
           out.WriteUInt8(teamID) && out.WriteUInt8(factionID) && out.WriteUInt8(raceID) &&
           out.WriteByteArray(metaData);
}

bool SwapSlotReplyToPlayer::Read(MessageBuffer& in)
{
    return in.ReadUInt32(requestID) && in.ReadUInt8AsInt(reply) && request.Read(in) &&
           in.ReadUInt8(teamID) && in.ReadUInt8(factionID) && in.ReadUInt8(raceID) &&
           in.ReadByteArray(metaData);
}

namespace MatchMessageBodies
{
namespace
{
// A message of `type` whose body `write` appends; kept as written when the body fails.
template <typename Write>
std::vector<uint8_t> Build(MatchMessageType type, Write write)
{
    MessageBuffer out;
    // GetType later takes the first of these four bytes as the type, which relies on the low byte
    // coming first and on type values below 256.
    out.WriteUInt32(static_cast<uint32_t>(type));
    write(out);
    return out.GetBytes();
}

template <typename Record>
std::vector<uint8_t> BuildRecord(MatchMessageType type, const Record& record)
{
    // Capturing by reference is fine here because Build runs the lambda before it returns.
    return Build(type, [&record](MessageBuffer& out) { record.Write(out); });
}

// Runs `read` over the body of `message`; a message too short for its type is traced with
// `corrupt` and refused.
template <typename Read>
bool Parse(const std::vector<uint8_t>& message, const char* corrupt, Read read)
{
    MessageBuffer in(message);
    uint32_t type = 0;
    // Reading the type moves the buffer on to the body; the value itself is not used. A message of
    // 3 bytes is refused, while one of exactly 4 passes with an empty body.
    if (message.size() < kHeaderBytes || !in.ReadUInt32(type))
    {
        dbTracef("%s", corrupt);
        return false;
    }
    // The result of the read does not reach the caller. For a MatchInfoAck with an 8-byte body,
    // stationID is filled, changeNumber keeps its 0 and the answer is still true.
    read(in);
    return true;
}

// The record has to be reset beforehand: Read overwrites field by field, so after a body cut short
// the values of an earlier message would remain in the rest.
template <typename Record>
bool ParseRecord(const std::vector<uint8_t>& message, const char* corrupt, Record& record)
{
    return Parse(message, corrupt, [&record](MessageBuffer& in) { record.Read(in); });
}
}  // namespace

// One byte is enough here, so a message of 1 to 3 bytes gets a type and is refused only later, by
// its parser.
bool GetType(const std::vector<uint8_t>& message, uint32_t& type)
{
    if (message.empty())
    {
        return false;
    }
    type = message[0];
    return true;
}

// The numbers are MatchMessageType values. Chat (1) and values above 9 are in neither this list
// nor the one of IsToHost, so both functions answer false for them; a new type has to be added by
// hand to the list it belongs to.
bool IsFromHost(uint32_t type)
{
    return type == 0 || type == 4 || type == 7 || type == 9;
}

bool IsToHost(uint32_t type)
{
    return type == 2 || type == 3 || type == 5 || type == 6 || type == 8;
}

std::vector<uint8_t> BuildMatchInfo(const MatchInfo& info)
{
    return BuildRecord(MatchMessageType::kMatchInfoToEveryone, info);
}

std::vector<uint8_t> BuildChatMessage(const MatchChatMessage& chat)
{
    return BuildRecord(MatchMessageType::kChatMessage, chat);
}

std::vector<uint8_t> BuildPlayerReadyRequest(const PlayerReadyRequest& request)
{
    return BuildRecord(MatchMessageType::kPlayerReadyRequest, request);
}

std::vector<uint8_t> BuildPlayerSlotRequest(const PlayerSlotRequest& request)
{
    return BuildRecord(MatchMessageType::kPlayerSlotRequest, request);
}

std::vector<uint8_t> BuildSwapSlotRequest(const SwapSlotRequest& request)
{
    return BuildRecord(MatchMessageType::kSwapSlotRequest, request);
}

std::vector<uint8_t> BuildMatchInfoAck(const MatchInfoAck& ack)
{
    return BuildRecord(MatchMessageType::kMatchInfoAck, ack);
}

std::vector<uint8_t> BuildSwapSlotReplyToHost(const SwapSlotReplyToHost& reply)
{
    return BuildRecord(MatchMessageType::kPlayerSwapSlotReplyToHost, reply);
}

std::vector<uint8_t> BuildSwapSlotReplyToPlayer(const SwapSlotReplyToPlayer& reply)
{
    return BuildRecord(MatchMessageType::kPlayerSwapSlotReplyToPlayer, reply);
}

// There is no record for this body: it is a bare 16-bit value, which makes the message 4 + 2 = 6
// bytes long.
std::vector<uint8_t> BuildTimePerFrame(uint16_t timePerFrameMS)
{
    return Build(MatchMessageType::kTimePerFrame,
                 [timePerFrameMS](MessageBuffer& out) { out.WriteUInt16(timePerFrameMS); });
}

std::vector<uint8_t> BuildHostMigrationComplete(const std::string& url)
{
    return Build(MatchMessageType::kHostMigrationCompleteToEveryone,
                 [&url](MessageBuffer& out) { out.WriteNarrowString(url); });
}

bool ParseMatchInfo(const std::vector<uint8_t>& message, MatchInfo& info)
{
    // Tested ahead of the same check in Parse so that the trace can include the message's size.
    if (message.size() < kHeaderBytes)
    {
        dbTracef("corrupt matchInfo rejected %u from host", static_cast<unsigned>(message.size()));
        return false;
    }
    ParseRecord(message, "", info);
    // Numbering needs the slots in place, so it follows the read; it also runs when the body was
    // cut short, over whatever slots were read by then.
    NumberMatchSlots(info.slots);
    return true;
}

bool ParseChatMessage(const std::vector<uint8_t>& message, MatchChatMessage& chat)
{
    return ParseRecord(message, "Corrupt ChatMessage rejected.", chat);
}

bool ParsePlayerReadyRequest(const std::vector<uint8_t>& message, PlayerReadyRequest& request)
{
    return ParseRecord(message, "corrupt PlayerReadyRequest rejected", request);
}

bool ParsePlayerSlotRequest(const std::vector<uint8_t>& message, PlayerSlotRequest& request)
{
    return ParseRecord(message, "corrupt PlayerSlotRequest rejected", request);
}

bool ParseSwapSlotRequest(const std::vector<uint8_t>& message, SwapSlotRequest& request)
{
    return ParseRecord(message, "corrupt SwapSlotRequest rejected", request);
}

bool ParseMatchInfoAck(const std::vector<uint8_t>& message, MatchInfoAck& ack)
{
    return ParseRecord(message, "corrupt MatchInfoAck rejected", ack);
}

bool ParseSwapSlotReplyToHost(const std::vector<uint8_t>& message, SwapSlotReplyToHost& reply)
{
    return ParseRecord(message, "corrupt OnMMT_PlayerSwapSlotReply_To_Host rejected", reply);
}

bool ParseSwapSlotReplyToPlayer(const std::vector<uint8_t>& message, SwapSlotReplyToPlayer& reply)
{
    return ParseRecord(message, "corrupt OnMMT_PlayerSwapSlotReply_To_Player rejected", reply);
}

// True means only that the type was present, so the caller should preset the value it wants to see
// when the body is missing.
bool ParseTimePerFrame(const std::vector<uint8_t>& message, uint16_t& timePerFrameMS)
{
    return Parse(message, "corrupt TimePerFrame rejected",
                 [&timePerFrameMS](MessageBuffer& in) { in.ReadUInt16(timePerFrameMS); });
}

bool ParseHostMigrationComplete(const std::vector<uint8_t>& message, std::string& url)
{
    return Parse(message, "corrupt HostMigrationComplete rejected",
                 [&url](MessageBuffer& in) { in.ReadNarrowString(url); });
}
}  // namespace MatchMessageBodies
}  // namespace Net
