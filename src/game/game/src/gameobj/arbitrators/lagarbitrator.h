#pragma once

// Grants a lagging player a grace period, counts it down in the chat, then lets the other
// players vote the laggard out; announces a machine whose frame rate is very low and counts
// the lag reports of the stations.
//
// Every identity is the transport's: a ballot is the sending station's, a lag report's reporter
// is its sender, a low frame-rate notice speaks for its sender. The local ballot counts like
// the others; only ballots cast within the vote window count, so every machine decides on the
// same ballots. A station is voted out when c > 0, n > 2 and c >= (n + 1) / 2 (c kick ballots,
// n players that are not observers); with two players no vote passes.
//
// Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Net
{
class Event;
class MessageEvent;
}  // namespace Net

class ModMessage;

class LagArbitrator
{
public:
    static constexpr int64_t kVoteWindowSeconds = 30;
    static constexpr int64_t kLagReportSeconds = 120;
    static constexpr size_t kGraceSlots = 8;
    static constexpr uint32_t kGraceTurn = 100;

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual int64_t Now() const = 0;  // calendar seconds
        virtual uint64_t GetLocalStation() const = 0;
        virtual bool IsMember(uint64_t station) const = 0;
        virtual int32_t GetNumPlayers() const = 0;  // members that are not observers
        virtual void SendToAll(const ModMessage& message) = 0;
        // The synchronisation strategy's drop message (type 4) to that station alone.
        virtual void SendKickNotice(uint64_t station, uint32_t turn) = 0;
        virtual uint32_t GetTurn() const = 0;
        // This machine was voted out.
        virtual void OnVotedOut() = 0;
        // The HUD's vote box about `station`, asked by `asker`.
        virtual void OpenVoteBox(uint64_t station, uint64_t asker) = 0;
        virtual void AddSystemLine(const std::u16string& text) = 0;
        virtual void ShowLowFrameRate(uint64_t station) = 0;
        virtual float GetFrameRate() const = 0;
        // The remote human slots of the match description: their index and station.
        struct RemoteSlot
        {
            size_t slot = 0;
            uint64_t station = 0;
            std::u16string name;
        };
        virtual std::vector<RemoteSlot> GetRemoteHumanSlots() const = 0;
        virtual bool IsStationLagging(uint64_t station) const = 0;
        virtual void OnPlayerLagging(uint64_t station) = 0;
    };

    // `longGrace`: the match description's long-grace flag.
    LagArbitrator(Host& host, bool longGrace);

    // The network delegate: "MODM" ballots and notices, "SYNC" lag reports.
    void OnEvent(const Net::Event& event);
    // Once per frame with the frame time.
    void Update(float seconds);
    // The local player's ballot.
    void VoteToKickPlayer(uint64_t station, bool kick, bool opensVote);

    bool IsVoteOpen(uint64_t station) const;
    int32_t GetLagSeconds(uint64_t station) const;
    int32_t GetLagReportCount(uint64_t station) const;
    // Kick ballots on the station that count now.
    int32_t CountKickBallots(uint64_t station) const;
    float GetLagThreshold() const { return m_lagThreshold; }
    uint32_t GetGracePeriod() const { return m_gracePeriod; }

private:
    struct Ballot
    {
        bool kick = false;
        int64_t time = 0;
    };
    struct Vote
    {
        int64_t localVoteTime = 0;
        std::map<uint64_t, Ballot> ballots;
        uint64_t opener = ~uint64_t{0};
        int64_t openTime = 0;
    };
    struct Grace
    {
        float remaining = 0.0f;
        float allowance = 0.0f;
        int64_t lastNotice = 0;
        int64_t noticeInterval = 5;
        float lagged = 0.0f;  // how long the current lag has lasted
    };
    struct Report
    {
        int32_t reportCount = 0;
        int64_t lastReport = 0;
    };

    void OnPlayerVote(const Net::MessageEvent& event);
    // Records the ballot of `voter` on `target` and decides.
    void Ballot(uint64_t voter, uint64_t target, bool kick, bool opensVote);
    void Decide(uint64_t voter, uint64_t target);
    size_t FindSlot(uint64_t station) const;

    Host& m_host;
    std::map<uint64_t, Vote> m_votes;
    std::array<Grace, kGraceSlots> m_grace{};
    std::vector<size_t> m_laggingSlots;
    float m_lagThreshold;
    uint32_t m_gracePeriod;
    int64_t m_lastCheck;
    int64_t m_lastLowRateNotice = 0;
    std::map<uint64_t, std::map<uint64_t, Report>> m_lagReports;
    std::map<uint64_t, bool> m_decided;
};
