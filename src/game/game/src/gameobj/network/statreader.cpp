/*
 * Asks a service for players' statistics and gathers the answers as a small state machine. Start
 * fills m_pending with request ids, OnLeaderboardEvent crosses them off and stores the standings,
 * and the state turns to kDone when the list runs empty. Once the state is kDone or kFailed,
 * further events are ignored until Start is called again.
 */
#include "game/game/src/gameobj/network/statreader.h"

#include <algorithm>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameinfo/gameinfo.h"

int32_t StatReader::GetRankedSizeIndex(int32_t matchType)
{
    switch (matchType)
    {
        case kOneAgainstOne:
            return 0;
        case kTwoAgainstTwo:
            return 1;
        case kThreeAgainstThree:
            return 2;
        case kFreeForAllSolo:
            return 3;
        case kFreeForAllTeams:
            return 4;
        default:
            return -1;
    }
}

void StatReader::Start(GameInfo& info, Service* service)
{
    // Everything from an earlier match is reset ahead of the early returns, so a reader that has
    // nothing to do or fails leaves no old standings or match type behind.
    m_state = kReading;
    m_pending.clear();
    m_standings.clear();
    m_matchTypeId = kNoMatchType;
    m_info = &info;
    m_service = service;
    // With GT_MULTIPLAYER_CAMPAIGN taken out of the mask, a game of that type alone counts as
    // needing no statistics.
    if ((info.GetGameType() & GameInfo::kMultiplayerTypes & ~GT_MULTIPLAYER_CAMPAIGN) == 0)
    {
        m_state = kDone;
        return;
    }
    int32_t matchType = kNoMatchType;
    bool online = false;
    if (service == nullptr || !service->GetMatchRecord(matchType, online))
    {
        dbTracef("StatReader::Start - failed to get match info.");
        m_state = kFailed;
        return;
    }
    if (!online)
    {
        m_state = kDone;  // a local-network match keeps no online statistics
        return;
    }
    m_matchTypeId = matchType;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        const bool asked = slot.kind == GameInfo::LocalHuman ||
                           (slot.kind == GameInfo::RemoteHuman && matchType != kSurvival);
        if (asked)
        {
            m_pending.push_back(service->RequestUserStats(slot.userId));
        }
    }
    // With nobody to ask, no answer will come to end the reading, so it has to end here.
    if (m_pending.empty())
    {
        m_state = kDone;
    }
}

bool StatReader::TakePending(uint64_t requestId)
{
    const auto found = std::find(m_pending.begin(), m_pending.end(), requestId);
    if (found == m_pending.end())
    {
        return false;
    }
    m_pending.erase(found);
    return true;
}

void StatReader::OnLeaderboardEvent(const Event& event)
{
    if (m_state != kReading || m_info == nullptr)
    {
        return;
    }
    if (event.kind == kUserStatsReceived)
    {
        OnUserStatsReceived(event);
    }
    else if (event.kind == kUserStatsStored)
    {
        // TakePending stands first so that the id is crossed off on success too. A failed store is
        // traced but does not fail the reader.
        if (TakePending(event.requestId) && !event.success)
        {
            dbTracef("StatReader::OnStoredUserStats - event failed.");
        }
    }
    else
    {
        return;
    }
    // Tested after the handlers because reading the local player can add a store request, which
    // keeps the reader in kReading until that one is answered as well.
    if (m_state == kReading && m_pending.empty())
    {
        m_state = kDone;
    }
}

void StatReader::OnUserStatsReceived(const Event& event)
{
    // The id is crossed off before the other checks, so an answer that names no known player or
    // reports a failure cannot keep the reader waiting.
    if (!TakePending(event.requestId))
    {
        return;
    }
    // The user is looked up among the slots (people only); the event names it, the request
    // id was ours.
    const GameInfo::PlayerInfo* slot = m_info->FindPlayerByUserId(event.userId);
    if (slot == nullptr)
    {
        dbTracef("StatReader::OnReceivedUserStats -- ignored. can't find a player with id[%I64d]",
                 event.userId);
        return;
    }
    const bool local = slot->kind == GameInfo::LocalHuman;
    // Custom and survival games have their own ways of reading; the other types need a ranked
    // index. Type 255, for instance, gives -1 and fails the reader, whichever player the answer is
    // for.
    if (m_matchTypeId != kCustomGame && m_matchTypeId != kSurvival &&
        GetRankedSizeIndex(m_matchTypeId) < 0)
    {
        m_state = kFailed;  // a match type the reader cannot read statistics for
        return;
    }
    if (!event.success)
    {
        dbTracef("StatReader::OnReceivedUserStats -- event failed. playerID[%I64d]", event.userId);
        if (local)
        {
            dbTracef("  failed to read local player's stats.");
            m_state = kFailed;
        }
        return;
    }
    // False comes back only for the local player, since ReadPlayer reports a remote player's
    // failed read as true and leaves that player without a standing.
    if (!ReadPlayer(event.userId, slot->raceId, local))
    {
        static const char* const kCase[] = {"SetPlayerStatsForCustomGame", "SetPlayerStatsForPVP",
                                            "SetPlayerStatsForBastion"};
        const int which = m_matchTypeId == kCustomGame ? 0 : m_matchTypeId == kSurvival ? 2 : 1;
        dbTracef("StatReader::%s - failed. player[%s], matchTypeID[%d]", kCase[which],
                 base::Utf16ToUtf8(slot->name).c_str(), static_cast<int>(m_matchTypeId));
        m_state = kFailed;
    }
}

bool StatReader::ReadPlayer(uint64_t userId, uint8_t race, bool local)
{
    if (m_matchTypeId == kCustomGame)
    {
        float rating = 0.0f;
        if (!m_service->ReadRaceRating(userId, race, rating))
        {
            return !local;
        }
        m_standings[userId] = {0, rating, rating};
        return true;
    }
    if (m_matchTypeId == kSurvival)
    {
        // Survival statistics create no standing, so FindStanding returns null for these players.
        return m_service->ReadSurvivalStats(userId) || !local;
    }
    const int32_t sizeIndex = GetRankedSizeIndex(m_matchTypeId);
    RankedStats stats;
    if (!m_service->ReadRankedStats(userId, sizeIndex, race, stats))
    {
        return !local;
    }
    m_standings[userId] = {stats.rankPoints, stats.rating, stats.rating};
    if (local)
    {
        const uint64_t store = m_service->StoreLocalPendingResult(userId, sizeIndex);
        if (store != kNoRequest)
        {
            m_pending.push_back(store);
        }
    }
    return true;
}

// The pointer leads into m_standings and must not be kept past the next Start, which clears the
// map.
const StatReader::Standing* StatReader::FindStanding(uint64_t userId) const
{
    const auto found = m_standings.find(userId);
    return found != m_standings.end() ? &found->second : nullptr;
}
