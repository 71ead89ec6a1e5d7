#pragma once

// The set-up of a network match over the match stack of the network manager: this machine
// hosts a match (through a lobby of the online service, or on the local network without one)
// or joins one (by its name in the online list or the local-network list, or by its address
// "lan://127.0.0.1:PORT"); its player asks the host for a team and race and is ready; the host
// then hands every machine the start record on the channel "MSTA" before the first frame.
//
// The channel "MSTA" (reliable and sequenced), every field little-endian:
//   type 1, start (host to every station): u32 record version (1), u32 random seed, i32 the
//           change number of the description the match starts with.
//   type 2, have-start (station to host): i32 the change number of the description it holds.
// A start counts only from the station the session names as host and only once; a
// have-start only from a station of the description. Any body that does not read whole
// changes nothing.
//
// The host gives its slots the teams in turn; a player's team is the slot it asks for. The host
// is ready when every station of the description holds the record and the
// description it names; a joiner when it holds both itself. The match's description (map,
// options, slots with their players, teams, races and ready flags) reaches every machine
// through the match core. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"

namespace Net
{
class AccountInterface;
class AdvertisementInfo;
class AdvertisementInternal;
class Event;
class MatchInfo;
class MatchInternal;
class MessageInternal;
}  // namespace Net

class NetworkMatchSetup : public Net::MessageListener, public Net::AdvertisementListener
{
public:
    static constexpr uint32_t kChannel = Net::kStartChannel;
    static constexpr uint32_t kTypeStart = 1;
    static constexpr uint32_t kTypeHaveStart = 2;
    static constexpr uint32_t kRecordVersion = 1;
    // A hosted match's slots take the teams in turn: 0, 1, 0, 1...
    static constexpr size_t kTeams = 2;
    // While looking for a match by name, the online list is asked for again this often.
    static constexpr int64_t kRefreshSeconds = 3;
    // A player asks this often at most for a slot of its team (a slot taken first is refused).
    static constexpr int32_t kMaxSlotAsks = 8;

    // The objects a set-up works with (not owned); all of them must be there.
    struct Stack
    {
        Net::AdvertisementInternal* advertisement = nullptr;
        Net::MatchInternal* match = nullptr;
        Net::MessageInternal* messages = nullptr;
        const Net::AccountInterface* account = nullptr;
        // Moves the local-network socket to a host's port (empty: the socket stays).
        std::function<bool(uint16_t port, std::string& error)> movePort;
        // Gives the account a user of this machine for a local-network match without a
        // login (empty: the account has one already).
        std::function<void()> useLocalNetworkUser;
        bool IsComplete() const;
    };
    // The network manager's stack (incomplete when it has none), or the one a test set.
    static Stack ProgramStack();
    // The program's user for a local-network match without a login: its id is derived from
    // the station's own address (unique among the programs of a network), its name the player
    // profile's.
    static void UseProgramLocalNetworkUser();
    // A set-up script's name for the player: the program's local-network user goes by it (a
    // logged-in user keeps its persona). It reaches the host with the join, so it must come
    // before the join is sent (scripts name the player as they host or join).
    static void NameProgramLocalNetworkUser(const std::u16string& name);
    static void SetProgramStackForTests(const Stack* stack);

    // The program's set-up: made by the set-up scripts, stepped every frame (Step), gone with
    // the application's devices. Install refuses (false, `setup` dropped) while one is there.
    static NetworkMatchSetup* Instance();
    static bool Install(std::unique_ptr<NetworkMatchSetup> setup);
    static void Remove();
    static void Step();
    // Moves the program's local-network socket to `port`, where its joiners look (the local
    // setting "netport"); false when the port cannot be had.
    static bool MoveProgramPort(uint16_t port, std::string& error);
    // The stack's port move: true without one.
    static bool MovePort(const Stack& stack, uint16_t port, std::string& error);
    // Sends a body on a channel of the stack's match session to one station (1 to 0xFFFF) in
    // the channel's delivery mode; false without a session, or when not sent.
    static bool SendOnChannel(const Stack& stack, uint32_t channel, uint64_t station,
                              const std::vector<uint8_t>& body);

    struct StartRecord
    {
        uint32_t randomSeed = 0;
        int32_t changeNumber = 0;
        bool operator==(const StartRecord&) const = default;
    };
    static std::vector<uint8_t> EncodeStart(const StartRecord& record);
    static std::vector<uint8_t> EncodeHaveStart(int32_t changeNumber);
    // "127.0.0.1:PORT", "localhost:PORT" or "lan://127.0.0.1:PORT" as the url of a match on the
    // local network; false for anything else.
    static bool ToLocalNetworkUrl(const std::string& address, std::string& url);

    explicit NetworkMatchSetup(const Stack& stack);
    ~NetworkMatchSetup() override;
    NetworkMatchSetup(const NetworkMatchSetup&) = delete;
    NetworkMatchSetup& operator=(const NetworkMatchSetup&) = delete;

    // Starting: each answers false, with `error`, when this set-up hosts or joins already. An
    // online host starts once the user is logged in.
    bool Host(bool online, const std::u16string& sessionName, const std::u16string& mapName,
              uint32_t maxPlayers, std::string& error);
    // Joins the first match of that name the list shows (looked for on every Update until
    // found or failed). JoinAddress also ends such a search.
    bool JoinByName(const std::u16string& sessionName, bool online, std::string& error);
    bool JoinAddress(const std::string& address, std::string& error);
    // Joins a match picked from a list (the game list's row): online through its lobby, else
    // on the local network under the program's local-network user.
    bool JoinAdvertisement(const Net::AdvertisementInfo& advertisement, bool online,
                           std::string& error);
    // A match this machine is in already (one joined by invitation, or one the quick match
    // hosted or joined); a host gives its slots the teams in turn.
    bool Adopt(std::string& error);
    // Follows the join someone else starts on this stack (the invitation of a lobby named on
    // the command line): the set-up adopts it once it is under way, and fails when no join
    // has started within `waitSeconds`.
    bool AwaitJoin(int64_t waitSeconds, std::string& error);

    // The advertisement service's host and join results (a test's stack hands them on).
    void OnAdvertisement(const Net::Event& event);
    // Net::AdvertisementListener: the program's events.
    void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override;
    // Net::MessageListener: the channel "MSTA" of this stack's session.
    void OnMessageEvent(const Net::MessageEvent& event) override;
    // One pass: looks for the named match, sends what the local player asked for once seated.
    void Update();

    bool IsHost() const { return m_hosting; }
    // The match's description (null before there is one).
    const Net::MatchInfo* GetDescription() const { return Description(); }
    bool HasFailed() const { return !m_failure.empty(); }
    const std::string& GetFailure() const { return m_failure; }
    // The local player holds a slot of the description.
    bool IsSeated() const;
    // The other machines of the description.
    size_t GetClientCount() const;
    uint64_t GetLocalUser() const;

    // The local player's choices (255: none); sent to the host once seated, with ready. A team
    // is had by moving to a free slot of it; without one the player keeps its slot. A race
    // comes with its first hero.
    void SetLocalPlayer(uint8_t teamID, uint8_t raceID);
    // Host: hands the record to every station as soon as every player is ready. False when
    // not hosting, started already, or not connected.
    bool Start(uint32_t randomSeed);
    bool IsStarted() const { return m_hasRecord; }
    const StartRecord* GetRecord() const { return m_hasRecord ? &m_record : nullptr; }
    bool IsReady() const;

    // Messages of the channel from `sender`, as the listener hands them on (tests, fuzzing).
    void OnMessage(uint64_t sender, const std::vector<uint8_t>& body);

private:
    enum class Mode
    {
        kIdle,
        kSeeking,   // looking for the named match in a list
        kAwaiting,  // waiting for a join started elsewhere
        kJoining,
        kInMatch,
    };

    const Net::MatchInfo* Description() const;
    void StartPendingHost();
    bool EveryPlayerReady() const;
    void SendPendingStart();
    void AssignSlotTeams();
    // The local player's seat lacks its race, or is not of its team while that team has a
    // free slot (and the player has not asked kMaxSlotAsks times already).
    bool LacksChoice(int32_t seat) const;
    bool SendTo(uint64_t station, const std::vector<uint8_t>& body) const;
    // The slot the local player holds, or -1.
    int32_t SeatOfLocalPlayer() const;
    bool HoldsDescription(int32_t changeNumber) const;
    bool BeginJoin(std::string& error);
    // Takes on the join or match the stack is in already; false when it is in neither.
    bool FollowMatchUnderWay();
    void SetFailure(std::string failure);
    void SendHaveStart();

    Stack m_stack;
    bool m_ownsChannel = false;
    Mode m_mode = Mode::kIdle;
    bool m_hosting = false;
    bool m_online = false;
    struct HostRequest
    {
        uint32_t serviceType = 0;
        std::u16string sessionName;
        std::u16string mapName;
        uint32_t maxPlayers = 0;
    };
    HostRequest m_host;
    bool m_hostPending = false;  // online: waits for the user's login
    std::u16string m_wantedName;
    int64_t m_lastRefreshSeconds = 0;
    int64_t m_awaitUntilSeconds = 0;
    bool m_lobbyTold = false;  // online host: the lobby's id is traced once it is written
    std::string m_failure;

    bool m_hasChoice = false;
    bool m_sentChoice = false;
    int32_t m_askedAtChange = 0;  // the description's change number when last asked
    int32_t m_askCount = 0;
    int64_t m_askedAtSeconds = 0;
    bool m_sentReady = false;
    int32_t m_readyAtChange = 0;  // the description's change number when ready was last sent
    uint8_t m_teamID = 255;
    uint8_t m_raceID = 255;

    bool m_startPending = false;  // host: started, waiting for every player to be ready
    bool m_hasRecord = false;
    bool m_sentHave = false;
    StartRecord m_record;
    std::set<uint64_t> m_holders;  // host: the stations that hold the record
};
