/*
 * Turns match events that lie outside the command stream into small byte payloads and back, and
 * carries out those read from a replay. Writing goes through WritePayload, which lends the class's
 * own Write a bounded memory stream; reading goes through ReadPayload, which runs the class's Read
 * and then insists that no byte is left. Each Read must take its fields in the order and width in
 * which its Write puts them. ExecuteRecordedCommand picks the class by its id, decodes the payload
 * and passes the values to the session's target.
 */
#include "game/game/src/gameobj/replay/recordedcmd.h"

#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"

namespace
{
// Throws on an overlong text instead of cutting it, so whatever is written passes
// ReadLimitedString with the same limit.
void WriteLimitedString(fs::ByteStreamAdapter& out, const std::u16string& text, size_t limit)
{
    if (text.size() > limit)
    {
        throw fs::ByteStream::Exception("text of " + std::to_string(text.size()) +
                                        " characters, at most " + std::to_string(limit));
    }
    out.WriteString(std::u16string_view(text));
}

// A wide string whose stored count must not exceed `limit` (nor the bytes left).
std::u16string ReadLimitedString(fs::ByteStreamAdapter& in, size_t limit)
{
    const uint32_t count = in.ReadUInt32();
    // Both bounds are checked before the string is allocated. Halving the bytes left avoids
    // doubling the count, which could wrap in 32 bits: with 19 bytes left, 19 / 2 = 9 units fit
    // and a count of 10 is refused.
    if (count > limit || count > in.GetStream().Remaining() / 2)
    {
        throw fs::ByteStream::Exception("text of " + std::to_string(count) +
                                        " characters, at most " + std::to_string(limit));
    }
    std::u16string text(count, u'\0');
    for (char16_t& unit : text)
    {
        unit = static_cast<char16_t>(in.ReadUInt16());
    }
    return text;
}
}  // namespace

std::vector<uint8_t> RecordedCmd::WritePayload() const
{
    // Starts at the full limit and is cut to the bytes written below. The longest chat line takes
    // 4 + 510 + 12 + 4 + 1022 = 1552 bytes, so it fits.
    std::vector<uint8_t> buffer(kMaxPayloadSize);
    fs::RamStream stream;
    stream.AttachForWrite(buffer.data(), buffer.size());
    fs::ByteStreamAdapter out(stream);
    Write(out);
    buffer.resize(stream.GetBufferLength());
    return buffer;
}

void RecordedCmd::ReadPayload(const std::vector<uint8_t>& payload)
{
    fs::RamStream stream;
    stream.Attach(payload.data(), payload.size());
    fs::ByteStreamAdapter in(stream);
    Read(in);
    // A kill event takes 8 bytes; a payload of 12 would leave 4 and be refused.
    if (stream.Remaining() != 0)
    {
        throw fs::ByteStream::Exception("recorded event of class " + std::to_string(GetClassId()) +
                                        " with " + std::to_string(stream.Remaining()) +
                                        " bytes left over");
    }
}

void RecordedKillPlayerCmd::Read(fs::ByteStreamAdapter& in)
{
    m_player = in.ReadUInt32();
    m_reason = in.ReadUInt32();
}

void RecordedKillPlayerCmd::Write(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(m_player);
    out.WriteUInt32(m_reason);
}

void RecordedPlayerOutcomeCmd::Read(fs::ByteStreamAdapter& in)
{
    m_player = in.ReadUInt32();
}

void RecordedPlayerOutcomeCmd::Write(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(m_player);
}

void RecordedChatCmd::Read(fs::ByteStreamAdapter& in)
{
    // Filled apart from the member, so a read that throws halfway leaves m_line as it was.
    ChatLine line;
    line.senderName = ReadLimitedString(in, kMaxSenderNameLength);
    line.senderId = static_cast<int32_t>(in.ReadUInt32());
    line.kind = static_cast<int32_t>(in.ReadUInt32());
    line.channel = static_cast<int32_t>(in.ReadUInt32());
    line.text = ReadLimitedString(in, kMaxTextLength);
    m_line = std::move(line);
}

void RecordedChatCmd::Write(fs::ByteStreamAdapter& out) const
{
    WriteLimitedString(out, m_line.senderName, kMaxSenderNameLength);
    // The casts keep the bits: an id of -1 is stored as 0xFFFFFFFF and Read turns it back into -1.
    out.WriteUInt32(static_cast<uint32_t>(m_line.senderId));
    out.WriteUInt32(static_cast<uint32_t>(m_line.kind));
    out.WriteUInt32(static_cast<uint32_t>(m_line.channel));
    WriteLimitedString(out, m_line.text, kMaxTextLength);
}

bool ExecuteRecordedCommand(const RecordedCommandEntry& entry, RecordedCommandTarget& target)
{
    try
    {
        switch (entry.classId)
        {
            case RecordedCmd::kKillPlayer:
            {
                RecordedKillPlayerCmd kill;
                // Here as in the other cases, the payload is decoded whole before the target is
                // called, so a malformed event changes nothing in the session.
                kill.ReadPayload(entry.payload);
                target.KillPlayer(kill.GetPlayer(), kill.GetReason());
                break;
            }
            case RecordedCmd::kChat:
            {
                RecordedChatCmd chat;
                chat.ReadPayload(entry.payload);
                target.AddChatLine(chat.GetLine());
                break;
            }
            case RecordedCmd::kPlayerWon:
            {
                RecordedPlayerWonCmd won;
                won.ReadPayload(entry.payload);
                target.SetPlayerWon(won.GetPlayer());
                break;
            }
            case RecordedCmd::kPlayerLost:
            {
                RecordedPlayerLostCmd lost;
                lost.ReadPayload(entry.payload);
                target.SetPlayerLost(lost.GetPlayer());
                break;
            }
            // An unknown class is not a failure: the function still returns true.
            default:
                break;
        }
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("REC -- Error reading RecordedCommand -- %s", error.what());
        return false;
    }
    return true;
}
