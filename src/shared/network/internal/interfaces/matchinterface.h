#pragma once

// The network manager's match as the program uses it: the description every machine of a
// network match shares, its stations and players, the host's setters (each a no-op on a
// machine that is not the host), slot requests and swaps, and the connection's state. The
// host distributes every change; the others apply it and acknowledge it.
//
// Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/ratingrecord.h"
#include "shared/network/core/sessionstats.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace Net
{
class MoveSlotBehavior;

// The game's delegates around a joiner's custom bytes.
// Validate: (custom bytes, custom value, peer id, peer flags, built-in verdict) -> admit.
using ValidateCustomDataDelegate =
    std::function<bool(const std::vector<uint8_t>& customData, uint32_t customValue,
                       uint64_t peerId, uint32_t peerFlags, bool builtInVerdict)>;
// Create: fills the local machine's custom bytes and value for its join data.
using CreateCustomDataDelegate =
    std::function<void(std::vector<uint8_t>& customData, uint32_t& customValue)>;
// Peer: a peer's custom bytes when it was added (0) or removed (1).
using PeerCustomDataDelegate =
    std::function<void(const std::vector<uint8_t>& customData, uint32_t removed)>;

class MatchInterface
{
public:
    // Match states of the description.
    static constexpr int32_t kStateSetup = 0;
    static constexpr int32_t kStateInGame = 1;
    static constexpr int32_t kStateReset = 2;

    virtual ~MatchInterface() = default;

    // Reading the match
    // The description, or null when not in a match.
    virtual const MatchInfo* GetMatchInfo() const = 0;
    // Resets out; false without a description, else the description with fresh slot pings.
    virtual bool CopyMatchInfo(MatchInfo& out) const = 0;
    // Shorthand the program's readers use.
    bool GetMatchInfo(MatchInfo& out) const { return CopyMatchInfo(out); }
    virtual uint32_t GetPlayerCount() const = 0;
    // Every player of every station, in station order.
    virtual void GetPlayers(std::vector<MatchPlayerInfo>& out) const = 0;
    virtual bool GetPlayer(uint64_t userID, MatchPlayerInfo& out) const = 0;
    virtual bool GetStation(uint64_t stationID, StationInfo& out) const = 0;
    virtual bool GetStationOfPlayer(uint64_t userID, StationInfo& out) const = 0;
    virtual bool GetLocalStation(StationInfo& out) const = 0;

    // Older readers of the program: the local station, the station of a user, the players.
    virtual bool GetLocalPeer(StationInfo& out) const { return GetLocalStation(out); }
    virtual bool GetPeerInfo(uint64_t userID, StationInfo& out) const
    {
        return GetStationOfPlayer(userID, out);
    }
    virtual bool GetMembers(std::vector<MatchPlayerInfo>& out) const
    {
        GetPlayers(out);
        return !out.empty();
    }

    // Requests to the host (the host handles its own at once)
    // teamID, factionID, raceID 255: no preference; slot -1: none.
    virtual void RequestSlot(uint64_t userID, int32_t slot, uint8_t teamID, uint8_t factionID,
                             uint8_t raceID, const std::vector<uint8_t>& metaData) = 0;
    virtual void SetPlayerReady(uint64_t userID, bool ready) = 0;
    // Reply 1 accepts a swap request, anything else rejects it.
    virtual void ReplySwapSlot(uint32_t requestID, uint32_t reply) = 0;
    virtual void ReplySwapSlotEx(uint32_t requestID, uint32_t reply, uint8_t teamID,
                                 uint8_t factionID, uint8_t raceID,
                                 const std::vector<uint8_t>& metaData) = 0;
    virtual void ReportTimePerFrame(uint16_t frameMS) = 0;

    // Host-only setters
    virtual void SetMapName(const std::u16string& mapName) = 0;
    virtual void SetHostSetting(uint32_t setting) = 0;
    virtual void SetOptions(const std::string& options) = 0;
    virtual void SetMaxPlayers(uint32_t count) = 0;
    // Returns the slot's resulting status (1 without a description or for a slot out of
    // range). teamID, factionID, raceID 255 leave those; null metaData leaves it.
    virtual int32_t SetSlot(int32_t slot, int32_t status, uint8_t teamID, uint8_t factionID,
                            uint8_t raceID, uint8_t raceStat1, const std::vector<uint8_t>* metaData,
                            bool setFlag, bool flag) = 0;
    virtual bool SwapSlots(int32_t first, int32_t second) = 0;
    // Takes ownership; the same object again is kept.
    virtual void SetMoveSlotBehavior(MoveSlotBehavior* behavior) = 0;
    virtual void SetConnectionCallbacks(ValidateCustomDataDelegate validate,
                                        CreateCustomDataDelegate create) = 0;
    virtual void SetPeerCustomDataCallback(PeerCustomDataDelegate peerData) = 0;
    // Removes another station from the match; every machine records the kick code.
    virtual void KickStation(uint64_t stationID, uint32_t kickCode, const std::string& text) = 0;
    virtual void DisconnectAsync() = 0;
    // Back from the game to the match set-up; false without a description.
    virtual bool ReturnToSetup() = 0;
    virtual void SetMatchState(int32_t state) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetJoinable(bool joinable) = 0;

    // The connection
    virtual bool IsIdle() const = 0;
    virtual bool IsConnecting() const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsDisconnecting() const = 0;
    virtual bool IsHost() const = 0;
    // Why the last peer left: 1 timed out, 2 refused, 3 kicked, 0 other; true when non-zero.
    virtual bool GetLastDisconnectReason(int32_t& code) const = 0;

    // The rating change the player of a match slot would get for losing the ranked match
    // about to start; false when the service has no automatch tuning (the default).
    virtual bool GetRatingChageForLosing(int32_t slotIndex, float& change) const
    {
        static_cast<void>(slotIndex);
        static_cast<void>(change);
        return false;
    }

    // The end of an online match: each player's statistics and the match result go to the
    // platform's match service, which rates the players and stores the local user's rating.
    // A statistics record of the player (user id in two 32-bit halves) on a team with the
    // team's result value (higher is better), owned by the caller; null when the service
    // keeps none.
    virtual OwnedSessionStats CreateSessionStats(uint32_t userHigh, uint32_t userLow,
                                                 int32_t teamID, int32_t resultValue)
    {
        static_cast<void>(userHigh);
        static_cast<void>(userLow);
        static_cast<void>(teamID);
        static_cast<void>(resultValue);
        return nullptr;
    }
    // Queues the rating report of a local user's statistics (the record is used up on every
    // path); true when the job was queued. `newRating` receives the rating the report stores.
    virtual bool SubmitSessionStats(int32_t localUserIndex, OwnedSessionStats stats, int32_t value,
                                    RatingRecord* newRating = nullptr)
    {
        static_cast<void>(localUserIndex);
        static_cast<void>(value);
        static_cast<void>(newRating);
        stats.reset();
        return false;
    }
    // Queues the results report of the match; true when queued.
    virtual bool ReportMatchResults(int32_t localUserIndex, int32_t value)
    {
        static_cast<void>(localUserIndex);
        static_cast<void>(value);
        return false;
    }
    // The team's chance against the strongest other team of the match.
    virtual bool GetWinProbability(int32_t teamID, float& probability) const
    {
        static_cast<void>(teamID);
        static_cast<void>(probability);
        return false;
    }

    // Slot updates of the host the game's set-up uses
    // Publishes the race and hero drawn for a slot whose player chose a random race.
    virtual void SetSlotRandomRaceAndHero(int32_t slotIndex, uint8_t raceID, uint8_t factionID) = 0;
    // Clears a slot's race, hero and colour (255 each).
    virtual void ResetSlot(int32_t slotIndex) = 0;

    // The host's removal of another member (a kick, or a member let go), with a reason text
    // for the record; false when this machine may not or the station is no other member.
    virtual bool KickMember(uint64_t station, std::string_view reason)
    {
        static_cast<void>(station);
        static_cast<void>(reason);
        return false;
    }
    // A chat line over the match's session from the first local user, to the station of one
    // player or to every other station; nothing by default.
    virtual void SendChatToPlayer(uint64_t userID, uint8_t flag, const std::u16string& text)
    {
        static_cast<void>(userID);
        static_cast<void>(flag);
        static_cast<void>(text);
    }
    virtual void SendChatToAll(uint8_t flag, const std::u16string& text)
    {
        static_cast<void>(flag);
        static_cast<void>(text);
    }
};
}  // namespace Net
