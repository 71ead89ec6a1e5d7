#pragma once

// Hosting a match from the front end, and the small helpers that live with the front-end
// code. A hosted match is set up as the set-up scripts' SetGameHost sets one up: through a
// lobby with an online service, else on the local network, where the host listens on the
// local setting "netport" and the others join it by address. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/gameengine/scenarioinfo.h"

class GameInfo;
class MessageBoxManager;
class PlayerProfile;

class NetworkMatchSetup;

namespace FEHelper
{
// What HostGame hosts.
enum HostKind : int32_t
{
    Host_Public = 0,
    Host_Private = 1,
    Host_Campaign = 2,
};

constexpr uint32_t kHostWaitText = 562070;    // title and text of the wait box
constexpr uint32_t kMatchTitleText = 559093;  // the match title, with the profile's name
constexpr int32_t kMaxPlayers = 8;
constexpr int32_t kMaxCampaignPlayers = 2;

// What HostGame reads of the program; MakeHostSources gathers it from the application.
struct HostSources
{
    GameInfo* gameInfo = nullptr;         // the description the match is set up in
    std::vector<ScenarioInfo> scenarios;  // the world's multiplayer scenario list
    std::string lastPlayedMap;            // a scenario file name; empty: the list's first
    bool haveProfile = false;             // a current player profile exists
    std::u16string profileName;           // its name
    bool online = false;                  // the account service reports the player online
    bool survivalActive = false;          // the survival-mode manager is active
    uint16_t port = 0;                    // the listening port
    std::u16string title;                 // the match's name; empty: 559093 with the profile's
    bool showWaitBox = true;              // the wait box of 562070 (a caller may show its own)
};

// The parameters HostGame chose (for traces and tests).
struct HostChoice
{
    int32_t visibility = 2;
    int32_t matchKind = -1;
    int32_t maxPlayers = kMaxPlayers;
    std::u16string title;
    std::string scenario;  // file name of the scenario
};

// The application's description, the world manager's multiplayer list, the last played map of
// the current profile, the profile, the survival-mode manager and the local setting "netport".
HostSources MakeHostSources();

// Starts hosting: shows the wait box (string 562070, no buttons, closed by a
// WaitForMatchMonitor once the match is up) when the front end has a message-box manager,
// chooses the parameters, and hosts the network match with the local player as its first
// slot. False (traced) when there is no multiplayer scenario, no profile, no description, the
// port cannot be had or a match is set up already; the campaign kind is refused until the
// campaign network exists. `choice` receives the parameters when not null.
bool HostGame(int32_t kind);
bool HostGame(int32_t kind, const HostSources& sources, HostChoice* choice = nullptr);

// A player of the hosted match as the lobby lists it.
struct HostedPlayer
{
    std::u16string name;
    uint8_t raceId = 0;
    std::string raceName;
    int32_t team = -1;
    bool local = false;
};

// The players of the match this machine hosts, as its description seats them: the host
// first, then the others in slot order, each with its slot's race (the mod's first until one
// is chosen) and team. False (empty list) without a hosted match or before the host is seated
// (`error` says why).
bool GetHostedPlayers(std::vector<HostedPlayer>& out, std::string* error = nullptr);
// The same for a given set-up.
bool GetHostedPlayers(const NetworkMatchSetup& setup, std::vector<HostedPlayer>& out,
                      std::string* error = nullptr);

// Lobby forms: leaving asks first when others are in the match. With more than one player a
// box (title 9101505, text 9101503, buttons 1 and 2) asks, and any answer but 2 calls `leave`;
// with one player, or without a message-box manager, `leave` is called at once (true). One
// question is open at a time: a newer one replaces the older's delegate.
using LeaveDelegate = fastdelegate::FastDelegate<void()>;
constexpr uint32_t kLeaveLobbyTitle = 9101505;
constexpr uint32_t kLeaveLobbyText = 9101503;
bool ConfirmLeaveLobby(size_t playerCount, LeaveDelegate leave);

// Campaign save selection: the answer to the box that no further campaign save can be added
// (title 562000, text 9141255). Whatever the answer: the campaign manager is destroyed,
// front-end sounds 1 and 17 play and the screen goes back to
// "campaign_save_game_selection_form" without initialisation data.
constexpr const char* kCampaignSaveSelectionScreen = "campaign_save_game_selection_form";
void OnNoCampaignSaveClosed(int32_t boxId, int32_t answer);

// Army painter: asks for a colour scheme's name. When the scheme cannot be saved a box
// (title 9110397, text 9110398) says so; otherwise, unless the input box is open already, it
// opens with title 9110396, a text chosen by `reason` (0: 9110077, 1: 9110560) and a limit of
// 32 characters, answered through `answer`. The managers are the front end's when null.
// Returns what was shown: 0 nothing (also for a reason outside 0 and 1), 1 the box, 2 the
// input box.
constexpr int32_t kSchemeNameLimit = 32;
int32_t ShowSchemeNameBox(bool canSave, int32_t reason, InputBoxManager::ResultDelegate answer,
                          InputBoxManager* inputs = nullptr, MessageBoxManager* boxes = nullptr);

// Main menu: the video-hardware warning box was closed; its handle leaves the form's list of
// open boxes (a handle not listed changes nothing).
void OnHardwareWarningClosed(std::vector<int32_t>& openBoxes, int32_t boxId);

// The game-exit record of the application; null without one.
GameApp::GameExitInfo* GetAppGameExitInfo();

// The options form's hardware summary: 3 for more than 3 physical processors, 2 for 2 or 3,
// else 1 for more than one logical processor, else 0.
int32_t ProcessorClass(int32_t physicalCount, int32_t logicalCount);
int32_t ProcessorClass();

// The seen-videos list of a profile: section "seen_videos", "num_seen" and the names under
// "video_00", "video_01"... ("video_100" after "video_99"), compared without regard to case.
// Whether the video is listed; false without a profile or for a null or empty name. Nothing is
// written.
bool IsVideoSeen(const PlayerProfile* profile, const char* movieName);
// The same for the current profile.
bool IsVideoSeen(const char* movieName);
// Records a video as seen; a name listed already (any case) changes nothing. False without a
// profile or a name, for a name of 260 characters or more, or when nothing was added.
bool MarkVideoSeen(PlayerProfile* profile, const char* movieName);
// The same for the current profile, which is saved when it changed.
bool MarkVideoSeen(const char* movieName);

// One player of a team in the details of the selected saved replay.
struct ReplaySlotEntry
{
    int32_t kind = 0;
    uint64_t userId = 0;
    std::u16string name;
    uint8_t value = 255;

    // Name emptied, kind 0, user id 0, value 255.
    void Reset();
    // Reset, then the player's kind, name and value; the user id only for kinds 0 and 3 (the
    // others keep 0).
    void Fill(int32_t playerKind, uint64_t playerUserId, std::u16string playerName,
              uint8_t playerValue);
};

// The chat filter: true when chat from that online user is hidden from the local user, that is
// when the network layer holds the user muted. `localPlays` says the local user is no observer;
// the network layer keeps no rule on observers' chat yet, so it decides nothing today.
bool ShouldHideChatFrom(uint64_t userId, bool localPlays);
}  // namespace FEHelper
