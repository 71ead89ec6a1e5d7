#pragma once

// The network manager's quick match: finds a network match for a party of players. The party
// leader polls: it lists the advertised matches of the quick-match type, scores them, joins
// the best one or hosts one, waits until the match holds the wanted number of players and then
// starts it. The members follow the leader's decisions, which reach them as 'QCKM' messages
// over the party's session and count only when that session names the sender as its host. The
// search widens over time (the lobby search reads the iteration kept here), leaves a match for
// a clearly better one, avoids matches whose join failed and reports one statistics record
// per search.
//
// It is stepped as the job "QuickMatchInternal" on the network manager's service driver; the
// host and join jobs report to OnHostComplete and OnJoinComplete. Main thread, no lock of its
// own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/automatchtuning.h"
#include "shared/network/internal/interfaces/quickmatchneighbours.h"
#include "shared/network/internal/interfaces/quickmatchpollstate.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class Event;
class MatchInfo;
class MessageInterface;

class QuickMatchInternal : public QuickMatchInterface, public AsyncJob, public MessageListener
{
public:
    using State = QuickMatchPollState::State;
    static constexpr const char* kJobName = "QuickMatchInternal";
    static constexpr const char* kDisconnectAndJoinJobName = "DisconnectAndJoinAsync";
    static constexpr const char* kHostJobName = "HostAsync";
    // The private join key of every match the quick match hosts and of every join it makes: a
    // player who joins by hand brings another and is refused.
    static constexpr const char16_t* kJoinKey = u"QMK7";

    // One quick-match type's entry.
    struct MatchType
    {
        uint32_t matchTypeID = kNoMatchType;
        AutomatchTuning tuning;
        int32_t fixedRating = kNoFixedRating;
    };

    // The figures of one search's report.
    struct Statistics
    {
        uint64_t startSeconds = 0;  // the timer
        double localRating = 0.0;
        double localReliability = 0.0;
        uint32_t playersInMatch = 0;
        uint32_t iterationsTotal = 0;
        uint32_t iterationsHosting = 0;
        uint32_t iterationsJoined = 0;
        uint32_t joinsSucceeded = 0;
        uint32_t joinsFailed = 0;
        double qualityMin = 0.0;
        double qualityMax = 0.0;
        double qualitySum = 0.0;
        uint32_t qualityCount = 0;
        uint32_t pingMin = 0;
        uint32_t pingMax = 0;
        uint32_t pingSum = 0;
        uint32_t pingCount = 0;
        int32_t scoreMin = 0;
        int32_t scoreMax = 0;
        int32_t scoreSum = 0;
        uint32_t scoreCount = 0;
        bool reportPending = false;
    };

    // The terms of one advertisement's score (lower is better).
    struct ScoreTerms
    {
        int32_t inertia = 0;
        int32_t freeSlots = 0;
        int32_t remaining = 0;
        int32_t slotTerm = 0;
        int32_t qualityTerm = 0;
        int32_t score = 0;
    };

    // `messages` creates and removes the 'QCKM' channel (null: none); `neighbours` is what the
    // quick match works with (null: the network manager's objects). Neither is owned.
    explicit QuickMatchInternal(MessageInterface* messages = nullptr,
                                QuickMatchNeighbours* neighbours = nullptr);
    ~QuickMatchInternal() override;

    // QuickMatchInterface
    void StartPolling(uint32_t matchTypeID, uint32_t playersWanted,
                      const std::vector<QuickMatchMap>& maps,
                      const std::vector<std::u16string>& players) override;
    bool IsPolling() const override { return m_state != QuickMatchPollState::kIdle; }
    void StopPolling() override;
    bool IsPartyLeader() const override;
    bool IsHosting() const override;
    void SetMatchTypeTuning(uint32_t matchTypeID, const AutomatchTuning& tuning,
                            int32_t fixedRating) override;
    bool GetMatchTypeTuning(AutomatchTuning& tuning, int32_t& fixedRating) const override;

    // For the lobby search: the stage of the search distance began at iteration `n`.
    void ResetStage(uint32_t n);
    // For the advertisement object's host and join jobs.
    void OnHostComplete(bool success);
    void OnJoinComplete(const AdvertisementInfo& advertisement, bool success);

    // The search step; never finishes.
    JobState Process() override;
    void WaitUntilDone() override {}

    // 'QCKM' messages
    void OnMessageEvent(const MessageEvent& event) override;
    // One received message from the session's station `sender` over the session `origin`.
    void Dispatch(uint64_t sender, const void* origin, const std::vector<uint8_t>& message);

    // Where the events go (empty: the listener registry).
    void SetEventSink(std::function<void(const Event&)> sink) { m_sink = std::move(sink); }

    // The search as it stands
    State GetState() const { return m_state; }
    static const char* StateName(int32_t state);
    uint32_t GetMatchTypeID() const override { return m_matchTypeID; }
    uint32_t GetPlayersWanted() const { return m_playersWanted; }
    uint32_t GetIteration() const { return m_iteration; }
    uint32_t GetJoinIteration() const { return m_joinIteration; }
    uint32_t GetStageStart() const { return m_stageStart; }
    const std::vector<QuickMatchMap>& GetMapList() const { return m_maps; }
    const std::vector<std::u16string>& GetPlayerList() const { return m_players; }
    const std::vector<uint64_t>& GetBadAdvertisements() const { return m_badAdvertisements; }
    const QuickMatchPollState& GetPollState() const { return m_pollState; }
    const Statistics& GetStatistics() const { return m_statistics; }
    const AdvertisementInfo& GetTarget() const { return m_target; }
    // The tuning of a type; false when it has none.
    bool FindTuning(uint32_t matchTypeID, AutomatchTuning& out) const;

    // The search's parts, open to tests
    // Scores `advertisement` (lower is better) for a party of `partyMembers`, `stage`
    // iterations into the current stage; `current`: it is the match the party is in; `inertia`:
    // the inertia term applies. False when it is not eligible.
    static bool ScoreAdvertisement(const AdvertisementInfo& advertisement,
                                   const AutomatchTuning& tuning, uint32_t stage,
                                   uint32_t partyMembers, bool current, bool inertia,
                                   ScoreTerms& terms);
    // The best of `candidates` into `chosen`, better than `current` when given; counts the
    // iteration. False when none is.
    bool FindBestMatch(const std::vector<AdvertisementInfo>& candidates, AdvertisementInfo& chosen,
                       const MatchInfo* current);
    // A map of the searched type that is not vetoed, drawn at random; `out` stays reset when
    // there is none.
    void GetQuickMatchMapToPlay(QuickMatchMap& out) const;
    // After a failed join: the iteration moves on by a random part of the type's range.
    void RandomizeIterations();

private:
    class DisconnectAndJoinAsync;

    QuickMatchNeighbours& Neighbours() const { return *m_neighbours; }
    MatchInterface* Match() const;
    bool MatchConnected() const;
    bool MatchIdle() const;
    bool MatchConnecting() const;
    void LeaveMatch();
    void GetMembers(std::vector<uint64_t>& out) const;
    void Post(const Event& event) const;

    void StopPolling(bool starting);
    void SetSearchState(int32_t state);
    void StepSearching();
    void StepWaiting();
    void StepHostingOrJoining();
    void Host();
    void Join(const AdvertisementInfo& advertisement);
    void StartDisconnectAndJoin(const AdvertisementInfo& advertisement);
    // The candidates of the searched type; false while they are not ready.
    bool GetCandidates(std::vector<AdvertisementInfo>& out);
    // The entry of a type, null when it has none.
    const MatchType* FindMatchType(uint32_t matchTypeID) const;
    // The score of one candidate (index 0: the current match) for a party of `partyMembers`,
    // traced when asked for.
    bool ScoreMatch(int32_t index, const AdvertisementInfo& advertisement,
                    const AutomatchTuning& tuning, uint32_t iteration, uint32_t partyMembers,
                    bool current, bool inertia, int32_t& score) const;
    // Sets every player's ready flag to `ready` unless all have it already.
    void MarkPlayersReady(bool ready);
    // Whether every player's station acknowledged the description's current change.
    bool AllStationsAcknowledged() const;
    void PostPollState();
    void SendAttemptJoin();
    void EndStatsSession();

    // The handlers, by message type.
    void OnStartGame(const std::vector<uint8_t>& message);
    void OnPollState(const std::vector<uint8_t>& message);
    void OnAttemptJoinAdvertisement(const std::vector<uint8_t>& message);
    void OnAbortJoinAttempt(const std::vector<uint8_t>& message);
    void OnJoinAttemptResult(const std::vector<uint8_t>& message);

    MessageInterface* m_messages;
    QuickMatchNeighbours* m_neighbours;
    std::unique_ptr<QuickMatchNeighbours> m_ownNeighbours;  // when none was given
    std::function<void(const Event&)> m_sink;

    State m_state = QuickMatchPollState::kIdle;
    std::vector<uint64_t> m_badAdvertisements;
    Statistics m_statistics;
    std::vector<QuickMatchMap> m_maps;
    QuickMatchPollState m_pollState;      // what the leader reports to its party
    QuickMatchPollState m_lastSentState;  // as last sent
    std::vector<MatchType> m_matchTypes;
    AdvertisementInfo m_target;  // a member's join that waits (matchID all bits set: none)
    std::vector<std::u16string> m_players;
    uint32_t m_matchTypeID = kNoMatchType;
    uint32_t m_playersWanted = 0;
    uint32_t m_iteration = 0;
    uint32_t m_joinIteration = 0;
    uint32_t m_stageStart = 0;
    bool m_polling = false;
    bool m_refreshToggle = false;
};
}  // namespace Net
