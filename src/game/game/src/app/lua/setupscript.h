#pragma once

// The game-setup script interface: the functions through which the scripted front end's set-up
// script chooses a profile and settings and describes the match in the match description.
// Every function is a member of this object, bound into the front end's script state; every
// check failure is a script error "scripted front-end - <message>" and leaves the description
// as it was. The front end owns the object and writes its set-up phase. Main thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/velloc/luabinding.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"

class CampaignMission;
class GameRecorder;
class Velloc;

class SetupScript
{
public:
    // Set-up phases.
    enum Phase : int32_t
    {
        kPhaseNone = 0,
        kPhaseInitialised = 1,
        kPhaseBefore = 2,
        kPhaseConnect = 3,
        kPhaseGameStarted = 4,
        kPhaseAfterGame = 5,
    };
    static constexpr int32_t kMaxAIDifficulty = 3;
    static constexpr size_t kMaxReplayPath = 259;
    static constexpr size_t kMaxSessionName = 260;
    static constexpr size_t kListCount = 5;

    // `recorder` reads the replays of SetGamePlayback; null refuses every replay.
    SetupScript(GameInfo& gameInfo, GameRecorder* recorder);
    ~SetupScript();
    SetupScript(const SetupScript&) = delete;
    SetupScript& operator=(const SetupScript&) = delete;

    // The script state: the string, math (without random and randomseed) and table libraries,
    // the game-type numbers and every function of the interface.
    void Register(Velloc& state);

    // Copies the five scenario lists from the world manager (empty lists without one).
    void CopyScenarioLists();
    void SetScenarioList(WorldManager::ScenarioList list, std::vector<ScenarioInfo> scenarios);

    // State the front end reads and writes
    Phase GetPhase() const { return m_phase; }
    void SetPhase(Phase phase) { m_phase = phase; }
    bool IsConnecting() const { return m_connecting; }
    bool IsHosting() const { return m_hosting; }
    const std::string& GetReplayName() const { return m_replayName; }
    bool IsNetworkGame() const;

    // Profile and settings
    void SetPlayerProfile(const char* name);
    const char* GetPlayerProfile();
    void SetConfigLocalInt(const char* key, int value);
    void SetProfileOption(const char* table, const char* key, float value);

    // Choosing the match
    int GetMPScenarioCount();
    const char* GetMPScenarioName(int index);
    void SetGameSkirmish(const char* scenario);
    void SetGameSkirmishMP(const char* scenario);
    void SetGameFreeForAll(const char* scenario);
    void SetGameBastion(const char* scenario);
    void SetGameSinglePlayer(const char* mission);
    void SetGameHost(const char* scenario, const char* sessionName);
    void SetGameJoin(const char* session, int wait);
    void SetGameJoinIP(const char* address);
    // Plays the match the quick match found: the one it hosted or joined for this machine.
    void SetGameQuickMatch();
    void SetGamePlayback(const char* replay);
    // The replay played over the world of a saved game of the recorded match (a developer's
    // check that a resumed match goes on as the recorded one did).
    void SetGamePlaybackFromSave(const char* replay, const char* savePath);
    // The tuning's performance test (SetUpPerformanceTestMatch); without its map the call is
    // traced, not a script error, and the description stays as it was.
    void SetupPerformanceTest();
    void Record(const char* name);

    // Options, win conditions and seed
    void SetGameOption(const char* option, int value);
    void SetOption(const char* option, int value);
    int GetOption(const char* option);
    void SetGameDifficulty(int level);
    void AddWinCondition(const char* name);
    void SetRandomSeed(unsigned seed);
    unsigned GetRandomSeed();
    // The scenario script the match runs instead of its map's own: a safe path below "DATA:Maps\"
    // without extension ("FreeForAll/ash_fields_skirmish"), kept in the match description's
    // scenario record, so replays and saves carry it. Call after the game type's set-up.
    void SetScenarioScript(const char* path);

    // Players (slot index from 0)
    int GetPlayerCount();
    int GetPlayerLocalIndex();
    int GetPlayerType(int index);
    const char* GetProfileName(int index);
    const char* GetPlayerRace(int index);
    bool GetPlayerReady(int index);
    void SetPlayerName(int index, const char* name);
    void SetPlayerRace(int index, const char* race);
    void SetPlayerTeam(int index, int team);
    void SetPlayerOnlineLevel(int index, int level);
    void SetPlayerHeroChoice(int index, int hero);
    void SetPlayerAIDifficulty(int index, int level);
    void SetPlayerToAI(int index);
    void SetPlayerReady(int index);
    void SetPlayerCustomization(int index, const char* text);
    void SetAutoTeams(bool on, int count);
    void SetFreeForAll(bool on);
    void SetTeamsByRace(bool on);

    // Network and session queries
    int GetGameType();
    const char* GetGameScenario();
    bool IsNetwork();
    int GetClientCount();
    void StartMultiplayer();
    bool IsHost();
    bool IsRemote();
    bool AllPlayersReady();
    void UpdateLocalPlayerAndReadyUp(const char* name, const char* race, int value);
    void SendConsole(const char* command);
    void SetScriptIndex(int index);

    // Account functions (no account service: they fail)
    bool Login(const char* name, const char* password);
    bool Logout();
    bool GetTerms();
    int GetNumberOfProfiles();
    const char* GetProfile(int index);
    bool CreateAccount(const char* name, const char* password, const char* mail);
    bool CreateProfile(const char* name);
    bool ValidateAccount(const char* name, const char* code);
    int GetNumberOfSecretQuestions();
    bool AddFriend(const char* name);
    bool RemoveFriend(const char* name);
    bool IgnorePlayer(const char* name);
    bool UnignorePlayer(const char* name);

    // The program's party (setupscriptparty.cpp): hosting it for 2 to 8 players, inviting a
    // user by name (the host), joining the party a named host invited this machine into (false
    // until the invitation arrived), party text, leaving; its state ("none", "idle",
    // "joining", "hosting", "member", "leaving"), its members and the party lines heard.
    // Logged in to the online service with the local user known (what the party needs).
    bool OnlineReady();
    bool PartyHost(int maxPlayers);
    bool PartyInvite(const char* userName);
    bool PartyJoin(const char* hostName);
    void PartyText(const char* text);
    void PartyLeave();
    const char* PartyState();
    int PartyMemberCount();
    int PartyLinesHeard();
    // Quick match: the party leader's search for a type of the content catalog (its maps) and
    // a number of players; whether the match found started here.
    bool QuickMatchStart(int matchTypeID, int playersWanted);
    bool QuickMatchStarted();
    // Voice: the capture source from a wave file on disk (false, traced, when it cannot be
    // read; the tone stays), and whether voice of a named user was heard here.
    bool VoiceSource(const char* path);
    bool VoiceHeardFrom(const char* userName);
    // News (setupscriptnews.cpp): the number of items the news interface holds once the feed
    // arrived, -1 until then (the first call starts the fetch).
    int NewsItemsRead();

    // Chat (setupscriptchat.cpp), through the network manager's chat interface; channels are
    // named as the channel list shows them ("#Match" is the built-in channel of the match this
    // machine is in). The players online (-1 while the platform has not told), whether the
    // platform's channel list arrived, joining a channel (false without a chat service),
    // whether it is joined, a line into a joined channel, the lines of other users heard in it,
    // and one trace of all of that for a channel ("SFE -- Chat: saw ..."). The chat events are
    // heard and traced from the binding of the functions on.
    int ChatPlayersOnline();
    bool ChatChannelsRead();
    bool ChatJoin(const char* channel);
    bool ChatJoined(const char* channel);
    bool ChatSay(const char* channel, const char* text);
    int ChatLinesHeard(const char* channel);
    void ChatReport(const char* channel);
    // Seconds since the functions were bound (a steady clock), for the scripts' waiting bounds.
    double ScriptSeconds();

private:
    class PartyWatch;
    struct PartyWatchDeleter
    {
        void operator()(PartyWatch* watch) const;
    };
    class ChatWatch;
    struct ChatWatchDeleter
    {
        void operator()(ChatWatch* watch) const;
    };
    // Starts hearing the chat events.
    void WatchChat();
    // Starts hearing the party's events.
    void WatchParty();
    class NewsWatch;
    struct NewsWatchDeleter
    {
        void operator()(NewsWatch* watch) const;
    };

    // Checks; each raises its script error
    void RequireBefore() const;
    void RequireNotBefore() const;
    void RequireNotBeforeOrAfter() const;
    void RequireConnect() const;
    void RequireNotSetUp(const char* message) const;
    void CheckIndex(int index);
    void CheckLocal(int index);
    // The slot a player setter changes, after the phase and index checks (and the local check
    // with `localOnly`); null in a network game, where the setters do nothing.
    GameInfo::PlayerInfo* SlotToChange(int index, bool localOnly);
    void CheckPresent(int index, const char* what);
    uint32_t ParseOptionId(const char* option) const;

    const std::vector<ScenarioInfo>& GetList(WorldManager::ScenarioList list) const;
    // The first scenario of the list whose file name equals `name` ignoring case; null.
    const ScenarioInfo* FindScenario(WorldManager::ScenarioList list, const char* name) const;
    // SetGameSkirmish, SetGameFreeForAll and SetGameBastion.
    void SetUpLocalMatch(WorldManager::ScenarioList list, const char* scenario,
                         const char* listLabel, uint32_t gameType, int winConditionIndex,
                         bool survival);
    // SetGameSkirmishMP and SetGameHost.
    void SetUpHostedMatch(WorldManager::ScenarioList list, const char* scenario,
                          const char* listLabel, uint32_t gameType, const char16_t* hostName,
                          const std::u16string* sessionName);
    void ResetToComputer(size_t index);
    // In a survival description, the hero the slot brings: the local human the selected hero
    // of the active survival progress (none without one), a computer its race's hero at
    // experience 0 with the default wargear, any other slot none. Other game types: nothing.
    void RefreshBastionLoadout(size_t index);

    GameInfo& m_gameInfo;
    GameRecorder* m_recorder;
    Phase m_phase = kPhaseNone;
    std::array<std::vector<ScenarioInfo>, kListCount> m_lists;
    bool m_connecting = false;
    bool m_hosting = false;
    int32_t m_joinWait = 0;       // seconds SetGameJoin allows for reaching the host
    bool m_appliedStart = false;  // the network game's start made this machine's description
    std::string m_replayName;
    std::string m_text;  // the narrow text last handed to the script
    std::vector<LuaBinding::Obj> m_bindings;
    std::unique_ptr<PartyWatch, PartyWatchDeleter> m_partyWatch;
    std::unique_ptr<NewsWatch, NewsWatchDeleter> m_newsWatch;
    std::unique_ptr<ChatWatch, ChatWatchDeleter> m_chatWatch;
    std::chrono::steady_clock::time_point m_boundAt;
    bool m_voiceHeardTraced = false;
};

// Fills N slots of a fresh local match: slot 0 the local human "Local Human", the rest
// computer players "AI".
void FillLocalMatchSlots(GameInfo& gameInfo, size_t count);

// The single-player campaign match description for the scenario: game type 2, the scenario's
// slots, its display name (47 characters) as session name, a fresh GUID and seed; slot 0 the
// local human named after the current profile ("Local Human" without one), every further slot
// i a computer player named by text 1500 with i, on team i; all ready. False when the scenario
// has no slot.
bool BuildCampaignGameInfo(GameInfo& gameInfo, const ScenarioInfo& scenario);

// The match description of a campaign mission on its scenario: BuildCampaignGameInfo, the
// default difficulty and the mission's settings (below). False, `gameInfo` unchanged, when the
// description cannot be built.
bool DescribeCampaignMission(GameInfo& gameInfo, const ScenarioInfo& scenario,
                             const CampaignMission& mission);
// The mission's settings in a description made for it: its key and, for a mission that names
// a map of its own, that map.
void ApplyCampaignMissionSettings(GameInfo& gameInfo, const CampaignMission& mission);

// The port a hosted local-network match listens on: the local setting "netport" (1 to 65535),
// else the default 40420.
uint16_t GetNetworkMatchPort();

// A hosted match on the scenario in `gameInfo`: the game type, the scenario's slots (at least
// two), the session name (the scenario's name when null), a fresh seed, sync-check level 2 and
// slot 0 the local human `hostName`. False, `gameInfo` unchanged, for fewer than two slots.
bool DescribeHostedMatch(GameInfo& gameInfo, const ScenarioInfo& scenario, uint32_t gameType,
                         std::u16string_view hostName, const std::u16string* sessionName);

// Hosts a network match (the path of SetGameHost): online through a lobby when the program
// has an online service, else on the local network at `port` on 127.0.0.1; describes a
// multiplayer skirmish on the scenario (DescribeHostedMatch) and installs the program's set-up.
// False with `error`, nothing changed, when a match is set up already, there is no network,
// the port cannot be had or the scenario does not fit.
bool HostNetworkMatch(GameInfo& gameInfo, const ScenarioInfo& scenario,
                      std::u16string_view hostName, const std::u16string& sessionName,
                      uint16_t port, std::string& error);
