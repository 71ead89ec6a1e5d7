#include "kits/steam/protocol/framereader.h"

#include "engine/base/bytereader.h"

namespace SteamKit::Protocol
{
void FrameReader::Append(std::span<const uint8_t> bytes)
{
    if (IsStreamLost())
    {
        return;
    }
    // Drop what was taken before growing, so the buffer holds only pending bytes.
    if (m_start != 0)
    {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

void FrameReader::AppendTaking(std::vector<uint8_t>& bytes)
{
    if (IsStreamLost() || m_start != m_buffer.size())
    {
        Append(std::span<const uint8_t>(bytes));
        bytes.clear();
        return;
    }
    m_buffer.swap(bytes);
    m_start = 0;
    bytes.clear();
}

FrameStatus FrameReader::Next(Frame& frame)
{
    if (IsStreamLost())
    {
        return FrameStatus::Refused;
    }
    const std::span<const uint8_t> pending(m_buffer.data() + m_start, m_buffer.size() - m_start);
    base::ByteReader reader(pending);
    uint32_t length = 0;
    uint16_t kind = 0;
    uint32_t callId = 0;
    if (!reader.ReadU32(length))
    {
        return FrameStatus::NeedMore;
    }
    // The length is judged before anything else is waited for: a bad one is refused at once.
    if (length < kFrameHeaderBytes || length > kMaxFrameBytes)
    {
        m_error =
            length < kFrameHeaderBytes ? FrameError::LengthTooShort : FrameError::LengthTooLong;
        m_refusedCallId = 0;
        return FrameStatus::Refused;
    }
    if (pending.size() < length)
    {
        return FrameStatus::NeedMore;
    }
    reader.ReadU16(kind);
    reader.ReadU32(callId);
    m_start += length;
    m_consumed += length;
    if (!IsKnownFrameKind(kind))
    {
        m_error = FrameError::UnknownKind;
        m_refusedCallId = callId;
        return FrameStatus::Refused;
    }
    frame.kind = static_cast<FrameKind>(kind);
    frame.callId = callId;
    frame.body.assign(pending.begin() + kFrameHeaderBytes, pending.begin() + length);
    return FrameStatus::Frame;
}
}  // namespace SteamKit::Protocol
