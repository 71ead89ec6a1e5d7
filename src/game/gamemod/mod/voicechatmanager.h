#pragma once

// The voice-chat manager of a loaded mod: made by the mod's start-up entry "VoiceChatManager"
// and deleted by its unload step. It answers the HUD's questions about voice: each user's
// voice state and the voice option the local user chose for that user. Main thread.

#include <cstdint>
#include <map>

class VoiceChatManager
{
public:
    // Voice states of a user
    static constexpr int32_t kNoVoice = 0;
    static constexpr int32_t kHasVoice = 1;
    static constexpr int32_t kTalking = 2;
    static constexpr int32_t kMuted = 3;

    VoiceChatManager() = default;
    VoiceChatManager(const VoiceChatManager&) = delete;
    VoiceChatManager& operator=(const VoiceChatManager&) = delete;

    // Null while no mod is loaded.
    static VoiceChatManager* Instance();

    // The user's voice state. No voice service runs in this build, so every user has none.
    int32_t GetUserVoiceState(uint64_t userId) const;
    // The voice option (0 to 3) set for the user; 0 until one is set.
    int32_t GetVoiceOption(uint64_t userId) const;
    // Nothing for user 0 or an option outside 0 to 3.
    void SetVoiceOption(uint64_t userId, int32_t option);

private:
    std::map<uint64_t, int32_t> m_options;
};

// The start-up entry's load step: makes the manager (replacing one left behind) and succeeds.
bool CreateVoiceChatManager();
// Its unload step.
void DestroyVoiceChatManager();
