/*
 * Gives a set-up arbitrator its view of the network match: who is host, which stations and users
 * take part, whether the players are ready, and a trial build of the game description. Outgoing
 * set-up messages go through the message interface, and incoming ones on the set-up channel pass
 * through OnMessageEvent to the arbitrator. The match and message interfaces are looked up again
 * on each use, so every method copes with their absence. An unknown station is reported as the
 * all-ones id.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/session/messageinternal.h"

namespace MatchSetupHelpers
{
LobbyArbitratorHost::LobbyArbitratorHost(Net::MatchInterface* match,
                                         Net::MessageInterface* messages)
    : Net::MessageListener(kSetupChannel), m_match(match), m_messages(messages)
{
    if (Net::MessageInterface* channels = Messages())
    {
        // Remembers whether this object created the channel, so that the destructor leaves alone
        // one it did not create.
        m_ownsChannel = channels->CreateChannel(kSetupChannel, true, true);
    }
}

LobbyArbitratorHost::~LobbyArbitratorHost()
{
    if (Net::MessageInterface* channels = Messages(); channels != nullptr && m_ownsChannel)
    {
        channels->DestroyChannel(kSetupChannel);
    }
}

Net::MatchInterface* LobbyArbitratorHost::Match() const
{
    // A match given at construction wins over the shared one. The result is not cached and may be
    // null, so a method should take it once and test it before use.
    return m_match != nullptr ? m_match : FEHelper::GetMatchInterface();
}

Net::MessageInterface* LobbyArbitratorHost::Messages() const
{
    if (m_messages != nullptr)
    {
        return m_messages;
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetMessageInterface() : nullptr;
}

int64_t LobbyArbitratorHost::Now() const
{
    // The fallback counts whole seconds, so a clock installed in m_clock has to use the same unit.
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

bool LobbyArbitratorHost::IsConnected() const
{
    const Net::MatchInterface* match = Match();
    return match != nullptr && match->IsConnected();
}

bool LobbyArbitratorHost::IsHost() const
{
    const Net::MatchInterface* match = Match();
    return match != nullptr && match->IsHost();
}

uint64_t LobbyArbitratorHost::GetLocalStation() const
{
    Net::StationInfo station;
    const Net::MatchInterface* match = Match();
    // The all-ones value stands for no station. Callers compare ids directly, so it must not be
    // mistaken for a real one.
    return match != nullptr && match->GetLocalStation(station) ? station.stationID : ~uint64_t{0};
}

uint64_t LobbyArbitratorHost::GetHostStation() const
{
    const Net::MatchInterface* match = Match();
    const Net::MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
    if (info != nullptr)
    {
        for (const Net::StationInfo& station : info->stations)
        {
            if (station.isHost)
            {
                return station.stationID;
            }
        }
    }
    return ~uint64_t{0};
}

uint64_t LobbyArbitratorHost::GetLocalUser() const
{
    Net::StationInfo local;
    const Net::MatchInterface* match = Match();
    if (match != nullptr && match->GetLocalStation(local) && !local.players.empty())
    {
        // Takes the first player of the local station as the local user. The shared user id serves
        // only when there is no match, no local station or no player on it yet.
        return local.players.front().userID;
    }
    return FEHelper::GetLocalUserID();
}

bool LobbyArbitratorHost::GetUserOfStation(uint64_t station, uint64_t& user) const
{
    Net::StationInfo record;
    const Net::MatchInterface* match = Match();
    if (match == nullptr || !match->GetStation(station, record) || record.players.empty())
    {
        return false;
    }
    // The output is written only on success; on false the caller's value stays as it was.
    user = record.players.front().userID;
    return true;
}

std::vector<uint64_t> LobbyArbitratorHost::GetPeerUsers() const
{
    std::vector<uint64_t> users;
    const Net::MatchInterface* match = Match();
    if (match == nullptr)
    {
        return users;
    }
    const uint64_t local = GetLocalStation();
    std::vector<Net::MatchPlayerInfo> players;
    match->GetPlayers(players);
    for (const Net::MatchPlayerInfo& player : players)
    {
        // Compares stations rather than users, so every player on the local station is left out,
        // not just the first. If the local station is unknown, local is all ones and players with
        // real station ids are all listed, the local one included.
        if (player.stationID != local)
        {
            users.push_back(player.userID);
        }
    }
    return users;
}

std::vector<uint64_t> LobbyArbitratorHost::GetSlotStations() const
{
    std::vector<uint64_t> stations;
    const Net::MatchInterface* match = Match();
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        return stations;
    }
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        // A slot with user id 0 has no user to look up, so it adds no station.
        if (slot.userID == 0)
        {
            continue;
        }
        const uint64_t station = info.FindStationOfUser(slot.userID);
        // Keeps each station once, in the order of its first slot: slots whose users sit on
        // stations A, B and A give A, B. Users without a known station are left out.
        if (station != ~uint64_t{0} &&
            std::find(stations.begin(), stations.end(), station) == stations.end())
        {
            stations.push_back(station);
        }
    }
    return stations;
}

bool LobbyArbitratorHost::AllPlayersReady(bool /*includeHost*/) const
{
    return AreAllPlayersReady(0, Match());
}

void LobbyArbitratorHost::SetJoinable(bool joinable)
{
    if (Net::MatchInterface* match = Match())
    {
        match->SetJoinable(joinable);
    }
}

void LobbyArbitratorHost::MarkLocalNotReady()
{
    if (Net::MatchInterface* match = Match())
    {
        // Clears the flag of the user GetLocalUser reports, which may come from its fallback when
        // the local station lists no player.
        match->SetPlayerReady(GetLocalUser(), false);
    }
}

void LobbyArbitratorHost::SendToAll(const SetupMessage& message)
{
    if (Net::MessageInterface* channels = Messages())
    {
        channels->SendToMatch(message);
    }
}

void LobbyArbitratorHost::SendToHost(const SetupMessage& message)
{
    if (Net::MessageInterface* channels = Messages())
    {
        channels->SendToMatchHost(message);
    }
}

bool LobbyArbitratorHost::PrepareDescription(int32_t setupKind, size_t& slotCount,
                                             std::vector<uint32_t>& computerSlots)
{
    Net::MatchInterface* match = Match();
    // The draw comes before any description is built, and its failure ends the call. m_onNoRace is
    // optional and is the only notice of this particular failure; a failed build below returns
    // false without calling it. In both cases slotCount and computerSlots keep their old values.
    if (!DrawRandomSlotChoices(match))
    {
        if (m_onNoRace)
        {
            m_onNoRace();
        }
        return false;
    }
    // The host checks the description the start will build, without touching its own yet.
    GameInfo description;
    bool filled = false;
    switch (setupKind)
    {
        case kSetupKindCoopCampaign:
            filled = BuildCoopCampaignGameInfo(description);
            break;
        case kSetupKindSurvival:
            filled = BuildBastionGameInfo(description, 0);
            break;
        // Every other set-up kind is built from the match itself, so a new kind with its own
        // builder needs a case here.
        default:
            filled = BuildGameInfoFromMatch(description, 0);
            break;
    }
    if (!filled)
    {
        return false;
    }
    slotCount = description.GetPlayerCount();
    // Cleared first because the caller may pass a list that is already filled. The entries are
    // player indices in the built description: human, local computer, human, remote computer gives
    // slotCount 4 and computerSlots 1 and 3.
    computerSlots.clear();
    for (size_t i = 0; i < description.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerKind kind = description.GetPlayer(i).kind;
        if (kind == GameInfo::LocalComputer || kind == GameInfo::RemoteComputer)
        {
            computerSlots.push_back(static_cast<uint32_t>(i));
        }
    }
    return true;
}

size_t LobbyArbitratorHost::GetDescriptionSlotCount() const
{
    return GameInfo::kMaxPlayers;
}

uint8_t LobbyArbitratorHost::GetDescriptionValue() const
{
    GameApp* app = GameApp::Instance();
    const int32_t level = app != nullptr ? app->GetGameInfo().GetSyncCheckLevel() : 0;
    // Clamped before the narrowing cast, which would otherwise wrap: a level of 300 gives 255
    // instead of 44, and -1 gives 0 instead of 255. Without the application the value is 0.
    return static_cast<uint8_t>(std::clamp(level, 0, 255));
}

void LobbyArbitratorHost::MakeGuid(uint8_t (&guid)[16])
{
    const std::array<uint8_t, 16> bytes = GameInfo::NewGuidBytes();
    // The parameter is a reference to an array of exactly 16 bytes, so the copy always fits.
    std::copy(bytes.begin(), bytes.end(), std::begin(guid));
}

bool LobbyArbitratorHost::IsDescriptionSettled() const
{
    const Net::MatchInterface* match = Match();
    const Net::MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
    if (info == nullptr)
    {
        return true;  // nothing to wait for; the start refuses itself without a match
    }
    // Settled means that every station has acknowledged exactly the current change number. With
    // change number 7, acknowledgements of 7 and 6 are not settled, and a further change makes the
    // answer false again until all have caught up. An empty station list counts as settled.
    return std::all_of(info->stations.begin(), info->stations.end(),
                       [&](const Net::StationInfo& station)
                       { return station.ackedChangeNumber == info->changeNumber; });
}

void LobbyArbitratorHost::OnMessageEvent(const Net::MessageEvent& event)
{
    // Only the messages of this match's session count (another session of the process may
    // carry the channel too).
    const auto* match = dynamic_cast<const Net::MatchInternal*>(Match());
    // The session filter applies only when both sides are known: an event without an origin, or a
    // match that is absent or not a MatchInternal, lets the message through. Without an arbitrator
    // the message is dropped, not queued.
    if (m_arbitrator == nullptr ||
        (match != nullptr && event.origin != nullptr && event.origin != match->GetSession()))
    {
        return;
    }
    m_arbitrator->OnMessageEvent(event);
}
}  // namespace MatchSetupHelpers
