/*
 * Turns a badge message into MessageBuffer bytes and back, both sides taking the fields in the
 * same order and stopping at the first that fails.
 */
#include "game/gamemod/mod/custombadgemessage.h"

#include <span>
#include <string_view>

#include "shared/assist/messagebuffer.h"

static_assert(CustomBadgeMessage::kMaxLength == MessageBuffer::kMaxByteArrayLength,
              "the message's lengths are MessageBuffer byte arrays");

bool CustomBadgeMessage::Write(std::vector<uint8_t>& payload) const
{
    MessageBuffer out;
    bool written = out.WriteUInt32(type) && out.WriteUInt64(matchID) && out.WriteUInt64(ownerID) &&
                   out.WriteByteArray(std::string_view(path));
    if (written && type == kTypeBadge)
    {
        written = out.WriteByteArray(std::span<const uint8_t>(data));
    }
    // The bytes are handed over even after a failed write, so the caller must go by the answer.
    out.CopyBytes(payload);
    return written;
}

bool CustomBadgeMessage::Read(const std::vector<uint8_t>& payload)
{
    if (payload.empty())
    {
        return false;
    }
    // Taken before the length check, so a one-byte payload still sets the type; the word read
    // below only steps past it.
    type = payload.front();
    if (payload.size() < 4)
    {
        return false;
    }
    MessageBuffer in(payload);
    uint32_t word = 0;
    in.ReadUInt32(word);
    if (!in.ReadUInt64(matchID) || !in.ReadUInt64(ownerID) || !in.ReadByteArray(path))
    {
        return false;
    }
    if (type == kTypeRequest)
    {
        return true;
    }
    return type == kTypeBadge && in.ReadByteArray(data);
}
