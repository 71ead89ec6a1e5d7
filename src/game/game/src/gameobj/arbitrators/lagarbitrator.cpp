/*
 * Turns two message channels and a per-frame update into lag decisions. OnEvent files lag
 * complaints and passes votes on to Ballot, where the local VoteToKickPlayer also ends up; a kick
 * ballot makes Decide count at once and either act on the target or ask the local player. Update
 * works separately: it checks the frame rate, drops departed stations and spends each lagging
 * slot's grace, telling the host when it runs out. Votes and reports are keyed by station, grace
 * by slot index.
 */
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/sync/synchronizationstrategymessage.h"
#include "shared/network/core/messageevent.h"

namespace
{
constexpr int64_t kFrameRateCheckSeconds = 30;
constexpr float kLowFrameRate = 9.0f;
}  // namespace

// lastNotice starts at the construction time, so the first countdown notice needs more than 5
// seconds to have passed since then.
LagArbitrator::LagArbitrator(Host& host, bool longGrace)
    : m_host(host),
      m_lagThreshold(longGrace ? 1.0f : 0.75f),
      m_gracePeriod(longGrace ? 30u : 15u),
      m_lastCheck(host.Now())
{
    for (Grace& grace : m_grace)
    {
        grace.remaining = static_cast<float>(m_gracePeriod);
        grace.allowance = static_cast<float>(m_gracePeriod);
        grace.lastNotice = m_lastCheck;
    }
}

void LagArbitrator::OnEvent(const Net::Event& event)
{
    const Net::MessageEvent* message = Net::EventAs<Net::MessageEvent>(event);
    if (message == nullptr)
    {
        return;
    }
    if (message->channel == kModChannel)
    {
        OnPlayerVote(*message);
    }
    else if (message->channel == kSyncChannel && m_host.IsMember(message->sender))
    {
        SynchronizationStrategyMessage::LagComplaint complaint;
        if (SynchronizationStrategyMessage(message->body)
                .ReadLagComplaint(message->sender, complaint))
        {
            // Reports are kept per pair of laggard and reporter, so repeats refresh one entry
            // instead of adding another.
            Report& report = m_lagReports[complaint.lagging][complaint.reporter];
            ++report.reportCount;
            report.lastReport = m_host.Now();
            dbTracef("LagArbitrator - station [%I64u], is lagging for station [%I64u]",
                     complaint.lagging, complaint.reporter);
        }
    }
}

void LagArbitrator::OnPlayerVote(const Net::MessageEvent& event)
{
    const ModMessage message(event.body);
    if (!m_host.IsMember(event.sender))
    {
        return;
    }
    if (message.GetTypeByte() == ModMessage::MODMT_KickVote)
    {
        ModMessage::KickVote vote;
        if (message.ReadKickVote(vote))
        {
            dbTracef("LagArbitrator::OnPlayerVote - we got a vote!");
            Ballot(event.sender, vote.station, vote.vote == 1, vote.opensVote);
        }
    }
    else if (message.GetTypeByte() == ModMessage::MODMT_LowFrameRate)
    {
        uint64_t claimed = 0;
        if (message.ReadLowFrameRate(claimed))
        {
            m_host.ShowLowFrameRate(event.sender);  // the sender speaks for itself only
        }
    }
}

void LagArbitrator::VoteToKickPlayer(uint64_t station, bool kick, bool opensVote)
{
    dbTracef("LagArbitrator::VoteToKickPlayer - local player has voted to kick player [%I64u] - %s",
             station, kick ? "yes" : "no");
    // Stamped before Ballot runs, because Decide uses it to keep the vote box from opening for a
    // player who has just voted.
    m_votes[station].localVoteTime = m_host.Now();
    ModMessage message;
    message.WriteKickVote({station, 0, kick ? 1u : 0u, opensVote});
    m_host.SendToAll(message);
    Ballot(m_host.GetLocalStation(), station, kick, opensVote);
}

// A voter has one ballot per target, so a later no replaces an earlier yes. An opening request
// during an open vote keeps the original opener and ballots. Only a yes triggers Decide, since a
// no cannot raise the count.
void LagArbitrator::Ballot(uint64_t voter, uint64_t target, bool kick, bool opensVote)
{
    if (!m_host.IsMember(target) || voter == target)
    {
        return;
    }
    const int64_t now = m_host.Now();
    Vote& vote = m_votes[target];
    // Opened at second 100, a vote is open through 129 and closed at 130; an openTime of 0 means
    // none was opened.
    const bool open = vote.openTime != 0 && now - vote.openTime < kVoteWindowSeconds;
    if (opensVote && !open)
    {
        vote.opener = voter;
        vote.openTime = now;
        // A new vote: ballots of an old one do not carry over.
        vote.ballots.clear();
    }
    vote.ballots[voter] = {kick, now};
    if (kick)
    {
        Decide(voter, target);
    }
}

int32_t LagArbitrator::CountKickBallots(uint64_t station) const
{
    const auto found = m_votes.find(station);
    if (found == m_votes.end())
    {
        return 0;
    }
    const int64_t now = m_host.Now();
    int32_t count = 0;
    for (const auto& [voter, ballot] : found->second.ballots)
    {
        // Each ballot ages from its own time, not from the vote's opening, and a voter who left no
        // longer counts.
        if (ballot.kick && now - ballot.time < kVoteWindowSeconds && m_host.IsMember(voter))
        {
            ++count;
        }
    }
    return count;
}

void LagArbitrator::Decide(uint64_t voter, uint64_t target)
{
    const int32_t c = CountKickBallots(target);
    const int32_t n = m_host.GetNumPlayers();
    dbTracef("Player with station id [%I64u] vote on, [%d] players voted to kick out of [%d].",
             target, static_cast<int>(c), static_cast<int>(n));
    // Integer division sets the bar: 2 of 3, 2 of 4 and 3 of 5 pass.
    if (c > 0 && n > 2 && c >= (n + 1) / 2)
    {
        // m_decided makes a passed vote act once per target, however many kick ballots follow.
        if (m_decided[target])
        {
            return;
        }
        m_decided[target] = true;
        if (target == m_host.GetLocalStation())
        {
            m_host.OnVotedOut();
        }
        else
        {
            m_host.SendKickNotice(target, m_host.GetTurn());
        }
        return;
    }
    const Vote& vote = m_votes[target];
    // Without a majority, the box opens only on the opener's ballot, so other voters' ballots do
    // not bring it up again. localVoteTime is 0 until the local player votes, and calendar seconds
    // then pass the test.
    if (target != m_host.GetLocalStation() &&
        m_host.Now() - vote.localVoteTime > kVoteWindowSeconds && voter == vote.opener)
    {
        m_host.OpenVoteBox(target, voter);
    }
}

bool LagArbitrator::IsVoteOpen(uint64_t station) const
{
    const auto found = m_votes.find(station);
    return found != m_votes.end() && found->second.openTime != 0 &&
           m_host.Now() - found->second.openTime < kVoteWindowSeconds;
}

size_t LagArbitrator::FindSlot(uint64_t station) const
{
    for (const Host::RemoteSlot& slot : m_host.GetRemoteHumanSlots())
    {
        if (slot.station == station && slot.slot < kGraceSlots)
        {
            return slot.slot;
        }
    }
    return kGraceSlots;
}

int32_t LagArbitrator::GetLagSeconds(uint64_t station) const
{
    const size_t slot = FindSlot(station);
    if (slot >= kGraceSlots)
    {
        return 0;
    }
    // This is the grace used from the current allowance: 15 granted and 11.5 left gives 3 after
    // truncation.
    return static_cast<int32_t>(m_grace[slot].allowance - m_grace[slot].remaining);
}

int32_t LagArbitrator::GetLagReportCount(uint64_t station) const
{
    const auto found = m_lagReports.find(station);
    if (found == m_lagReports.end())
    {
        return 0;
    }
    const int64_t now = m_host.Now();
    int32_t count = 0;
    // Counts reporters, not reports: one station complaining ten times still counts once.
    for (const auto& [reporter, report] : found->second)
    {
        if (now - report.lastReport < kLagReportSeconds)
        {
            ++count;
        }
    }
    return count;
}

void LagArbitrator::Update(float seconds)
{
    const int64_t now = m_host.Now();
    // 1. The frame rate, at most every 30 seconds
    if (now - m_lastCheck > kFrameRateCheckSeconds)
    {
        m_lastCheck = now;
        const float rate = m_host.GetFrameRate();
        if (rate > 0.0f && rate < kLowFrameRate)
        {
            const uint64_t local = m_host.GetLocalStation();
            // The local display repeats at each failing check, while the broadcast waits more than
            // 120 seconds between notices.
            if (m_lastLowRateNotice == 0 || now - m_lastLowRateNotice > kLagReportSeconds)
            {
                m_lastLowRateNotice = now;
                ModMessage message;
                message.WriteLowFrameRate(local);
                m_host.SendToAll(message);
            }
            m_host.ShowLowFrameRate(local);
        }
    }
    // 2. Stations that left
    for (auto it = m_votes.begin(); it != m_votes.end();)
    {
        it = m_host.IsMember(it->first) ? std::next(it) : m_votes.erase(it);
    }
    for (auto it = m_lagReports.begin(); it != m_lagReports.end();)
    {
        it = m_host.IsMember(it->first) ? std::next(it) : m_lagReports.erase(it);
    }
    // 3. The grace table
    m_laggingSlots.clear();
    const std::vector<Host::RemoteSlot> slots = m_host.GetRemoteHumanSlots();
    if (slots.size() < 2)
    {
        return;
    }
    for (const Host::RemoteSlot& slot : slots)
    {
        if (slot.slot >= kGraceSlots)
        {
            continue;
        }
        Grace& grace = m_grace[slot.slot];
        if (!m_host.IsStationLagging(slot.station))
        {
            // Recovery resets only the current lag time; grace already spent stays spent.
            grace.lagged = 0.0f;
            continue;
        }
        grace.lagged += seconds;
        // With a 0.75 threshold and frames of 0.25 seconds, the third lagging frame reaches 0.75
        // and is still free; the fourth reaches 1.0 and costs 0.25.
        if (grace.lagged > m_lagThreshold && m_host.GetTurn() > kGraceTurn)
        {
            grace.remaining -= seconds;
            // Notices thin out as the lag goes on: the gap must exceed 5 seconds, then 10, then
            // 15.
            if (now - grace.lastNotice > grace.noticeInterval)
            {
                const std::string left =
                    std::to_string(std::lround(std::max(grace.remaining, 0.0f)));
                m_host.AddSystemLine(u"559080 " + slot.name + u" " +
                                     std::u16string(left.begin(), left.end()));
                grace.lastNotice = now;
                grace.noticeInterval += 5;
            }
            m_laggingSlots.push_back(slot.slot);
        }
    }
    for (const size_t index : m_laggingSlots)
    {
        Grace& grace = m_grace[index];
        if (grace.remaining <= 0.0f)
        {
            // Each exhausted period grants a longer one: from 15 the allowance goes to 30, then
            // 45. The refill means the host hears once per used-up allowance, not on every frame
            // after it.
            grace.allowance += static_cast<float>(m_gracePeriod);
            grace.remaining = grace.allowance;
            for (const Host::RemoteSlot& slot : slots)
            {
                if (slot.slot == index)
                {
                    m_host.OnPlayerLagging(slot.station);
                }
            }
        }
    }
}
