#pragma once

// Transition monitors: attached to a wait box without buttons (title and text string 562070)
// when a main-menu entry leads to a screen only after some online work. Each poll drives a
// small state machine (host, wait for the answer, move to the screen, wait for the
// transition) and tells the message-box manager when the box may close. A monitor switches
// the front end's mouse input off when it is made and back on when it ends, so the player
// cannot click through the box. States only move forward; Success and Failure are final.
//
// Every wait for an online answer (hosting a match or a party, the survival data's callback,
// storing statistics, the match service's jobs) gives up after kAnswerTimeoutMs and ends in
// the failure box (strings 559095 and 559096), so a service that never answers cannot keep
// the box up for ever. Main thread; the services are MonitorServices::Instance().

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/gameobj/messageboxstatemonitor.h"
#include "shared/network/core/listener.h"

// How a menu handler opens a monitor's wait box: refused while the front end shows a message
// box ("<handler> - ignored. There is a message box.") or has no message-box manager;
// otherwise front-end sound 2, then the monitor made by `make` on a box without buttons whose
// title and text are string 562070. True when the box opened.
bool OpenTransitionWaitBox(const char* handler,
                           const std::function<std::unique_ptr<MessageBoxStateMonitor>()>& make);

class TransitionMonitor : public MessageBoxStateMonitor
{
public:
    static constexpr int64_t kAnswerTimeoutMs = 60000;
    static constexpr uint32_t kWaitText = 562070;  // the wait box's title and text
    static constexpr uint32_t kFailureTitle = 559095;
    static constexpr uint32_t kFailureText = 559096;
    static constexpr int32_t kSoundClick = 2;
    static constexpr int32_t kSoundScreenChange = 14;

    ~TransitionMonitor() override;

protected:
    // `name`: the class name the traces begin with. Switches mouse input off unless
    // `keepMouse`.
    TransitionMonitor(const char* name, bool keepMouse = false);

    // "<name> -- <text>"
    void Trace(const char* text) const;
    void TraceState(const char* stateName) const;
    // The failure box: shown, "<name> -- Enable mouse input.", mouse input on; kClose.
    int32_t FailureBox();
    // Sound 14, then the screen.
    void MoveToScreen(const char* screen, const ScreenInitData* init = nullptr);
    // The wait for an answer starts now / has lasted longer than kAnswerTimeoutMs.
    void StartWait();
    bool WaitTimedOut() const;
    // WaitTimedOut, traced as the state "Failure, no answer in time.".
    bool AnswerTimedOut() const;

    MonitorServices& m_services;

private:
    const char* m_name;
    bool m_mouseSwitchedOff;
    int64_t m_waitStart = 0;
};

// The simple screen monitors: wait while the statistics writer is busy, move to the screen,
// wait for the transition to end.
class ScreenTransitionMonitor : public TransitionMonitor
{
public:
    enum State : int32_t
    {
        kWaitForInit = 0,
        kWaitForTransition = 1,
    };

    int32_t Poll(int32_t boxId) override;
    State GetState() const { return m_state; }

protected:
    ScreenTransitionMonitor(const char* name, const char* screen, const ScreenInitData* init,
                            int32_t versionMode);
    // Whether the screen move may start (besides the statistics writer being idle).
    virtual bool CanStart() { return true; }

    State m_state = kWaitForInit;

private:
    const char* m_screen;
    ScreenInitData m_init;
    bool m_hasInit;
};

class WaitForLANMatchTransition : public ScreenTransitionMonitor
{
public:
    WaitForLANMatchTransition();
};

class WaitForPublicMatchTransition : public ScreenTransitionMonitor
{
public:
    WaitForPublicMatchTransition();
};

class WaitForGameHistoryTransition : public ScreenTransitionMonitor
{
public:
    WaitForGameHistoryTransition();
};

// Moves to the campaign's save selection once the match service is idle.
class WaitForCampaignTransition : public ScreenTransitionMonitor
{
public:
    WaitForCampaignTransition();
    int32_t Poll(int32_t boxId) override;

protected:
    bool CanStart() override;
};

class WaitForArmyPainterTransition : public TransitionMonitor
{
public:
    WaitForArmyPainterTransition();
    int32_t Poll(int32_t boxId) override;
};

// Hosts a private match, then opens the game set-up screen as host.
class WaitForPrivateMatchTransition : public TransitionMonitor, public Net::AdvertisementListener
{
public:
    enum State : int32_t
    {
        kWaitForInit = 0,
        kWaitForHostingMatch = 1,
        kWaitForTransition = 2,
        kFailure = 3,
    };
    static constexpr int32_t kHostAnswer = 1;  // advertisement event kind

    WaitForPrivateMatchTransition();
    int32_t Poll(int32_t boxId) override;
    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;
    State GetState() const { return m_state; }

private:
    void SetState(State state, const char* stateName);

    State m_state = kWaitForInit;
};

// Hosts a party (for quick matchmaking or the survival mode), then moves to its screen.
// The matchmaking monitor's states are WaitForInit 0, WaitForHostingParty 1,
// WaitForTransition 2, Failure 3; the survival monitor has WaitForBastionCallBack 1 before
// hosting and numbers the rest from 2.
class PartyHostTransition : public TransitionMonitor, public Net::PartyListener
{
public:
    enum Phase : int32_t
    {
        kWaitForInit,
        kWaitForBastionCallBack,
        kWaitForHostingParty,
        kWaitForTransition,
        kFailure,
    };
    static constexpr int32_t kHostAnswer = 0;  // party event kind

    int32_t Poll(int32_t boxId) override;
    void OnPartyEvent(const Net::PartyEvent& event) override;
    Phase GetPhase() const { return m_phase; }
    // The state number of the class.
    int32_t GetState() const;

    // The party data sent to the members after a successful host: the race id of the
    // Ordovars (one byte), a byte 0, the 32-bit value 1 and the 16-bit value 0.
    static std::vector<uint8_t> MakePartyData();

protected:
    PartyHostTransition(const char* name, const char* screen, bool survival, int32_t versionMode);
    // Asks for the party; hosting, or failed when refused.
    void HostParty();
    // In WaitForInit once the statistics writer is idle: hosts, or moves on toward it.
    virtual void Start() = 0;

    Phase m_phase = kWaitForInit;

private:
    const char* m_screen;
    bool m_survival;
};

class WaitForMatchMakingTransition : public PartyHostTransition
{
public:
    WaitForMatchMakingTransition();

private:
    void Start() override { HostParty(); }
};

// Waits for the survival data, stores the player's rating, then hosts a survival party.
class WaitForBastionTransition : public PartyHostTransition
{
public:
    WaitForBastionTransition();
    ~WaitForBastionTransition() override;

private:
    void Start() override;
    void OnReady(bool loaded);

    // Shared with the ready callback, which may come after the monitor is gone.
    std::shared_ptr<WaitForBastionTransition*> m_self;
};

// Converts the statistics of an earlier format, if there are any.
class WaitForImportingOldStats : public TransitionMonitor, public Net::LeaderboardListener
{
public:
    enum State : int32_t
    {
        kWaitForInit = 0,
        kWaitForStoring = 1,
        kSuccess = 2,
        kFailure = 3,
    };
    static constexpr int32_t kStoreAnswer = 11;  // leaderboard event kind
    static constexpr const char* kPromptSetting = "show_import_stats_confimration";

    WaitForImportingOldStats();
    ~WaitForImportingOldStats() override;
    int32_t Poll(int32_t boxId) override;
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override;
    State GetState() const { return m_state; }

private:
    State m_state = kWaitForInit;
    int64_t m_requestId = -1;
};

// The host-game wait box: mode 0 presses the first button once the match service is idle,
// mode 1 closes once it has no join or host job pending.
class WaitForMatchMonitor : public TransitionMonitor
{
public:
    explicit WaitForMatchMonitor(int32_t mode);
    int32_t Poll(int32_t boxId) override;

private:
    int32_t m_mode;
};
