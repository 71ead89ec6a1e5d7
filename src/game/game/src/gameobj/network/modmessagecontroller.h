#pragma once

// The session's data channel between the players of a running match, over the mod messages:
// player-to-player data is sent to every machine and queued on receipt until the player it is
// for polls it; a departure notice tells the session why a station leaves. Who sent a message
// is the transport's sender: the queued sender id is the player of the sending station's slot
// and a departure notice counts for the sending station only, whatever the bodies claim.
//
// Main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "game/game/src/gameobj/messages/modmessage.h"

namespace Net
{
class Event;
}

class ModMessageController
{
public:
    class Network
    {
    public:
        virtual ~Network() = default;
        // Registers (true) or unregisters the mod channel.
        virtual void SetChannel(bool registered) = 0;
        virtual void SendToAll(const ModMessage& message) = 0;
        // The player of the slot a station runs; false for a station of no player slot.
        virtual bool FindStationPlayer(uint64_t station, uint32_t& playerId) const = 0;
        // A station announced why it leaves (1 leaves, 2 voted out).
        virtual void OnPlayerLeaving(uint64_t station, uint8_t reason) = 0;
    };

    explicit ModMessageController(Network& network);
    ~ModMessageController();
    ModMessageController(const ModMessageController&) = delete;
    ModMessageController& operator=(const ModMessageController&) = delete;

    // Whether a controller exists in the process.
    static bool Exists();

    // False, nothing sent, for a null or empty payload, one above 1,024 bytes or no recipients.
    bool Send(uint32_t senderId, const uint8_t* payload, size_t size, const uint32_t* recipients,
              size_t recipientCount);
    // The oldest queued data for `localPlayerId`; entries before it that are not for it are
    // dropped. False when the queue runs empty.
    bool Receive(uint32_t localPlayerId, std::vector<uint8_t>& payload, uint32_t& senderId);
    size_t GetQueuedCount() const { return m_queue.size(); }

    // The network delegate.
    void OnEvent(const Net::Event& event);

private:
    Network& m_network;
    std::deque<ModMessage::PlayerData> m_queue;
};
