/*
 * Takes a network game from hosting or joining to a start that the stations agree on. The mode
 * leaves idle for seeking, awaiting or joining and ends in the match, moved on by Update and by
 * advertisement events. In the match, Update asks the host for the chosen slot and then reports
 * the player ready. Once the players are ready the host sends a start record naming a description;
 * a client answers when it holds that description, and IsReady on the host waits for those
 * answers. Calls that begin something return before it is finished, and later trouble goes to
 * SetFailure.
 */
#include "game/game/src/app/networkmatchsetup.h"

#include <memory>
#include <string_view>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchslots.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionmanagerimpl.h"
#include "shared/network/steam/steamtransport.h"

namespace
{
constexpr std::string_view kLanPrefix = "lan://";

// Takes one to five decimal digits worth 1 to 65535 and writes out only on success. "65535"
// passes, "65536" and "0" do not, and "00080" gives 80. The length limit keeps the sum at 99999 or
// less, so it cannot overflow.
bool ParsePort(std::string_view text, uint16_t& out)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos)
    {
        return false;
    }
    uint32_t value = 0;
    for (const char c : text)
    {
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 0xFFFF)
    {
        return false;
    }
    out = static_cast<uint16_t>(value);
    return true;
}
}  // namespace

namespace
{
std::unique_ptr<NetworkMatchSetup>& ProgramSetup()
{
    // Owns the one setup of the program; Instance hands out a plain pointer that is good only
    // until Remove.
    static std::unique_ptr<NetworkMatchSetup> setup;
    return setup;
}
}  // namespace

NetworkMatchSetup* NetworkMatchSetup::Instance()
{
    return ProgramSetup().get();
}

// The first setup stays: a second one is refused and destroyed with the parameter, so replacing it
// takes a Remove first.
bool NetworkMatchSetup::Install(std::unique_ptr<NetworkMatchSetup> setup)
{
    if (ProgramSetup() != nullptr || setup == nullptr)
    {
        return false;
    }
    ProgramSetup() = std::move(setup);
    return true;
}

void NetworkMatchSetup::Remove()
{
    ProgramSetup().reset();
}

void NetworkMatchSetup::Step()
{
    if (ProgramSetup() != nullptr)
    {
        ProgramSetup()->Update();
    }
}

// Walks from the manager to the session manager and on to its transport. A missing link, or an
// object of another concrete type, leaves a null pointer and ends in the first error; error is
// untouched on success.
bool NetworkMatchSetup::MoveProgramPort(uint16_t port, std::string& error)
{
    Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
    auto* sessions = manager != nullptr
                         ? dynamic_cast<Net::SessionManagerImpl*>(manager->GetSessionManager())
                         : nullptr;
    auto* transport = sessions != nullptr
                          ? dynamic_cast<Net::SteamTransport*>(sessions->GetTransport())
                          : nullptr;
    if (transport == nullptr)
    {
        error = "no local network";
        return false;
    }
    if (!transport->MoveLocalSocket(port))
    {
        error = "unable to host at port " + std::to_string(port);
        return false;
    }
    return true;
}

// Gives this machine a user without a login. An account that has such a user already keeps it, so
// the hosting and joining calls can each run this without changing the ID.
void NetworkMatchSetup::UseProgramLocalNetworkUser()
{
    Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
    Net::AccountInternal* account = manager != nullptr ? manager->GetAccount() : nullptr;
    auto* sessions = manager != nullptr
                         ? dynamic_cast<Net::SessionManagerImpl*>(manager->GetSessionManager())
                         : nullptr;
    const Net::Transport* transport = sessions != nullptr ? sessions->GetTransport() : nullptr;
    const Net::Address* local = transport != nullptr ? transport->GetLocalLanAddress() : nullptr;
    if (account == nullptr || local == nullptr || account->HasLocalNetworkUser())
    {
        return;
    }
    // FNV-1a of the address text: the address and port of the station's socket.
    uint64_t userID = 14695981039346656037ull;
    for (const char c : local->ToString())
    {
        // The XOR comes before the multiplication, as FNV-1a demands, and the product wraps modulo
        // 2^64. The cast keeps a negative char from being sign-extended into the upper bits.
        userID = (userID ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    }
    // User ID 0 means "nobody" here, both in GetLocalUser and in a free slot, so a hash of 0
    // becomes 1.
    userID = userID != 0 ? userID : 1;
    // The persona is the player profile's name.
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    const PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    std::u16string name = profile != nullptr ? profile->GetName() : std::u16string();
    if (name.empty())
    {
        name = u"Player";
    }
    dbTracef("NET -- local-network user %llu '%s' (no login)",
             static_cast<unsigned long long>(userID), base::Utf16ToUtf8(name).c_str());
    account->UseLocalNetworkUser(userID, name);
}

// Only an existing local-network user is renamed; an empty name is ignored, so the earlier name
// stays.
void NetworkMatchSetup::NameProgramLocalNetworkUser(const std::u16string& name)
{
    Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
    if (Net::AccountInternal* account = manager != nullptr ? manager->GetAccount() : nullptr)
    {
        if (account->HasLocalNetworkUser() && !name.empty())
        {
            dbTracef("NET -- the local-network user goes by '%s'", base::Utf16ToUtf8(name).c_str());
            account->RenameLocalNetworkUser(name);
        }
    }
}

bool NetworkMatchSetup::Stack::IsComplete() const
{
    return advertisement != nullptr && match != nullptr && messages != nullptr &&
           account != nullptr;
}

namespace
{
// The pointer is borrowed: ProgramStack copies from it at each call, so the stack must live until
// the pointer is set back to null.
const NetworkMatchSetup::Stack*& TestStack()
{
    static const NetworkMatchSetup::Stack* stack = nullptr;
    return stack;
}
}  // namespace

void NetworkMatchSetup::SetProgramStackForTests(const Stack* stack)
{
    TestStack() = stack;
}

// A stack without a movePort function has nothing to move, which counts as success.
bool NetworkMatchSetup::MovePort(const Stack& stack, uint16_t port, std::string& error)
{
    return !stack.movePort || stack.movePort(port, error);
}

NetworkMatchSetup::Stack NetworkMatchSetup::ProgramStack()
{
    if (TestStack() != nullptr)
    {
        return *TestStack();
    }
    Stack stack;
    stack.movePort = &MoveProgramPort;
    stack.useLocalNetworkUser = &UseProgramLocalNetworkUser;
    if (Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get())
    {
        stack.advertisement = manager->GetAdvertisement();
        stack.match = manager->GetMatch();
        stack.messages = manager->GetMessage();
        // The account is the one the advertisement uses; without an advertisement it stays null,
        // and IsComplete then fails.
        stack.account =
            stack.advertisement != nullptr ? stack.advertisement->GetAccount() : nullptr;
    }
    return stack;
}

// OnMessage reads these four fields in the same order and refuses leftover bytes, so a change to
// the layout has to be made in both places. The version lets a receiver turn down a record of
// another layout.
std::vector<uint8_t> NetworkMatchSetup::EncodeStart(const StartRecord& record)
{
    MessageBuffer out;
    out.WriteUInt32(kTypeStart);
    out.WriteUInt32(kRecordVersion);
    out.WriteUInt32(record.randomSeed);
    out.WriteInt32(record.changeNumber);
    return out.GetBytes();
}

std::vector<uint8_t> NetworkMatchSetup::EncodeHaveStart(int32_t changeNumber)
{
    MessageBuffer out;
    out.WriteUInt32(kTypeHaveStart);
    out.WriteInt32(changeNumber);
    return out.GetBytes();
}

bool NetworkMatchSetup::ToLocalNetworkUrl(const std::string& address, std::string& url)
{
    std::string_view text = address;
    if (text.substr(0, kLanPrefix.size()) == kLanPrefix)
    {
        text.remove_prefix(kLanPrefix.size());
    }
    const size_t colon = text.find(':');
    if (colon == text.npos)
    {
        return false;
    }
    const std::string_view host = text.substr(0, colon);
    uint16_t port = 0;
    // Everything after the first colon has to be the port, so a second colon or a trailing path
    // fails the digit check.
    if ((host != "127.0.0.1" && host != "localhost") || !ParsePort(text.substr(colon + 1), port))
    {
        return false;
    }
    url = std::string(kLanPrefix) + "127.0.0.1:" + std::to_string(port);
    return true;
}

NetworkMatchSetup::NetworkMatchSetup(const Stack& stack) : MessageListener(kChannel), m_stack(stack)
{
    if (m_stack.messages != nullptr && !m_stack.messages->HasChannel(kChannel))
    {
        // A channel that exists already is shared and left alone at the end. Only one made here is
        // destroyed by the destructor, which needs the messages object to be alive still.
        m_ownsChannel = m_stack.messages->CreateChannel(kChannel, true, true);
    }
}

NetworkMatchSetup::~NetworkMatchSetup()
{
    if (m_ownsChannel)
    {
        m_stack.messages->DestroyChannel(kChannel);
    }
}

// True means that the request was taken, not that a match exists: the result comes later as a
// HostEvent, or stays out while an online host has no logged-in user.
bool NetworkMatchSetup::Host(bool online, const std::u16string& sessionName,
                             const std::u16string& mapName, uint32_t maxPlayers, std::string& error)
{
    if (!m_stack.IsComplete())
    {
        error = "no network to host on";
        return false;
    }
    if (m_mode != Mode::kIdle)
    {
        error = "a network game is set up already";
        return false;
    }
    // Role and mode are set before the request goes out, because OnAdvertisement drops a HostEvent
    // that finds another mode or no hosting flag.
    m_hosting = true;
    m_online = online;
    m_mode = Mode::kJoining;
    const uint32_t serviceType = online ? Net::AdvertisementInfo::kServiceLobby
                                        : Net::AdvertisementInfo::kServiceLocalNetwork;
    dbTracef("NET -- hosting '%s' %s", base::Utf16ToUtf8(sessionName).c_str(),
             online ? "through a lobby" : "on the local network");
    m_host = {serviceType, sessionName, mapName, maxPlayers};
    // The local network has no login to wait for, so the user is made here, before the match is
    // asked for.
    if (!online && m_stack.useLocalNetworkUser)
    {
        m_stack.useLocalNetworkUser();
    }
    m_hostPending = true;
    StartPendingHost();
    return true;
}

void NetworkMatchSetup::StartPendingHost()
{
    // A lobby is made for the logged-in user: online, the host waits for the login.
    if (!m_hostPending || (m_online && GetLocalUser() == 0))
    {
        return;
    }
    // Update runs this at each pass; clearing the flag before the call lets the request go out
    // once only.
    m_hostPending = false;
    m_stack.advertisement->Host(m_host.serviceType, m_host.sessionName, m_host.mapName,
                                m_host.maxPlayers, -1, {});
}

// The common gate of the joining calls: it changes nothing but error, and any mode other than idle
// refuses, so one setup never follows two matches.
bool NetworkMatchSetup::BeginJoin(std::string& error)
{
    if (!m_stack.IsComplete())
    {
        error = "no network to join on";
        return false;
    }
    if (m_mode != Mode::kIdle)
    {
        error = "a network game is set up already";
        return false;
    }
    return true;
}

// True means that the search has begun. The Update at the end may find the match already, and then
// the join is asked for before this returns.
bool NetworkMatchSetup::JoinByName(const std::u16string& sessionName, bool online,
                                   std::string& error)
{
    if (!BeginJoin(error))
    {
        return false;
    }
    m_online = online;
    m_wantedName = sessionName;
    m_mode = Mode::kSeeking;
    if (!online && m_stack.useLocalNetworkUser)
    {
        m_stack.useLocalNetworkUser();
    }
    if (online)
    {
        m_stack.advertisement->RefreshAdvertisements();
        // Noting the time keeps the Update below from asking for the same list a second time.
        m_lastRefreshSeconds = Net::NetworkClock::CalendarNow();
    }
    Update();
    return true;
}

bool NetworkMatchSetup::JoinAdvertisement(const Net::AdvertisementInfo& advertisement, bool online,
                                          std::string& error)
{
    if (!BeginJoin(error))
    {
        return false;
    }
    m_online = online;
    if (!online && m_stack.useLocalNetworkUser)
    {
        m_stack.useLocalNetworkUser();
    }
    dbTracef("NET -- joining '%s' at %s", base::Utf16ToUtf8(advertisement.sessionName).c_str(),
             advertisement.url.c_str());
    // The mode comes first, since a JoinEvent is dropped in any mode but joining.
    m_mode = Mode::kJoining;
    m_stack.advertisement->Join(advertisement);
    return true;
}

bool NetworkMatchSetup::JoinAddress(const std::string& address, std::string& error)
{
    std::string url;
    if (!ToLocalNetworkUrl(address, url))
    {
        error = "not an address on this machine (" + address + ")";
        return false;
    }
    // An explicit address overrides a search by name. The address was checked before this, so a
    // bad one leaves the search running.
    if (m_mode == Mode::kSeeking)
    {
        m_mode = Mode::kIdle;  // the address decides
    }
    if (!BeginJoin(error))
    {
        return false;
    }
    Net::AdvertisementInfo advertisement;
    advertisement.url = url;
    advertisement.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    advertisement.matchID = 0;
    m_mode = Mode::kJoining;
    if (m_stack.useLocalNetworkUser)
    {
        m_stack.useLocalNetworkUser();
    }
    dbTracef("NET -- joining the match at %s", url.c_str());
    m_stack.advertisement->Join(advertisement);
    return true;
}

// Takes over a match that was set up elsewhere. FollowMatchUnderWay fills in the role and the
// mode; if it finds nothing, the setup stays idle and can be used again.
bool NetworkMatchSetup::Adopt(std::string& error)
{
    if (!BeginJoin(error))
    {
        return false;
    }
    if (!FollowMatchUnderWay())
    {
        error = "not in a network game";
        return false;
    }
    // A match hosted elsewhere (the quick match's) gives its slots no teams of ours yet, and
    // may have readied its players before they chose: each is ready again once it chose.
    if (m_hosting)
    {
        AssignSlotTeams();
        std::vector<Net::MatchPlayerInfo> players;
        m_stack.match->GetPlayers(players);
        for (const Net::MatchPlayerInfo& player : players)
        {
            if (player.slot.isReady)
            {
                m_stack.match->SetPlayerReady(player.userID, false);
            }
        }
    }
    return true;
}

// Answers false and changes nothing when there is neither a connection nor a running join. A
// connected match in which the local player has no seat yet still counts as joining.
bool NetworkMatchSetup::FollowMatchUnderWay()
{
    if (!m_stack.match->IsConnected() && !m_stack.advertisement->IsJoinRunning())
    {
        return false;
    }
    m_hosting = m_stack.match->IsHost();
    m_mode = m_stack.match->IsConnected() && IsSeated() ? Mode::kInMatch : Mode::kJoining;
    return true;
}

bool NetworkMatchSetup::AwaitJoin(int64_t waitSeconds, std::string& error)
{
    if (!BeginJoin(error))
    {
        return false;
    }
    m_online = true;
    m_mode = Mode::kAwaiting;
    dbTracef("NET -- waiting up to %lld s for the join under way",
             static_cast<long long>(waitSeconds));
    // The deadline has to be set before Update, which compares the clock with it in the same call.
    m_awaitUntilSeconds = Net::NetworkClock::CalendarNow() + waitSeconds;
    Update();
    return true;
}

// Only the first failure is kept and logged, so the cause is not covered by the errors that follow
// from it.
void NetworkMatchSetup::SetFailure(std::string failure)
{
    if (m_failure.empty())
    {
        dbTracef("NET -- the network game failed: %s", failure.c_str());
        m_failure = std::move(failure);
    }
}

void NetworkMatchSetup::OnAdvertisementEvent(const Net::AdvertisementEvent& event)
{
    OnAdvertisement(event);
}

// Results count only while joining; the same event arriving again once the match is reached has no
// effect.
void NetworkMatchSetup::OnAdvertisement(const Net::Event& event)
{
    if (m_mode != Mode::kJoining)
    {
        return;
    }
    if (const auto* join = dynamic_cast<const Net::JoinEvent*>(&event); join != nullptr)
    {
        // For a host the HostEvent decides, so a JoinEvent neither moves it into the match nor
        // fails it.
        if (m_hosting)
        {
            return;
        }
        if (join->result == Net::JoinEvent::R_Success)
        {
            m_mode = Mode::kInMatch;
        }
        else
        {
            SetFailure("unable to join (" + join->resultName + ")");
        }
    }
    else if (const auto* host = dynamic_cast<const Net::HostEvent*>(&event); host != nullptr)
    {
        if (!m_hosting)
        {
            return;
        }
        if (host->result == Net::HostEvent::R_Success)
        {
            m_mode = Mode::kInMatch;
            // Update looks for a slot by its team, so the teams are handed out as soon as the host
            // is in the match.
            AssignSlotTeams();
        }
        else
        {
            SetFailure("unable to host (result " + std::to_string(host->result) + ")");
        }
    }
}

// The stages run in order and fall through: a match that is followed in the awaiting stage can
// have its slot asked for in the same pass. SetLocalPlayer and an arriving start record call this
// too, so that they need not wait for the next step.
void NetworkMatchSetup::Update()
{
    StartPendingHost();
    // The order of the tests matters: FollowMatchUnderWay changes the mode as it answers, and the
    // clock is looked at only if it found nothing. A match that turns up in the last pass is
    // therefore still taken.
    if (m_mode == Mode::kAwaiting && !HasFailed() && !FollowMatchUnderWay() &&
        Net::NetworkClock::CalendarNow() > m_awaitUntilSeconds)
    {
        SetFailure("no match was joined in time");
    }
    if (m_mode == Mode::kSeeking && !HasFailed())
    {
        std::vector<Net::AdvertisementInfo> list;
        const int32_t kind = m_online ? Net::AdvertisementInterface::kListOnline
                                      : Net::AdvertisementInterface::kListLocalNetwork;
        // The online list is asked for again while the match is not in it (a lobby made after
        // the first listing).
        const int64_t now = Net::NetworkClock::CalendarNow();
        if (m_online && now - m_lastRefreshSeconds >= kRefreshSeconds)
        {
            m_stack.advertisement->RefreshAdvertisements();
            m_lastRefreshSeconds = now;
        }
        m_stack.advertisement->GetAdvertisements(kind, list);
        for (const Net::AdvertisementInfo& advertisement : list)
        {
            // The first entry with exactly this name is joined. The break keeps a second entry of
            // the same name from being joined as well.
            if (advertisement.sessionName == m_wantedName)
            {
                dbTracef("NET -- found '%s' at %s", base::Utf16ToUtf8(m_wantedName).c_str(),
                         advertisement.url.c_str());
                m_mode = Mode::kJoining;
                m_stack.advertisement->Join(advertisement);
                break;
            }
        }
    }
    if (m_mode != Mode::kInMatch)
    {
        return;
    }
    // A connection still being made is not a loss. After a failure the mode stays in match, so
    // later passes end here too while the connection is gone.
    if (!m_stack.match->IsConnected() && !m_stack.match->IsConnecting())
    {
        SetFailure("the network game was lost");
        return;
    }
    if (m_hosting && m_online && !m_lobbyTold && Description() != nullptr)
    {
        // Passed after the pass that made the lobby, which wrote its data: the id is what a
        // joiner gives as "+connect_lobby".
        dbTracef("NET -- hosting lobby %llu",
                 static_cast<unsigned long long>(Description()->matchID));
        m_lobbyTold = true;
    }
    const uint64_t user = GetLocalUser();
    // A request can be refused (another player took the slot first): once the host's answer is
    // in (a newer description, or a second gone by) and the player still lacks its choice, it
    // asks again. It is ready once its seat shows the choice, so the host starts with it; once
    // the start is held nothing changes any more.
    const int32_t seat = SeatOfLocalPlayer();
    const int64_t now = Net::NetworkClock::CalendarNow();
    // A request sent at change 7 counts as answered when change 8 arrives, or a second later if 7
    // still stands. A seat of 0 or more also proves that there is a description, so it can be used
    // without a null check here and below.
    const bool answered =
        seat >= 0 && m_sentChoice &&
        (Description()->changeNumber > m_askedAtChange || now - m_askedAtSeconds >= 1);
    if (m_hasChoice && seat >= 0 && !m_hasRecord &&
        (!m_sentChoice || (answered && LacksChoice(seat))))
    {
        // Teams belong to slots: the player asks for a free slot of its team unless its own is
        // one, and brings its race.
        const std::vector<Net::MatchSlotInfo>& slots = Description()->slots;
        // With slot teams 0, 1, 0, 1, a player in slot 0 who wants team 1 gets slot 3 if slot 1 is
        // taken. The loop stops once wanted differs from the seat; with no free slot it stays the
        // seat, and the request only brings the race.
        int32_t wanted = seat;
        for (size_t index = 0; m_teamID != Net::MatchSlotTable::kAnyTeam &&
                               slots[static_cast<size_t>(seat)].teamID != m_teamID &&
                               wanted == seat && index < slots.size();
             ++index)
        {
            if (slots[index].teamID == m_teamID && slots[index].userID == 0 &&
                Net::MatchSlotTable::IsPlaceableStatus(slots[index].status))
            {
                wanted = static_cast<int32_t>(index);
            }
        }
        // A chosen race comes with its first hero.
        const uint8_t hero = m_raceID != 255 ? 0 : 255;
        dbTracef("NET -- asking for slot %d (team %u, race %u) from slot %d", wanted,
                 static_cast<unsigned>(m_teamID), static_cast<unsigned>(m_raceID), seat);
        m_stack.match->RequestSlot(user, wanted, Net::MatchSlotTable::kAnyTeam, hero, m_raceID, {});
        m_sentChoice = true;
        m_askedAtChange = Description()->changeNumber;
        m_askedAtSeconds = now;
        ++m_askCount;
    }
    else if (m_hasChoice && seat >= 0 && !m_hasRecord && answered && !LacksChoice(seat) &&
             !Description()->slots[static_cast<size_t>(seat)].isReady &&
             (!m_sentReady || Description()->changeNumber > m_readyAtChange))
    {
        // Again when a move to another slot took the ready flag away.
        dbTracef("NET -- ready in slot %d", seat);
        m_stack.match->SetPlayerReady(user, true);
        m_sentReady = true;
        m_readyAtChange = Description()->changeNumber;
    }
    if (m_hosting && m_startPending)
    {
        SendPendingStart();
    }
    // The answer waits until this machine's description has caught up with the one the record
    // names. If sending fails, m_sentHave stays false and the next pass tries again.
    if (m_hasRecord && !m_hosting && !m_sentHave && HoldsDescription(m_record.changeNumber))
    {
        SendHaveStart();
    }
}

// Tells Update whether asking again can still help; false lets the player go ready with what it
// has. The seat must come from SeatOfLocalPlayer, because the description and the index are used
// unchecked.
bool NetworkMatchSetup::LacksChoice(int32_t seat) const
{
    const std::vector<Net::MatchSlotInfo>& slots = Description()->slots;
    const Net::MatchSlotInfo& own = slots[static_cast<size_t>(seat)];
    // The limit ends the asking when the host keeps refusing, so a player whose wish cannot be met
    // does not hold up the start for good.
    if (m_askCount >= kMaxSlotAsks)
    {
        return false;
    }
    // A race comes with the slot the host gives; a request that became a swap nobody answered
    // brought none.
    if (m_raceID != 255 && own.raceID != m_raceID)
    {
        return true;
    }
    if (m_teamID == Net::MatchSlotTable::kAnyTeam || own.teamID == m_teamID)
    {
        return false;
    }
    // Another team only while one of its slots is free.
    for (const Net::MatchSlotInfo& slot : slots)
    {
        if (slot.teamID == m_teamID && slot.userID == 0 &&
            Net::MatchSlotTable::IsPlaceableStatus(slot.status))
        {
            return true;
        }
    }
    return false;
}

// Deals the teams out in turn by slot index: with a kTeams of 2, slots 0 to 3 would get teams 0,
// 1, 0, 1. Slots that have the right team are skipped, and the others keep their status.
void NetworkMatchSetup::AssignSlotTeams()
{
    const Net::MatchInfo* info = Description();
    for (size_t index = 0; info != nullptr && index < info->slots.size(); ++index)
    {
        const Net::MatchSlotInfo& slot = info->slots[index];
        const auto team = static_cast<uint8_t>(index % kTeams);
        if (slot.teamID != team)
        {
            m_stack.match->SetSlot(static_cast<int32_t>(index), slot.status, team, 255, 255,
                                   slot.raceStat1, nullptr, false, false);
        }
    }
}

bool NetworkMatchSetup::SendTo(uint64_t station, const std::vector<uint8_t>& body) const
{
    return SendOnChannel(m_stack, kChannel, station, body);
}

bool NetworkMatchSetup::SendOnChannel(const Stack& stack, uint32_t channel, uint64_t station,
                                      const std::vector<uint8_t>& body)
{
    Net::Session* session = stack.match != nullptr ? stack.match->GetSession() : nullptr;
    // The session takes a 16-bit station ID, so larger values are refused before the cast: 65537
    // would otherwise turn into station 1.
    if (session == nullptr || stack.messages == nullptr || station == 0 || station > 0xFFFF)
    {
        return false;
    }
    return session->SendData(static_cast<uint16_t>(station), static_cast<int32_t>(channel),
                             stack.messages->GetSendMode(channel), body);
}

const Net::MatchInfo* NetworkMatchSetup::Description() const
{
    return m_stack.match != nullptr ? m_stack.match->GetMatchInfo() : nullptr;
}

// A newer description counts as held too: with change 12 here, a record that names 11 is
// satisfied.
bool NetworkMatchSetup::HoldsDescription(int32_t changeNumber) const
{
    const Net::MatchInfo* info = Description();
    return info != nullptr && info->changeNumber >= changeNumber;
}

uint64_t NetworkMatchSetup::GetLocalUser() const
{
    uint64_t user = 0;
    if (m_stack.account == nullptr || !m_stack.account->GetLocalUserID(0, user))
    {
        return 0;
    }
    return user;
}

int32_t NetworkMatchSetup::SeatOfLocalPlayer() const
{
    const Net::MatchInfo* info = Description();
    const uint64_t user = GetLocalUser();
    // User 0 is ruled out first, since free slots carry it as well and would pass for the player's
    // seat.
    for (size_t index = 0; info != nullptr && user != 0 && index < info->slots.size(); ++index)
    {
        if (info->slots[index].userID == user && info->slots[index].status == Net::kSlotPlayer)
        {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

bool NetworkMatchSetup::IsSeated() const
{
    return SeatOfLocalPlayer() >= 0;
}

size_t NetworkMatchSetup::GetClientCount() const
{
    const Net::MatchInfo* info = Description();
    // The empty list is caught because the subtraction below leaves out the host: four stations
    // give 3, while none would wrap around to a huge number.
    if (m_mode != Mode::kInMatch || info == nullptr || info->stations.empty())
    {
        return 0;
    }
    return info->stations.size() - 1;
}

// A new choice starts the asking over, with a fresh count and a fresh ready report. It may come
// before the player has a seat: the choice is kept and Update acts on it later.
void NetworkMatchSetup::SetLocalPlayer(uint8_t teamID, uint8_t raceID)
{
    m_hasChoice = true;
    m_sentChoice = false;
    m_sentReady = false;
    m_askCount = 0;
    m_teamID = teamID;
    m_raceID = raceID;
    Update();
}

// Works once, for a connected host in its match. True means that the start is pending; it goes out
// now if the players are ready, otherwise from a later Update.
bool NetworkMatchSetup::Start(uint32_t randomSeed)
{
    const Net::MatchInfo* info = Description();
    if (!m_hosting || m_hasRecord || m_startPending || m_mode != Mode::kInMatch ||
        info == nullptr || !m_stack.match->IsConnected())
    {
        return false;
    }
    m_record.randomSeed = randomSeed;
    m_startPending = true;
    SendPendingStart();
    return true;
}

// The players come from the stations' lists but their ready flags from the slots, so a player
// without a slot counts as not ready and holds the start back.
bool NetworkMatchSetup::EveryPlayerReady() const
{
    const Net::MatchInfo* info = Description();
    for (const Net::StationInfo& station : info->stations)
    {
        for (const Net::MatchPlayerInfo& player : station.players)
        {
            const Net::MatchSlotInfo* seat = nullptr;
            for (const Net::MatchSlotInfo& slot : info->slots)
            {
                seat = slot.userID == player.userID ? &slot : seat;
            }
            if (seat == nullptr || !seat->isReady)
            {
                return false;
            }
        }
    }
    return true;
}

void NetworkMatchSetup::SendPendingStart()
{
    // The start goes out once every player sits ready: the description it names is then the
    // one every machine builds its match from.
    if (!m_startPending || !EveryPlayerReady())
    {
        return;
    }
    m_startPending = false;
    // The state is set before the change number is read, so that the record names the description
    // as it stands after this change.
    m_stack.match->SetMatchState(static_cast<int32_t>(Net::AdvertisementInfo::kStateInGame));
    m_record.changeNumber = Description()->changeNumber;
    // The record must count as held before anything is sent, because OnMessage drops answers as
    // long as there is none.
    m_hasRecord = true;
    m_holders.clear();
    dbTracef("NET -- the match starts with description %d", m_record.changeNumber);
    const std::vector<uint8_t> body = EncodeStart(m_record);
    const uint64_t local = m_stack.match->GetSession()->GetLocalPeerId();
    bool sent = true;
    for (const Net::StationInfo& station : Description()->stations)
    {
        if (station.stationID != local)
        {
            // SendTo stands on the left of the &&, so one failed station does not keep the rest
            // from being sent to.
            sent = SendTo(station.stationID, body) && sent;
        }
    }
    if (!sent)
    {
        dbTracef("NET -- the start did not reach every station");
    }
}

// A client is ready once its answer is sent, the host once each other station has answered. The
// host goes through the current station list, so a station that has left it is no longer waited
// for.
bool NetworkMatchSetup::IsReady() const
{
    if (!m_hasRecord || HasFailed() || m_mode != Mode::kInMatch)
    {
        return false;
    }
    if (!m_hosting)
    {
        return m_sentHave;
    }
    const Net::MatchInfo* info = Description();
    const Net::Session* session = m_stack.match->GetSession();
    if (info == nullptr || session == nullptr)
    {
        return false;
    }
    for (const Net::StationInfo& station : info->stations)
    {
        if (!station.isHost && m_holders.count(station.stationID) == 0)
        {
            return false;
        }
    }
    return true;
}

void NetworkMatchSetup::SendHaveStart()
{
    if (SendTo(m_stack.match->GetSession()->GetHostPeerId(),
               EncodeHaveStart(m_record.changeNumber)))
    {
        m_sentHave = true;
    }
}

void NetworkMatchSetup::OnMessageEvent(const Net::MessageEvent& event)
{
    // Messages on other channels, or from a session that is not the current match's, are dropped
    // before they are parsed.
    if (event.channel != kChannel || m_stack.match == nullptr ||
        event.origin != m_stack.match->GetSession())
    {
        return;
    }
    OnMessage(event.sender, event.body);
}

void NetworkMatchSetup::OnMessage(uint64_t sender, const std::vector<uint8_t>& body)
{
    Net::Session* session = m_stack.match != nullptr ? m_stack.match->GetSession() : nullptr;
    const Net::MatchInfo* info = Description();
    // The host's start may come before this machine's join has reported its end.
    if (session == nullptr || info == nullptr ||
        (m_mode != Mode::kInMatch && m_mode != Mode::kJoining))
    {
        return;
    }
    MessageBuffer in(body);
    uint32_t type = 0;
    if (!in.ReadUInt32(type))
    {
        return;
    }
    if (type == kTypeStart)
    {
        uint32_t version = 0;
        StartRecord record;
        // The tests run from left to right and the reads consume the message, so their order is
        // the record's layout. Only the host may send a start, and a second one is refused, so the
        // first seed stands.
        if (m_hosting || m_hasRecord || sender != session->GetHostPeerId() ||
            !in.ReadUInt32(version) || version != kRecordVersion ||
            !in.ReadUInt32(record.randomSeed) || !in.ReadInt32(record.changeNumber) ||
            in.GetRemaining() != 0)
        {
            dbTracef("NET -- a start record from station %llu refused",
                     static_cast<unsigned long long>(sender));
            return;
        }
        // The fields were read into a local record, so a refused message leaves m_record
        // untouched.
        m_record = record;
        m_hasRecord = true;
        // The answer can go out at once if the description is here already; while still joining,
        // it waits for a pass in the match.
        Update();
    }
    else if (type == kTypeHaveStart)
    {
        int32_t changeNumber = 0;
        // An answer below the record's number speaks of an older description: for record 12,
        // answers 12 and 13 count and 11 does not.
        if (!m_hosting || !m_hasRecord || !in.ReadInt32(changeNumber) || in.GetRemaining() != 0 ||
            changeNumber < m_record.changeNumber)
        {
            return;
        }
        for (const Net::StationInfo& station : info->stations)
        {
            // Only a listed station other than the host is noted. A repeated answer does no harm,
            // as IsReady just asks whether the station is among the holders.
            if (station.stationID == sender && !station.isHost)
            {
                m_holders.insert(sender);
            }
        }
    }
}
