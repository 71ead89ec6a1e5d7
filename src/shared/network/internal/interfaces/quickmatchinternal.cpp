/*
 * Runs a quick-match search as a job that is stepped repeatedly: the party leader looks for a
 * match, joins the best one or hosts his own, waits for it to fill and starts it. Process drives
 * the state machine, while the host and join reports and the party's messages move it between
 * steps. Members mostly follow the leader through poll states and join requests. Leader and
 * members share this class, so many methods branch on IsPartyLeader. The search ends in
 * StopPolling, whose idle state reaches the party on the next Process call.
 */
#include "shared/network/internal/interfaces/quickmatchinternal.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/quickmatchbodies.h"
#include "shared/network/internal/interfaces/quickmatchevents.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/session/messageinternal.h"

namespace Net
{
namespace
{
// All bits set stands for no match. OnJoinComplete compares m_target with it to learn whether a
// newer join request is waiting.
constexpr uint64_t kNoAdvertisement = ~uint64_t{0};

// A 64-bit id as the trace's %llu and %llx take it.
unsigned long long Id(uint64_t id)
{
    return id;
}
}  // namespace

// Leaves the match it is in, then joins `advertisement` once the match is idle.
class QuickMatchInternal::DisconnectAndJoinAsync : public AsyncJob
{
public:
    // The advertisement is copied because OnJoinComplete passes m_target by reference and resets
    // it straight after. The owner is held by reference and must outlive the job.
    DisconnectAndJoinAsync(QuickMatchInternal& owner, const AdvertisementInfo& advertisement)
        : AsyncJob(kDisconnectAndJoinJobName), m_owner(owner), m_advertisement(advertisement)
    {
        m_owner.LeaveMatch();
    }

    JobState Process() override
    {
        // Leaving is asynchronous, so the job waits here over as many steps as it takes. With no
        // match object MatchIdle is true and the join goes ahead at once.
        if (!m_owner.MatchIdle())
        {
            return kJobWaiting;
        }
        m_owner.Join(m_advertisement);
        return kJobFinished;
    }

private:
    QuickMatchInternal& m_owner;
    AdvertisementInfo m_advertisement;
};

QuickMatchInternal::QuickMatchInternal(MessageInterface* messages, QuickMatchNeighbours* neighbours)
    : AsyncJob(kJobName), MessageListener(kQuickMatchChannel), m_messages(messages)
{
    if (neighbours == nullptr)
    {
        // Without neighbours from the caller the object makes and owns a default set, so
        // m_neighbours is set either way.
        m_ownNeighbours = std::make_unique<QuickMatchNeighbours>();
        neighbours = m_ownNeighbours.get();
    }
    m_neighbours = neighbours;
    // Nothing was sent yet: the party last heard of no search.
    m_pollState.state = QuickMatchPollState::kIdle;
    // PostPollState compares the two states, so both begin idle; otherwise the first step would
    // announce a search that never ran.
    m_lastSentState.state = QuickMatchPollState::kIdle;
    if (m_messages != nullptr)
    {
        m_messages->CreateChannel(kQuickMatchChannel, true, true);
    }
}

QuickMatchInternal::~QuickMatchInternal()
{
    if (m_messages != nullptr)
    {
        m_messages->DestroyChannel(kQuickMatchChannel);
    }
}

const char* QuickMatchInternal::StateName(int32_t state)
{
    // The value may come straight from a received poll state, so any number has to give a name;
    // the default case covers the unknown ones.
    switch (state)
    {
        case QuickMatchPollState::kSearching:
            return "QuickMatchInternal::S_Searching";
        case QuickMatchPollState::kHosting:
            return "QuickMatchInternal::S_Hosting";
        case QuickMatchPollState::kJoining:
            return "QuickMatchInternal::S_Joining";
        case QuickMatchPollState::kWaiting:
            return "QuickMatchInternal::S_Waiting";
        case QuickMatchPollState::kStarting:
            return "QuickMatchInternal::S_Starting";
        case QuickMatchPollState::kIdle:
            return "QuickMatchInternal::S_Idle";
        default:
            return "QuickMatchInternal::S_Unknown";
    }
}

// The neighbours

MatchInterface* QuickMatchInternal::Match() const
{
    return Neighbours().GetMatch();
}

bool QuickMatchInternal::MatchConnected() const
{
    const MatchInterface* match = Match();
    return match != nullptr && match->IsConnected();
}

bool QuickMatchInternal::MatchIdle() const
{
    const MatchInterface* match = Match();
    // No match object counts as idle here but as not connected and not connecting in the two
    // sibling checks. Code that needs the object itself must still test Match() for null.
    return match == nullptr || match->IsIdle();
}

bool QuickMatchInternal::MatchConnecting() const
{
    const MatchInterface* match = Match();
    return match != nullptr && match->IsConnecting();
}

void QuickMatchInternal::LeaveMatch()
{
    if (MatchInterface* match = Match())
    {
        match->DisconnectAsync();
    }
}

void QuickMatchInternal::GetMembers(std::vector<uint64_t>& out) const
{
    out.clear();
    Neighbours().GetPartyMemberIDs(out);
}

void QuickMatchInternal::Post(const Event& event) const
{
    // A sink, when set, takes the event in place of the registry; the listeners do not hear it as
    // well.
    if (m_sink)
    {
        m_sink(event);
        return;
    }
    ListenerRegistry::Dispatch(event);
}

// The interface

void QuickMatchInternal::StartPolling(uint32_t matchTypeID, uint32_t playersWanted,
                                      const std::vector<QuickMatchMap>& maps,
                                      const std::vector<std::u16string>& players)
{
    dbTracef("QuickMatchInternal - StartPolling (matchTypeID=%u)", matchTypeID);
    m_statistics = Statistics();
    m_statistics.startSeconds = Neighbours().Now();
    m_statistics.reportPending = true;
    m_matchTypeID = matchTypeID;
    m_playersWanted = playersWanted;
    m_maps = maps;
    m_players = players;
    m_iteration = 0;
    m_joinIteration = 0;
    m_stageStart = 0;
    m_refreshToggle = false;
    Neighbours().SetPartyJoinable(false);
    m_pollState.Reset();
    // The leader's SetSearchState below overwrites this with searching. On a member it stays idle,
    // since only the leader publishes a state. m_lastSentState is kept, as it records what the
    // party last heard.
    m_pollState.state = QuickMatchPollState::kIdle;
    SetSearchState(QuickMatchPollState::kSearching);
    m_polling = true;
}

void QuickMatchInternal::StopPolling()
{
    // Stopping after the start message has been handled keeps the match; stopping in any other
    // state leaves it.
    StopPolling(m_state == QuickMatchPollState::kStarting);
}

void QuickMatchInternal::StopPolling(bool starting)
{
    dbTracef("QuickMatchInternal - StopPolling with state=%s, starting=%u", StateName(m_state),
             starting ? 1u : 0u);
    // The report reads the state and the connected match, so it must come before LeaveMatch and
    // before the state turns idle.
    EndStatsSession();
    if (!starting)
    {
        dbTracef("StopPolling called - disconnecting.");
        LeaveMatch();
    }
    m_badAdvertisements.clear();
    if (!starting)
    {
        // The party opens again only when the search is given up. On a start it stays closed, as
        // StartPolling left it.
        Neighbours().SetPartyJoinable(true);
    }
    SetSearchState(QuickMatchPollState::kIdle);
    // This travels with the idle state and tells the members whether to stay in the match (true)
    // or leave it (false).
    m_pollState.starting = starting;
    m_polling = false;
}

bool QuickMatchInternal::IsPartyLeader() const
{
    return Neighbours().IsPartyHost();
}

bool QuickMatchInternal::IsHosting() const
{
    return Neighbours().IsJobRunning(kHostJobName);
}

void QuickMatchInternal::SetMatchTypeTuning(uint32_t matchTypeID, const AutomatchTuning& tuning,
                                            int32_t fixedRating)
{
    if (matchTypeID == kNoMatchType)
    {
        return;
    }
    // An entry for the same match type is replaced in place, so a type is held once. The pointer
    // from FindMatchType is const, so its distance from the start of the vector gives the index to
    // write to.
    if (const MatchType* entry = FindMatchType(matchTypeID))
    {
        m_matchTypes[static_cast<size_t>(entry - m_matchTypes.data())] = {matchTypeID, tuning,
                                                                          fixedRating};
        return;
    }
    m_matchTypes.push_back({matchTypeID, tuning, fixedRating});
}

bool QuickMatchInternal::GetMatchTypeTuning(AutomatchTuning& tuning, int32_t& fixedRating) const
{
    // The outputs are reset first, so a false answer leaves defaults in them. FindTuning differs:
    // on failure it does not touch its output.
    tuning.Reset();
    fixedRating = kNoFixedRating;
    const MatchType* entry = m_matchTypeID != kNoMatchType ? FindMatchType(m_matchTypeID) : nullptr;
    if (entry == nullptr)
    {
        return false;
    }
    tuning = entry->tuning;
    fixedRating = entry->fixedRating;
    return true;
}

bool QuickMatchInternal::FindTuning(uint32_t matchTypeID, AutomatchTuning& out) const
{
    const MatchType* entry = FindMatchType(matchTypeID);
    if (entry == nullptr)
    {
        return false;
    }
    out = entry->tuning;
    return true;
}

const QuickMatchInternal::MatchType* QuickMatchInternal::FindMatchType(uint32_t matchTypeID) const
{
    const auto found = std::find_if(m_matchTypes.begin(), m_matchTypes.end(),
                                    [matchTypeID](const MatchType& entry)
                                    { return entry.matchTypeID == matchTypeID; });
    return found != m_matchTypes.end() ? &*found : nullptr;
}

void QuickMatchInternal::ResetStage(uint32_t n)
{
    // Both counters are only ever raised, to at least n, which keeps m_iteration from falling
    // below m_stageStart; ScoreMatch subtracts them unsigned. With n=5, iteration 3 and start 0
    // both become 5 and the stage is 0; at iteration 8 only the start moves and the stage is 3.
    const bool raised = m_stageStart < n;
    if (raised)
    {
        m_stageStart = n;
    }
    const bool advanced = m_iteration < n;
    if (advanced)
    {
        m_iteration = n;
    }
    if (advanced || raised)
    {
        dbTracef("QuickMatchInternal::ResetStage: advancing to next stage (iteration=%u)",
                 m_iteration);
    }
}

void QuickMatchInternal::SetSearchState(int32_t state)
{
    dbTracef("Set state; %s ", StateName(state));
    m_state = static_cast<State>(state);
    // A member's own state stays out of m_pollState, which is what PostPollState would send to the
    // party.
    if (IsPartyLeader())
    {
        m_pollState.state = state;
    }
}

// The search step

JobState QuickMatchInternal::Process()
{
    // Posting comes before the step, so whatever state the step below sets is announced on the
    // next call. The job never finishes by itself: it returns waiting even when idle, and that is
    // how the final idle state still gets out.
    if (IsPartyLeader())
    {
        PostPollState();
    }
    switch (m_state)
    {
        case QuickMatchPollState::kSearching:
            StepSearching();
            break;
        case QuickMatchPollState::kWaiting:
            StepWaiting();
            break;
        case QuickMatchPollState::kStarting:
            StopPolling(true);
            break;
        case QuickMatchPollState::kHosting:
        case QuickMatchPollState::kJoining:
            StepHostingOrJoining();
            break;
        default:
            break;
    }
    return kJobWaiting;
}

void QuickMatchInternal::StepSearching()
{
    if (!IsPartyLeader())
    {
        return;
    }
    // A search begins from no match. The disconnect is asynchronous, so the idle test below turns
    // this step away until it has completed.
    if (MatchConnected())
    {
        LeaveMatch();
    }
    const MatchInterface* match = Match();
    if (match == nullptr || !match->IsIdle())
    {
        return;
    }
    // Searching without an active StartPolling, as after a late message, falls back to a full
    // stop.
    if (!m_polling)
    {
        StopPolling(false);
        return;
    }
    std::vector<uint64_t> members;
    GetMembers(members);
    // A party that fills the match by itself has no use for others' matches and hosts without
    // querying the search.
    if (members.size() >= m_playersWanted)
    {
        dbTracef("QuickMatchInternal - Party is complete, trying to host.");
        Host();
        return;
    }
    std::vector<AdvertisementInfo> candidates;
    // False means the list is still being fetched, so nothing is decided in this step. An empty
    // list gives true and leads on to Host, because FindBestMatch finds nothing in it.
    if (!GetCandidates(candidates))
    {
        return;
    }
    ++m_statistics.iterationsTotal;
    AdvertisementInfo chosen;
    if (FindBestMatch(candidates, chosen, nullptr))
    {
        dbTracef("QuickMatchInternal - Found a match, trying to join.");
        Join(chosen);
        SetSearchState(QuickMatchPollState::kJoining);
        return;
    }
    Host();
}

void QuickMatchInternal::StepWaiting()
{
    MatchInterface* match = Match();
    // Members make this check too, so a lost match sends them back to searching. What follows is
    // the leader's work.
    if (match == nullptr || !match->IsConnected())
    {
        dbTracef("QuickMatchInternal - Disconnected while waiting, reverting back to searching.");
        SetSearchState(QuickMatchPollState::kSearching);
        return;
    }
    if (!IsPartyLeader())
    {
        return;
    }
    std::vector<MatchPlayerInfo> players;
    match->GetPlayers(players);
    const auto playerCount = static_cast<uint32_t>(players.size());
    // The figures are touched only when the count changes. Any difference in m_pollState makes
    // PostPollState send a message on the next step.
    if (playerCount != m_pollState.playersInMatch)
    {
        m_pollState.playersInMatch = playerCount;
        m_pollState.playersWanted = m_playersWanted;
    }
    std::vector<uint64_t> members;
    GetMembers(members);
    // The leader keeps looking for a better match while this one is short of players, but not when
    // his party alone would fill one.
    if (playerCount != m_playersWanted && members.size() < m_playersWanted)
    {
        std::vector<AdvertisementInfo> candidates;
        if (GetCandidates(candidates))
        {
            MatchInfo current;
            match->CopyMatchInfo(current);
            if (match->IsHost())
            {
                ++m_statistics.iterationsHosting;
            }
            else
            {
                ++m_statistics.iterationsJoined;
            }
            ++m_statistics.iterationsTotal;
            AdvertisementInfo chosen;
            // Passing the current match makes it compete: a candidate has to score strictly lower
            // to be chosen.
            if (FindBestMatch(candidates, chosen, &current))
            {
                StartDisconnectAndJoin(chosen);
                dbTracef(
                    "QuickMatchInternal - Found a better match, firing the disconnect and "
                    "join job.");
                SetSearchState(QuickMatchPollState::kJoining);
                return;
            }
        }
    }
    if (!match->IsHost())
    {
        return;
    }
    // The leader may sit in someone else's match, hence the host test above. As long as the count
    // is off, ready marks are withdrawn, so a player who leaves after the marks were set undoes
    // them.
    if (playerCount != m_playersWanted)
    {
        MarkPlayersReady(false);
        return;
    }
    MarkPlayersReady(true);
    // The start waits until each player's station has acknowledged the match's current change
    // number. Until then this step simply repeats.
    if (!AllStationsAcknowledged())
    {
        return;
    }
    MatchInfo info;
    match->CopyMatchInfo(info);
    const std::vector<uint8_t> start =
        QuickMatchBodies::BuildStartGame(static_cast<uint32_t>(info.changeNumber));
    Neighbours().SendToMatch(start);
    // The host handles its own start message directly. That sets kStarting, and the next Process
    // call ends the search without leaving the match.
    OnStartGame(start);
}

void QuickMatchInternal::StepHostingOrJoining()
{
    // This test must come first: between leaving the old match and joining the new one the match
    // is idle, and the test below would take that for a failed join and restart the search.
    if (Neighbours().IsJobRunning(kDisconnectAndJoinJobName) || MatchConnecting())
    {
        return;
    }
    if (MatchIdle())
    {
        dbTracef(
            "QuickMatchInternal - Disconnected during joining or hosting, reverting back to "
            "searching.");
        SetSearchState(QuickMatchPollState::kSearching);
    }
}

void QuickMatchInternal::MarkPlayersReady(bool ready)
{
    MatchInterface* match = Match();
    if (match == nullptr)
    {
        return;
    }
    std::vector<MatchPlayerInfo> players;
    match->GetPlayers(players);
    // StepWaiting calls this on every step, so players are written to only when at least one mark
    // differs. Then all of them are set, including those already right.
    bool differs = false;
    for (const MatchPlayerInfo& player : players)
    {
        differs = differs || player.slot.isReady != ready;
    }
    if (!differs)
    {
        return;
    }
    for (const MatchPlayerInfo& player : players)
    {
        match->SetPlayerReady(player.userID, ready);
    }
}

bool QuickMatchInternal::AllStationsAcknowledged() const
{
    const MatchInterface* match = Match();
    const MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
    if (info == nullptr)
    {
        return false;
    }
    std::vector<MatchPlayerInfo> players;
    match->GetPlayers(players);
    for (const MatchPlayerInfo& player : players)
    {
        StationInfo station;
        // One player without a known station, or one station behind, is enough to refuse: at
        // change number 12 a station at 11 holds the start back. An empty player list passes, so
        // the caller checks the player count first.
        if (!match->GetStationOfPlayer(player.userID, station) ||
            station.ackedChangeNumber != info->changeNumber)
        {
            return false;
        }
    }
    return true;
}

void QuickMatchInternal::Host()
{
    // With no usable map this stays a reset entry and hosting goes on with its map name.
    QuickMatchMap map;
    GetQuickMatchMapToPlay(map);
    dbTracef("QuickMatchInternal - No matches found, trying to host.");
    std::vector<uint64_t> members;
    GetMembers(members);
    Neighbours().HostQuickMatch(map.mapName, m_matchTypeID, kJoinKey, members);
    SetSearchState(QuickMatchPollState::kHosting);
}

void QuickMatchInternal::Join(const AdvertisementInfo& advertisement)
{
    std::vector<uint64_t> members;
    GetMembers(members);
    Neighbours().JoinQuickMatch(advertisement, kJoinKey, members);
}

void QuickMatchInternal::StartDisconnectAndJoin(const AdvertisementInfo& advertisement)
{
    Neighbours().AddJob(new DisconnectAndJoinAsync(*this, advertisement));
}

bool QuickMatchInternal::GetCandidates(std::vector<AdvertisementInfo>& out)
{
    out.clear();
    // Candidates come over at least two calls: one starts a refresh and sets the toggle, and a
    // later one, once the search has stopped running, reads the result and clears the toggle for
    // the next round.
    if (Neighbours().IsSearchRunning())
    {
        return false;
    }
    if (!m_refreshToggle)
    {
        Neighbours().RefreshSearch(m_matchTypeID);
        m_refreshToggle = true;
        return false;
    }
    m_refreshToggle = false;
    std::vector<AdvertisementInfo> listed;
    if (!Neighbours().GetSearchResult(m_matchTypeID, listed))
    {
        // A missing result still counts as a finished round with no candidates, and the published
        // figures keep their old values.
        return true;
    }
    m_pollState.advertisementsFound = static_cast<uint32_t>(listed.size());
    m_pollState.candidates = 0;
    bool inMatch = false;
    uint64_t currentID = kNoAdvertisement;
    if (MatchConnected())
    {
        // The current match counts as found and as a candidate although it is not put in the list.
        // With 5 listed, one of them the current match and one marked bad, the figures are 6 found
        // and 4 candidates, and 3 go out.
        ++m_pollState.advertisementsFound;
        ++m_pollState.candidates;
        MatchInfo current;
        inMatch = Match()->CopyMatchInfo(current);
        currentID = current.matchID;
    }
    for (AdvertisementInfo& advertisement : listed)
    {
        if (inMatch && advertisement.matchID == currentID)
        {
            continue;
        }
        // Matches this machine failed to join are skipped until StopPolling clears the list, so a
        // failed one is not picked again in the same search.
        if (std::find(m_badAdvertisements.begin(), m_badAdvertisements.end(),
                      advertisement.matchID) != m_badAdvertisements.end())
        {
            continue;
        }
        ++m_pollState.candidates;
        out.push_back(std::move(advertisement));
    }
    return true;
}

// Scoring

bool QuickMatchInternal::ScoreAdvertisement(const AdvertisementInfo& advertisement,
                                            const AutomatchTuning& tuning, uint32_t stage,
                                            uint32_t partyMembers, bool current, bool inertia,
                                            ScoreTerms& terms)
{
    // The lowest score wins. It adds a cost for places still empty after the party joins, a cost
    // for poor quality and, for matches other than the current one, the inertia of moving.
    terms = ScoreTerms();
    // Free places per team, to see whether the party fits into one team.
    std::vector<std::pair<uint8_t, int32_t>> perTeam;
    for (const MatchSlotInfo& slot : advertisement.slots)
    {
        // Only a player slot without a user is a free place; other slot statuses count neither for
        // the team fit nor for the score.
        if (slot.status != kSlotPlayer || slot.userID != 0)
        {
            continue;
        }
        ++terms.freeSlots;
        bool counted = false;
        for (auto& team : perTeam)
        {
            if (team.first == slot.teamID)
            {
                ++team.second;
                counted = true;
            }
        }
        if (!counted)
        {
            perTeam.emplace_back(slot.teamID, 1);
        }
    }
    if (current)
    {
        // The party already sits in its current match, so its members are not taken off the free
        // places again, and the team fit is not asked.
        terms.remaining = terms.freeSlots;
    }
    else
    {
        int32_t largestTeam = 0;
        for (const auto& team : perTeam)
        {
            largestTeam = std::max(largestTeam, team.second);
        }
        // The party must fit in one team. With 2 places free on one team and 1 on another, a party
        // of 2 passes with 1 remaining, but a party of 3 is refused although 3 places are free.
        if (static_cast<uint32_t>(largestTeam) < partyMembers)
        {
            return false;
        }
        terms.remaining = terms.freeSlots - static_cast<int32_t>(partyMembers);
        terms.inertia = inertia ? static_cast<int32_t>(tuning.InertiaFactor) : 0;
    }
    if (terms.remaining < 0)
    {
        return false;
    }
    // The factors enter as stored, an unset one (all bits) included; the arithmetic wraps as
    // 32-bit integers do.
    const uint32_t perSlot = tuning.EmptySlotTimeFactor * stage + tuning.EmptySlotBaseFactor;
    // With a time factor of 10, a base factor of 100, stage 3 and 2 places remaining, a slot costs
    // 130 and the term is 260. The stage thus makes empty places weigh more as the search goes on.
    terms.slotTerm = static_cast<int32_t>(static_cast<uint32_t>(terms.remaining) * perSlot);
    // Quality 1.0 costs nothing: 0.75 with a factor of 200 costs 50. The bound of 9.0e18 below
    // keeps the value within 64 bits, since converting a larger double is undefined.
    const double quality =
        (1.0 - advertisement.quality) * static_cast<double>(tuning.MatchQualityFactor);
    // Truncated toward zero into 32 bits; a quality that makes no number gives no term.
    terms.qualityTerm =
        std::isfinite(quality) && std::fabs(quality) < 9.0e18
            ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(quality)))
            : 0;
    // Summed unsigned so that overflow wraps rather than being undefined. The sample terms 260 and
    // 50 with an inertia of 40 give 350.
    terms.score = static_cast<int32_t>(static_cast<uint32_t>(terms.slotTerm) +
                                       static_cast<uint32_t>(terms.qualityTerm) +
                                       static_cast<uint32_t>(terms.inertia));
    return true;
}

bool QuickMatchInternal::ScoreMatch(int32_t index, const AdvertisementInfo& advertisement,
                                    const AutomatchTuning& tuning, uint32_t iteration,
                                    uint32_t partyMembers, bool current, bool inertia,
                                    int32_t& score) const
{
    // The stage counts iterations since ResetStage last raised the start. A refused advertisement
    // leaves `score` untouched, so FindBestMatch's limit stays at its maximum.
    const uint32_t stage = iteration - m_stageStart;
    ScoreTerms terms;
    if (!ScoreAdvertisement(advertisement, tuning, stage, partyMembers, current, inertia, terms))
    {
        return false;
    }
    score = terms.score;
    if (Neighbours().TraceAutomatchScoring())
    {
        dbTracef(
            "QuickMatchInternal - scoring match %d (id=%llx"
            ",url=%s): (joined:%d)=%d, (slots:%d->%d)*(iteration:%d)=%d, "
            "(quality:%lf)=%d, score=%d",
            index, Id(advertisement.matchID), advertisement.url.c_str(), current ? 1 : 0,
            terms.inertia, terms.freeSlots, terms.remaining, static_cast<int32_t>(stage),
            terms.slotTerm, advertisement.quality, terms.qualityTerm, terms.score);
    }
    return true;
}

bool QuickMatchInternal::FindBestMatch(const std::vector<AdvertisementInfo>& candidates,
                                       AdvertisementInfo& chosen, const MatchInfo* current)
{
    const uint32_t i = m_iteration;
    // The round is counted before any early return, so an unknown match type or an empty list also
    // moves the iteration on. The rest of the method works with the old value in i.
    m_iteration = i + 1;
    int32_t best = std::numeric_limits<int32_t>::max();
    AutomatchTuning tuning;
    if (!FindTuning(m_matchTypeID, tuning))
    {
        dbTracef("QuickMatchInternal::FindBestMatch: unknown match type (%u)", m_matchTypeID);
        return false;
    }
    if (candidates.empty())
    {
        return false;
    }
    std::vector<uint64_t> members;
    GetMembers(members);
    const auto partyMembers = static_cast<uint32_t>(members.size());
    bool currentScored = false;
    if (current != nullptr)
    {
        // The current match sets the score to beat, and having scored it adds inertia to each
        // candidate below. Index 0 marks it in the trace; candidates count from 1.
        currentScored = ScoreMatch(0, *current, tuning, i, partyMembers, true, false, best);
        // A match is kept for a minimum number of rounds. Joined at iteration 4 with a minimum of
        // 3, rounds 4, 5 and 6 end here and round 7 is the first that may leave.
        if (currentScored && AutomatchTuning::IsSet(tuning.MinimumTimeInMatch) &&
            i < tuning.MinimumTimeInMatch + m_joinIteration)
        {
            if (Neighbours().TraceAutomatchScoring())
            {
                dbTracef(
                    "QuickMatchInternal - skipping iteration %d - must wait for %d "
                    "iterations (from iteration %d) before leaving match",
                    static_cast<int32_t>(i), static_cast<int32_t>(tuning.MinimumTimeInMatch),
                    static_cast<int32_t>(m_joinIteration));
            }
            return false;
        }
    }
    const AdvertisementInfo* found = nullptr;
    int32_t index = 1;
    for (const AdvertisementInfo& candidate : candidates)
    {
        int32_t score = 0;
        // Strictly lower is required, so on a tie the current match stays, or the earlier
        // candidate wins.
        if (ScoreMatch(index, candidate, tuning, i, partyMembers, false, currentScored, score) &&
            score < best)
        {
            best = score;
            found = &candidate;
        }
        ++index;
    }
    if (found == nullptr)
    {
        return false;
    }
    chosen = *found;
    return true;
}

void QuickMatchInternal::GetQuickMatchMapToPlay(QuickMatchMap& out) const
{
    // Picks among the maps that belong to the wanted match type and are not vetoed. The pointers
    // refer into m_maps, which must not change before the copy.
    out.Reset();
    std::vector<const QuickMatchMap*> candidates;
    for (const QuickMatchMap& map : m_maps)
    {
        if (map.matchTypeID == m_matchTypeID && map.preference != QuickMatchMap::kVetoed)
        {
            candidates.push_back(&map);
        }
    }
    // Returning here also keeps the remainder below from dividing by zero.
    if (candidates.empty())
    {
        dbTracef(
            "QuickMatchInternal::GetQuickMatchMapToPlay - 0 maps available of type %d (%d "
            "total)",
            static_cast<int32_t>(m_matchTypeID), static_cast<int32_t>(m_maps.size()));
        return;
    }
    // The map is the host's choice alone: the C generator is fine here.
    std::srand(static_cast<unsigned>(Neighbours().Now() & 0xFFFFFFFFu));
    const size_t picked = static_cast<size_t>(std::rand()) % candidates.size();
    out = *candidates[picked];
    dbTracef(
        "QuickMatchInternal::GetQuickMatchMapToPlay - %d maps available of type %d (%d "
        "total), picked %d (%s)",
        static_cast<int32_t>(candidates.size()), static_cast<int32_t>(m_matchTypeID),
        static_cast<int32_t>(m_maps.size()), static_cast<int32_t>(picked),
        ast::WideToUtf8String(out.mapName).c_str());
}

void QuickMatchInternal::RandomizeIterations()
{
    AutomatchTuning tuning;
    // After a failed join the iteration jumps ahead by a random amount, which moves the stage and
    // so the weight of empty places in the next scoring.
    if (FindTuning(m_matchTypeID, tuning) && AutomatchTuning::IsSet(tuning.RandomIterationRange))
    {
        auto seed = static_cast<uint32_t>(Neighbours().Now() & 0xFFFFFFFFu);
        uint64_t userID = 0;
        if (Neighbours().GetLocalUserID(userID))
        {
            // Mixing in the user id gives machines that share a clock value different seeds.
            seed ^= static_cast<uint32_t>(userID & 0xFFFFFFFFu);
        }
        std::srand(seed);
        const uint32_t range = tuning.RandomIterationRange;
        // Adds 0 to range-1: from iteration 5 with a range of 4 the result is 5 to 8.
        const uint32_t next = m_iteration + static_cast<uint32_t>(std::rand()) % range;
        dbTracef(
            "QuickMatchInternal::RandomizeIterations - changing iteration count from %u to "
            "%u (range=%u)",
            m_iteration, next, range);
        m_iteration = next;
    }
    // Set even without a range, so the minimum time in a match counts from this point.
    m_joinIteration = m_iteration;
}

// The host and join jobs' reports

void QuickMatchInternal::SendAttemptJoin()
{
    // The announcement is taken from the match itself, so it is sent only after hosting or joining
    // has succeeded.
    MatchInfo current;
    const MatchInterface* match = Match();
    if (match != nullptr)
    {
        match->CopyMatchInfo(current);
    }
    // Binding to the base type makes the template build the message for AdvertisementInfo, the
    // type the members' parser reads.
    const AdvertisementInfo& advertisement = current;
    Neighbours().SendToParty(
        QuickMatchBodies::BuildAttemptJoinAdvertisement(advertisement, m_matchTypeID));
}

void QuickMatchInternal::OnHostComplete(bool success)
{
    dbTracef("QuickMatchInternal::OnHostComplete - Host complete (matchTypeID=%u,success=%d).",
             m_matchTypeID, success ? 1 : 0);
    // A late report, arriving after the search was stopped or changed state, must not pull it back
    // into waiting.
    if (m_state != QuickMatchPollState::kHosting)
    {
        dbTracef("QuickMatchInternal::OnHostComplete - Quickmatch not in host state.");
        return;
    }
    if (!IsPartyLeader())
    {
        dbTracef("QuickMatchInternal::OnHostComplete not the party leader, bailing");
        return;
    }
    if (!success)
    {
        SetSearchState(QuickMatchPollState::kSearching);
        return;
    }
    SendAttemptJoin();
    // Starts the minimum stay that FindBestMatch enforces, here for the leader's own match.
    m_joinIteration = m_iteration;
    SetSearchState(QuickMatchPollState::kWaiting);
}

void QuickMatchInternal::OnJoinComplete(const AdvertisementInfo& advertisement, bool success)
{
    dbTracef("OnJoinComplete - join complete.");
    if (m_state == QuickMatchPollState::kIdle)
    {
        dbTracef("QuickMatchInternal::OnJoinComplete - not active.");
        return;
    }
    if (m_state != QuickMatchPollState::kJoining)
    {
        return;
    }
    // A newer request came in while this attempt was running, so its outcome no longer matters,
    // good or bad. The state stays at joining while the job leaves and goes on to the new target.
    if (m_target.matchID != kNoAdvertisement && m_target.matchID != advertisement.matchID)
    {
        dbTracef(
            "OnJoinComplete - we have a different match info to join, running disconnect "
            "and join.");
        StartDisconnectAndJoin(m_target);
        m_target.Reset();
        return;
    }
    if (success)
    {
        // The leader goes in first and brings the party after him. A member sends nothing on
        // success.
        if (IsPartyLeader())
        {
            SendAttemptJoin();
        }
        m_joinIteration = m_iteration;
        ++m_statistics.joinsSucceeded;
        SetSearchState(QuickMatchPollState::kWaiting);
        return;
    }
    dbTracef("QuickMatchInternal::OnJoinComplete - Failed to join, marking match as bad");
    if (IsPartyLeader())
    {
        RandomizeIterations();
    }
    else
    {
        // A member cannot choose another match, so the failure goes to the leader, who calls off
        // the attempt for the whole party.
        QuickMatchJoinAttemptResult result;
        result.advertisementID = advertisement.matchID;
        result.success = false;
        Neighbours().SendToPartyHost(QuickMatchBodies::BuildJoinAttemptResult(result));
    }
    m_badAdvertisements.push_back(advertisement.matchID);
    ++m_statistics.joinsFailed;
    SetSearchState(QuickMatchPollState::kSearching);
}

// The poll state

void QuickMatchInternal::PostPollState()
{
    // Runs on each leader step, so an unchanged state must cost no message.
    if (m_pollState == m_lastSentState)
    {
        return;
    }
    // Skips just one kind of change: the same state with `starting` dropping from true to false.
    // After an idle state with starting=true was sent, the flag is cleared below; sending that
    // change too would give members idle with starting=false and make them leave the match that is
    // starting.
    if (m_pollState.state != m_lastSentState.state || !m_lastSentState.starting ||
        m_pollState.starting)
    {
        dbTracef("PostPollEvent - host state = %s", StateName(m_pollState.state));
        const std::vector<uint8_t> message = QuickMatchBodies::BuildPollState(m_pollState);
        Neighbours().SendToParty(message);
        // The leader feeds himself the same message, so his listeners get the poll event as the
        // members' do.
        OnPollState(message);
        m_lastSentState = m_pollState;
        m_pollState.starting = false;
        return;
    }
    m_lastSentState = m_pollState;
}

// Messages

void QuickMatchInternal::OnMessageEvent(const MessageEvent& event)
{
    Dispatch(event.sender, event.origin, event.body);
}

void QuickMatchInternal::Dispatch(uint64_t sender, const void* origin,
                                  const std::vector<uint8_t>& message)
{
    // The type selects who may send the message, and that is checked before the body is parsed:
    // the match host for a start, the party host for the leader's messages, a party station for a
    // join result.
    uint32_t type = 0;
    if (!QuickMatchBodies::GetType(message, type))
    {
        return;
    }
    switch (static_cast<QuickMatchMessageType>(type))
    {
        case QuickMatchMessageType::kStartGameToEveryone:
            // Only the match's host starts the match.
            if (!Neighbours().IsMatchHostStation(sender, origin))
            {
                dbTracef("Rejecting packet type %u from bogus host %llX (not the match host)", type,
                         Id(sender));
                return;
            }
            OnStartGame(message);
            return;
        case QuickMatchMessageType::kPollState:
        case QuickMatchMessageType::kAttemptJoinAdvertisementToEveryone:
        case QuickMatchMessageType::kAbortJoinAttemptToEveryone:
        {
            // A member follows only the station its party's session names as host.
            std::string hostText;
            if (!Neighbours().IsPartyHostStation(sender, origin, hostText))
            {
                dbTracef("Rejecting packet type %u from bogus host %llX (real host is %s)", type,
                         Id(sender), hostText.c_str());
                return;
            }
            if (type == static_cast<uint32_t>(QuickMatchMessageType::kPollState))
            {
                OnPollState(message);
            }
            else if (type == static_cast<uint32_t>(
                                 QuickMatchMessageType::kAttemptJoinAdvertisementToEveryone))
            {
                OnAttemptJoinAdvertisement(message);
            }
            else
            {
                OnAbortJoinAttempt(message);
            }
            return;
        }
        case QuickMatchMessageType::kJoinAttemptResultToHost:
            if (!IsPartyLeader())
            {
                dbTracef("Rejecting packet type %u to host - we're not the host", type);
                return;
            }
            // Only a member of the party reports its join.
            if (!Neighbours().IsPartyStation(sender, origin))
            {
                dbTracef("Rejecting packet type %u from %llX (not a station of the party)", type,
                         Id(sender));
                return;
            }
            OnJoinAttemptResult(message);
            return;
        default:
            return;
    }
}

void QuickMatchInternal::OnStartGame(const std::vector<uint8_t>& message)
{
    static_cast<void>(message);
    dbTracef("QuickMatchInternal::OnQMMT_StartGame_To_Everyone - Got a start game.");
    // The body is not needed. Members reach kStarting here as well, and their next Process call
    // ends their search while keeping the match.
    Post(QuickMatchCompleteEvent());
    SetSearchState(QuickMatchPollState::kStarting);
}

void QuickMatchInternal::OnPollState(const std::vector<uint8_t>& message)
{
    QuickMatchPollState state;
    if (!QuickMatchBodies::ParsePollState(message, state))
    {
        return;
    }
    dbTracef("Host state; %s ", StateName(state.state));
    if (!IsPartyLeader())
    {
        // A member copies only searching and idle. His joining, waiting and starting states come
        // from the join request, his own join report and the start message.
        if (state.state == QuickMatchPollState::kSearching)
        {
            // The party is closed only on entering the search; repeated searching states, sent
            // whenever a figure changes, do not call it again.
            if (m_state != QuickMatchPollState::kSearching)
            {
                Neighbours().SetPartyJoinable(false);
            }
            SetSearchState(QuickMatchPollState::kSearching);
        }
        else if (state.state == QuickMatchPollState::kIdle)
        {
            // Idle without the flag means the leader gave up: leave the match, and reopen the
            // party unless this member was already idle. With the flag the match is kept.
            if (!state.starting)
            {
                LeaveMatch();
                if (m_state != QuickMatchPollState::kIdle)
                {
                    Neighbours().SetPartyJoinable(true);
                }
            }
            SetSearchState(QuickMatchPollState::kIdle);
        }
    }
    // Posted on leader and member alike, also for the states a member does not copy.
    Post(QuickMatchPollEvent(state));
}

void QuickMatchInternal::OnAttemptJoinAdvertisement(const std::vector<uint8_t>& message)
{
    AdvertisementInfo advertisement;
    // Starts from the member's own type, so a message that ends before this field keeps it.
    uint32_t matchTypeID = m_matchTypeID;
    if (!QuickMatchBodies::ParseAttemptJoinAdvertisement(message, advertisement, matchTypeID))
    {
        return;
    }
    dbTracef(
        "QuickMatchInternal::OnQMMT_AttemptJoinAdvertisement_To_Everyone - Got a attempt "
        "join request (url=%s, matchTypeID=%u).",
        advertisement.url.c_str(), matchTypeID);
    SetSearchState(QuickMatchPollState::kJoining);
    // Each slot is numbered by its position in the received list, replacing whatever index it
    // held.
    for (size_t i = 0; i < advertisement.slots.size(); ++i)
    {
        advertisement.slots[i].slotIndex = static_cast<int32_t>(i);
    }
    // Three cases follow: connected, so a job leaves first and then joins; still connecting, so
    // the request is stored; otherwise the join starts at once. The stored target is dropped here
    // because this newer request replaces it.
    if (MatchConnected())
    {
        dbTracef("Got a request to join, when we're already in a match.");
        StartDisconnectAndJoin(advertisement);
        m_target.Reset();
        return;
    }
    m_matchTypeID = matchTypeID;
    m_refreshToggle = false;
    if (MatchConnecting() || Neighbours().IsJobRunning(kDisconnectAndJoinJobName))
    {
        dbTracef(
            "OnQMMT_AttemptJoinAdvertisement_To_Everyone - already connecting, updating last "
            "match info.");
        // OnJoinComplete picks this up when the running attempt reports. A further request before
        // then overwrites it, so the latest one wins.
        m_target = advertisement;
        return;
    }
    dbTracef(
        "QuickMatchInternal::OnQMMT_AttemptJoinAdvertisement_To_Everyone - Trying to join "
        "advertisement.");
    Join(advertisement);
}

void QuickMatchInternal::OnAbortJoinAttempt(const std::vector<uint8_t>& message)
{
    uint64_t advertisementID = kNoAdvertisement;
    if (!QuickMatchBodies::ParseAbortJoinAttempt(message, advertisementID))
    {
        return;
    }
    dbTracef("OnQMMT_AbortJoinAttempt_To_Everyone - bailing from match %llu", Id(advertisementID));
    // The id serves only the trace; any match that is not idle is left, including one still
    // connecting.
    if (MatchIdle())
    {
        dbTracef(
            "OnQMMT_AbortJoinAttempt_To_Everyone - we're already disconnected, nothing to "
            "do.");
        return;
    }
    LeaveMatch();
    SetSearchState(QuickMatchPollState::kSearching);
}

void QuickMatchInternal::OnJoinAttemptResult(const std::vector<uint8_t>& message)
{
    dbTracef("QuickMatchInternal::OnQMMT_JoinAttemptResult_To_Host - Got a join result attempt.");
    QuickMatchJoinAttemptResult result;
    // An unreadable result is handled as a failure, except that no abort goes to the party.
    if (!QuickMatchBodies::ParseJoinAttemptResult(message, result))
    {
        LeaveMatch();
        SetSearchState(QuickMatchPollState::kSearching);
        return;
    }
    if (result.success)
    {
        return;
    }
    // Several members may report failure for one match. Once the leader has disconnected, the
    // later reports end here.
    if (!MatchConnected())
    {
        dbTracef(
            "OnQMMT_JoinAttemptResult_To_Host - got failure to join for match %llu"
            ", but we're not connected.",
            Id(result.advertisementID));
        return;
    }
    // The match id has to be copied before LeaveMatch. The abort goes to the whole party, so
    // members who did get in leave as well, and the leader searches again.
    MatchInfo current;
    Match()->CopyMatchInfo(current);
    Neighbours().SendToParty(QuickMatchBodies::BuildAbortJoinAttempt(current.matchID));
    LeaveMatch();
    SetSearchState(QuickMatchPollState::kSearching);
}

// The search report

void QuickMatchInternal::EndStatsSession()
{
    // StartPolling arms the report once. StopPolling may run again for the same search, and this
    // guard keeps it from reporting twice.
    if (!m_statistics.reportPending)
    {
        return;
    }
    m_statistics.reportPending = false;
    const bool success = m_state != QuickMatchPollState::kStarting;
    uint64_t matchID = 0;
    uint64_t peerID = 0;
    bool host = false;
    double quality = 0.0;
    const MatchInterface* match = Match();
    StationInfo local;
    // Without a connected match the ids stay 0, the host flag false and the quality 0.
    if (match != nullptr && match->IsConnected() && match->GetLocalStation(local))
    {
        MatchInfo current;
        match->CopyMatchInfo(current);
        matchID = current.matchID;
        peerID = local.stationID;
        host = match->IsHost();
        quality = current.quality;
    }
    const Statistics& s = m_statistics;
    const uint64_t now = Neighbours().Now();
    // The times are unsigned: a clock set back would wrap to a huge duration, so it gives 0
    // instead.
    const double seconds = now >= s.startSeconds ? static_cast<double>(now - s.startSeconds) : 0.0;
    StringTriple identity;
    Neighbours().GetModIdentity(identity);
    const double qualityAvg = s.qualityCount != 0 ? s.qualitySum / s.qualityCount : 0.0;
    const uint32_t pingAvg = s.pingCount != 0 ? s.pingSum / s.pingCount : 0;
    // The count is cast to keep the division signed. A sum of -30 over 4 scores gives -7; an
    // unsigned division would give about a billion.
    const int32_t scoreAvg =
        s.scoreCount != 0 ? s.scoreSum / static_cast<int32_t>(s.scoreCount) : 0;
    dbTracef(
        "QuickMatchInternal::EndStatsSession - success=%u, matchType=%u, matchID=%llu"
        ", peerID=%llu, host=%u, players=%u/%u, rating=%g, reliability=%g, "
        "quality=%g, appbinary=%u, data=%u, moddll=%u, time=%g, itotal=%u, ihost=%u, "
        "ijoin=%u, joins=%u/%u, quality=%g/%g/%g, ping=%u/%u/%u, score=%d/%d/%d",
        success ? 1u : 0u, m_matchTypeID, Id(matchID), Id(peerID), host ? 1u : 0u, s.playersInMatch,
        m_playersWanted, s.localRating, s.localReliability, quality, identity.appBinaryCRC,
        identity.dataCRC, identity.modDllCRC, seconds, s.iterationsTotal, s.iterationsHosting,
        s.iterationsJoined, s.joinsSucceeded, s.joinsFailed, s.qualityMin, qualityAvg, s.qualityMax,
        s.pingMin, pingAvg, s.pingMax, s.scoreMin, scoreAvg, s.scoreMax);
    StatsInterface* stats = Neighbours().GetStats();
    // When BeginReport refuses, EndReport is not called; once it succeeds, each path below ends
    // there.
    if (stats == nullptr || !stats->BeginReport(matchID))
    {
        return;
    }
    bool submit = false;
    if (stats->SetReportName("AFL2", 3))
    {
        // The report has two phases: first the table and its fields are declared and their handles
        // kept, then one row is filled through those handles. A new field needs both, and its
        // setter must match the type declared here.
        const int32_t table = stats->AddTable(StatsInterface::kTopLevel, "MatchPoll");
        const auto field = [&](const char* name, int32_t type)
        { return stats->AddField(table, name, type); };
        const int32_t isSuccess = field("IsSuccess", StatsInterface::kTypeInt);
        const int32_t matchType = field("MatchType", StatsInterface::kTypeUnsignedInt);
        const int32_t matchIDField = field("MatchID", StatsInterface::kTypeUnsignedInt64);
        const int32_t peerIDField = field("PeerID", StatsInterface::kTypeUnsignedInt64);
        const int32_t matchPlayers = field("MatchPlayers", StatsInterface::kTypeUnsignedInt);
        const int32_t wantedPlayers = field("WantedPlayers", StatsInterface::kTypeUnsignedInt);
        const int32_t localRating = field("LocalRating", StatsInterface::kTypeFloat);
        const int32_t localReliability = field("LocalReliability", StatsInterface::kTypeFloat);
        const int32_t matchQuality = field("MatchQuality", StatsInterface::kTypeFloat);
        const int32_t appBinary = field("AppBinaryCRC", StatsInterface::kTypeUnsignedInt);
        const int32_t data = field("DataCRC", StatsInterface::kTypeUnsignedInt);
        const int32_t modDll = field("ModDllCRC", StatsInterface::kTypeUnsignedInt);
        const int32_t elapsed = field("ElapsedTime", StatsInterface::kTypeFloat);
        const int32_t iTotal = field("IterationsTotal", StatsInterface::kTypeUnsignedInt);
        const int32_t iHosting = field("IterationsHosting", StatsInterface::kTypeUnsignedInt);
        const int32_t iJoined = field("IterationsJoined", StatsInterface::kTypeUnsignedInt);
        const int32_t joinsOk = field("JoinsSucceeded", StatsInterface::kTypeUnsignedInt);
        const int32_t joinsBad = field("JoinsFailed", StatsInterface::kTypeUnsignedInt);
        const int32_t qMin = field("QualityMin", StatsInterface::kTypeFloat);
        const int32_t qAvg = field("QualityAvg", StatsInterface::kTypeFloat);
        const int32_t qMax = field("QualityMax", StatsInterface::kTypeFloat);
        const int32_t pMin = field("PingMin", StatsInterface::kTypeUnsignedInt);
        const int32_t pAvg = field("PingAvg", StatsInterface::kTypeUnsignedInt);
        const int32_t pMax = field("PingMax", StatsInterface::kTypeUnsignedInt);
        const int32_t sMin = field("ScoreMin", StatsInterface::kTypeInt);
        const int32_t sAvg = field("ScoreAvg", StatsInterface::kTypeInt);
        const int32_t sMax = field("ScoreMax", StatsInterface::kTypeInt);
        uint32_t crc = 0;
        // Values go in only after the schema is finished and a row is open. A failure of either
        // leaves submit false.
        submit = stats->FinishSchema(crc) && stats->BeginRow(table);
        if (submit)
        {
            stats->SetInt(isSuccess, success ? 1 : 0);
            stats->SetUnsignedInt(matchType, m_matchTypeID);
            stats->SetUnsignedInt64(matchIDField, matchID);
            stats->SetUnsignedInt64(peerIDField, peerID);
            stats->SetUnsignedInt(matchPlayers, s.playersInMatch);
            stats->SetUnsignedInt(wantedPlayers, m_playersWanted);
            stats->SetFloat(localRating, static_cast<float>(s.localRating));
            stats->SetFloat(localReliability, static_cast<float>(s.localReliability));
            stats->SetFloat(matchQuality, static_cast<float>(quality));
            stats->SetUnsignedInt(appBinary, identity.appBinaryCRC);
            stats->SetUnsignedInt(data, identity.dataCRC);
            stats->SetUnsignedInt(modDll, identity.modDllCRC);
            stats->SetFloat(elapsed, static_cast<float>(seconds));
            stats->SetUnsignedInt(iTotal, s.iterationsTotal);
            stats->SetUnsignedInt(iHosting, s.iterationsHosting);
            stats->SetUnsignedInt(iJoined, s.iterationsJoined);
            stats->SetUnsignedInt(joinsOk, s.joinsSucceeded);
            stats->SetUnsignedInt(joinsBad, s.joinsFailed);
            stats->SetFloat(qMin, static_cast<float>(s.qualityMin));
            stats->SetFloat(qAvg, static_cast<float>(qualityAvg));
            stats->SetFloat(qMax, static_cast<float>(s.qualityMax));
            stats->SetUnsignedInt(pMin, s.pingMin);
            stats->SetUnsignedInt(pAvg, pingAvg);
            stats->SetUnsignedInt(pMax, s.pingMax);
            stats->SetInt(sMin, s.scoreMin);
            stats->SetInt(sAvg, scoreAvg);
            stats->SetInt(sMax, s.scoreMax);
            submit = stats->EndRow();
        }
    }
    // Closes the report even after a failed step; submit is true only if the name, schema and row
    // all succeeded.
    stats->EndReport(submit);
}
}  // namespace Net
