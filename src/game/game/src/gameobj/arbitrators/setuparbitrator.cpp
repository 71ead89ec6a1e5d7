/*
 * Takes a lobby from countdown to match start. On the host, Update ticks the countdown, requests
 * acknowledgements near its end and sends the start record, retrying later if the match
 * description has not settled. Other stations follow through OnMessageEvent, which mirrors the
 * countdown, answers acknowledgement requests and runs the start callback. A nonzero
 * m_countdownStart marks a running countdown, m_startPending a start waiting for the description,
 * and m_started a start that was sent or received. Update must keep being called for a countdown
 * or a pending start to advance.
 */
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"

#include <algorithm>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/messageevent.h"

namespace MatchSetupHelpers
{
SetupArbitrator::SetupArbitrator(Host& host, int64_t duration) : m_host(host), m_duration(duration)
{
}

void SetupArbitrator::Notify()
{
    if (m_onCountdown)
    {
        m_onCountdown(m_state);
    }
}

void SetupArbitrator::Update()
{
    if (m_startPending && !m_started && m_host.IsDescriptionSettled())
    {
        SendStartMessage();
    }
    if (m_setupKind == kRanked && m_countdownStart == 0 && !m_started &&
        m_host.AllPlayersReady(false))
    {
        dbTracef("GameMode is ranked, starting countdown");
        StartCountdown();
    }
    if (m_countdownStart != 0)
    {
        SendCountdownMessage();
        if (m_state.countdown == 0)
        {
            // The countdown ends here even when this returns false; a start left pending is
            // retried at the top of Update.
            SendStartMessage();
            m_state = {-1, false};
            m_countdownStart = 0;
        }
    }
}

void SetupArbitrator::StartCountdown()
{
    if (!m_host.IsHost())
    {
        return;
    }
    m_lastTick = m_countdownStart = m_host.Now();
    m_state = {static_cast<int32_t>(m_duration & 0xFFFFFFFF), false};
    m_host.SetJoinable(false);
}

void SetupArbitrator::SendCountdownMessage()
{
    if (!m_host.IsHost() || m_countdownStart == 0)
    {
        return;
    }
    const int64_t now = m_host.Now();
    // Update may run many times a second; this limits the broadcast to one per clock second.
    if (now <= m_lastTick)
    {
        return;
    }
    const int64_t elapsed = std::min(now - m_countdownStart, m_duration);
    const int64_t left = m_duration - elapsed;
    // Zero is announced only once the peers have acknowledged and hold the content. With a
    // duration of 5 started at second 100, second 104 sends 1 and requests acknowledgements; from
    // 105 on, left is 0 but the state stays at 1 until both checks pass.
    if (left > 0 || (AllAcknowledged() && m_host.AllPeersHaveContent()))
    {
        m_lastTick = now;
        SetupMessage message;
        message.WriteCountdown(static_cast<int32_t>(left));
        m_host.SendToAll(message);
        m_state = {static_cast<int32_t>(left), false};
        Notify();
        if (left < 2 && !m_ackRequested)
        {
            SendAckRequest();
        }
    }
    else if (m_setupKind != kRanked && m_setupKind != 3 &&
             now - m_countdownStart >= m_duration + kStopGraceSeconds)
    {
        // Peers that hold up the last step for the whole extra grace cancel the countdown; ranked
        // setups and kind 3 keep waiting.
        StopCountdown(false);
    }
}

void SetupArbitrator::SendAckRequest()
{
    SetupMessage message;
    message.WriteRequestAck(static_cast<uint32_t>(std::max(m_state.countdown, 0)));
    m_host.SendToAll(message);
    m_ackRequested = true;
}

bool SetupArbitrator::AllAcknowledged() const
{
    const uint64_t local = m_host.GetLocalUser();
    for (const uint64_t user : m_host.GetPeerUsers())
    {
        // The local user is exempt, since OnMessageEvent ignores this station's own messages. With
        // no other peers the result is true.
        if (user != local && std::find(m_acks.begin(), m_acks.end(), user) == m_acks.end())
        {
            return false;
        }
    }
    return true;
}

// Only the host stops the countdown itself; elsewhere this marks the local player not ready and
// sends the host a request. On the host it also cancels a pending start and forgets the
// acknowledgements, so the next countdown needs new ones.
void SetupArbitrator::StopCountdown(bool keepClosed)
{
    if (!m_host.IsHost())
    {
        m_host.MarkLocalNotReady();
        SetupMessage message;
        message.WriteRequestCountdownStop(m_host.GetLocalUser());
        m_host.SendToHost(message);
        return;
    }
    m_startPending = false;
    SetupMessage message;
    message.WriteCountdown(-1);
    m_host.SendToAll(message);
    m_state = {-1, keepClosed};
    m_countdownStart = 0;
    Notify();
    m_acks.clear();
    m_ackRequested = false;
    if (!keepClosed)
    {
        m_host.SetJoinable(true);
    }
}

void SetupArbitrator::StopCountdownUnlessRanked(bool keepClosed)
{
    if (m_setupKind != kRanked)
    {
        StopCountdown(keepClosed);
    }
}

void SetupArbitrator::StartNow()
{
    if (m_setupKind != kRanked)
    {
        // On the host this ends a running countdown without reopening the lobby between the stop
        // and the start.
        StopCountdown(true);
    }
    SendStartMessage();
}

// Returns true only when the record was sent. False can also mean the start is pending, and Update
// then calls again, repeating every check.
bool SetupArbitrator::SendStartMessage()
{
    if (!m_host.IsConnected() || !m_host.IsHost())
    {
        return false;
    }
    if (m_setupKind == kRanked && !m_host.AllPlayersReady(true))
    {
        dbTracef("Not sending start message, not all players are ready");
        return false;
    }
    size_t slotCount = 0;
    std::vector<uint32_t> computers;
    if (m_setupKind < 0 || m_setupKind > 4 ||
        !m_host.PrepareDescription(m_setupKind, slotCount, computers))
    {
        // A refused start leaves the lobby as it was, open to joins.
        dbTracef("SendStartMessage - could not validate game info.");
        m_startPending = false;
        return false;
    }
    if (!m_host.IsDescriptionSettled())
    {
        if (!m_startPending)
        {
            dbTracef("SendStartMessage - waiting for every station to hold the match info");
        }
        m_startPending = true;
        return false;
    }
    m_startPending = false;
    m_host.SetJoinable(false);
    SetupMessage::StartRecord record;
    uint8_t guid[16] = {};
    m_host.MakeGuid(guid);
    std::copy(std::begin(guid), std::end(guid), record.guid.begin());
    record.startTime = static_cast<uint32_t>(m_host.Now() & 0xFFFFFFFF);
    for (const uint64_t station : m_host.GetSlotStations())
    {
        record.stations.push_back({station, {}});
    }
    for (const uint32_t slot : computers)
    {
        if (record.stations.empty())
        {
            break;
        }
        // Each computer slot goes to the station with the fewest so far, the first one on a tie:
        // slots 2, 3 and 4 over two stations give the first 2 and 4 and the second 3.
        auto fewest = std::min_element(record.stations.begin(), record.stations.end(),
                                       [](const auto& a, const auto& b)
                                       { return a.slots.size() < b.slots.size(); });
        fewest->slots.push_back(slot);
    }
    record.descriptionValue = m_host.GetDescriptionValue();
    record.setupKind = static_cast<uint8_t>(m_setupKind);
    SetupMessage message;
    if (!message.WriteStart(record))
    {
        return false;
    }
    dbTracef("MatchSetup: Sending start game message!");
    m_host.SendToAll(message);
    m_started = true;
    if (m_onStart)
    {
        // The host runs its own callback here because OnMessageEvent ignores messages from the
        // local station.
        m_onStart(record);
    }
    return true;
}

void SetupArbitrator::OnMessageEvent(const Net::Event& event)
{
    const Net::MessageEvent* received = Net::EventAs<Net::MessageEvent>(event);
    if (received == nullptr || received->channel != kSetupChannel)
    {
        return;
    }
    if (received->sender == m_host.GetLocalStation())
    {
        dbTracef("SetupHelper - OnMessageEvent, ignoring message from self");
        return;
    }
    const SetupMessage message(received->body);
    const bool fromHost = received->sender == m_host.GetHostStation();
    switch (message.GetTypeByte())
    {
        case SetupMessage::SMT_UpdateCountDown_To_Everyone:
        {
            int32_t seconds = 0;
            if (fromHost && message.ReadCountdown(seconds))
            {
                dbTracef("SMT_UpdateCountDown_To_Everyone");
                m_state = {seconds, false};
                Notify();
            }
            break;
        }
        case SetupMessage::SMT_StartGame_To_Everyone:
        {
            SetupMessage::StartRecord record;
            if (!fromHost || !message.ReadStart(record))
            {
                break;
            }
            // Every slot is checked before anything changes, so one bad index rejects the whole
            // record: with 4 slots, 0 to 3 pass and 4 does not.
            const size_t slots = m_host.GetDescriptionSlotCount();
            for (const SetupMessage::StationAssignment& station : record.stations)
            {
                for (const uint32_t slot : station.slots)
                {
                    if (slot >= slots)
                    {
                        dbTracef("SMT_StartGame_To_Everyone - slot %u outside the match", slot);
                        return;
                    }
                }
            }
            dbTracef("SMT_StartGame_To_Everyone - received");
            m_started = true;
            if (m_onStart)
            {
                m_onStart(record);
            }
            break;
        }
        case SetupMessage::SMT_RequestCountdownStop_To_Host:
        {
            uint64_t claimed = 0;
            uint64_t user = 0;
            // The id in the message is read but not used; the sending station must map to a user.
            // StartCountdown takes effect on the host only, so the m_countdownStart test also
            // keeps other stations out of this.
            if (message.ReadRequestCountdownStop(claimed) &&
                m_host.GetUserOfStation(received->sender, user) && m_countdownStart != 0 &&
                m_setupKind != kRanked)
            {
                StopCountdown(false);
            }
            break;
        }
        case SetupMessage::SMT_RequestAck_To_Everyone:
        {
            uint32_t seconds = 0;
            if (fromHost && message.ReadRequestAck(seconds))
            {
                SetupMessage ack;
                ack.WriteAck(m_host.GetLocalUser());
                m_host.SendToHost(ack);
            }
            break;
        }
        case SetupMessage::SMT_Ack_To_Host:
        {
            uint64_t claimed = 0;
            uint64_t user = 0;
            // Acknowledgements count only during a countdown, once per user, and under the user of
            // the sending station.
            if (message.ReadAck(claimed) && m_countdownStart != 0 &&
                m_host.GetUserOfStation(received->sender, user) &&
                std::find(m_acks.begin(), m_acks.end(), user) == m_acks.end())
            {
                m_acks.push_back(user);
            }
            break;
        }
        default:
            break;
    }
}
}  // namespace MatchSetupHelpers
