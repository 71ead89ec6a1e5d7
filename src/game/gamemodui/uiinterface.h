#pragma once

// Every call the in-game interface makes into the running game session: pause, quit, restart,
// kick, simulation speed, chat, key bindings, statistics, and the creation of the interface
// itself. The session implements it (GameUI). Main thread.

#include <cstdint>

#include "engine/base/fastdelegate.h"

class AppChatInterface;
class SimVisInterface;
namespace Net
{
class Event;
}
namespace Plat
{
struct InputEvent;
}

class UIInterface
{
public:
    using NetworkEventDelegate = fastdelegate::FastDelegate<void(const Net::Event&)>;

    // What the match description lends the interface (null where the match has none).
    struct MatchContext
    {
        const void* matchInfo = nullptr;     // the match description's own record
        const void* scenarioInfo = nullptr;  // its scenario record
        const void* campaignNetwork = nullptr;
        const void* statisticsLog = nullptr;
    };

    virtual ~UIInterface() = default;

    virtual SimVisInterface* GetSimVis() = 0;
    virtual AppChatInterface* GetChat() = 0;
    virtual void GetMatchContext(MatchContext& context) = 0;
    virtual void AddNetworkListener(const NetworkEventDelegate& delegate) = 0;
    virtual void RemoveNetworkListener(const NetworkEventDelegate& delegate) = 0;
    // In a co-operative campaign match the campaign network's request; otherwise the
    // session's pause (mode: the session's pause modes).
    virtual void RequestPause(bool flag, int32_t mode) = 0;
    virtual void RequestUnpause(bool flag) = 0;
    virtual bool IsPaused() const = 0;
    virtual bool IsLoading() const = 0;
    virtual bool IsPresentationActive() const = 0;
    virtual void SetSimulationRate(float rate) = 0;
    virtual float GetSimulationRate() const = 0;
    // The session hands the player to the interface at its next update.
    virtual void SelectPlayerDeferred(uint32_t playerId) = 0;
    // Without confirmation at once; with it after a message box.
    virtual void LeaveMatch(bool confirm) = 0;
    virtual void QuitToCampaign(bool confirm) = 0;
    virtual void QuitGame(bool confirm) = 0;
    virtual void RestartGame() = 0;
    // Only for a station of the match: asks with a message box, then kicks.
    virtual void KickPlayer(uint64_t stationId) = 0;
    virtual void ReportStats() = 0;
    // -1 when no slot holds the player.
    virtual int32_t GetSlotOfPlayer(uint32_t playerId) const = 0;
    virtual const char* GetBuildText() const = 0;
    virtual bool KeyEventMatchesBinding(int32_t bindingId, const Plat::InputEvent& event) const = 0;
    virtual bool KeyEventOfKindMatchesBinding(int32_t bindingId, int32_t kind,
                                              const Plat::InputEvent& event) const = 0;
    virtual bool IsBindingHeld(int32_t bindingId) const = 0;
    virtual void CreateInGameUI() = 0;
    virtual void DestroyInGameUI() = 0;
    // The match is a replay (game type exactly 2048).
    virtual bool IsPlayback() const = 0;
    // The replay's recorded length in simulation ticks; 0 outside a replay.
    virtual uint32_t GetReplayLength() const { return 0; }
};
