#pragma once

// The messages of the "SYNC" channel. Every body starts with its 32-bit type; integers are
// little-endian and a station is its low then its high 32-bit word (MessageBuffer). Readers
// check every field against the bytes left and refuse a short body or a byte count above
// kMaxCommandBytes; "who sent this" is always the transport's sender, handed in by the caller,
// never a station named in the body.

#include <cstdint>
#include <vector>

#include "game/game/src/gameobj/sync/synchronizationinterface.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/session/networkmessage.h"

using Net::kSyncChannel;

class SynchronizationStrategyMessage : public Net::NetworkMessage
{
public:
    enum Type : uint32_t
    {
        kConsolidationVote = 0,
        kConsolidationSyncCmd = 1,
        kSyncCmd = 2,
        kPause = 3,
        kKick = 4,
        kQuitSession = 5,
        kLagComplaint = 6,
    };
    static constexpr uint32_t kMaxCommandBytes = 65535;
    static constexpr uint32_t kMaxItems = 65535;

    // A consolidation vote: the departed station and the last frame of it the voter holds.
    struct ConsolidationVote
    {
        uint64_t usi = 0;
        uint32_t frameNo = 0;
    };

    struct LagComplaint
    {
        uint64_t reporter = 0;  // the sender of the message
        uint64_t lagging = 0;
        uint32_t threshold = 0;
    };

    SynchronizationStrategyMessage() = default;
    explicit SynchronizationStrategyMessage(const std::vector<uint8_t>& body) : NetworkMessage(body)
    {
    }

    uint32_t GetChannel() const override { return kSyncChannel; }
    // The low byte of the type; -1 for an empty body.
    int32_t GetTypeByte() const;

    // Building. A sync command carries the bytes of its first item (a count of 0 without
    // one); false when they exceed kMaxCommandBytes, since a receiver must never get less
    // than the sender executes.
    bool WriteSyncCmd(const SyncCommand& command);
    void WritePause(bool paused);
    void WriteKick(uint32_t frame);
    void WriteQuitSession(uint32_t lastFrame);
    void WriteLagComplaint(uint64_t reporter, uint64_t lagging, uint32_t threshold);
    void WriteConsolidationVote(uint64_t usi, uint32_t frameNo);
    // One of the departed station's frames with all its items; false when it has more items
    // or bytes than a message holds.
    bool WriteConsolidationSyncCmd(uint64_t station, const SyncCommand& command);

    // Reading; false, the output untouched, unless the whole body of that type is there.
    // A sync command comes back with one item of station 0.
    bool ReadSyncCmd(SyncCommand& command) const;
    bool ReadPause(bool& paused) const;
    bool ReadKick(uint32_t& frame) const;
    bool ReadQuitSession(uint32_t& lastFrame) const;
    bool ReadLagComplaint(uint64_t sender, LagComplaint& complaint) const;
    bool ReadConsolidationVote(ConsolidationVote& vote) const;
    bool ReadConsolidationSyncCmd(uint64_t& station, SyncCommand& command) const;
};
