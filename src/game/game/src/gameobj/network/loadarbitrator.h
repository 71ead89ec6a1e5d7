#pragma once

// The load arbitrator of a network match: every machine reports its load progress and, when
// its load list has finished, the checksum of its game data on the message channel "GOBJ", so
// that all machines wait until every member of the match has finished loading.
//
// Progress goes out at most every 250 ms; completion goes out at once and again every 2 s
// while the machine waits. A member that never reports keeps everyone waiting; a member that
// leaves the match is dropped. The data checksums are compared: two machines that report
// different game data stop the match from starting.
//
// The "GOBJ" message: kind (u32, 0 = load progress), user id (u64, low half first), progress
// (f32), checksum (u32, 0 while loading); 20 bytes, little-endian. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/messagechannelcodes.h"

namespace Net
{
class Event;
}

class LoadArbitrator
{
public:
    static constexpr uint32_t kChannel = Net::kLoadChannel;
    static constexpr uint32_t kKindProgress = 0;
    static constexpr size_t kMessageSize = 20;
    static constexpr uint32_t kProgressIntervalMs = 250;
    static constexpr int64_t kResendDoneSeconds = 2;

    // What the arbitrator needs of the match's network.
    class Network
    {
    public:
        virtual ~Network() = default;
        // The signed-in local user; 0 when none.
        virtual uint64_t GetLocalUser() = 0;
        virtual bool IsMember(uint64_t user) = 0;
        virtual size_t GetMemberCount() = 0;
        // The user playing on a station; 0 when the station is not in the match.
        virtual uint64_t GetUserOfStation(uint64_t station) = 0;
        virtual std::u16string GetMemberName(uint64_t user) = 0;
        // To every other machine of the match (never to this one).
        virtual void SendToAll(const std::vector<uint8_t>& payload) = 0;
        virtual uint32_t GetTimeMilliseconds() = 0;
        virtual int64_t GetTimeSeconds() = 0;  // seconds since 1970
    };

    struct LoadProgressEntry
    {
        uint64_t userId = 0;
        float progress = 0.0f;
        uint32_t checksum = 0;  // the latest non-zero one reported; 0 until finished
        std::u16string name;
    };

    explicit LoadArbitrator(Network& network);
    // The arbitrator keeps the network.
    explicit LoadArbitrator(std::unique_ptr<Network> network);
    LoadArbitrator(const LoadArbitrator&) = delete;
    LoadArbitrator& operator=(const LoadArbitrator&) = delete;

    // Reporting the local load
    void SendProgress(float progress, uint32_t checksum);
    void SetLocalLoadingDone(uint32_t checksum);
    // Repeats the local completion when 2 whole seconds have passed since the last one.
    void ResendDone();

    // A "GOBJ" message from `senderStation`. Refused (false) when it is short, of another
    // kind, names a user other than the sender's, or carries a progress that is not finite.
    bool OnMessage(uint64_t senderStation, const std::vector<uint8_t>& payload);
    // The session's network listener: the message events of the channel "GOBJ".
    void OnNetworkEvent(const Net::Event& event);

    // Queries
    bool IsWaitingForOthers();
    bool GetProgress(uint64_t userId, float& progress);
    // True when two members reported different non-zero data checksums.
    bool HasChecksumMismatch() const;
    const std::vector<LoadProgressEntry>& GetEntries() const { return m_entries; }
    uint32_t GetLocalChecksum() const { return m_localChecksum; }

    // The message format
    static std::vector<uint8_t> WriteMessage(const LoadProgressEntry& entry);
    // False unless all 20 bytes are present and the kind is load progress.
    static bool ReadMessage(const std::vector<uint8_t>& payload, LoadProgressEntry& entry);

private:
    void UpdateLoadProgress(const LoadProgressEntry& entry);
    void DropMissing();
    LoadProgressEntry* FindEntry(uint64_t userId);

    std::unique_ptr<Network> m_ownedNetwork;
    Network& m_network;
    std::vector<LoadProgressEntry> m_entries;  // in order of first report
    uint32_t m_localChecksum = 0;
    int64_t m_lastDoneTime = 0;
    uint32_t m_lastProgressSent = 0;
    bool m_progressSent = false;
};
