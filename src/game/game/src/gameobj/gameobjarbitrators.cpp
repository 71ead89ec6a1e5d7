// The arbitrators of a network match over this session: what the lag and the concession
// arbitrators need of the match (its description, world, chat and controller, and the match
// session of the network), and the session's own lag and concede calls. Every station is the
// transport's; allies are the players of one team of the match description.

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/platform/time.h"
#include "game/game/src/gameobj/arbitrators/concessionarbitrator.h"
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/network/gameobjcontroller.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace
{
// Co-operative games never vote a laggard out.
constexpr uint32_t kNoKickVoteTypes = GT_MULTIPLAYER_CAMPAIGN | GT_MULTIPLAYER_BASTION;

// Observers fail this test as well as computer players, so neither can stand for a station in a
// concession.
bool IsHumanKind(GameInfo::PlayerKind kind)
{
    return kind == GameInfo::LocalHuman || kind == GameInfo::RemoteHuman;
}
bool IsObserverKind(GameInfo::PlayerKind kind)
{
    return kind == GameInfo::LocalObserver || kind == GameInfo::RemoteObserver;
}
}  // namespace

// Answers the lag arbitrator's questions from the session and the network match. It keeps only a
// reference, so the session must outlive every arbitrator made over it. Being nested in GameObj
// lets it reach the private data record.
class GameObj::LagHost : public LagArbitrator::Host
{
public:
    explicit LagHost(GameObj& session) : m_session(session) {}

    int64_t Now() const override { return Plat::Time::GetClock().CalendarSeconds(); }
    uint64_t GetLocalStation() const override { return m_session.GetLocalStation(); }
    bool IsMember(uint64_t station) const override
    {
        return ProgramMatch::Get().HasStation(station);
    }
    // Counts the stations of the network match, not the slots of the match description, so
    // computer players add nothing. A member without a slot counts as a player: four members, one
    // an observer and one without a slot, give 3. The result is 0 when there is no match or its
    // member list cannot be read.
    int32_t GetNumPlayers() const override
    {
        const ProgramMatch match = ProgramMatch::Get();
        std::vector<Net::MatchPlayerInfo> members;
        if (match.GetMatch() == nullptr || !match.GetMatch()->GetMembers(members))
        {
            return 0;
        }
        int32_t players = 0;
        int32_t observers = 0;
        for (const Net::MatchPlayerInfo& member : members)
        {
            const GameInfo::PlayerInfo* slot =
                m_session.Info().FindPlayerByAddress(member.stationID);
            // The conditional picks one of the two counters itself, not a copy, and the increment
            // then applies to that one.
            ++(slot != nullptr && IsObserverKind(slot->kind) ? observers : players);
        }
        dbTracef("LagArbitrator::GetNumPlayers() - NumPlayers %d, NumObservers %d.",
                 static_cast<int>(players), static_cast<int>(observers));
        return players;
    }
    void SendToAll(const ModMessage& message) override { m_session.SendModMessage(message); }
    // After a decided vote: the notice to the voted-out station, and on the host its removal
    // from the match with the voted-out leave reason as the kick code.
    void SendKickNotice(uint64_t station, uint32_t turn) override
    {
        const ProgramMatch match = ProgramMatch::Get();
        // The notice is sent before the host's KickStation below, while this machine has not yet
        // removed the station from the match.
        if (Net::MessageInternal* messages = match.GetMessages())
        {
            SynchronizationStrategyMessage message;
            message.WriteKick(turn);
            messages->SendToMatchPeer(message, station);
        }
        // Every other machine stops after the notice, so the removal is made once, by the host.
        if (match.IsHost())
        {
            match.KickStation(station, GameObj::kLeaveVotedOut, "GameObj::SendKickNotice");
        }
    }
    uint32_t GetTurn() const override { return m_session.GetTick(); }
    void OnVotedOut() override
    {
        // The decision is recorded on the controller link first, so the flag is already set while
        // the shutdown below runs.
        if (m_session.m_data->controllerLink != nullptr)
        {
            m_session.m_data->controllerLink->SetVotedOutDecided(true);
        }
        m_session.ShutdownSessionVotedOut();
    }
    void OpenVoteBox(uint64_t station, uint64_t asker) override
    {
        m_session.OpenKickVote(station, asker);
    }
    void AddSystemLine(const std::u16string& text) override
    {
        if (GameObjChat* chat = m_session.GetChat())
        {
            chat->AddSystemLine(text);
        }
    }
    void ShowLowFrameRate(uint64_t station) override { m_session.ShowLowFrameRate(station); }
    float GetFrameRate() const override
    {
        const GameObjHost* host = m_session.m_data->host;
        return host != nullptr ? host->GetFrameRate() : 0.0f;
    }
    // Each entry carries the slot's index in the match description, not its position in this list.
    // With the kinds local human, remote human, computer, remote human, the indices are 1 and 3.
    std::vector<RemoteSlot> GetRemoteHumanSlots() const override
    {
        std::vector<RemoteSlot> slots;
        const GameInfo& info = m_session.Info();
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            if (slot.kind == GameInfo::RemoteHuman)
            {
                slots.push_back({i, slot.stationAddress, slot.name});
            }
        }
        return slots;
    }
    bool IsStationLagging(uint64_t station) const override
    {
        SimulationController* controller = m_session.GetController();
        return controller != nullptr && controller->IsStationLagging(station);
    }
    void OnPlayerLagging(uint64_t station) override { m_session.OnPlayerLagging(station); }

private:
    GameObj& m_session;
};

// Answers the concession arbitrator from the match description, the world and the network match.
// It holds a bare reference to the session, which must outlive it.
class GameObj::ConcessionHost : public ConcessionArbitrator::Host
{
public:
    explicit ConcessionHost(GameObj& session) : m_session(session) {}

    uint32_t GetLocalPlayer() const override { return m_session.m_data->localPlayer; }
    bool FindStationPlayer(uint64_t station, uint32_t& playerId) const override
    {
        const GameInfo::PlayerInfo* slot = m_session.Info().FindPlayerByAddress(station);
        // An id of 0 or below means the slot has no world player. On this path playerId is left as
        // the caller set it, so it may be read only after a true result.
        if (slot == nullptr || !IsHumanKind(slot->kind) || slot->playerId <= 0)
        {
            return false;
        }
        playerId = static_cast<uint32_t>(slot->playerId);
        return true;
    }
    bool AreAllies(uint32_t a, uint32_t b) const override { return m_session.AreTeammates(a, b); }
    // The asking player is in the result too when human and present, since AreTeammates holds for
    // a known player and itself. If team mates 1 (local), 2 (still in the match) and 3 (gone from
    // it) are all human, asking for 1 gives 1 and 2.
    std::vector<uint32_t> GetPresentHumanAllies(uint32_t player) const override
    {
        std::vector<uint32_t> allies;
        const ProgramMatch match = ProgramMatch::Get();
        const GameInfo& info = m_session.Info();
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            // Ids of 0 or below become 0, which the test below rejects. A plain cast would turn -1
            // into a huge id that looks valid.
            const uint32_t id = slot.playerId > 0 ? static_cast<uint32_t>(slot.playerId) : 0;
            const bool present =
                slot.kind == GameInfo::LocalHuman || match.HasStation(slot.stationAddress);
            // A local human counts as present without asking the match, so the local player is
            // found even when there is no station to look up.
            if (IsHumanKind(slot.kind) && id != 0 && present && m_session.AreTeammates(player, id))
            {
                allies.push_back(id);
            }
        }
        return allies;
    }
    // Returns the world position plus one of the first living player who is not a team mate, which
    // leaves 0 free to mean none. If the world holds the player, an ally, a killed enemy and a
    // living enemy in that order, the result is 4. It is a position, not a player id.
    uint32_t FindEnemyIndex(uint32_t player) const override
    {
        const World* world = m_session.GetWorld();
        if (world == nullptr)
        {
            return 0;
        }
        for (size_t i = 0; i < world->GetPlayerCount(); ++i)
        {
            const Player* other = world->GetPlayerAt(i);
            // AreTeammates is false for an id the match description does not know, so such a world
            // player counts as an enemy here.
            if (other != nullptr && other->GetID() != player && !other->IsKilled() &&
                !m_session.AreTeammates(player, other->GetID()))
            {
                return static_cast<uint32_t>(i + 1);
            }
        }
        return 0;
    }
    // Goes by slot kind and team alone. Unlike GetPresentHumanAllies, it does not ask whether the
    // station is still in the match.
    bool HasHumanTeammate() const override
    {
        const uint32_t local = GetLocalPlayer();
        const GameInfo& info = m_session.Info();
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            if (slot.kind == GameInfo::RemoteHuman && slot.playerId > 0 &&
                m_session.AreTeammates(local, static_cast<uint32_t>(slot.playerId)))
            {
                return true;
            }
        }
        return false;
    }
    void SendToAll(const ModMessage& message) override { m_session.SendModMessage(message); }
    // The concession is issued as a world command through the simulation controller, not applied
    // to the world here. Without a controller or a local world player nothing is issued.
    void IssueConcession(uint32_t enemyIndex) override
    {
        SimulationController* controller = m_session.GetController();
        const uint32_t local = GetLocalPlayer();
        if (controller == nullptr || local == 0)
        {
            return;
        }
        auto command = std::make_unique<WorldCommand>(PCMD_ConcessionSuccessful,
                                                      WorldCommand::PT_Immediate, local);
        command->AddReceiver(WorldCommandReceiver::RT_Player, local);
        // The enemy index travels inside the command as its custom data, so a command that could
        // not be packed is dropped, not sent without it. The command is moved into the controller
        // and must not be used afterwards.
        if (PackCustomData(*command, PlayerValueData{enemyIndex}))
        {
            dbTracef("GAME -- Player %u concedes (enemy index %u)", local, enemyIndex);
            controller->DoCommand(std::move(command));
        }
    }
    void ShowConcedeConfirmation(bool show) override { m_session.OnShowConcedeConfirmation(show); }
    // The answer is the in-game UI's: sent into the simulation's event bus on the allied
    // machines only, it would make their simulations differ from the others'.
    void SendGameEvent(int32_t kind, uint32_t player, bool agree) override
    {
        // Other event kinds produce nothing here. For an answer, the notice carries the answering
        // player and whether they agreed.
        if (kind == ConcessionArbitrator::kGameEventTeammateAnswer)
        {
            m_session.QueueHudNotice({GameObjHost::HudNotice::kConcedeAnswer, 0, 0,
                                      static_cast<int32_t>(player), agree});
        }
    }
    void OnConcessionPending() override
    {
        m_session.QueueHudNotice({GameObjHost::HudNotice::kConcedePending, 0, 0,
                                  static_cast<int32_t>(GetLocalPlayer()), true});
    }

private:
    GameObj& m_session;
};

namespace
{
// An arbitrator together with the host it calls, kept alive by the arbitrator's pointer.
template <typename Arbitrator, typename HostType>
struct Hosted
{
    // The extra arguments follow the host into the arbitrator's constructor: the lag arbitrator
    // gets its grace flag this way, the concession arbitrator gets none.
    template <typename... Args>
    explicit Hosted(GameObj& session, Args... args) : host(session), arbitrator(host, args...)
    {
    }
    // Must stay declared before the arbitrator. Members are built in declaration order and
    // destroyed in reverse, so the host exists before the arbitrator receives it and outlasts the
    // arbitrator's destructor.
    HostType host;
    Arbitrator arbitrator;
};
}  // namespace

std::shared_ptr<LagArbitrator> GameObj::MakeLagArbitrator(bool longGrace)
{
    auto hosted = std::make_shared<Hosted<LagArbitrator, LagHost>>(*this, longGrace);
    // The returned pointer addresses the arbitrator but shares ownership of the whole pair, so the
    // host is freed together with it when the last copy goes.
    return {hosted, &hosted->arbitrator};
}

std::shared_ptr<ConcessionArbitrator> GameObj::MakeConcessionArbitrator()
{
    auto hosted = std::make_shared<Hosted<ConcessionArbitrator, ConcessionHost>>(*this);
    return {hosted, &hosted->arbitrator};
}

// The session keeps ownership. The plain pointer is null while no arbitrator is set and must not
// be kept beyond the session's own; the two getters below follow the same rule.
LagArbitrator* GameObj::GetLagArbitrator() const
{
    return m_data->lagArbitrator.get();
}

LoadArbitrator* GameObj::GetLoadArbitrator() const
{
    return m_data->loadArbitrator.get();
}

ConcessionArbitrator* GameObj::GetConcessionArbitrator() const
{
    return m_data->concessionArbitrator.get();
}

// A result of 0 can also mean that there is no lag arbitrator, and the report count below behaves
// alike.
int32_t GameObj::GetLagSeconds(uint64_t station) const
{
    return m_data->lagArbitrator != nullptr ? m_data->lagArbitrator->GetLagSeconds(station) : 0;
}

int32_t GameObj::GetLagReportCount(uint64_t station) const
{
    return m_data->lagArbitrator != nullptr ? m_data->lagArbitrator->GetLagReportCount(station) : 0;
}

// Reached through LagHost when a station has used up its grace. It proposes a kick vote unless one
// is already open for that station, and the game type and the number of remote humans allow it.
void GameObj::OnPlayerLagging(uint64_t station)
{
    Data& d = *m_data;
    if (d.lagArbitrator != nullptr && d.lagArbitrator->IsVoteOpen(station))
    {
        return;
    }
    dbTracef("GameObj::OnPlayerLagging - player %I64d exceeded lag grace period",
             static_cast<int64_t>(station));
    const GameInfo& info = Info();
    size_t remoteHumans = 0;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        remoteHumans += info.GetPlayer(i).kind == GameInfo::RemoteHuman ? 1 : 0;
    }
    // At least two remote human slots are needed: a one against one counts 1 and stops here, four
    // humans count 3 and go on. The game type is tested as a bit mask, so either co-operative type
    // is enough to stop.
    if ((info.GetGameType() & kNoKickVoteTypes) != 0 || remoteHumans < 2)
    {
        return;
    }
    // An asker of 0 means that no station asked for the vote; this machine's own lag finding did.
    OpenKickVote(station, 0);
}

// Serves both the local lag finding and the arbitrator's OpenVoteBox, so the conditions for
// showing the box are kept here. It stays closed during loading, before the visuals have started,
// and when the station is this machine.
void GameObj::OpenKickVote(uint64_t station, uint64_t asker)
{
    Data& d = *m_data;
    if (d.loadState != LOAD_None || !d.gameVisStarted || station == GetLocalStation())
    {
        return;
    }
    const Player* local = d.world != nullptr ? d.world->GetPlayerFromID(d.localPlayer) : nullptr;
    // A machine without a living local player in the world gets no vote box.
    if (local == nullptr || local->IsKilled())
    {
        return;
    }
    if (d.host != nullptr)
    {
        // This notice goes straight to the host, while the others pass through QueueHudNotice.
        d.host->ShowHudNotice({GameObjHost::HudNotice::kKickVote, station, asker, 0, false});
    }
}

void GameObj::ShowLowFrameRate(uint64_t station)
{
    const GameInfo& info = Info();
    const GameInfo::PlayerInfo* found = nullptr;
    // Human slots are searched first and computer slots only if none fits, because both may share
    // a station address. With a computer in slot 0 and a human in slot 1 on the same station, slot
    // 1 is reported.
    for (const bool human : {true, false})
    {
        for (size_t i = 0; i < info.GetPlayerCount() && found == nullptr; ++i)
        {
            const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            const bool kindFits = human ? IsHumanKind(slot.kind)
                                        : slot.kind == GameInfo::LocalComputer ||
                                              slot.kind == GameInfo::RemoteComputer;
            if (kindFits && slot.stationAddress == station)
            {
                found = &slot;
            }
        }
    }
    // An observer's station also ends here, since neither pass accepts the observer kinds.
    if (found == nullptr)
    {
        dbTracef("Unable to find player with net ID [%d] in Game Info", static_cast<int>(station));
        return;
    }
    const bool local =
        found->kind == GameInfo::LocalHuman || found->kind == GameInfo::LocalComputer;
    QueueHudNotice({GameObjHost::HudNotice::kLowFrameRate, station, 0, found->playerId, local});
}

void GameObj::OnShowConcedeConfirmation(bool show)
{
    // Requests to hide the question are dropped under the same conditions as requests to show it.
    if (m_data->loadState != LOAD_None || !m_data->gameVisStarted)
    {
        return;
    }
    QueueHudNotice({GameObjHost::HudNotice::kConcedeQuestion, 0, 0,
                    static_cast<int32_t>(m_data->localPlayer), show});
}

void GameObj::QueueHudNotice(const GameObjHost::HudNotice& notice)
{
    QueuePresentation(
        [this, notice]
        {
            if (m_data->host != nullptr)
            {
                m_data->host->ShowHudNotice(notice);
            }
        });
}

// True for a known player and itself, false as soon as either id is missing from the match
// description. The sign tests must come before the casts, or an index of -1 would become a huge
// position.
bool GameObj::AreTeammates(uint32_t a, uint32_t b) const
{
    const GameInfo& info = Info();
    const int32_t first = info.FindPlayerIndexById(static_cast<int32_t>(a));
    const int32_t second = info.FindPlayerIndexById(static_cast<int32_t>(b));
    return first >= 0 && second >= 0 &&
           info.GetPlayer(static_cast<size_t>(first)).team ==
               info.GetPlayer(static_cast<size_t>(second)).team;
}

// The transport's station counts only once the match has its match info; until then, and without a
// network match, the online id of the match description stands in.
uint64_t GameObj::GetLocalStation() const
{
    const ProgramMatch match = ProgramMatch::Get();
    return match.GetMatch() != nullptr && match.GetMatch()->GetMatchInfo() != nullptr
               ? match.GetLocalStation()
               : Info().GetOnlineId();
}

// False means that there is no connected match or that the send failed. The arbitrator hosts above
// ignore the result, so a message that cannot go out is not repeated here.
bool GameObj::SendModMessage(const ModMessage& message)
{
    const ProgramMatch match = ProgramMatch::Get();
    Net::MessageInternal* messages = match.GetMessages();
    if (messages == nullptr || !match.IsConnected())
    {
        return false;
    }
    // Without the mod message controller the channel exists only for the send.
    const bool ownChannel = !messages->HasChannel(kModChannel);
    if (ownChannel)
    {
        messages->CreateChannel(kModChannel, true, true);
    }
    // The result is kept while the channel still exists. Only a channel created by this call is
    // destroyed afterwards; one that was already there belongs to someone else and stays.
    const bool sent = messages->SendToMatch(message);
    if (ownChannel)
    {
        messages->DestroyChannel(kModChannel);
    }
    return sent;
}
