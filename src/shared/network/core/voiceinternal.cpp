#include "shared/network/core/voiceinternal.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"

namespace Net
{
void VoiceInternal::SetMuteState(uint64_t userID, int32_t, bool muted)
{
    bool known = false;
    for (auto& entry : m_muted)
    {
        if (entry.first == userID)
        {
            entry.second = muted;
            known = true;
            break;
        }
    }
    if (!known)
    {
        m_muted.emplace_back(userID, muted);
    }
    if (m_sessionManager != nullptr)
    {
        if (muted)
        {
            m_sessionManager->MuteRecipient(userID);
        }
        else
        {
            m_sessionManager->UnmuteRecipient(userID);
        }
    }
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

bool VoiceInternal::AddRemoteTalker(uint64_t userID)
{
    if (IsRemoteTalker(userID) || m_service == nullptr || !m_service->RegisterTalker(userID))
    {
        return false;
    }
    m_remoteTalkers.push_back(userID);
    return true;
}

void VoiceInternal::UnregisterRemoteTalker(uint64_t userID)
{
    const auto found = std::find(m_remoteTalkers.begin(), m_remoteTalkers.end(), userID);
    if (found == m_remoteTalkers.end())
    {
        dbTracef("VoiceInternal::UnregisterRemoteTalker remote talker %llu doesn't exist, bailing",
                 static_cast<unsigned long long>(userID));
        return;
    }
    m_remoteTalkers.erase(found);
}

bool VoiceInternal::IsRemoteTalker(uint64_t userID) const
{
    return std::find(m_remoteTalkers.begin(), m_remoteTalkers.end(), userID) !=
           m_remoteTalkers.end();
}
}  // namespace Net
