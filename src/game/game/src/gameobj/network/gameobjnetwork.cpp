// The game session's network side: its network-listener list, the lobby listener and the
// handling of divergences that the strategy reports.

#include <memory>
#include <string>

#include "engine/base/utf.h"
#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "game/game/src/gameobj/arbitrators/concessionarbitrator.h"
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/network/gameobjcontroller.h"
#include "game/game/src/gameobj/network/loadarbitrator.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/recordedcmd.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/session/messageinternal.h"

namespace
{
// Decimal digits held as text, the same form in which LobbyHost::CreateSimpleMessageBox passes its
// text ids to the host's ShowMessage.
constexpr const char* kTextSyncLost = "1755";
}  // namespace

// What the sync-error handler needs of the session. Its calls come from the thread that runs
// the step, with the controller's mutex held; the end of the match waits for a point where no
// step runs.
class GameObj::SyncHost : public SyncErrorHandler::Host
{
public:
    explicit SyncHost(GameObj& session) : m_session(session) {}

    // Resolves a station to its user through the match session, not the match description. userId
    // is written only on success, so a caller must check the result before reading it.
    bool FindStationUser(uint64_t station, uint64_t& userId) const override
    {
        Net::MatchPlayerInfo member;
        if (!ProgramMatch::Get().GetStationPlayer(station, member))
        {
            return false;
        }
        userId = member.userID;
        return true;
    }
    const GameInfo& GetGameInfo() const override { return m_session.Info(); }
    // A missing world, an unknown id and a player who is already killed are all ignored. A second
    // kill therefore has no effect, and the reason of the first one stands.
    void SimKillPlayer(int32_t playerId, int32_t reason) override
    {
        World* world = m_session.GetWorld();
        Player* player =
            world != nullptr ? world->GetPlayerFromID(static_cast<uint32_t>(playerId)) : nullptr;
        if (player != nullptr && !player->IsKilled())
        {
            player->KillPlayer(reason);
        }
    }
    int32_t GetCurrentFrame() const override { return static_cast<int32_t>(m_session.GetTick()); }
    bool IsMatchRunning() const override { return m_session.GetLoadState() == LOAD_None; }
    // Outside a step (loading) at once; from inside a step on the main thread before the next.
    // Outside a network game the program then quits with the end code.
    void EndMatchOnSyncError(int32_t exitCode) override
    {
        // Kept in a member because the callback receives nothing but the this pointer and may run
        // later. It must be stored before SimSafeCall, which outside a step calls EndMatch at
        // once.
        m_exitCode = exitCode;
        m_session.SimSafeCall(&SyncHost::EndMatch, this);
    }

private:
    // Static so that it fits SimSafeCall's plain function and void pointer; the argument is the
    // SyncHost itself, which has to be alive when the call comes.
    static void EndMatch(void* argument)
    {
        const SyncHost& self = *static_cast<SyncHost*>(argument);
        Data& d = *self.m_session.m_data;
        // Set before the host is looked at, so the session is marked as quitting even when it runs
        // without a host.
        d.quitting = true;
        if (d.host != nullptr)
        {
            // Before the visual side of the game has started no message is shown; the end code
            // below is still set.
            if (d.gameVisStarted)
            {
                d.host->ShowMessage(kTextSyncLost);
            }
            // For a network match this is the last thing done here: the host learns the code but
            // is not told to quit. Only a match outside the network goes on to QuitProgram below.
            d.host->SetEndCode(self.m_exitCode);
        }
        dbTracef("GAME -- The match ends on a sync error (end code %d)",
                 static_cast<int>(self.m_exitCode));
        // A match of this machine alone (a replay, a resumed save) has nothing left to wait
        // for: the program ends at once with the end code.
        if (d.host != nullptr && !self.m_session.IsNetworkGame())
        {
            dbTracef("GAME -- Quitting after a sync error (exit code %d)",
                     static_cast<int>(self.m_exitCode));
            d.host->QuitProgram(self.m_exitCode);
        }
    }

    GameObj& m_session;
    int32_t m_exitCode = 0;
};

// What the lobby listener needs of the session and the services around it. The campaign
// network, the HUD and the message boxes are the presentation's; until it offers them their
// requests are traced.
class GameObj::LobbyHost : public GameObjLobbyListener::Host
{
public:
    explicit LobbyHost(GameObj& session) : m_session(session) {}

    // The session knows no front-end mode, so a session that is not running counts as the front
    // end being active.
    bool IsFrontEndActive() const override { return !m_session.m_data->running; }
    uint32_t GetGameType() const override { return m_session.Info().GetGameType(); }
    bool IsMatchLoaded() const override { return m_session.GetLoadState() == LOAD_None; }
    // Ends in the session's endReason field. The listener's own reason arrives separately through
    // OnEndReasonChanged and goes to lobbyEndReason, so the two can differ.
    void GameQuitForSteam(int32_t endReason) override { m_session.GameQuitForSteam(endReason); }
    void RequestCoopJoin(const std::u16string& name) override
    {
        m_session.ShowCoopJoinRequest(name);
    }
    // Replaces the base class's constant false with a lookup in the match description, so a
    // station that already holds a slot is not taken for someone asking to join.
    bool IsStationInGame(uint64_t station) const override
    {
        return m_session.Info().FindPlayerByAddress(station) != nullptr;
    }
    void SetJoinable(bool joinable) override
    {
        dbTracef("GAME -- The match is %s for joining", joinable ? "open" : "closed");
    }
    bool IsMatchHost() const override { return ProgramMatch::Get().IsHost(); }
    void ResolvePendingPauseRequest() override {}
    bool HasInGameUI() const override { return m_session.m_data->gameVisStarted; }
    void ShowChatLine(const std::u16string& name, int32_t, int32_t, int32_t, uint32_t textId,
                      const std::u16string&) override
    {
        dbTracef("GAME -- Chat line %u from %s", textId, base::Utf16ToUtf8(name).c_str());
    }
    bool HasMessageBoxes() const override { return false; }
    void CreateSimpleMessageBox(uint32_t, uint32_t textId, const std::u16string&, int32_t,
                                int32_t) override
    {
        // Only the text id travels on, turned into digits: kTextInviteFailed, 1007, reaches the
        // host as the string "1007". Without a host nothing is shown.
        if (m_session.m_data->host != nullptr)
        {
            m_session.m_data->host->ShowMessage(std::to_string(textId).c_str());
        }
    }
    void OnEndReasonChanged(int32_t endReason) override
    {
        m_session.m_data->lobbyEndReason = endReason;
    }

private:
    GameObj& m_session;
};

// What the match chat needs of the match: the slots of the match description, the world's
// players and the match session. Allies are the players of one team of the description.
class GameObj::ChatMatch : public GameObjChat::Match
{
public:
    explicit ChatMatch(GameObj& session) : m_session(session) {}

    // Returns false and leaves both outputs untouched when the station has no slot;
    // GetRemoteViewers relies on that.
    bool FindStationPerson(uint64_t station, uint32_t& playerId,
                           std::u16string& name) const override
    {
        const GameInfo::PlayerInfo* slot = m_session.Info().FindPlayerByAddress(station);
        if (slot == nullptr)
        {
            return false;
        }
        // Observers of either kind are reported as player 0, the id that Find treats as no player.
        // An observer whose slot carries id 3 thus comes back as 0, but with the slot's name.
        const bool observer =
            slot->kind == GameInfo::LocalObserver || slot->kind == GameInfo::RemoteObserver;
        playerId = observer ? 0 : static_cast<uint32_t>(slot->playerId);
        name = slot->name;
        return true;
    }
    std::vector<Viewer> GetRemoteViewers() const override
    {
        std::vector<Viewer> viewers;
        for (const uint64_t station : ProgramMatch::Get().GetRemoteStations())
        {
            // Preset to 0 because the result of the lookup below is not checked. A connected
            // station without a slot stays in the list as a viewer with player id 0 instead of
            // being left out.
            uint32_t playerId = 0;
            std::u16string name;
            FindStationPerson(station, playerId, name);
            viewers.push_back({station, playerId});
        }
        return viewers;
    }
    uint64_t GetLocalStation() const override { return m_session.GetLocalStation(); }
    bool PlayerExists(uint32_t playerId) const override { return Find(playerId) != nullptr; }
    // An id that matches no player, including the observers' 0, counts as not eliminated. Callers
    // who need to tell the cases apart have PlayerExists.
    bool IsEliminated(uint32_t playerId) const override
    {
        const Player* player = Find(playerId);
        return player != nullptr && player->IsKilled();
    }
    bool AreAllies(uint32_t a, uint32_t b) const override { return m_session.AreTeammates(a, b); }
    bool IsMuted(uint32_t) const override { return false; }  // no voice service
    bool IsConnected() const override { return ProgramMatch::Get().IsConnected(); }
    void SendToStation(uint64_t station, const GameMsgChat& message) override
    {
        // Without a message service the chat message is dropped silently; nothing is queued for
        // later.
        if (Net::MessageInternal* messages = ProgramMatch::Get().GetMessages())
        {
            messages->SendToMatchPeer(message, station);
        }
    }
    void SendGameEvent(int32_t kind) override
    {
        dbTracef("GAME -- Game event %d", static_cast<int>(kind));
    }

private:
    // Shared lookup for PlayerExists and IsEliminated. It returns null while there is no world,
    // and id 0 is refused before the world is asked.
    const Player* Find(uint32_t playerId) const
    {
        World* world = m_session.GetWorld();
        return world != nullptr && playerId != 0 ? world->GetPlayerFromID(playerId) : nullptr;
    }

    GameObj& m_session;
};

// What the mod message controller needs of the match session.
class GameObj::ModNetwork : public ModMessageController::Network
{
public:
    explicit ModNetwork(GameObj& session) : m_session(session) {}

    void SetChannel(bool registered) override
    {
        Net::MessageInternal* messages = ProgramMatch::Get().GetMessages();
        // With no message service there is no channel to open or close, so both directions of the
        // call do nothing.
        if (messages == nullptr)
        {
            return;
        }
        if (registered)
        {
            messages->CreateChannel(kModChannel, true, true);
        }
        else
        {
            messages->DestroyChannel(kModChannel);
        }
    }
    void SendToAll(const ModMessage& message) override
    {
        if (Net::MessageInternal* messages = ProgramMatch::Get().GetMessages())
        {
            messages->SendToMatch(message);
        }
    }
    // Unlike ChatMatch::FindStationPerson this makes no exception for observers: the id in the
    // slot is returned as it stands.
    bool FindStationPlayer(uint64_t station, uint32_t& playerId) const override
    {
        const GameInfo::PlayerInfo* slot = m_session.Info().FindPlayerByAddress(station);
        if (slot == nullptr)
        {
            return false;
        }
        playerId = static_cast<uint32_t>(slot->playerId);
        return true;
    }
    // Carries a departure announced by a mod message from the controller back to the session,
    // which decides what to do with it.
    void OnPlayerLeaving(uint64_t station, uint8_t reason) override
    {
        m_session.OnPlayerLeavingAnnounced(station, reason);
    }

private:
    GameObj& m_session;
};

// The recorded events of a replay, applied to the session.
class GameObj::ReplayTarget : public RecordedCommandTarget
{
public:
    explicit ReplayTarget(GameObj& session) : m_session(session) {}

    // Goes through the session's own Sim call, as the won and lost events below do, so that the
    // replay changes the match by the session's path and not by touching the player directly.
    void KillPlayer(uint32_t player, uint32_t reason) override
    {
        m_session.SimKillPlayer(static_cast<int32_t>(player), static_cast<int32_t>(reason));
    }
    void SetPlayerWon(uint32_t player) override { m_session.SimSetPlayerWon(player); }
    void SetPlayerLost(uint32_t player) override { m_session.SimSetPlayerLost(player); }
    void AddChatLine(const ChatLine& line) override
    {
        // A step on the worker must not reach the chat's observers: the line is shown between
        // steps.
        m_session.QueuePresentation(
            [session = &m_session, line]
            {
                // Tested when the queued call runs, not when it is queued: EndChat may have
                // destroyed the chat in between, and the line is then discarded.
                if (session->m_data->chat != nullptr)
                {
                    session->m_data->chat->AddRecordedLine(line);
                }
            });
    }

private:
    GameObj& m_session;
};

void GameObj::ExecuteRecordedCommand(const RecordedCommandEntry& entry)
{
    // Lives only for this call, so nothing that the command queues may keep a pointer to it. The
    // call below needs its leading colons, as the plain name would find this member function.
    ReplayTarget target(*this);
    ::ExecuteRecordedCommand(entry, target);
}

// Builds the chat in two stages. Network games and replays get the chat and its display; only
// network games go on to the channels, the network delegates and the mod message controller. Other
// game types get nothing, so GetChat stays null for them.
void GameObj::StartChat()
{
    Data& d = *m_data;
    const GameInfo& info = Info();
    if (!IsNetworkGame() && info.GetGameType() != GT_PLAYBACK)
    {
        return;
    }
    // A negative index means that the description has no local player; the chat then starts with
    // an empty name and player id 0.
    const int32_t local = info.GetLocalPlayerIndex();
    const std::u16string name =
        local >= 0 ? info.GetPlayer(static_cast<size_t>(local)).name : std::u16string();
    const uint32_t playerId =
        local >= 0 ? static_cast<uint32_t>(info.GetPlayer(static_cast<size_t>(local)).playerId) : 0;
    // The order matters: the chat is built on the match object, and the display and recording
    // adapters on the chat. EndChat takes them down the other way round.
    d.chatMatch = std::make_unique<ChatMatch>(*this);
    d.chat = std::make_unique<GameObjChat>(*d.chatMatch, name, playerId);
    GameObjHost* host = d.host;
    d.chatDisplay = std::make_unique<InGameMessage2ChatAdapter>(*d.chat,
                                                                [host, &d](const ChatLine& line)
                                                                {
                                                                    // Counts each line that reaches the display, even
                                                                    // when there is no host to show it.
                                                                    ++d.chatLinesShown;
                                                                    if (host != nullptr)
                                                                    {
                                                                        host->ShowChatLine(line);
                                                                    }
                                                                });
    // A replay is excluded even if its description says that it is recording, so lines played back
    // from a recording are not recorded again.
    GameRecorder* recorder = host != nullptr ? host->GetRecorder() : nullptr;
    if (recorder != nullptr && info.IsRecording() && info.GetGameType() != GT_PLAYBACK)
    {
        d.chatRecording = std::make_unique<GameRecorder2ChatAdapter>(*d.chat, *recorder);
    }
    // A replay stops here: its lines arrive through ReplayTarget::AddChatLine and not from the
    // network.
    if (!IsNetworkGame())
    {
        return;
    }
    if (Net::MessageInternal* messages = ProgramMatch::Get().GetMessages())
    {
        messages->CreateChannel(kChatChannel, true, true);
    }
    // The delegate is made from a raw pointer to the chat. It has to leave the listener list
    // before the chat is destroyed, which is why EndChat removes it first.
    d.chatDelegate = NetworkEventDelegate(d.chat.get(), &GameObjChat::OnNetworkEvent);
    AddNetworkListener(d.chatDelegate);
    d.modNetwork = std::make_unique<ModNetwork>(*this);
    d.modMessages = std::make_unique<ModMessageController>(*d.modNetwork);
    d.modDelegate = NetworkEventDelegate(d.modMessages.get(), &ModMessageController::OnEvent);
    AddNetworkListener(d.modDelegate);
}

// Gives a match its mod message controller when StartChat made none, as in a match outside the
// network. Calling it again, or after StartChat in a network game, changes nothing.
void GameObj::StartModMessages()
{
    Data& d = *m_data;
    // A network match made its controller with its chat: the arbitrators' messages ride the
    // same channel, which must not close and open again under them, so that one stays.
    if (d.modMessages != nullptr)
    {
        return;
    }
    d.modNetwork = std::make_unique<ModNetwork>(*this);
    d.modMessages = std::make_unique<ModMessageController>(*d.modNetwork);
    d.modDelegate = NetworkEventDelegate(d.modMessages.get(), &ModMessageController::OnEvent);
    AddNetworkListener(d.modDelegate);
}

// Takes down what StartChat and StartModMessages made. The delegates go first so that no network
// event can reach a controller or chat that is being destroyed.
void GameObj::EndChat()
{
    Data& d = *m_data;
    RemoveNetworkListener(d.modDelegate);
    RemoveNetworkListener(d.chatDelegate);
    d.modDelegate.clear();
    d.chatDelegate.clear();
    d.modMessages.reset();
    d.modNetwork.reset();
    // The chat channel is closed only under the conditions in which StartChat opens it; a replay
    // has a chat but never had the channel.
    if (d.chat != nullptr && IsNetworkGame())
    {
        if (Net::MessageInternal* messages = ProgramMatch::Get().GetMessages())
        {
            messages->DestroyChannel(kChatChannel);
        }
    }
    // Both adapters work on the chat, and the display's destructor unregisters from it, so they
    // must go while the chat still exists. The match object that the chat uses goes last.
    d.chatRecording.reset();
    d.chatDisplay.reset();
    d.chat.reset();
    d.chatMatch.reset();
}

GameObjChat* GameObj::GetChat() const
{
    return m_data->chat.get();
}

// Creates the list with the first delegate, so GetNetworkListener returns null until something has
// registered.
void GameObj::AddNetworkListener(const NetworkEventDelegate& delegate)
{
    Data& d = *m_data;
    if (d.networkListener == nullptr)
    {
        d.networkListener = std::make_unique<NetworkListenerWrapper>();
    }
    d.networkListener->AddDelegate(delegate);
}

void GameObj::RemoveNetworkListener(const NetworkEventDelegate& delegate)
{
    if (m_data->networkListener != nullptr)
    {
        m_data->networkListener->RemoveDelegate(delegate);
    }
}

NetworkListenerWrapper* GameObj::GetNetworkListener() const
{
    return m_data->networkListener.get();
}

GameObjLobbyListener* GameObj::GetLobbyListener() const
{
    return m_data->lobbyListener.get();
}

SyncErrorHandler* GameObj::GetSyncErrorHandler() const
{
    return m_data->syncErrorHandler.get();
}

// Only stores the reason for GetEndReason; the match is not ended here.
void GameObj::GameQuitForSteam(int32_t endReason)
{
    dbTracef("GameObj::GameQuitForSteam - endReason[%d] is saved.", static_cast<int>(endReason));
    m_data->endReason = endReason;
}

int32_t GameObj::GetEndReason() const
{
    return m_data->endReason;
}

// Without a handler, before StartNetworkSession or after ReleaseSyncErrorHandler, the answer is
// false.
bool GameObj::IsSyncErrorSeen() const
{
    return m_data->syncErrorHandler != nullptr && m_data->syncErrorHandler->IsSyncErrorSeen();
}

// Creates the lobby and sync-error parts, each host before the object that refers to it, then
// registers the network delegates. The controller, its link and the arbitrators must already
// exist: one that is null now is skipped and receives no events, even if it is created later.
void GameObj::StartNetworkSession()
{
    Data& d = *m_data;
    d.lobbyHost = std::make_unique<LobbyHost>(*this);
    d.lobbyListener = std::make_unique<GameObjLobbyListener>(*d.lobbyHost);
    d.syncHost = std::make_unique<SyncHost>(*this);
    d.syncErrorHandler = std::make_unique<SyncErrorHandler>(*d.syncHost);
    if (d.controller != nullptr)
    {
        d.controllerDelegate =
            NetworkEventDelegate(d.controller.get(), &SimulationController::OnNetworkEvent);
        AddNetworkListener(d.controllerDelegate);
    }
    if (d.controllerLink != nullptr)
    {
        d.controllerLinkDelegate =
            NetworkEventDelegate(d.controllerLink.get(), &GameObjController::OnNetworkEvent);
        AddNetworkListener(d.controllerLinkDelegate);
    }
    // Decides for itself whether this match has a chat, and registers its own delegates.
    StartChat();
    if (d.lagArbitrator != nullptr)
    {
        d.lagArbitratorDelegate =
            NetworkEventDelegate(d.lagArbitrator.get(), &LagArbitrator::OnEvent);
        AddNetworkListener(d.lagArbitratorDelegate);
    }
    if (d.concessionArbitrator != nullptr)
    {
        d.concessionDelegate =
            NetworkEventDelegate(d.concessionArbitrator.get(), &ConcessionArbitrator::OnEvent);
        AddNetworkListener(d.concessionDelegate);
    }
    if (d.loadArbitrator != nullptr)
    {
        d.loadArbitratorDelegate =
            NetworkEventDelegate(d.loadArbitrator.get(), &LoadArbitrator::OnNetworkEvent);
        AddNetworkListener(d.loadArbitratorDelegate);
    }
}

// Detaches what StartNetworkSession registered, while the objects behind the delegates still
// exist. The sync-error handler is deliberately not touched: UnloadSyncChecking still needs it,
// and ReleaseSyncErrorHandler removes it.
void GameObj::EndNetworkSession()
{
    Data& d = *m_data;
    EndChat();
    RemoveNetworkListener(d.concessionDelegate);
    d.concessionDelegate.clear();
    RemoveNetworkListener(d.lagArbitratorDelegate);
    d.lagArbitratorDelegate.clear();
    RemoveNetworkListener(d.controllerLinkDelegate);
    d.controllerLinkDelegate.clear();
    RemoveNetworkListener(d.loadArbitratorDelegate);
    RemoveNetworkListener(d.controllerDelegate);
    d.loadArbitratorDelegate.clear();
    d.controllerDelegate.clear();
    // Goes only after the removals above, which need the list. A delegate added after this point
    // would start a new one.
    d.networkListener.reset();
    // The listener holds a reference to its host, so it is destroyed first.
    d.lobbyListener.reset();
    d.lobbyHost.reset();
}

// The handler goes before the host it was built on. From here on LoadSyncChecking and
// UnloadSyncChecking do nothing.
void GameObj::ReleaseSyncErrorHandler()
{
    Data& d = *m_data;
    d.syncErrorHandler.reset();
    d.syncHost.reset();
}

void GameObj::LoadSyncChecking()
{
    if (m_data->syncErrorHandler != nullptr)
    {
        m_data->syncErrorHandler->Load();
    }
}

// Must run before ReleaseSyncErrorHandler, or the exit code is never asked for and the program is
// not told to quit.
void GameObj::UnloadSyncChecking()
{
    Data& d = *m_data;
    if (d.syncErrorHandler == nullptr)
    {
        return;
    }
    const int32_t exitCode = d.syncErrorHandler->Unload(d.sessionGuid.c_str());
    // Zero means that there is nothing to report, and the program carries on. Any other code is
    // passed to the host as the program's exit code.
    if (exitCode != 0 && d.host != nullptr)
    {
        dbTracef("GAME -- Quitting after a sync error (exit code %d)", static_cast<int>(exitCode));
        d.host->QuitProgram(exitCode);
    }
}
