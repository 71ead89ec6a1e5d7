/*
 * Keeps the process's single VoiceChatManager in g_voiceChat, which callers reach through
 * Instance.
 */
#include "game/gamemod/mod/voicechatmanager.h"

#include <memory>

namespace
{
std::unique_ptr<VoiceChatManager> g_voiceChat;
}  // namespace

VoiceChatManager* VoiceChatManager::Instance()
{
    return g_voiceChat.get();
}

int32_t VoiceChatManager::GetUserVoiceState(uint64_t /*userId*/) const
{
    return kNoVoice;
}

int32_t VoiceChatManager::GetVoiceOption(uint64_t userId) const
{
    const auto found = m_options.find(userId);
    return found != m_options.end() ? found->second : 0;
}

void VoiceChatManager::SetVoiceOption(uint64_t userId, int32_t option)
{
    // Rejected input leaves the earlier option in place: after option 2, a call with 4 changes
    // nothing.
    if (userId == 0 || option < 0 || option > 3)
    {
        return;
    }
    m_options[userId] = option;
}

bool CreateVoiceChatManager()
{
    // Chosen options die with the manager, as do pointers got from Instance.
    g_voiceChat = std::make_unique<VoiceChatManager>();
    return true;
}

void DestroyVoiceChatManager()
{
    g_voiceChat.reset();
}
