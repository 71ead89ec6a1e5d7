/*
 * Packs the two match-making messages as a 32-bit type word and one value, and unpacks them again.
 * The value's width depends on the type: a mode index takes 32 bits, a user id 64.
 */
#include "game/game/src/gameobj/messages/matchmakingmessage.h"

#include "game/game/src/gameobj/messages/messagelists.h"
#include "shared/assist/messagebuffer.h"

int32_t MatchMakingMessage::GetTypeByte() const
{
    return MessageLists::TypeByte(GetBody());
}

void MatchMakingMessage::WriteModeSelection(uint32_t modeIndex)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(MMFT_ModeSelection);
    buffer.WriteUInt32(modeIndex);
    buffer.CopyBytes(GetBody());
}

void MatchMakingMessage::WriteRequestModeSelection(uint64_t userId)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(MMFT_RequestModeSelection);
    buffer.WriteUInt64(userId);
    buffer.CopyBytes(GetBody());
}

bool MatchMakingMessage::ReadModeSelection(uint32_t& modeIndex) const
{
    MessageBuffer buffer(GetBody());
    uint32_t read = 0;
    // The type is checked first, so a request body is never taken for a selection. The value goes
    // through a local to leave `modeIndex` unchanged on failure.
    if (!MessageLists::ReadType(buffer, MMFT_ModeSelection) || !buffer.ReadUInt32(read))
    {
        return false;
    }
    modeIndex = read;
    return true;
}

bool MatchMakingMessage::ReadRequestModeSelection(uint64_t& userId) const
{
    MessageBuffer buffer(GetBody());
    uint64_t read = 0;
    // The id needs eight bytes after the type word; a body with only four there is refused.
    if (!MessageLists::ReadType(buffer, MMFT_RequestModeSelection) || !buffer.ReadUInt64(read))
    {
        return false;
    }
    userId = read;
    return true;
}
