#pragma once

// The voice-chat manager of a loaded mod: made by the mod's start-up entry "VoiceChatManager"
// and deleted by its unload step.

class VoiceChatManager
{
public:
    VoiceChatManager() = default;
    VoiceChatManager(const VoiceChatManager&) = delete;
    VoiceChatManager& operator=(const VoiceChatManager&) = delete;

    // Null while no mod is loaded.
    static VoiceChatManager* Instance();
};

// The start-up entry's load step: makes the manager (replacing one left behind) and succeeds.
bool CreateVoiceChatManager();
// Its unload step.
void DestroyVoiceChatManager();
