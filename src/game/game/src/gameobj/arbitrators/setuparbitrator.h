#pragma once

// The lobby's start countdown and the start message that makes every machine start the match.
// The host counts down once a second, asks the clients to acknowledge shortly before the end,
// and sends the start record when the countdown reaches 0 with every client acknowledged.
// A client mirrors the host's countdown and starts on the host's start record.
//
// A start whose description has not yet reached every machine waits: the host sends it from a
// later Update once it has, unless the countdown is stopped first.
//
// Countdown and start messages count only from the host, and a start record whose computer
// slots are not slots of the match description is refused. An acknowledgement or a stop
// request counts for the user of the sending station, whatever user id the body names.
//
// Main thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "game/game/src/gameobj/messages/setupmessage.h"

namespace Net
{
class Event;
}

namespace MatchSetupHelpers
{
class SetupArbitrator
{
public:
    // Setup kinds: how the match description is filled and validated; 1 is a ranked match.
    static constexpr int32_t kRanked = 1;
    static constexpr int64_t kStopGraceSeconds = 5;

    struct CountdownState
    {
        int32_t countdown = -1;
        bool stopFlag = false;
    };

    class Host
    {
    public:
        virtual ~Host() = default;
        virtual int64_t Now() const = 0;  // calendar seconds
        virtual bool IsConnected() const = 0;
        virtual bool IsHost() const = 0;
        virtual uint64_t GetLocalStation() const = 0;
        virtual uint64_t GetHostStation() const = 0;
        virtual uint64_t GetLocalUser() const = 0;
        // The user of a member station; false for a station of no member.
        virtual bool GetUserOfStation(uint64_t station, uint64_t& user) const = 0;
        // The users of the other members.
        virtual std::vector<uint64_t> GetPeerUsers() const = 0;
        // The stations of the match record's slots, in slot order.
        virtual std::vector<uint64_t> GetSlotStations() const = 0;
        virtual bool AllPlayersReady(bool includeHost) const = 0;
        virtual bool AllPeersHaveContent() const = 0;
        virtual void SetJoinable(bool joinable) = 0;
        virtual void MarkLocalNotReady() = 0;
        virtual void SendToAll(const SetupMessage& message) = 0;
        virtual void SendToHost(const SetupMessage& message) = 0;
        // Fills and validates the match description for the setup kind: its slot count and
        // the indices of its computer slots, false when it does not validate.
        virtual bool PrepareDescription(int32_t setupKind, size_t& slotCount,
                                        std::vector<uint32_t>& computerSlots) = 0;
        virtual size_t GetDescriptionSlotCount() const = 0;
        virtual uint8_t GetDescriptionValue() const = 0;
        virtual void MakeGuid(uint8_t (&guid)[16]) = 0;
        // Whether every machine holds the description the start would name (a change the
        // host just made, a random race drawn for the start, has reached them all).
        virtual bool IsDescriptionSettled() const { return true; }
    };

    SetupArbitrator(Host& host, int64_t duration);

    void SetDuration(int64_t duration) { m_duration = duration; }
    void SetSetupKind(int32_t kind) { m_setupKind = kind; }
    void SetOnStart(std::function<void(const SetupMessage::StartRecord&)> onStart)
    {
        m_onStart = std::move(onStart);
    }
    void SetOnCountdown(std::function<void(const CountdownState&)> onCountdown)
    {
        m_onCountdown = std::move(onCountdown);
    }

    void Update();
    void StartCountdown();
    void StopCountdown(bool keepClosed);
    void StopCountdownUnlessRanked(bool keepClosed);
    void StartNow();
    bool SendStartMessage();
    void SendCountdownMessage();
    void SendAckRequest();
    bool AllAcknowledged() const;
    void OnMessageEvent(const Net::Event& event);

    // The host's answer: on the host only, with at least two peers, each ready (or, with
    // `includeHost`, the local machine) and with the match's content.
    bool AllPlayersReady(bool includeHost) const { return m_host.AllPlayersReady(includeHost); }
    bool IsHosting() const { return m_host.IsHost(); }
    int32_t GetSetupKind() const { return m_setupKind; }
    const CountdownState& GetCountdown() const { return m_state; }
    bool IsStarted() const { return m_started; }
    bool IsStartPending() const { return m_startPending; }
    bool IsCountingDown() const { return m_countdownStart != 0; }
    const std::vector<uint64_t>& GetAcks() const { return m_acks; }

private:
    void Notify();

    Host& m_host;
    std::function<void(const SetupMessage::StartRecord&)> m_onStart;
    std::function<void(const CountdownState&)> m_onCountdown;
    CountdownState m_state;
    int64_t m_lastTick = 0;
    int64_t m_countdownStart = 0;
    int64_t m_duration;
    bool m_started = false;
    bool m_startPending = false;  // validated, waiting for every machine's description
    int32_t m_setupKind = 0;
    bool m_ackRequested = false;
    std::vector<uint64_t> m_acks;
};
}  // namespace MatchSetupHelpers
