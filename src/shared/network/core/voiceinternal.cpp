#include "shared/network/core/voiceinternal.h"

namespace Net
{
void VoiceInternal::SetMuteState(uint64_t userID, int32_t, bool muted)
{
    for (auto& entry : m_muted)
    {
        if (entry.first == userID)
        {
            entry.second = muted;
            return;
        }
    }
    m_muted.emplace_back(userID, muted);
}

int32_t VoiceInternal::GetMuteState(uint64_t userID) const
{
    for (const auto& entry : m_muted)
    {
        if (entry.first == userID)
        {
            return entry.second ? 1 : 0;
        }
    }
    return -1;
}
}  // namespace Net
