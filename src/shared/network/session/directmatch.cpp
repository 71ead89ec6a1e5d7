/*
 * Sets up a match over ENet, then hands the links to a NetworkSession. Update polls the transport
 * and routes its events: link changes go to m_linked, set-up messages to the host or joiner
 * handler, and messages of other channels wait in m_early. Joiners introduce themselves, the
 * host's Start fixes the members in m_record, and each joiner then links with the rest and reports
 * back. Once IsReady holds, MakeSession moves the transport and the early messages into the
 * session, and Update only pumps it. Setting m_record is the turning point: it closes the list of
 * joiners and makes the loss of a member a failure.
 */
#include "shared/network/session/directmatch.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/session/networksession.h"
#include "shared/network/transport/enettransport.h"

namespace Net
{
namespace
{
std::unique_ptr<DirectMatch> g_directMatch;

constexpr uint32_t kTimeoutMillis = 10000;

// The fewest bytes an item of the match record takes (its strings empty): counts are checked
// against the bytes left by these.
constexpr size_t kOptionBytes = 4 + 4;
// A member without a name: user ID 8, station 8, port as u32 4, name count 4, so 24 bytes. With 40
// bytes left, a count of 2 cannot fit.
constexpr size_t kMinMemberBytes = 8 + 8 + 4 + 4;
// A slot without a name: index 4, status 4, user ID 8, name count 4 and four single bytes. A value
// above the true minimum would refuse valid records.
constexpr size_t kMinSlotBytes = 4 + 4 + 8 + 4 + 4;

// DecodeMatch reads the fields in exactly this order and nothing in the bytes names a field, so
// both must change together. Members go before slots because the decoder checks a slot's user ID
// against the members already read.
void WriteMatchFields(const OnlineMatchRecord& record, base::ByteWriter& writer)
{
    const MatchOptions options = MatchOptions::Of(record.info.options);
    writer.WriteU32(record.randomSeed);
    writer.WriteUtf16(record.info.mapName);
    writer.WriteI32(options.kind);
    writer.WriteI32(options.winConditionIndex);
    writer.WriteU32(static_cast<uint32_t>(options.options.size()));
    for (const auto& [id, choice] : options.options)
    {
        writer.WriteU32(id);
        writer.WriteU32(choice);
    }
    writer.WriteU32(static_cast<uint32_t>(record.members.size()));
    for (const OnlineMember& member : record.members)
    {
        writer.WriteU64(member.userID);
        writer.WriteU64(member.stationID);
        writer.WriteU32(member.port);
        writer.WriteUtf16(member.name);
    }
    writer.WriteU32(static_cast<uint32_t>(record.info.slots.size()));
    for (const MatchSlotInfo& slot : record.info.slots)
    {
        writer.WriteI32(slot.slotIndex);
        writer.WriteI32(slot.status);
        writer.WriteU64(slot.userID);
        writer.WriteUtf16(slot.name);
        writer.WriteU8(slot.teamID);
        writer.WriteU8(slot.factionID);
        writer.WriteU8(slot.raceID);
        writer.WriteU8(slot.raceStat1);
    }
}

uint64_t NewJoinerStation()
{
    // Any value above the host's; the members learn it from the link's greeting.
    std::random_device device;
    const uint64_t high = device();
    const uint64_t low = device();
    // Two 32-bit draws make one 64-bit value. Setting bit 62 keeps it at 2^62 or more, so it can
    // be neither 0, which stands for no station, nor the host's 1.
    return ((high << 32) | low) | (uint64_t{1} << 62);
}

uint32_t MessageType(const std::vector<uint8_t>& body)
{
    uint32_t type = 0;
    base::ByteReader(body).ReadU32(type);
    return type;
}

// A set-up message: its type, then the fields `write` appends.
template <typename Write>
std::vector<uint8_t> WriteMessage(uint32_t type, Write write)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter writer(bytes);
    writer.WriteU32(type);
    write(writer);
    return bytes;
}
}  // namespace

DirectMatch* DirectMatch::Instance()
{
    return g_directMatch.get();
}

bool DirectMatch::Install(std::unique_ptr<DirectMatch> match)
{
    // One match at a time: a second one is destroyed with the parameter, and the installed one
    // stays as it was.
    if (g_directMatch != nullptr || match == nullptr)
    {
        return false;
    }
    g_directMatch = std::move(match);
    if (NetworkManagerInternal* manager = NetworkManagerInternal::Get())
    {
        manager->SetPumpHook(
            []
            {
                // The hook goes through the global and not a captured pointer, so it does nothing
                // once Remove has emptied it.
                if (g_directMatch != nullptr)
                {
                    g_directMatch->Update();
                }
            });
    }
    return true;
}

void DirectMatch::Remove()
{
    if (g_directMatch == nullptr)
    {
        return;
    }
    if (NetworkManagerInternal* manager = NetworkManagerInternal::Get())
    {
        manager->SetPumpHook({});
    }
    // Released first: Instance is null while the match leaves.
    std::unique_ptr<DirectMatch> match = std::move(g_directMatch);
    match.reset();
}

std::unique_ptr<DirectMatch> DirectMatch::Host(uint16_t port, std::string& error)
{
    ENetTransport::Settings settings;
    settings.localStation = kHostStation;
    settings.port = port;
    settings.maxPeers = kMaxMembers;
    settings.timeoutMillis = kTimeoutMillis;
    std::unique_ptr<ENetTransport> transport = ENetTransport::Create(settings);
    if (transport == nullptr)
    {
        error = "unable to listen on 127.0.0.1:" + std::to_string(port);
        return nullptr;
    }
    dbTracef("NET -- Hosting a match on 127.0.0.1:%u", static_cast<unsigned>(transport->GetPort()));
    return std::unique_ptr<DirectMatch>(new DirectMatch(std::move(transport), true));
}

std::unique_ptr<DirectMatch> DirectMatch::Join(const std::string& address, std::string& error,
                                               int32_t waitSeconds)
{
    uint16_t port = 0;
    if (!ParseLoopbackAddress(address, port))
    {
        error = "invalid ip parameter (" + address + "), expected 127.0.0.1:<port>";
        return nullptr;
    }
    ENetTransport::Settings settings;
    // The host assigns no stations; each joiner draws its own. Two members with the same one would
    // make DecodeMatch refuse the record.
    settings.localStation = NewJoinerStation();
    settings.maxPeers = kMaxMembers;
    settings.timeoutMillis = kTimeoutMillis;
    std::unique_ptr<ENetTransport> transport = ENetTransport::Create(settings);
    if (transport == nullptr || !transport->Connect(port))
    {
        error = "unable to connect to " + address;
        return nullptr;
    }
    std::unique_ptr<DirectMatch> match(new DirectMatch(std::move(transport), false));
    // At least one second is given: a wait of 0 or -5 becomes 1. With steady_clock, a change of
    // the system time does not move the deadline.
    match->m_joinDeadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(waitSeconds, 1));
    return match;
}

void DirectMatch::SetFailure(std::string failure)
{
    // The first reason is kept. Update calls this on every set-up pass after the deadline while no
    // host has answered, and the check keeps the trace from repeating and a later failure from
    // hiding the cause.
    if (m_failure.empty())
    {
        dbTracef("NET -- DirectMatch: %s", failure.c_str());
        m_failure = std::move(failure);
    }
}

DirectMatch::DirectMatch(std::unique_ptr<ENetTransport> transport, bool hosting)
    : m_transport(std::move(transport)), m_enet(m_transport.get()), m_hosting(hosting)
{
    // Station and port are copied so that GetLocalStation and GetPort need no transport, which
    // MakeSession later moves into the session.
    m_local.stationID = m_enet->GetLocalStation();
    m_local.port = m_enet->GetPort();
    m_local.name = hosting ? u"host" : u"player";
}

DirectMatch::~DirectMatch()
{
    if (m_session != nullptr)
    {
        NetworkManagerInternal* manager = NetworkManagerInternal::Get();
        // Each global registration is cleared only if it still points at this session, so one that
        // replaced it is left alone. This has to come before the reset, or the manager and
        // Instance would keep dangling pointers.
        if (manager != nullptr && manager->GetMatchInterface() == &m_session->GetMatch())
        {
            manager->SetMatchInterface(nullptr);
        }
        if (NetworkSession::Instance() == m_session.get())
        {
            NetworkSession::SetInstance(nullptr);
        }
        m_session->GetTransport().Disconnect();
        m_session.reset();
    }
    else if (m_transport != nullptr && !m_linked.empty())
    {
        // Without a link up there is nothing to flush; destroying the transport lets go.
        m_transport->Disconnect();
    }
}

uint64_t DirectMatch::GetLocalStation() const
{
    return m_local.stationID;
}

uint16_t DirectMatch::GetPort() const
{
    return m_local.port;
}

size_t DirectMatch::GetClientCount() const
{
    if (m_hosting)
    {
        return m_joiners.size();
    }
    // The record lists this machine too, hence the minus 1: a host and two joiners give 2.
    // OnJoinerMessage takes no record without members, so the subtraction cannot wrap.
    return m_record ? m_record->members.size() - 1 : 0;
}

void DirectMatch::SetLocalPlayer(std::u16string name, std::u16string raceName, int32_t team)
{
    m_local.name = std::move(name);
    m_local.raceName = std::move(raceName);
    m_local.team = team;
    m_local.ready = true;
    // Before the link to the host is up nothing is sent here; OnTransportEvent sends m_local when
    // it comes up. Once the record has arrived the members are fixed, and a change stays local.
    if (!m_hosting && m_hostStation != 0 && !m_record)
    {
        SendPlayer();
    }
}

void DirectMatch::Update()
{
    // The session owns the transport now; polling here as well would take events away from it.
    if (m_session != nullptr)
    {
        m_session->Pump();
        return;
    }
    std::vector<StationLinkEvent> events;
    m_enet->Poll(events);
    for (const StationLinkEvent& event : events)
    {
        OnTransportEvent(event);
    }
    if (!m_hosting && m_hostStation == 0 && std::chrono::steady_clock::now() > m_joinDeadline)
    {
        SetFailure("no answer from the host");
    }
    // Sent once, in the first pass that finds no link missing. The host is among the record's
    // members, so the link to it counts too. The host's IsReady waits for this message from each
    // joiner.
    if (!m_hosting && m_record && !m_sentLinked && IsLinkedWithAll())
    {
        m_sentLinked = true;
        m_enet->Send(m_hostStation, kChannel, WriteMessage(kTypeLinked, [](base::ByteWriter&) {}));
    }
}

void DirectMatch::OnTransportEvent(const StationLinkEvent& event)
{
    switch (event.kind)
    {
        case StationLinkEvent::kPeerConnected:
            m_linked.push_back(event.station);
            // The links LinkWithMembers starts are outgoing too, but they come after m_hostStation
            // is set, so the test for 0 keeps them out.
            if (!m_hosting && m_hostStation == 0 && m_enet->IsOutgoingLink(event.station))
            {
                // The one link this machine starts before the match is the one to the host; a
                // link another process starts to this one is never taken for it.
                m_hostStation = event.station;
                SendPlayer();
            }
            break;
        case StationLinkEvent::kPeerLost:
            std::erase(m_linked, event.station);
            dbTracef("NET -- DirectMatch: the link to station %I64x was lost", event.station);
            // Before Start a host just forgets the joiner, and its place is free again. After
            // Start the members are fixed, so a lost one fails the set-up; for a joiner, losing
            // the host does so even before the record arrives. The loss of a station outside the
            // record changes only m_linked.
            if (m_hosting && !m_record)
            {
                std::erase_if(m_joiners, [&event](const JoinedPlayer& player)
                              { return player.stationID == event.station; });
            }
            else if (event.station == m_hostStation ||
                     (m_record && std::any_of(m_record->members.begin(), m_record->members.end(),
                                              [&event](const OnlineMember& member)
                                              { return member.stationID == event.station; })))
            {
                SetFailure("a member of the match left before it started");
            }
            break;
        case StationLinkEvent::kMessage:
            if (event.channel != kChannel)
            {
                // A member that started already; the session delivers it once it exists.
                if (m_record && m_early.size() < NetworkSession::kMaxHeldMessages)
                {
                    m_early.push_back(event);
                }
                break;
            }
            if (m_hosting)
            {
                OnHostMessage(event.station, event.body);
            }
            else
            {
                OnJoinerMessage(event.station, event.body);
            }
            break;
    }
}

void DirectMatch::OnHostMessage(uint64_t sender, const std::vector<uint8_t>& body)
{
    const uint32_t type = MessageType(body);
    if (type == kTypePlayer)
    {
        JoinedPlayer player;
        if (!DecodePlayer(body, player))
        {
            dbTracef("NET -- DirectMatch: refused a player message of station %I64x", sender);
            return;
        }
        player.stationID = sender;
        JoinedPlayer* known = FindJoiner(sender);
        if (known != nullptr)
        {
            // The wire form has no linked field, so the decoded player has it false. Without this
            // line a repeated player message would undo the joiner's report and keep IsReady
            // false.
            player.linked = known->linked;
            *known = player;
        }
        else if (!m_record && m_joiners.size() + 1 < kMaxMembers)
        {
            // The host takes a place itself: with 6 joiners, 6 + 1 < 8 admits a seventh; with 7, 7
            // + 1 < 8 fails and the newcomer is ignored. After Start nobody is added, since the
            // record is already out.
            dbTracef("NET -- DirectMatch: station %I64x joined", sender);
            m_joiners.push_back(player);
        }
    }
    else if (type == kTypeLinked && body.size() == 4 && m_record)
    {
        if (JoinedPlayer* known = FindJoiner(sender))
        {
            known->linked = true;
        }
    }
}

void DirectMatch::OnJoinerMessage(uint64_t sender, const std::vector<uint8_t>& body)
{
    // The record is taken once; a second one could change the members after links were started
    // from the first.
    if (sender != m_hostStation || m_record || MessageType(body) != kTypeMatch)
    {
        return;
    }
    OnlineMatchRecord record;
    if (!DecodeMatch(body, record))
    {
        dbTracef("NET -- DirectMatch: refused the match record of the host");
        return;
    }
    const auto isMember = [&record](uint64_t station)
    {
        return std::any_of(record.members.begin(), record.members.end(),
                           [station](const OnlineMember& member)
                           { return member.stationID == station; });
    };
    // Start puts the host first, so the front member must be the sender. LinkWithMembers relies on
    // this by beginning at index 1, and on the local station being listed to know where to stop.
    if (record.members.empty() || record.members.front().stationID != sender ||
        !isMember(m_local.stationID))
    {
        dbTracef("NET -- DirectMatch: the host's match record does not name this machine");
        return;
    }
    m_record = std::move(record);
    LinkWithMembers();
}

void DirectMatch::LinkWithMembers()
{
    // Every joiner links with those who joined before it; the later ones link with it.
    for (size_t i = 1; i < m_record->members.size(); ++i)
    {
        // With members host, A, B and C, A starts no link, B connects to A, and C to A and B, so
        // each pair of joiners is joined by one Connect. Index 0 is left out because the link to
        // the host is what brought the record.
        const OnlineMember& member = m_record->members[i];
        if (member.stationID == m_local.stationID)
        {
            break;
        }
        m_enet->Connect(member.port);
    }
}

bool DirectMatch::IsLinkedWithAll() const
{
    if (!m_record)
    {
        return false;
    }
    for (const OnlineMember& member : m_record->members)
    {
        if (member.stationID != m_local.stationID &&
            std::find(m_linked.begin(), m_linked.end(), member.stationID) == m_linked.end())
        {
            return false;
        }
    }
    return true;
}

// A joiner judges by its own links. The host also needs each joiner's linked message, since it
// cannot see the links between joiners. A host without joiners is ready right after Start, as
// all_of is true for an empty list.
bool DirectMatch::IsReady() const
{
    if (!m_record)
    {
        return false;
    }
    if (m_hosting)
    {
        return IsLinkedWithAll() &&
               std::all_of(m_joiners.begin(), m_joiners.end(),
                           [](const JoinedPlayer& player) { return player.linked; });
    }
    return IsLinkedWithAll();
}

void DirectMatch::SendPlayer()
{
    m_enet->Send(m_hostStation, kChannel, EncodePlayer(m_local));
}

JoinedPlayer* DirectMatch::FindJoiner(uint64_t station)
{
    for (JoinedPlayer& player : m_joiners)
    {
        if (player.stationID == station)
        {
            // The pointer goes into m_joiners, so it holds only until an entry is added or erased.
            return &player;
        }
    }
    return nullptr;
}

bool DirectMatch::Start(const OnlineMatchRecord& record)
{
    if (!m_hosting || m_record)
    {
        return false;
    }
    // Works on a copy, so a refusal leaves m_record empty and Start can be called again with other
    // slots.
    OnlineMatchRecord started = record;
    started.members.clear();
    // A member's user ID is its station, so a slot must carry a station to pass the check below;
    // the host's slot holds 1. Members the caller put into the record are discarded.
    started.members.push_back({m_local.stationID, m_local.stationID, m_local.port, m_local.name});
    for (const JoinedPlayer& player : m_joiners)
    {
        started.members.push_back({player.stationID, player.stationID, player.port, player.name});
    }
    for (const MatchSlotInfo& slot : started.info.slots)
    {
        // User ID 0 means the slot belongs to no member. The check runs before anything is sent
        // because DecodeMatch on the joiners would refuse a record with an unknown user.
        if (slot.userID != 0 && std::none_of(started.members.begin(), started.members.end(),
                                             [&slot](const OnlineMember& member)
                                             { return member.userID == slot.userID; }))
        {
            return false;
        }
    }
    const std::vector<uint8_t> body = EncodeMatch(started);
    for (const JoinedPlayer& player : m_joiners)
    {
        m_enet->Send(player.stationID, kChannel, body);
    }
    m_record = std::move(started);
    return true;
}

NetworkSession* DirectMatch::MakeSession()
{
    // A second call returns the same session; before the match is ready m_session is null, and so
    // is the result.
    if (m_session != nullptr || !IsReady())
    {
        return m_session.get();
    }
    std::vector<MatchPlayerInfo> members;
    for (const OnlineMember& member : m_record->members)
    {
        MatchPlayerInfo player;
        player.userID = member.userID;
        player.stationID = member.stationID;
        player.name = member.name;
        members.push_back(std::move(player));
    }
    // The session sends through the network manager's message object while the match runs.
    NetworkManagerInternal* network = NetworkManagerInternal::Get();
    // This empties m_transport. Update leaves m_enet alone from here on because m_session is set.
    m_session = std::make_unique<NetworkSession>(
        std::move(m_transport), std::move(members), NetworkSession::Sink{},
        network != nullptr ? network->GetMessage() : nullptr);
    m_session->GetMatch().SetOnlineMatch(m_record->info);
    m_session->AddEarlyMessages(std::move(m_early));
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    m_early.clear();
    NetworkSession::SetInstance(m_session.get());
    if (NetworkManagerInternal* manager = NetworkManagerInternal::Get())
    {
        manager->SetMatchInterface(&m_session->GetMatch());
    }
    dbTracef("NET -- DirectMatch: the match session of %zu members is up",
             m_record->members.size());
    return m_session.get();
}

// The set-up messages

std::vector<uint8_t> DirectMatch::EncodePlayer(const JoinedPlayer& player)
{
    return WriteMessage(kTypePlayer,
                        [&player](base::ByteWriter& writer)
                        {
                            writer.WriteU32(player.port);
                            writer.WriteUtf16(player.name);
                            writer.WriteUtf16(player.raceName);
                            writer.WriteI32(player.team);
                            writer.WriteBool(player.ready);
                        });
}

bool DirectMatch::DecodePlayer(const std::vector<uint8_t>& body, JoinedPlayer& out)
{
    base::ByteReader reader(body);
    JoinedPlayer player;
    uint32_t type = 0;
    uint32_t port = 0;
    reader.ReadU32(type);
    reader.ReadU32(port);
    reader.ReadUtf16(player.name, kMaxNameUnits);
    reader.ReadUtf16(player.raceName, kMaxNameUnits);
    reader.ReadI32(player.team);
    reader.ReadBool(player.ready);
    // The fields are judged together after the last read, and IsAtEnd refuses trailing bytes. The
    // port's range has to be tested before the cast below, which would turn 65537 into 1.
    if (reader.HasFailed() || !reader.IsAtEnd() || type != kTypePlayer || port == 0 ||
        port > 0xFFFF)
    {
        return false;
    }
    player.port = static_cast<uint16_t>(port);
    out = std::move(player);
    return true;
}

std::vector<uint8_t> DirectMatch::EncodeMatch(const OnlineMatchRecord& record)
{
    return WriteMessage(kTypeMatch,
                        [&record](base::ByteWriter& writer) { WriteMatchFields(record, writer); });
}

bool DirectMatch::DecodeMatch(const std::vector<uint8_t>& body, OnlineMatchRecord& out)
{
    base::ByteReader reader(body);
    OnlineMatchRecord record;
    MatchOptions options;
    uint32_t type = 0;
    uint32_t kind = 0;
    uint32_t winCondition = 0;
    uint32_t optionCount = 0;
    reader.ReadU32(type);
    reader.ReadU32(record.randomSeed);
    reader.ReadUtf16(record.info.mapName, kMaxNameUnits);
    reader.ReadU32(kind);
    reader.ReadU32(winCondition);
    reader.ReadCount(optionCount, kMaxOptions, kOptionBytes);
    for (uint32_t i = 0; i < optionCount; ++i)
    {
        uint32_t id = 0;
        uint32_t choice = 0;
        reader.ReadU32(id);
        reader.ReadU32(choice);
        options.options.emplace_back(id, choice);
    }
    uint32_t memberCount = 0;
    reader.ReadCount(memberCount, kMaxMembers, kMinMemberBytes);
    for (uint32_t i = 0; i < memberCount && !reader.HasFailed(); ++i)
    {
        OnlineMember member;
        uint32_t port = 0;
        reader.ReadU64(member.userID);
        reader.ReadU64(member.stationID);
        reader.ReadU32(port);
        reader.ReadUtf16(member.name, kMaxNameUnits);
        // Neither ID may be 0: a slot uses user ID 0 for no member, and m_hostStation uses 0 for
        // no link yet.
        if (port > 0xFFFF || member.stationID == 0 || member.userID == 0)
        {
            return false;
        }
        member.port = static_cast<uint16_t>(port);
        // Both IDs must be unique, since links are looked up by station and slots by user ID.
        for (const OnlineMember& other : record.members)
        {
            if (other.stationID == member.stationID || other.userID == member.userID)
            {
                return false;
            }
        }
        record.members.push_back(std::move(member));
    }
    uint32_t slotCount = 0;
    reader.ReadCount(slotCount, kMaxSlots, kMinSlotBytes);
    for (uint32_t i = 0; i < slotCount && !reader.HasFailed(); ++i)
    {
        MatchSlotInfo slot;
        reader.ReadI32(slot.slotIndex);
        reader.ReadI32(slot.status);
        reader.ReadU64(slot.userID);
        reader.ReadUtf16(slot.name, kMaxNameUnits);
        reader.ReadU8(slot.teamID);
        reader.ReadU8(slot.factionID);
        reader.ReadU8(slot.raceID);
        reader.ReadU8(slot.raceStat1);
        const bool memberOrNone =
            slot.userID == 0 || std::any_of(record.members.begin(), record.members.end(),
                                            [&slot](const OnlineMember& member)
                                            { return member.userID == slot.userID; });
        // The index must lie below kMaxSlots: 0 and 15 pass, -1 and 16 do not. Several slots may
        // have user ID 0, but any other must belong to a member read above.
        if (slot.status < 0 || slot.status > kSlotStatusLast || slot.slotIndex < 0 ||
            static_cast<size_t>(slot.slotIndex) >= kMaxSlots || !memberOrNone)
        {
            return false;
        }
        record.info.slots.push_back(std::move(slot));
    }
    // Kind and win condition are written as i32 but read as u32, so a negative value shows up as a
    // large one: -1 arrives as 0xFFFFFFFF and fails both tests. What passes fits an int32_t, so
    // the casts below keep the value.
    if (reader.HasFailed() || !reader.IsAtEnd() || type != kTypeMatch ||
        kind > static_cast<uint32_t>(MatchOptions::kKindFreeForAllTeam) ||
        winCondition > 0x7FFFFFFF)
    {
        return false;
    }
    options.kind = static_cast<int32_t>(kind);
    options.winConditionIndex = static_cast<int32_t>(winCondition);
    // WriteMatchFields took the options apart with MatchOptions::Of; here they become text again,
    // the form MatchInfo holds.
    record.info.options = options.ToText();
    out = std::move(record);
    return true;
}

bool DirectMatch::ParseLoopbackAddress(const std::string& address, uint16_t& port)
{
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
    {
        return false;
    }
    const std::string host = address.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost")
    {
        return false;
    }
    const char* first = address.data() + colon + 1;
    const char* last = address.data() + address.size();
    unsigned value = 0;
    const auto [end, code] = std::from_chars(first, last, value);
    if (code != std::errc() || end != last || first == last || value == 0 || value > 0xFFFF)
    {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}
}  // namespace Net
