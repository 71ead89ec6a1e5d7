#pragma once

// The join data a machine hands the match host with its join request, and the host's checks of
// it: the password, the build and data set, whether the match takes joiners, one player per
// machine, a player not seated yet, and a seat for him (or the seats of the group he leads).
// The join data names the machine by its user's persona name, never by the computer's host
// name. Main thread (the host's checks also run under the session lock).

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"

namespace Net
{
// Why the host refuses a joining machine; the joiner reports the code as its join result.
struct JoinRefusal
{
    static constexpr int32_t kDevMode = 101;
    static constexpr int32_t kModName = 102;
    static constexpr int32_t kModVersion = 103;
    static constexpr int32_t kAppBinaryCRC = 104;
    static constexpr int32_t kModDllFile = 105;
    static constexpr int32_t kModDllCRC = 106;
    static constexpr int32_t kDataCRC = 107;
    static constexpr int32_t kMultiplePlayers = 108;
    static constexpr int32_t kNoSlot = 109;
    static constexpr int32_t kPlayerInGame = 110;
    static constexpr int32_t kNotJoinable = 112;      // a wrong password too
    static constexpr int32_t kAppVerification = 113;  // the game's verdict, or unreadable data

    void Clear() { *this = JoinRefusal(); }
    bool operator==(const JoinRefusal&) const = default;

    int32_t code = 0;
    std::string text;
};

class JoinValidation
{
public:
    // The join data's bytes; false when a field does not fit its limits.
    static bool Encode(const PeerAddInfo& info, std::vector<uint8_t>& bytes);
    // Reads the join data with the bounded reader. False when a field fails or bytes are left
    // over, or when a player carries no user id; `out` is then reset.
    static bool Decode(const std::vector<uint8_t>& bytes, PeerAddInfo& out);
    // The refusal of join data that cannot be read.
    static JoinRefusal Unreadable();

    // The local machine's station for its join data: the station id, the build and one player
    // per local user. The machine is named by the first user's persona name (empty without
    // users).
    static StationInfo BuildLocalStation(const std::vector<ProfileInfo>& localUsers,
                                         uint64_t stationID, const StringTriple& compatibility);

    // The build checks in their order (isDevMode, modName, modVersion, appBinaryCRC,
    // modDllFile, modDllCRC, dataCRC): the first field that differs fills the refusal.
    static bool CheckBuild(const StringTriple& joiner, const StringTriple& host,
                           JoinRefusal& refusal);
    // The host's checks in their order; the first failure fills the refusal and answers false.
    // A group leader who passes holds one seat per member of his group in `match`.
    static bool CheckOnHost(const PeerAddInfo& join, MatchInfo& match, JoinRefusal& refusal);
};
}  // namespace Net
