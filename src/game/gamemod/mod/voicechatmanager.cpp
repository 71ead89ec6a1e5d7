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

bool CreateVoiceChatManager()
{
    g_voiceChat = std::make_unique<VoiceChatManager>();
    return true;
}

void DestroyVoiceChatManager()
{
    g_voiceChat.reset();
}
