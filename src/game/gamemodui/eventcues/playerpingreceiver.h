#pragma once

// The receiving side of team pings: the spots other players mark for their team reach this
// machine as player-to-player messages. Once per UI frame the receiver drains the local
// player's messages, places a blip of the ping's type at the spot for each ping and, for the
// attack, defend and capture pings of the local player or an ally, starts the local race's ping
// action there.
//
// A ping message is a byte string whose last byte is its tag; tag 0 is a ping with a 16-byte
// little-endian body: ping type (signed 32-bit), then x, y, z (32-bit floats). Messages with
// another tag are consumed and ignored.
//
// The messages come from other machines, so nothing in them is trusted: the sender is the one
// the message source names (the player of the transport's sending station), never a field of
// the message; a body of another length, a ping type outside the 46 types, or a position that
// is not finite or lies outside the world drops the ping; and a sender's pings beyond ten in
// any second are dropped. Both kinds of drop are counted.
//
// UI thread only; the message source does its own locking.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/dcakey.h"

class ModAlliance;
class RaceBag;
class TerrainActorQueue;
class UIBlipManager;

class PlayerPingReceiver
{
public:
    static constexpr uint8_t kPingTag = 0;
    static constexpr size_t kPingBodySize = 16;
    static constexpr size_t kMaxPingsPerSecond = 10;

    // The local UI player as the receiver needs it: its id and its race (not owned).
    struct LocalPlayer
    {
        uint32_t id = 0;
        const RaceBag* race = nullptr;
    };

    // The session's message source: the oldest message for `player` with its sender into the
    // out-parameters; false when none is left.
    using MessageSource =
        std::function<bool(uint32_t player, std::vector<uint8_t>& message, uint32_t& sender)>;
    using WorldTest = std::function<bool(const Math::Vector3f&)>;
    using Clock = std::function<double()>;  // seconds, never decreasing

    struct Services
    {
        const ModAlliance* alliance = nullptr;  // null: no sender is an ally
        TerrainActorQueue* actions = nullptr;   // null: no ping action is started
        WorldTest insideWorld;                  // empty: the current world's bounds
        Clock clock;                            // empty: a steady clock
    };

    // A ping as a message carries it.
    struct Ping
    {
        int32_t type = 0;
        Math::Vector3f position;
    };
    enum class MessageKind
    {
        kPing,       // a well-formed ping of a known type at a finite position
        kOtherTag,   // consumed and ignored
        kMalformed,  // a ping message that is dropped
    };

    // `local` is absent for a viewer without a player. Nothing is owned.
    PlayerPingReceiver(MessageSource source, UIBlipManager& blips, std::optional<LocalPlayer> local,
                       Services services);
    PlayerPingReceiver(const PlayerPingReceiver&) = delete;
    PlayerPingReceiver& operator=(const PlayerPingReceiver&) = delete;

    // Once per UI frame, before the blip store's own update.
    void Update();

    // The body of a tag-0 message: false for a body other than 16 bytes.
    static bool ReadPing(const uint8_t* body, size_t size, int32_t& type, Math::Vector3f& position);
    // Splits the tag off a whole message and reads a ping; kPing only for a body of the right
    // size, a type of 0-45 and a finite position (the world's bounds are not tested here).
    static MessageKind ParseMessage(const std::vector<uint8_t>& message, Ping& out);
    // The 17 bytes of a ping message.
    static std::vector<uint8_t> WritePingMessage(int32_t type, const Math::Vector3f& position);

    // Places the blip and starts the ping action when one is due.
    void OnPing(int32_t type, const Math::Vector3f& position, uint32_t sender);

    uint64_t GetPingCount() const { return m_pings; }
    uint64_t GetDroppedInvalidCount() const { return m_droppedInvalid; }
    uint64_t GetDroppedFloodCount() const { return m_droppedFlood; }
    uint64_t GetDroppedFloodCount(uint32_t sender) const;

private:
    // False (and counted) when the sender already had its ten pings within the last second.
    bool AdmitFromSender(uint32_t sender);

    MessageSource m_source;
    UIBlipManager& m_blips;
    const std::optional<LocalPlayer> m_local;
    Services m_services;
    std::vector<uint8_t> m_buffer;

    struct SenderWindow
    {
        std::deque<double> times;  // of the admitted pings within the last second
        uint64_t dropped = 0;
    };
    std::map<uint32_t, SenderWindow> m_senders;
    uint64_t m_pings = 0;
    uint64_t m_droppedInvalid = 0;
    uint64_t m_droppedFlood = 0;
};

// The action the local player's race starts for a ping: the "self_..._here_action_name" for
// the local player's own attack (8), defend (9) and capture (10) pings, the
// "ally_..._here_action_name" for an ally's; the invalid key for any other case (no local
// player, `Player::InvalidID` as sender, another type, an enemy or neutral sender).
dca::Key GetPingActionKey(const PlayerPingReceiver::LocalPlayer* local, const ModAlliance* alliance,
                          uint32_t sender, int32_t type);
