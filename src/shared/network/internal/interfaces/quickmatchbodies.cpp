/*
 * Builds and parses the quick-match messages. Each builder writes the header and then its body;
 * each parser opens a reader over the bytes, lets OpenBody step past the type and reads the fields
 * in the builder's order. A parser's true tells only that the header was there, so the caller's
 * starting values decide what a cut body means.
 */
#include "shared/network/internal/interfaces/quickmatchbodies.h"

#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"

namespace Net::QuickMatchBodies
{
void WriteHeader(MessageBuffer& out, QuickMatchMessageType type)
{
    out.WriteUInt32(static_cast<uint32_t>(type));
}

bool OpenBody(const std::vector<uint8_t>& message, MessageBuffer& in)
{
    // The type is read to move the reader forward and then dropped. Nothing here compares it with
    // the parser in use, so the caller must have chosen the parser by GetType first.
    uint32_t type = 0;
    return message.size() >= kHeaderBytes && in.ReadUInt32(type);
}

void TraceCorruptAttemptJoin()
{
    dbTracef(
        "QuickMatchInternal::OnQMMT_AttemptJoinAdvertisement_To_Everyone - Corrupted attempt "
        "join request.");
}

bool GetType(const std::vector<uint8_t>& message, uint32_t& type)
{
    if (message.empty())
    {
        return false;
    }
    type = message[0];
    return true;
}

std::vector<uint8_t> BuildStartGame(uint32_t changeNumber)
{
    MessageBuffer out;
    WriteHeader(out, QuickMatchMessageType::kStartGameToEveryone);
    // The 32-bit number widens to eight bytes, giving a 12-byte message: 4 for the type and 8 for
    // the number ParseStartGame reads.
    out.WriteUInt64(changeNumber);
    return out.GetBytes();
}

std::vector<uint8_t> BuildPollState(const QuickMatchPollState& state)
{
    MessageBuffer out;
    WriteHeader(out, QuickMatchMessageType::kPollState);
    state.Write(out);
    return out.GetBytes();
}

std::vector<uint8_t> BuildAbortJoinAttempt(uint64_t advertisementID)
{
    MessageBuffer out;
    WriteHeader(out, QuickMatchMessageType::kAbortJoinAttemptToEveryone);
    out.WriteUInt64(advertisementID);
    return out.GetBytes();
}

std::vector<uint8_t> BuildJoinAttemptResult(const QuickMatchJoinAttemptResult& result)
{
    MessageBuffer out;
    WriteHeader(out, QuickMatchMessageType::kJoinAttemptResultToHost);
    // The flag follows only a written id, so it cannot land where the reader expects the id.
    if (out.WriteUInt64(result.advertisementID))
    {
        out.WriteBool(result.success);
    }
    return out.GetBytes();
}

bool ParseStartGame(const std::vector<uint8_t>& message, uint64_t& changeNumber)
{
    MessageBuffer in(message);
    if (!OpenBody(message, in))
    {
        return false;
    }
    in.ReadUInt64(changeNumber);
    return true;
}

bool ParsePollState(const std::vector<uint8_t>& message, QuickMatchPollState& state)
{
    MessageBuffer in(message);
    if (!OpenBody(message, in))
    {
        return false;
    }
    state.Read(in);
    return true;
}

bool ParseAbortJoinAttempt(const std::vector<uint8_t>& message, uint64_t& advertisementID)
{
    MessageBuffer in(message);
    if (!OpenBody(message, in))
    {
        return false;
    }
    in.ReadUInt64(advertisementID);
    return true;
}

bool ParseJoinAttemptResult(const std::vector<uint8_t>& message,
                            QuickMatchJoinAttemptResult& result)
{
    MessageBuffer in(message);
    if (!OpenBody(message, in))
    {
        dbTracef(
            "QuickMatchInternal::OnQMMT_JoinAttemptResult_To_Host - Corrupted join attempt "
            "result.");
        return false;
    }
    if (in.ReadUInt64(result.advertisementID))
    {
        in.ReadBool(result.success);
    }
    return true;
}
}  // namespace Net::QuickMatchBodies
