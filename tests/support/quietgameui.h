#pragma once

// The game session as the in-game interface sees it, for tests that run the interface without
// a session: no match context, never paused or loading, the presentation on, no key bound,
// and every request taken and forgotten. Tests override what they watch.

#include <cstdint>

#include "game/gamemodui/uiinterface.h"

namespace testsupport
{
class QuietGameUI : public UIInterface
{
public:
    SimVisInterface* GetSimVis() override { return nullptr; }
    AppChatInterface* GetChat() override { return nullptr; }
    void GetMatchContext(MatchContext&) override {}
    void AddNetworkListener(const NetworkEventDelegate&) override {}
    void RemoveNetworkListener(const NetworkEventDelegate&) override {}
    void RequestPause(bool, int32_t) override {}
    void RequestUnpause(bool) override {}
    bool IsPaused() const override { return false; }
    bool IsLoading() const override { return false; }
    bool IsPresentationActive() const override { return true; }
    void SetSimulationRate(float) override {}
    float GetSimulationRate() const override { return 1.0f; }
    void SelectPlayerDeferred(uint32_t) override {}
    void LeaveMatch(bool) override {}
    void QuitToCampaign(bool) override {}
    void QuitGame(bool) override {}
    void RestartGame() override {}
    void KickPlayer(uint64_t) override {}
    void ReportStats() override {}
    int32_t GetSlotOfPlayer(uint32_t) const override { return -1; }
    const char* GetBuildText() const override { return ""; }
    bool KeyEventMatchesBinding(int32_t, const Plat::InputEvent&) const override { return false; }
    bool KeyEventOfKindMatchesBinding(int32_t, int32_t, const Plat::InputEvent&) const override
    {
        return false;
    }
    bool IsBindingHeld(int32_t) const override { return false; }
    void CreateInGameUI() override {}
    void DestroyInGameUI() override {}
    bool IsPlayback() const override { return false; }
};
}  // namespace testsupport
