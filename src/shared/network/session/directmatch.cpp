#include "shared/network/session/directmatch.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "engine/debug/trace.h"
#include "shared/network/core/networkmanagerimp.h"
#include "shared/network/session/networksession.h"
#include "shared/network/transport/enettransport.h"

namespace Net
{
namespace
{
std::unique_ptr<DirectMatch> g_directMatch;

constexpr uint32_t kTimeoutMillis = 10000;

class Writer
{
public:
    explicit Writer(uint32_t type) { U32(type); }
    void U8(uint8_t value) { m_bytes.push_back(value); }
    void U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    void U64(uint64_t value)
    {
        U32(static_cast<uint32_t>(value));
        U32(static_cast<uint32_t>(value >> 32));
    }
    void Wide(const std::u16string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        for (const char16_t unit : text)
        {
            U8(static_cast<uint8_t>(unit));
            U8(static_cast<uint8_t>(unit >> 8));
        }
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Every read checks the bytes left; the first failure sticks and later reads give zeros.
class Reader
{
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_position == m_bytes.size(); }
    uint8_t U8()
    {
        if (!Need(1))
        {
            return 0;
        }
        return m_bytes[m_position++];
    }
    uint32_t U32()
    {
        if (!Need(4))
        {
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            value |= static_cast<uint32_t>(m_bytes[m_position++]) << (8 * i);
        }
        return value;
    }
    uint64_t U64()
    {
        const uint64_t low = U32();
        return low | (static_cast<uint64_t>(U32()) << 32);
    }
    // A count no greater than `limit`; a larger one fails the read.
    size_t Count(size_t limit)
    {
        const uint32_t count = U32();
        if (count > limit)
        {
            m_ok = false;
            return 0;
        }
        return count;
    }
    std::u16string Wide(size_t limit)
    {
        const size_t count = Count(limit);
        std::u16string text;
        if (!Need(count * 2))
        {
            return text;
        }
        text.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            const uint16_t low = m_bytes[m_position++];
            const uint16_t high = m_bytes[m_position++];
            text.push_back(static_cast<char16_t>(low | (high << 8)));
        }
        return text;
    }

private:
    bool Need(size_t count)
    {
        if (!m_ok || m_bytes.size() - m_position < count)
        {
            m_ok = false;
        }
        return m_ok;
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
    bool m_ok = true;
};

uint64_t NewJoinerStation()
{
    // Any value above the host's; the members learn it from the link's greeting.
    std::random_device device;
    const uint64_t high = device();
    const uint64_t low = device();
    return ((high << 32) | low) | (uint64_t{1} << 62);
}

uint32_t MessageType(const std::vector<uint8_t>& body)
{
    Reader reader(body);
    const uint32_t type = reader.U32();
    return reader.Ok() ? type : 0;
}
}  // namespace

DirectMatch* DirectMatch::Instance()
{
    return g_directMatch.get();
}

bool DirectMatch::Install(std::unique_ptr<DirectMatch> match)
{
    if (g_directMatch != nullptr || match == nullptr)
    {
        return false;
    }
    g_directMatch = std::move(match);
    if (NetworkManagerImp* manager = NetworkManagerImp::Get())
    {
        manager->SetPumpHook(
            []
            {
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
    if (NetworkManagerImp* manager = NetworkManagerImp::Get())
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
    match->m_joinDeadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(waitSeconds, 1));
    return match;
}

void DirectMatch::SetFailure(std::string failure)
{
    if (m_failure.empty())
    {
        dbTracef("NET -- DirectMatch: %s", failure.c_str());
        m_failure = std::move(failure);
    }
}

DirectMatch::DirectMatch(std::unique_ptr<ENetTransport> transport, bool hosting)
    : m_transport(std::move(transport)), m_enet(m_transport.get()), m_hosting(hosting)
{
    m_local.stationID = m_enet->GetLocalStation();
    m_local.port = m_enet->GetPort();
    m_local.name = hosting ? u"host" : u"player";
}

DirectMatch::~DirectMatch()
{
    if (m_session != nullptr)
    {
        NetworkManagerImp* manager = NetworkManagerImp::Get();
        if (manager != nullptr && manager->GetMatchService() == &m_session->GetMatch())
        {
            manager->SetMatchService(nullptr);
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
    return m_record ? m_record->members.size() - 1 : 0;
}

void DirectMatch::SetLocalPlayer(std::u16string name, std::u16string raceName, int32_t team)
{
    m_local.name = std::move(name);
    m_local.raceName = std::move(raceName);
    m_local.team = team;
    m_local.ready = true;
    if (!m_hosting && m_hostStation != 0 && !m_record)
    {
        SendPlayer();
    }
}

void DirectMatch::Update()
{
    if (m_session != nullptr)
    {
        m_session->Pump();
        return;
    }
    std::vector<TransportEvent> events;
    m_enet->Poll(events);
    for (const TransportEvent& event : events)
    {
        OnTransportEvent(event);
    }
    if (!m_hosting && m_hostStation == 0 && std::chrono::steady_clock::now() > m_joinDeadline)
    {
        SetFailure("no answer from the host");
    }
    if (!m_hosting && m_record && !m_sentLinked && IsLinkedWithAll())
    {
        m_sentLinked = true;
        Writer writer(kTypeLinked);
        m_enet->Send(m_hostStation, kChannel, writer.Take());
    }
}

void DirectMatch::OnTransportEvent(const TransportEvent& event)
{
    switch (event.kind)
    {
        case TransportEvent::kPeerConnected:
            m_linked.push_back(event.station);
            if (!m_hosting && m_hostStation == 0 && m_enet->IsOutgoingLink(event.station))
            {
                // The one link this machine starts before the match is the one to the host; a
                // link another process starts to this one is never taken for it.
                m_hostStation = event.station;
                SendPlayer();
            }
            break;
        case TransportEvent::kPeerLost:
            std::erase(m_linked, event.station);
            dbTracef("NET -- DirectMatch: the link to station %I64x was lost", event.station);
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
        case TransportEvent::kMessage:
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
            player.linked = known->linked;
            *known = player;
        }
        else if (!m_record && m_joiners.size() + 1 < kMaxMembers)
        {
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
    OnlineMatchRecord started = record;
    started.members.clear();
    started.members.push_back({m_local.stationID, m_local.stationID, m_local.port, m_local.name});
    for (const JoinedPlayer& player : m_joiners)
    {
        started.members.push_back({player.stationID, player.stationID, player.port, player.name});
    }
    for (const SlotInfo& slot : started.info.slots)
    {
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
    if (m_session != nullptr || !IsReady())
    {
        return m_session.get();
    }
    std::vector<MatchPlayerInfo> members;
    for (const OnlineMember& member : m_record->members)
    {
        members.push_back({member.userID, member.stationID, member.name});
    }
    m_session = std::make_unique<NetworkSession>(std::move(m_transport), std::move(members));
    m_session->GetMatch().SetOnlineMatch(m_record->info);
    m_session->AddEarlyMessages(std::move(m_early));
    m_early.clear();
    NetworkSession::SetInstance(m_session.get());
    if (NetworkManagerImp* manager = NetworkManagerImp::Get())
    {
        manager->SetMatchService(&m_session->GetMatch());
    }
    dbTracef("NET -- DirectMatch: the match session of %zu members is up",
             m_record->members.size());
    return m_session.get();
}

// The set-up messages

std::vector<uint8_t> DirectMatch::EncodePlayer(const JoinedPlayer& player)
{
    Writer writer(kTypePlayer);
    writer.U32(player.port);
    writer.Wide(player.name);
    writer.Wide(player.raceName);
    writer.U32(static_cast<uint32_t>(player.team));
    writer.U8(player.ready ? 1 : 0);
    return writer.Take();
}

bool DirectMatch::DecodePlayer(const std::vector<uint8_t>& body, JoinedPlayer& out)
{
    Reader reader(body);
    JoinedPlayer player;
    const uint32_t type = reader.U32();
    const uint32_t port = reader.U32();
    player.name = reader.Wide(kMaxNameUnits);
    player.raceName = reader.Wide(kMaxNameUnits);
    player.team = static_cast<int32_t>(reader.U32());
    player.ready = reader.U8() != 0;
    if (!reader.Ok() || !reader.AtEnd() || type != kTypePlayer || port == 0 || port > 0xFFFF)
    {
        return false;
    }
    player.port = static_cast<uint16_t>(port);
    out = std::move(player);
    return true;
}

std::vector<uint8_t> DirectMatch::EncodeMatch(const OnlineMatchRecord& record)
{
    Writer writer(kTypeMatch);
    writer.U32(record.randomSeed);
    writer.Wide(record.info.mapName);
    writer.U32(static_cast<uint32_t>(record.info.options.kind));
    writer.U32(static_cast<uint32_t>(record.info.options.winConditionIndex));
    writer.U32(static_cast<uint32_t>(record.info.options.options.size()));
    for (const auto& [id, choice] : record.info.options.options)
    {
        writer.U32(id);
        writer.U32(choice);
    }
    writer.U32(static_cast<uint32_t>(record.members.size()));
    for (const OnlineMember& member : record.members)
    {
        writer.U64(member.userID);
        writer.U64(member.stationID);
        writer.U32(member.port);
        writer.Wide(member.name);
    }
    writer.U32(static_cast<uint32_t>(record.info.slots.size()));
    for (const SlotInfo& slot : record.info.slots)
    {
        writer.U32(static_cast<uint32_t>(slot.slotIndex));
        writer.U32(static_cast<uint32_t>(slot.status));
        writer.U64(slot.userID);
        writer.Wide(slot.name);
        writer.U8(slot.teamID);
        writer.U8(slot.heroIndex);
        writer.U8(slot.raceID);
        writer.U8(slot.difficulty);
    }
    return writer.Take();
}

bool DirectMatch::DecodeMatch(const std::vector<uint8_t>& body, OnlineMatchRecord& out)
{
    Reader reader(body);
    OnlineMatchRecord record;
    const uint32_t type = reader.U32();
    record.randomSeed = reader.U32();
    record.info.mapName = reader.Wide(kMaxNameUnits);
    const uint32_t kind = reader.U32();
    const uint32_t winCondition = reader.U32();
    const size_t optionCount = reader.Count(kMaxOptions);
    for (size_t i = 0; i < optionCount && reader.Ok(); ++i)
    {
        const uint32_t id = reader.U32();
        record.info.options.options.emplace_back(id, reader.U32());
    }
    const size_t memberCount = reader.Count(kMaxMembers);
    for (size_t i = 0; i < memberCount && reader.Ok(); ++i)
    {
        OnlineMember member;
        member.userID = reader.U64();
        member.stationID = reader.U64();
        const uint32_t port = reader.U32();
        member.name = reader.Wide(kMaxNameUnits);
        if (port > 0xFFFF || member.stationID == 0 || member.userID == 0)
        {
            return false;
        }
        member.port = static_cast<uint16_t>(port);
        for (const OnlineMember& other : record.members)
        {
            if (other.stationID == member.stationID || other.userID == member.userID)
            {
                return false;
            }
        }
        record.members.push_back(std::move(member));
    }
    const size_t slotCount = reader.Count(kMaxSlots);
    for (size_t i = 0; i < slotCount && reader.Ok(); ++i)
    {
        SlotInfo slot;
        slot.slotIndex = static_cast<int32_t>(reader.U32());
        slot.status = static_cast<int32_t>(reader.U32());
        slot.userID = reader.U64();
        slot.name = reader.Wide(kMaxNameUnits);
        slot.teamID = reader.U8();
        slot.heroIndex = reader.U8();
        slot.raceID = reader.U8();
        slot.difficulty = reader.U8();
        const bool memberOrNone =
            slot.userID == 0 || std::any_of(record.members.begin(), record.members.end(),
                                            [&slot](const OnlineMember& member)
                                            { return member.userID == slot.userID; });
        if (slot.status < 0 || slot.status > kSlotStatusLast || slot.slotIndex < 0 ||
            static_cast<size_t>(slot.slotIndex) >= kMaxSlots || !memberOrNone)
        {
            return false;
        }
        record.info.slots.push_back(std::move(slot));
    }
    if (!reader.Ok() || !reader.AtEnd() || type != kTypeMatch ||
        kind > static_cast<uint32_t>(MatchOptions::kKindFreeForAllTeam) ||
        winCondition > 0x7FFFFFFF)
    {
        return false;
    }
    record.info.options.kind = static_cast<int32_t>(kind);
    record.info.options.winConditionIndex = static_cast<int32_t>(winCondition);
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
