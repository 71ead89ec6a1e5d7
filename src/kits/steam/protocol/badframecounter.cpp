#include "kits/steam/protocol/badframecounter.h"

namespace SteamKit::Protocol
{
BadFrameAction BadFrameCounter::Record(FrameError error)
{
    if (m_count < kCloseAfter)
    {
        ++m_count;
    }
    if (!KeepsStream(error) || m_count >= kCloseAfter)
    {
        return BadFrameAction::AnswerErrorAndClose;
    }
    return BadFrameAction::AnswerError;
}
}  // namespace SteamKit::Protocol
