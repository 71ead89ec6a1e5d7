/*
 * Keeps two lists by user ID. Mute flags are combined into one muted-or-not answer that is passed
 * on to the session manager, and remote talkers are listed only once the voice service has
 * registered them. A mute entry stays after its last flag is cleared, so GetMuteState then gives
 * 0, not -1.
 */
#include "shared/network/core/voiceinternal.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"

namespace Net
{
void VoiceInternal::SetMuteState(uint64_t userID, int32_t channel, bool muted)
{
    auto entry = std::find_if(m_muted.begin(), m_muted.end(),
                              [userID](const Mutes& mutes) { return mutes.userID == userID; });
    if (entry == m_muted.end())
    {
        m_muted.push_back({userID});
        // push_back may move the vector's storage, so the iterator from the search can't be
        // reused.
        entry = m_muted.end() - 1;
    }
    bool& flag = channel == kTeamMute     ? entry->team
                 : channel == kPlayerMute ? entry->player
                                          : entry->system;
    flag = muted;
    if (m_sessionManager != nullptr)
    {
        // Clearing one kind need not unmute: with team and player set, clearing team leaves
        // player, so MuteRecipient is called again.
        if (entry->Any())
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
    for (const Mutes& mutes : m_muted)
    {
        if (mutes.userID == userID)
        {
            return mutes.system ? 1 : mutes.player ? 3 : mutes.team ? 2 : 0;
        }
    }
    return -1;
}

bool VoiceInternal::AddRemoteTalker(uint64_t userID)
{
    // The list is checked first, so a user already in it is not registered with the platform
    // twice.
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
