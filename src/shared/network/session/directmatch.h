#pragma once

// A match between machines that reach each other directly over ENet on 127.0.0.1, set up
// without a lobby service: one machine hosts (listens on a known port), the others join it by
// address. Until the match starts the set-up runs over the transport's "SMSG" channel:
//
//   type 16, player (joiner to host): u32 listening port, wide name, wide race name, i32 team
//            (-1: the host chooses), bool ready. Sent when the link to the host comes up and
//            again whenever the joiner's player changes.
//   type 17, match (host to every joiner): the online match (OnlineMatchRecord below).
//   type 18, linked (joiner to host): the joiner has a link to every other member.
//
// Fields are little-endian, a u64 is its low word then its high word, a wide string a u32
// count of UTF-16 units then the units, a list a u32 count then its elements. Every reader
// checks each field against the bytes left and its limits and refuses the whole message
// otherwise. Who sent a message is always the transport's station of the link, never a
// field; a joiner takes the match only from the host it connected to.
//
// When the match record is complete and every member is linked, MakeSession hands the
// transport and the members to a NetworkSession; from then on Update pumps that session.
// Main thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/transport/stationlink.h"

namespace Net
{
class ENetTransport;
class NetworkSession;

// A member of the match as the host announces it.
struct OnlineMember
{
    uint64_t userID = 0;
    uint64_t stationID = 0;
    uint16_t port = 0;  // its listening port on 127.0.0.1
    std::u16string name;
};

// What the host hands to every joiner: the online match and the seed of its random stream.
struct OnlineMatchRecord
{
    uint32_t randomSeed = 0;
    MatchInfo info;  // map name, options, slots; the stations come from `members`
    std::vector<OnlineMember> members;
};

// A joiner as the host sees it.
struct JoinedPlayer
{
    uint64_t stationID = 0;
    uint16_t port = 0;
    std::u16string name;
    std::u16string raceName;
    int32_t team = -1;
    bool ready = false;
    bool linked = false;  // linked with every other member
};

class DirectMatch
{
public:
    static constexpr uint32_t kChannel = kSetupChannel;
    static constexpr uint32_t kTypePlayer = 16;
    static constexpr uint32_t kTypeMatch = 17;
    static constexpr uint32_t kTypeLinked = 18;
    static constexpr size_t kMaxMembers = 8;
    static constexpr size_t kMaxSlots = 16;
    static constexpr size_t kMaxOptions = 64;
    static constexpr size_t kMaxNameUnits = 260;
    static constexpr uint64_t kHostStation = 1;
    static constexpr int32_t kDefaultWaitSeconds = 30;

    // The program's direct match, or null.
    static DirectMatch* Instance();
    // Makes `match` the program's, pumped at the end of every network manager Update; false (the
    // match dropped) when one is installed already.
    static bool Install(std::unique_ptr<DirectMatch> match);
    // Leaves and destroys the program's direct match, if any.
    static void Remove();

    // Null (with `error` set) when no ENet host can be made on that port.
    static std::unique_ptr<DirectMatch> Host(uint16_t port, std::string& error);
    // `address` is "ip:port" with the ip 127.0.0.1 or "localhost"; null with `error` set when
    // the address is not one or no link can be started.
    // A joiner that has no link to the host after `waitSeconds` fails.
    static std::unique_ptr<DirectMatch> Join(const std::string& address, std::string& error,
                                             int32_t waitSeconds = kDefaultWaitSeconds);
    ~DirectMatch();
    DirectMatch(const DirectMatch&) = delete;
    DirectMatch& operator=(const DirectMatch&) = delete;

    // One pass: the set-up messages while setting up, the session's Pump once it exists.
    void Update();

    bool IsHost() const { return m_hosting; }
    // The set-up cannot complete: no answer from the host in time, or a member's link was lost
    // before the session started. GetFailure says why.
    bool HasFailed() const { return !m_failure.empty(); }
    const std::string& GetFailure() const { return m_failure; }
    uint64_t GetLocalStation() const;
    uint16_t GetPort() const;
    // Host: the joiners that introduced themselves. Joiner: the other members announced.
    size_t GetClientCount() const;
    const std::vector<JoinedPlayer>& GetJoiners() const { return m_joiners; }

    // The local player's choices; a joiner sends them to the host.
    void SetLocalPlayer(std::u16string name, std::u16string raceName, int32_t team);
    const JoinedPlayer& GetLocalPlayer() const { return m_local; }
    // Host: hands the record to every joiner (its members: the host and the joiners, in join
    // order). False (nothing sent) when already started or a joiner is not in the members.
    bool Start(const OnlineMatchRecord& record);
    bool IsStarted() const { return m_record.has_value(); }
    // Every member has the record and links with every other member.
    bool IsReady() const;
    const OnlineMatchRecord* GetRecord() const { return m_record ? &*m_record : nullptr; }

    // Once ready: the session over the transport with the members, installed as the
    // program's session and the network manager's match service. Null before that.
    NetworkSession* MakeSession();
    NetworkSession* GetSession() const { return m_session.get(); }

    // The set-up messages, for tests and the fuzz target. Decoders return false on any field
    // that does not fit.
    static std::vector<uint8_t> EncodePlayer(const JoinedPlayer& player);
    static bool DecodePlayer(const std::vector<uint8_t>& body, JoinedPlayer& out);
    static std::vector<uint8_t> EncodeMatch(const OnlineMatchRecord& record);
    static bool DecodeMatch(const std::vector<uint8_t>& body, OnlineMatchRecord& out);
    // Splits "ip:port"; false for anything but 127.0.0.1 or localhost and a port 1 to 65535.
    static bool ParseLoopbackAddress(const std::string& address, uint16_t& port);

private:
    DirectMatch(std::unique_ptr<ENetTransport> transport, bool hosting);
    void OnTransportEvent(const StationLinkEvent& event);
    void SetFailure(std::string failure);
    void OnHostMessage(uint64_t sender, const std::vector<uint8_t>& body);
    void OnJoinerMessage(uint64_t sender, const std::vector<uint8_t>& body);
    void SendPlayer();
    void LinkWithMembers();
    bool IsLinkedWithAll() const;
    JoinedPlayer* FindJoiner(uint64_t station);

    std::unique_ptr<ENetTransport> m_transport;  // moved into m_session by MakeSession
    ENetTransport* m_enet = nullptr;
    bool m_hosting = false;
    uint64_t m_hostStation = 0;  // joiner: the station of the link to the host, 0 until up
    std::vector<uint64_t> m_linked;
    std::vector<JoinedPlayer> m_joiners;  // host only, in join order
    JoinedPlayer m_local;
    std::optional<OnlineMatchRecord> m_record;
    bool m_sentLinked = false;
    std::chrono::steady_clock::time_point m_joinDeadline;  // joiner: the host must answer by then
    std::string m_failure;
    std::unique_ptr<NetworkSession> m_session;
    // Messages of the match's own channels that came before the session; it takes them.
    std::vector<StationLinkEvent> m_early;
};
}  // namespace Net
