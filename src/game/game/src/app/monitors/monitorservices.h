#pragma once

// The services that the message-box monitors wait for and act on, as the monitors use them:
// the front end's screens, sounds and mouse input, the online services (match, party,
// quick-match and leaderboard), the statistics writer, the survival-mode manager, the user's
// local settings and the clock. `Instance` is the installed implementation, else the
// program's own (`MonitorServicesImpl`), which reaches the objects that exist, hosts the
// party through the network manager's party service, and answers for the other online
// services as a machine that is not online: nothing pending, no match. Tests install fakes.
// Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"

// The data a screen is opened with (`TransitionToScreenWithCallback`): list type for
// "game_list_movie" (0 public, 1 local network); none for the other screens.
struct ScreenInitData
{
    int32_t listType = 0;
};

class MonitorServices
{
public:
    // Party sessions the monitors host: tag 'PRTY', kind 0, 3 members.
    static constexpr uint32_t kPartyTag = 0x50525459;  // "PRTY"
    static constexpr int32_t kPartyKind = 0;
    static constexpr int32_t kPartyMembers = 3;

    static MonitorServices& Instance();
    // Installs an implementation (null restores the program's own); it stays the caller's.
    static void SetInstance(MonitorServices* services);

    virtual ~MonitorServices() = default;

    // The clock, in milliseconds (64 bits: it does not wrap).
    virtual int64_t NowMilliseconds() = 0;

    // The front end
    virtual void SetMouseInputEnabled(bool enabled) = 0;
    virtual void PlayFrontEndSound(int32_t index) = 0;
    // The "transition_movie" form reports a transition running; false without the form.
    virtual bool IsScreenTransitionRunning() = 0;
    virtual void TransitionToScreen(const char* screen, const ScreenInitData* init) = 0;
    // Opens the game set-up screen as host, returning to `returnScreen` with the main menu's
    // init data `mainMenuInit`.
    virtual void OpenGameSetupAsHost(const char* returnScreen, int32_t mainMenuInit) = 0;
    // Hides the "main_menu" form and shows the army painter's movie; false (nothing changed)
    // when the movie is not loaded.
    virtual bool ShowArmyPainter() = 0;
    // A box of one button on the front end's message-box manager.
    virtual void ShowSimpleMessageBox(uint32_t title, uint32_t text) = 0;
    // The same box with a text made for it (a formatted or chosen string).
    virtual void ShowSimpleMessageBoxText(uint32_t title, const LocString& text);
    // The screen the "transition_movie" form shows; false without the form.
    virtual bool GetCurrentScreen(std::string& out);
    // Opens `screen` ("game_setup_movie", "bastion_matchmaking") as a joiner of the match,
    // leaving it back to `returnScreen`.
    virtual void OpenScreenAsJoiner(const char* screen, const char* returnScreen);
    // Readies the front end for a new screen: an open War Room closed (its panels hidden, its
    // controller deleted), the army painter's movie hidden, the form manager's movie (the
    // menus) shown.
    virtual void RestoreFrontEndMovies();
    // Sets button 1 or 2 of a box of the front end's (`inGame` false) or the in-game
    // message-box manager.
    virtual void SetMessageBoxButtonText(bool inGame, int32_t boxId, int32_t button,
                                         const std::u16string& text) = 0;
    // `FEHelper::HostGame`: hosts a match; its answer comes as an advertisement event of
    // kind 1 (at once in the program's own implementation).
    virtual void HostGame(int32_t mode) = 0;
    // Asks the application to play the saved replay at `path` ("playback:<name>.rec"); false
    // when there is no application or the replay does not check out.
    virtual bool StartPlayback(const std::string& path);

    // The match service: a join, host or disconnect job pending, or a connected session.
    virtual bool IsMatchJoinOrHostPending() = 0;
    virtual bool IsMatchDisconnectPending() = 0;
    virtual bool IsMatchConnected() = 0;
    virtual void StartMatchDisconnect() = 0;
    // Whether the world manager knows the scenario of the joined match's information; false
    // without a match.
    virtual bool IsJoinedScenarioKnown();
    bool IsMatchServiceIdle()
    {
        return !IsMatchJoinOrHostPending() && !IsMatchDisconnectPending() && !IsMatchConnected();
    }

    // The party service: hosts a 'PRTY' session of kind 0 for 3 members; false when refused
    // (or there is no party service). Its answer comes as a party event of kind 0.
    virtual bool HostParty(bool survival) = 0;
    // Sends the bytes to each member slot of the 'PRTY' session, when there is one of kind 0:
    // they become the meta data of every seated slot.
    virtual void SendToPartyMembers(const std::vector<uint8_t>& bytes) = 0;

    // The quick-match service
    virtual bool IsQuickMatchHostPending() = 0;
    // Stores the survival rating parameters (content catalog entry 4) with the player's
    // rating as the quick-match service's entry 4.
    virtual void StoreSurvivalRating() = 0;

    // Statistics
    virtual bool IsStatsBusy() = 0;
    // The statistics writer or the survival-mode manager holds values of the old format.
    virtual bool NeedsOldStatsConversion() = 0;
    // Asks the leaderboard service to store the converted statistics: the request id, whose
    // answer comes as a leaderboard event of kind 11; -1 when refused.
    virtual int64_t StoreConvertedStats() = 0;

    // The survival-mode manager
    virtual bool IsBastionBusy() = 0;
    // Calls back at once when the data is loaded, else when loading ends (with whether it
    // loaded).
    virtual void RequestBastionReadyCallback(std::function<void(bool loaded)> callback) = 0;
    virtual void DeactivateBastion() = 0;
    // `CampaignManager::Destroy`, when a campaign is loaded.
    virtual void DestroyCampaign();

    // The user's local settings ("Settings/Local.ini", unnamed section).
    virtual void SetLocalSetting(const char* key, int32_t value) = 0;
    // False (`out` untouched) when the setting is missing or not a number, or there are no
    // local settings (services that keep none: always).
    virtual bool GetLocalSetting(const char* /*key*/, int32_t& /*out*/) { return false; }
    // `GameApp::SetVersionInfo`.
    virtual void SetVersionInfo(int32_t mode) = 0;
};

class MonitorServicesImpl : public MonitorServices
{
public:
    int64_t NowMilliseconds() override;
    void SetMouseInputEnabled(bool enabled) override;
    void PlayFrontEndSound(int32_t index) override;
    bool IsScreenTransitionRunning() override;
    void TransitionToScreen(const char* screen, const ScreenInitData* init) override;
    void OpenGameSetupAsHost(const char* returnScreen, int32_t mainMenuInit) override;
    bool ShowArmyPainter() override;
    void ShowSimpleMessageBox(uint32_t title, uint32_t text) override;
    void SetMessageBoxButtonText(bool inGame, int32_t boxId, int32_t button,
                                 const std::u16string& text) override;
    void HostGame(int32_t mode) override;
    bool IsMatchJoinOrHostPending() override { return false; }
    bool IsMatchDisconnectPending() override { return false; }
    bool IsMatchConnected() override { return false; }
    void StartMatchDisconnect() override {}
    bool HostParty(bool survival) override;
    void SendToPartyMembers(const std::vector<uint8_t>& bytes) override;
    bool IsQuickMatchHostPending() override { return false; }
    void StoreSurvivalRating() override {}
    bool IsStatsBusy() override;
    bool NeedsOldStatsConversion() override { return false; }
    int64_t StoreConvertedStats() override { return -1; }
    bool IsBastionBusy() override;
    void RequestBastionReadyCallback(std::function<void(bool loaded)> callback) override;
    void DeactivateBastion() override;
    void SetLocalSetting(const char* key, int32_t value) override;
    bool GetLocalSetting(const char* key, int32_t& out) override;
    void SetVersionInfo(int32_t mode) override;
};
