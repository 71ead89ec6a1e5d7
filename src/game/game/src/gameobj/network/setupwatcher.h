#pragma once

// The busy box of the post-game flow that waits for the answer to hosting a match again: with
// success the game set-up screen opens as host, without it the main menu. The box closes at
// the next poll after the answer. Main thread.

#include <cstdint>

#include "game/game/src/gameobj/messageboxstatemonitor.h"
#include "shared/network/core/listener.h"

class SetupWatcher : public MessageBoxStateMonitor, public Net::AdvertisementListener
{
public:
    static constexpr int32_t kHostAnswer = 1;  // advertisement event kind
    static constexpr uint32_t kBusyTitle = 559030;
    static constexpr uint32_t kBusyText = 559031;
    static constexpr const char* kMainMenu = "main_menu";
    static constexpr int32_t kGameSetupInit = 1;  // the main menu's game-setup transition

    // The front end's screen changes.
    class FrontEnd
    {
    public:
        virtual ~FrontEnd() = default;
        virtual void OpenGameSetupAsHost(const char* returnScreen, int32_t initData) = 0;
        virtual void MoveToScreen(const char* screen) = 0;
    };

    explicit SetupWatcher(FrontEnd& frontEnd) : m_frontEnd(frontEnd) {}

    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;
    int32_t Poll(int32_t boxId) override;
    bool IsDone() const { return m_done; }

private:
    FrontEnd& m_frontEnd;
    bool m_done = false;
};
