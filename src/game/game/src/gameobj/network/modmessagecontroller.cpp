/*
 * Carries player data and departure notices between machines over one channel. Send packs a
 * payload with its recipient list and gives it to the network for all machines. On receipt OnEvent
 * queues player data without looking at the recipients, and Receive filters the queue later, when
 * a player polls. The constructor registers the channel and the destructor unregisters it, so the
 * network object must outlive the controller.
 */
#include "game/game/src/gameobj/network/modmessagecontroller.h"

#include <algorithm>
#include <atomic>

#include "shared/network/core/messageevent.h"

namespace
{
// A count and not a flag, so that Exists stays true when one of two overlapping controllers is
// destroyed.
std::atomic<int> g_controllers{0};
}  // namespace

ModMessageController::ModMessageController(Network& network) : m_network(network)
{
    ++g_controllers;
    m_network.SetChannel(true);
}

ModMessageController::~ModMessageController()
{
    m_network.SetChannel(false);
    m_queue.clear();
    --g_controllers;
}

bool ModMessageController::Exists()
{
    return g_controllers.load() > 0;
}

bool ModMessageController::Send(uint32_t senderId, const uint8_t* payload, size_t size,
                                const uint32_t* recipients, size_t recipientCount)
{
    if (payload == nullptr || size == 0 || size > ModMessage::kMaxPayloadBytes ||
        recipients == nullptr || recipientCount == 0)
    {
        return false;
    }
    ModMessage message;
    if (!message.WritePlayerData({senderId,
                                  std::vector<uint32_t>(recipients, recipients + recipientCount),
                                  std::vector<uint8_t>(payload, payload + size)}))
    {
        return false;
    }
    m_network.SendToAll(message);
    return true;
}

bool ModMessageController::Receive(uint32_t localPlayerId, std::vector<uint8_t>& payload,
                                   uint32_t& senderId)
{
    payload.clear();
    senderId = 0;
    // Each pass takes an entry off for good, matching or not. With entries for players 2, 1 and 1
    // queued, a poll for player 1 drops the first, returns the second and leaves the third.
    while (!m_queue.empty())
    {
        ModMessage::PlayerData entry = std::move(m_queue.front());
        m_queue.pop_front();
        if (std::find(entry.recipients.begin(), entry.recipients.end(), localPlayerId) !=
            entry.recipients.end())
        {
            payload = std::move(entry.payload);
            senderId = entry.senderId;
            return true;
        }
    }
    return false;
}

void ModMessageController::OnEvent(const Net::Event& event)
{
    const Net::MessageEvent* received = Net::EventAs<Net::MessageEvent>(event);
    if (received == nullptr || received->channel != kModChannel)
    {
        return;
    }
    const ModMessage message(received->body);
    switch (message.GetTypeByte())
    {
        case ModMessage::MODMT_PlayerData:
        {
            ModMessage::PlayerData data;
            uint32_t senderPlayer = 0;
            // A body that does not parse, or a station without a player, leaves the queue
            // unchanged.
            if (message.ReadPlayerData(data) &&
                m_network.FindStationPlayer(received->sender, senderPlayer))
            {
                data.senderId = senderPlayer;
                m_queue.push_back(std::move(data));
            }
            break;
        }
        case ModMessage::MODMT_PlayerLeaving:
        {
            ModMessage::PlayerLeaving leaving;
            if (message.ReadPlayerLeaving(leaving))
            {
                m_network.OnPlayerLeaving(received->sender, leaving.reason);
            }
            break;
        }
        default:
            break;  // the arbitrators' messages
    }
}
