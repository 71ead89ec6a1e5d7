#pragma once

// The battle speech of one match on this machine: the speech tuning (the file of the match's
// game type) and the speech manager for the local player, made when the match runs and
// driven once per frame at the frame boundary, when no step runs. Main thread.

#include <cstdint>
#include <memory>

#include "game/gamemodui/speechmanager.h"
#include "game/gamemodui/speechtuning.h"

class ModWorld;
class Player;

class SpeechSession
{
public:
    // Race names of the blueprint database's race groups, in group order.
    static std::vector<std::string> GetRaceNames();

    SpeechSession(ModWorld* world, const Player* localPlayer, int32_t gameType);
    ~SpeechSession();
    SpeechSession(const SpeechSession&) = delete;
    SpeechSession& operator=(const SpeechSession&) = delete;

    void Frame(float seconds) { m_manager->Frame(seconds); }
    SpeechManager& GetManager() { return *m_manager; }
    const SpeechTuning& GetTuning() const { return *m_tuning; }

private:
    std::unique_ptr<SpeechTuning> m_tuning;
    std::unique_ptr<SpeechManager> m_manager;
};
