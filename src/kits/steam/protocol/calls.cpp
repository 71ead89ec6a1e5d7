#include "kits/steam/protocol/calls.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/base/bytewriter.h"
#include "engine/base/endian.h"

namespace SteamKit::Protocol
{
namespace
{
// Each body's fields are listed once, in a Fields function that both directions run: over a
// BodyWriter it writes them, over a BodyReader it reads them. Both check the same limits and
// value sets (Require), so the writer refuses exactly what the reader refuses.

// Writes into a block a BodySizer measured for the same fields, with the primitives of
// base::ByteWriter but without growing a vector field by field (lists of lobbies are large).
class BodyWriter
{
public:
    // The writer only reads the fields it is given (Enum32 stores nothing back through it).
    static constexpr bool kReads = false;

    explicit BodyWriter(std::span<uint8_t> room)
        : m_at(room.data()), m_end(room.data() + room.size())
    {
    }

    void U16(uint16_t& value) { Fixed(value, 2); }
    void U32(uint32_t& value) { Fixed(value, 4); }
    void U64(uint64_t& value) { Fixed(value, 8); }
    void I32(int32_t& value) { Fixed(value, 4); }
    void I64(int64_t& value) { Fixed(value, 8); }
    void F32(float& value) { Fixed(value, 4); }
    void F64(double& value) { Fixed(value, 8); }
    void Bool(bool& value) { Fixed(value, 1); }
    // A 32-bit count, then the bytes (WriteBoundedText's encoding and limit).
    void Text(std::string& text, size_t limit)
    {
        if (!m_ok || text.size() > limit || text.size() > UINT32_MAX)
        {
            m_ok = false;
            return;
        }
        Fixed(static_cast<uint32_t>(text.size()), 4);
        if (m_ok && !text.empty() && text.size() <= static_cast<size_t>(m_end - m_at))
        {
            std::memcpy(m_at, text.data(), text.size());
            m_at += text.size();
        }
        else if (!text.empty())
        {
            m_ok = false;
        }
    }
    template <typename T, typename Each>
    void List(std::vector<T>& items, size_t limit, size_t /*minItemBytes*/, Each each)
    {
        if (!m_ok || items.size() > limit)
        {
            m_ok = false;
            return;
        }
        Fixed(static_cast<uint32_t>(items.size()), 4);
        for (T& item : items)
        {
            each(*this, item);
        }
    }
    void Require(bool condition) { m_ok = m_ok && condition; }
    // Every field fitted and the block is full.
    bool Ok() const { return m_ok && m_at == m_end; }

private:
    template <typename T>
    void Fixed(T value, size_t width)
    {
        if (width > static_cast<size_t>(m_end - m_at))
        {
            m_ok = false;
            return;
        }
        base::WriteUIntLE(m_at, base::ToFieldBits(value), width);
        m_at += width;
    }

    uint8_t* m_at;
    uint8_t* m_end;
    bool m_ok = true;
};

// Counts the bytes a BodyWriter would write, so that the body's room is taken at once. Its
// limits are the writer's own to judge.
class BodySizer
{
public:
    static constexpr bool kReads = false;

    void U16(uint16_t& /*value*/) { m_bytes += 2; }
    void U32(uint32_t& /*value*/) { m_bytes += 4; }
    void U64(uint64_t& /*value*/) { m_bytes += 8; }
    void I32(int32_t& /*value*/) { m_bytes += 4; }
    void I64(int64_t& /*value*/) { m_bytes += 8; }
    void F32(float& /*value*/) { m_bytes += 4; }
    void F64(double& /*value*/) { m_bytes += 8; }
    void Bool(bool& /*value*/) { m_bytes += 1; }
    void Text(std::string& text, size_t /*limit*/) { m_bytes += 4 + text.size(); }
    template <typename T, typename Each>
    void List(std::vector<T>& items, size_t /*limit*/, size_t /*minItemBytes*/, Each each)
    {
        m_bytes += 4;
        for (T& item : items)
        {
            each(*this, item);
        }
    }
    void Require(bool /*condition*/) {}
    size_t Bytes() const { return m_bytes; }

private:
    size_t m_bytes = 0;
};

class BodyReader
{
public:
    static constexpr bool kReads = true;

    explicit BodyReader(std::span<const uint8_t> bytes) : m_reader(bytes) {}

    void U16(uint16_t& value) { m_reader.ReadU16(value); }
    void U32(uint32_t& value) { m_reader.ReadU32(value); }
    void U64(uint64_t& value) { m_reader.ReadU64(value); }
    void I32(int32_t& value) { m_reader.ReadI32(value); }
    void I64(int64_t& value) { m_reader.ReadI64(value); }
    void F32(float& value) { m_reader.ReadF32(value); }
    void F64(double& value) { m_reader.ReadF64(value); }
    // Only 0 and 1, so that a body read back writes the same bytes.
    void Bool(bool& value)
    {
        uint8_t byte = 0;
        if (m_reader.ReadU8(byte))
        {
            Require(byte <= 1);
            value = byte == 1;
        }
    }
    void Text(std::string& text, size_t limit)
    {
        if (Ok() && !ReadBoundedText(m_reader, text, limit))
        {
            m_ok = false;
        }
    }
    template <typename T, typename Each>
    void List(std::vector<T>& items, size_t limit, size_t minItemBytes, Each each)
    {
        uint32_t count = 0;
        if (!Ok() || !ReadBoundedCount(m_reader, count, limit, minItemBytes))
        {
            m_ok = false;
            return;
        }
        // Over items already there (a body read over another), each is read whole again.
        items.resize(count);
        for (T& item : items)
        {
            each(*this, item);
            if (!Ok())
            {
                return;
            }
        }
    }
    void Require(bool condition) { m_ok = m_ok && condition; }
    bool Ok() const { return m_ok && !m_reader.HasFailed(); }
    bool AtEnd() const { return m_reader.IsAtEnd(); }

private:
    base::ByteReader m_reader;
    bool m_ok = true;
};

// Enumerations travel as their underlying number; Require checks the set.
template <typename Io, typename E>
void Enum32(Io& io, E& value)
{
    if constexpr (std::is_signed_v<std::underlying_type_t<E>>)
    {
        auto number = static_cast<int32_t>(value);
        io.I32(number);
        if constexpr (Io::kReads)
        {
            value = static_cast<E>(number);
        }
    }
    else
    {
        auto number = static_cast<uint32_t>(value);
        io.U32(number);
        if constexpr (Io::kReads)
        {
            value = static_cast<E>(number);
        }
    }
}

bool IsCallResult(CallResult result)
{
    switch (result)
    {
        case CallResult::OK:
        case CallResult::Fail:
        case CallResult::InvalidParam:
        case CallResult::AccessDenied:
        case CallResult::AccountNotFound:
        case CallResult::LimitExceeded:
            return true;
    }
    return false;
}

bool IsLobbyType(LobbyType type)
{
    return static_cast<uint32_t>(type) <= 3;
}

template <typename Io>
void CallResultField(Io& io, CallResult& result)
{
    Enum32(io, result);
    io.Require(IsCallResult(result));
}

template <typename Io>
void FileResultField(Io& io, FileResult& result)
{
    Enum32(io, result);
    io.Require(static_cast<uint32_t>(result) <= 3);
}

template <typename Io>
void LobbyTypeField(Io& io, LobbyType& type)
{
    Enum32(io, type);
    io.Require(IsLobbyType(type));
}

template <typename Io>
void MemberLimitField(Io& io, uint32_t& limit)
{
    io.U32(limit);
    io.Require(limit >= 1 && limit <= kMaxLobbyMembers);
}

// The smallest encodings, for the checks of counts against the bytes left.
constexpr size_t kMinTextBytes = 4;
constexpr size_t kMinKeyValueBytes = 2 * kMinTextBytes;
constexpr size_t kMinMemberBytes = 8 + 4;
constexpr size_t kMinLobbyBytes = 8 + 8 + 4 + 1 + 4 + 4 + 4;

// Lobby and member data: keys not empty.
template <typename Io>
void DataEntries(Io& io, std::vector<KeyValue>& entries)
{
    io.List(entries, kMaxLobbyKeys, kMinKeyValueBytes,
            [](Io& inner, KeyValue& entry)
            {
                inner.Text(entry.key, kMaxKeyBytes);
                inner.Require(!entry.key.empty());
                inner.Text(entry.value, kMaxValueBytes);
            });
}

// A lobby's state; without `memberData` its members go as though they had none (as a list
// sends them).
template <typename Io>
void LobbyFields(Io& io, LobbyState& lobby, bool memberData)
{
    io.U64(lobby.id);
    io.U64(lobby.owner);
    LobbyTypeField(io, lobby.type);
    io.Bool(lobby.joinable);
    MemberLimitField(io, lobby.memberLimit);
    DataEntries(io, lobby.data);
    io.List(lobby.members, kMaxLobbyMembers, kMinMemberBytes,
            [memberData](Io& inner, LobbyMember& member)
            {
                inner.U64(member.id);
                std::vector<KeyValue> none;
                DataEntries(inner, memberData ? member.data : none);
            });
}

template <typename Io>
void Fields(Io& io, LobbyState& lobby)
{
    LobbyFields(io, lobby, true);
}

template <typename Io>
void Fields(Io& io, HelloRequest& body)
{
    io.Text(body.userName, kMaxNameBytes);
    io.Require(!body.userName.empty());
    io.U32(body.appId);
}

template <typename Io>
void Fields(Io& io, HelloAnswer& body)
{
    CallResultField(io, body.result);
    io.U64(body.steamId);
    io.Text(body.personaName, kMaxNameBytes);
    io.Text(body.country, kMaxCountryBytes);
    io.Text(body.region, kMaxRegionBytes);
    io.U64(body.serverTime);
    io.U16(body.httpPort);
}

template <typename Io>
void Fields(Io&, RequestDatagramTokenRequest&)
{
}

template <typename Io>
void Fields(Io& io, RequestDatagramTokenAnswer& body)
{
    io.U64(body.token);
    io.Require(body.token != 0);
    io.U16(body.udpPort);
    io.Require(body.udpPort != 0);
}

template <typename Io>
void Fields(Io& io, RequestPeerEndpointRequest& body)
{
    io.U64(body.userId);
    io.Require(body.userId != 0);
}

template <typename Io>
void Fields(Io& io, RequestPeerEndpointAnswer& body)
{
    CallResultField(io, body.result);
    io.U32(body.ip);
    io.U16(body.port);
    // An endpoint comes only with OK, and then it is a loopback one with a port.
    const bool ok = body.result == CallResult::OK;
    io.Require(ok ? ((body.ip >> 24) == 127 && body.port != 0) : (body.ip == 0 && body.port == 0));
}

template <typename Io>
void Fields(Io&, GetFriendsRequest&)
{
}

template <typename Io>
void Fields(Io& io, GetFriendsAnswer& body)
{
    io.List(body.friends, kMaxFriends, 8 + 4 + 4 + 4 + kMinTextBytes,
            [](Io& inner, FriendEntry& entry)
            {
                inner.U64(entry.id);
                Enum32(inner, entry.relationship);
                inner.Require(static_cast<uint32_t>(entry.relationship) <= 6);
                inner.U32(entry.personaState);
                inner.U32(entry.appId);
                inner.Text(entry.personaName, kMaxNameBytes);
            });
    io.List(body.clans, kMaxClans, 8 + 2 * kMinTextBytes + 4,
            [](Io& inner, ClanEntry& clan)
            {
                inner.U64(clan.id);
                inner.Text(clan.name, kMaxNameBytes);
                inner.Text(clan.tag, kMaxNameBytes);
                inner.U32(clan.rank);
            });
}

template <typename Io>
void Fields(Io& io, RequestUserInformationRequest& body)
{
    io.U64(body.userId);
}

template <typename Io>
void Fields(Io& io, RequestUserInformationAnswer& body)
{
    io.Bool(body.found);
    io.U64(body.userId);
    io.Text(body.personaName, kMaxNameBytes);
}

template <typename Io>
void Fields(Io& io, SetPresenceRequest& body)
{
    io.List(body.entries, kMaxPresenceKeys, kMinKeyValueBytes,
            [](Io& inner, KeyValue& entry)
            {
                inner.Text(entry.key, kMaxKeyBytes);
                inner.Require(!entry.key.empty());
                inner.Text(entry.value, kMaxPresenceValueBytes);
            });
}

template <typename Io>
void Fields(Io& io, ResultAnswer& body)
{
    CallResultField(io, body.result);
}

template <typename Io>
void Fields(Io& io, RequestLobbyListRequest& body)
{
    io.List(body.stringFilters, kMaxLobbyFilters, kMinKeyValueBytes + 4,
            [](Io& inner, LobbyStringFilter& filter)
            {
                inner.Text(filter.key, kMaxKeyBytes);
                inner.Text(filter.value, kMaxValueBytes);
                Enum32(inner, filter.comparison);
                inner.Require(filter.comparison == LobbyComparison::Equal ||
                              filter.comparison == LobbyComparison::NotEqual);
            });
    io.List(body.numberFilters, kMaxLobbyFilters, kMinTextBytes + 8 + 4,
            [](Io& inner, LobbyNumberFilter& filter)
            {
                inner.Text(filter.key, kMaxKeyBytes);
                inner.I64(filter.value);
                Enum32(inner, filter.comparison);
                const auto comparison = static_cast<int32_t>(filter.comparison);
                inner.Require(comparison >= -2 && comparison <= 3);
            });
    io.List(body.nearFilters, kMaxLobbyFilters, kMinTextBytes + 8,
            [](Io& inner, LobbyNearFilter& filter)
            {
                inner.Text(filter.key, kMaxKeyBytes);
                inner.I64(filter.value);
            });
    io.U32(body.slotsAvailable);
    io.Require(body.slotsAvailable <= kMaxLobbyMembers);
    Enum32(io, body.distance);
    io.Require(static_cast<uint32_t>(body.distance) <= 3);
    io.U32(body.resultCount);
    io.Require(body.resultCount <= kMaxLobbyListResults);
}

template <typename Io>
void Fields(Io& io, RequestLobbyListAnswer& body)
{
    io.List(body.lobbies, kMaxLobbyListResults, kMinLobbyBytes,
            [](Io& inner, LobbyState& lobby) { Fields(inner, lobby); });
}

template <typename Io>
void Fields(Io& io, CreateLobbyRequest& body)
{
    LobbyTypeField(io, body.type);
    MemberLimitField(io, body.memberLimit);
}

template <typename Io>
void Fields(Io& io, LobbyAnswer& body)
{
    CallResultField(io, body.result);
    Fields(io, body.lobby);
}

template <typename Io>
void Fields(Io& io, LobbyRequest& body)
{
    io.U64(body.lobbyId);
}

template <typename Io>
void Fields(Io& io, JoinLobbyAnswer& body)
{
    Enum32(io, body.response);
    const auto response = static_cast<uint32_t>(body.response);
    io.Require(response >= 1 && response <= 6);
    Fields(io, body.lobby);
}

template <typename Io>
void Fields(Io& io, RequestLobbyDataAnswer& body)
{
    io.Bool(body.found);
    Fields(io, body.lobby);
}

template <typename Io>
void Fields(Io& io, SetLobbyDataRequest& body)
{
    io.U64(body.lobbyId);
    io.Text(body.key, kMaxKeyBytes);
    io.Require(!body.key.empty());
    io.Text(body.value, kMaxValueBytes);
}

template <typename Io>
void Fields(Io& io, LobbyUserRequest& body)
{
    io.U64(body.lobbyId);
    io.U64(body.userId);
}

template <typename Io>
void Fields(Io& io, SetLobbyMemberLimitRequest& body)
{
    io.U64(body.lobbyId);
    MemberLimitField(io, body.memberLimit);
}

template <typename Io>
void Fields(Io& io, SetLobbyTypeRequest& body)
{
    io.U64(body.lobbyId);
    LobbyTypeField(io, body.type);
}

template <typename Io>
void Fields(Io& io, SetLobbyJoinableRequest& body)
{
    io.U64(body.lobbyId);
    io.Bool(body.joinable);
}

template <typename Io>
void Fields(Io& io, SendLobbyChatMessageRequest& body)
{
    io.U64(body.lobbyId);
    io.Text(body.message, kMaxValueBytes);
    io.Require(!body.message.empty());
}

template <typename Io>
void Fields(Io& io, FileWriteRequest& body)
{
    io.Text(body.name, kMaxFileNameWireBytes);
    io.U32(body.offset);
    io.Require(body.offset <= kMaxFileBytes);
    io.Bool(body.last);
    io.Text(body.bytes, kMaxFileChunkBytes);
}

template <typename Io>
void Fields(Io& io, FileAnswer& body)
{
    FileResultField(io, body.result);
}

template <typename Io>
void Fields(Io& io, FileReadRequest& body)
{
    io.Text(body.name, kMaxFileNameWireBytes);
    io.U32(body.offset);
    io.U32(body.length);
    io.Require(body.length <= kMaxFileChunkBytes);
}

template <typename Io>
void Fields(Io& io, FileReadAnswer& body)
{
    FileResultField(io, body.result);
    io.U32(body.size);
    io.Require(body.size <= kMaxFileBytes);
    io.Text(body.bytes, kMaxFileChunkBytes);
}

template <typename Io>
void Fields(Io& io, FileNameRequest& body)
{
    io.Text(body.name, kMaxFileNameWireBytes);
}

template <typename Io>
void Fields(Io& io, FileStatAnswer& body)
{
    FileResultField(io, body.result);
    io.U32(body.size);
    io.Require(body.size <= kMaxFileBytes);
    io.I64(body.time);
}

template <typename Io>
void Fields(Io&, FileListRequest&)
{
}

template <typename Io>
void Fields(Io& io, FileListAnswer& body)
{
    io.List(body.files, kMaxFiles, kMinTextBytes + 4 + 8,
            [](Io& inner, FileListEntry& entry)
            {
                inner.Text(entry.name, kMaxFileNameBytes);
                inner.U32(entry.size);
                inner.Require(entry.size <= kMaxFileBytes);
                inner.I64(entry.time);
            });
}

template <typename Io>
void Fields(Io&, GetQuotaRequest&)
{
}

template <typename Io>
void Fields(Io& io, GetQuotaAnswer& body)
{
    io.U64(body.total);
    io.U64(body.available);
    io.Require(body.available <= body.total);
}

template <typename Io>
void Fields(Io& io, LobbyDataChangedNotice& body)
{
    io.U64(body.memberId);
    Fields(io, body.lobby);
}

template <typename Io>
void Fields(Io& io, LobbyMembershipChangedNotice& body)
{
    io.U64(body.userChanged);
    io.U64(body.makingChange);
    io.U32(body.stateBits);
    io.Require((body.stateBits & ~uint32_t{0x1F}) == 0);
    Fields(io, body.lobby);
}

template <typename Io>
void Fields(Io& io, LobbyChatMessageNotice& body)
{
    io.U64(body.lobbyId);
    io.U64(body.senderId);
    io.Text(body.message, kMaxValueBytes);
}

template <typename Io>
void Fields(Io& io, LobbyOwnerChangedNotice& body)
{
    io.U64(body.lobbyId);
    io.U64(body.previousOwner);
    io.U64(body.newOwner);
}

template <typename Io>
void Fields(Io& io, PersonaChangedNotice& body)
{
    io.U64(body.userId);
    io.U32(body.changeFlags);
    io.Text(body.personaName, kMaxNameBytes);
    io.U32(body.personaState);
    io.U32(body.appId);
    Enum32(io, body.relationship);
    io.Require(static_cast<uint32_t>(body.relationship) <= 6);
}

template <typename Io>
void Fields(Io& io, FriendshipRequestNotice& body)
{
    io.U64(body.fromId);
    io.Text(body.personaName, kMaxNameBytes);
}

template <typename Io>
void Fields(Io& io, LoggedInElsewhereNotice& body)
{
    io.U32(body.result);
}

template <typename Io>
void Fields(Io& io, LobbyKickedNotice& body)
{
    io.U64(body.lobbyId);
    io.U64(body.adminId);
    io.Bool(body.dueToDisconnect);
}

template <typename Io>
void Fields(Io& io, LobbyInviteNotice& body)
{
    io.U64(body.lobbyId);
    io.U64(body.inviterId);
}

// Statistics, achievements and leaderboards: names 1 to `limit` bytes, floats finite.
template <typename Io>
void NameField(Io& io, std::string& name, size_t limit)
{
    io.Text(name, limit);
    io.Require(!name.empty());
}

// A board's sort method (1 ascending, 2 descending) and display type (0-3).
bool IsBoardKind(uint32_t sortMethod, uint32_t displayType)
{
    return sortMethod >= 1 && sortMethod <= 2 && displayType <= 3;
}

template <typename Io>
void StatFields(Io& io, StatEntry& stat)
{
    NameField(io, stat.name, kMaxStatNameBytes);
    Enum32(io, stat.type);
    switch (stat.type)
    {
        case StatType::Int:
            io.I32(stat.intValue);
            break;
        case StatType::Float:
            io.F32(stat.floatValue);
            io.Require(std::isfinite(stat.floatValue));
            break;
        case StatType::AverageRate:
            io.F64(stat.count);
            io.F64(stat.length);
            io.Require(std::isfinite(stat.count) && std::isfinite(stat.length) &&
                       stat.length >= 0.0);
            break;
        default:
            io.Require(false);
            break;
    }
}

constexpr size_t kMinStatBytes = kMinTextBytes + 1 + 4 + 4;
constexpr size_t kMinAchievementBytes = kMinTextBytes + 1 + 4 + 2 * kMinTextBytes;

template <typename Io>
void StatList(Io& io, std::vector<StatEntry>& stats)
{
    io.List(stats, kMaxStats, kMinStatBytes,
            [](Io& inner, StatEntry& stat) { StatFields(inner, stat); });
}

template <typename Io>
void Details(Io& io, std::vector<int32_t>& details)
{
    io.List(details, kMaxLeaderboardDetails, 4,
            [](Io& inner, int32_t& value) { inner.I32(value); });
}

template <typename Io>
void Fields(Io&, RequestCurrentStatsRequest&)
{
}

template <typename Io>
void Fields(Io& io, RequestUserStatsRequest& body)
{
    io.U64(body.userId);
    io.Require(body.userId != 0);
}

template <typename Io>
void Fields(Io& io, UserStatsAnswer& body)
{
    CallResultField(io, body.result);
    io.U64(body.userId);
    StatList(io, body.stats);
    io.List(body.achievements, kMaxAchievements, kMinAchievementBytes,
            [](Io& inner, AchievementEntry& entry)
            {
                NameField(inner, entry.name, kMaxStatNameBytes);
                inner.Bool(entry.achieved);
                inner.U32(entry.unlockTime);
                inner.Require(entry.achieved || entry.unlockTime == 0);
                inner.Text(entry.displayName, kMaxAchievementNameBytes);
                inner.Text(entry.description, kMaxAchievementDescriptionBytes);
            });
}

template <typename Io>
void Fields(Io& io, StoreStatsRequest& body)
{
    StatList(io, body.stats);
    io.List(body.achievements, kMaxAchievements, kMinTextBytes + 1,
            [](Io& inner, AchievementChange& change)
            {
                NameField(inner, change.name, kMaxStatNameBytes);
                inner.Bool(change.achieved);
            });
}

template <typename Io>
void Fields(Io& io, FindLeaderboardRequest& body)
{
    NameField(io, body.name, kMaxLeaderboardNameBytes);
    io.Bool(body.create);
    io.U32(body.sortMethod);
    io.U32(body.displayType);
    io.Require(body.create ? IsBoardKind(body.sortMethod, body.displayType)
                           : (body.sortMethod == 0 && body.displayType == 0));
}

template <typename Io>
void Fields(Io& io, FindLeaderboardAnswer& body)
{
    io.Bool(body.found);
    io.U64(body.board);
    io.U32(body.sortMethod);
    io.U32(body.displayType);
    io.U32(body.entryCount);
    io.Require(body.found ? (body.board != 0 && IsBoardKind(body.sortMethod, body.displayType))
                          : (body.board == 0 && body.sortMethod == 0 && body.displayType == 0 &&
                             body.entryCount == 0));
}

template <typename Io>
void Fields(Io& io, DownloadEntriesRequest& body)
{
    io.U64(body.board);
    Enum32(io, body.request);
    io.I32(body.first);
    io.I32(body.last);
    const int64_t span = int64_t{body.last} - body.first + 1;
    switch (body.request)
    {
        case LeaderboardRequest::Global:
            io.Require(body.first >= 1 && span >= 1 && span <= int64_t{kMaxLeaderboardRange});
            break;
        case LeaderboardRequest::AroundUser:
            io.Require(span >= 1 && span <= int64_t{kMaxLeaderboardRange});
            break;
        case LeaderboardRequest::Friends:
            break;
        default:
            io.Require(false);
            break;
    }
}

template <typename Io>
void Fields(Io& io, DownloadEntriesAnswer& body)
{
    CallResultField(io, body.result);
    io.U64(body.board);
    io.List(body.entries, kMaxLeaderboardEntries, 8 + 4 + 4 + 4,
            [](Io& inner, LeaderboardEntry& entry)
            {
                inner.U64(entry.userId);
                inner.I32(entry.rank);
                inner.Require(entry.rank >= 1);
                inner.I32(entry.score);
                Details(inner, entry.details);
            });
}

template <typename Io>
void Fields(Io& io, UploadScoreRequest& body)
{
    io.U64(body.board);
    Enum32(io, body.method);
    io.Require(body.method == UploadMethod::KeepBest || body.method == UploadMethod::ForceUpdate);
    io.I32(body.score);
    Details(io, body.details);
}

template <typename Io>
void Fields(Io& io, UploadScoreAnswer& body)
{
    io.Bool(body.success);
    io.U64(body.board);
    io.I32(body.score);
    io.Bool(body.changed);
    io.I32(body.rankNew);
    io.I32(body.rankPrevious);
    io.Require(body.success ? (body.board != 0 && body.rankNew >= 1 && body.rankPrevious >= 0)
                            : (body.board == 0 && body.score == 0 && !body.changed &&
                               body.rankNew == 0 && body.rankPrevious == 0));
}

template <typename Io>
void Fields(Io&, NumberOfCurrentPlayersRequest&)
{
}

template <typename Io>
void Fields(Io& io, NumberOfCurrentPlayersAnswer& body)
{
    // Steam's record carries the count as a signed 32-bit number.
    io.U32(body.players);
    io.Require(body.players <= static_cast<uint32_t>(INT32_MAX));
}

template <typename T>
concept IsNotice = requires
{
    T::kType;
};

// Runs `fields` over a sizer, then over a writer into the room it measured after what `out`
// holds; a body refused is taken back off.
template <typename Each>
bool WriteMeasured(std::vector<uint8_t>& out, Each fields)
{
    BodySizer sizer;
    fields(sizer);
    if (sizer.Bytes() > kMaxBodyBytes)
    {
        return false;
    }
    const size_t start = out.size();
    out.resize(start + sizer.Bytes());
    BodyWriter writer({out.data() + start, sizer.Bytes()});
    fields(writer);
    if (!writer.Ok())
    {
        out.resize(start);
        return false;
    }
    return true;
}

template <typename T>
bool WriteAny(std::vector<uint8_t>& out, const T& body)
{
    // The writer only reads the fields; Fields takes them by reference for the reader's sake.
    T& fields = const_cast<T&>(body);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    return WriteMeasured(out,
                         [&fields](auto& io)
                         {
                             if constexpr (IsNotice<T>)
                             {
                                 auto type = static_cast<uint16_t>(T::kType);
                                 io.U16(type);
                             }
                             Fields(io, fields);
                         });
}

template <typename T>
bool ReadAny(std::span<const uint8_t> bytes, T& body)
{
    BodyReader reader(bytes);
    if constexpr (IsNotice<T>)
    {
        uint16_t type = 0;
        reader.U16(type);
        reader.Require(type == static_cast<uint16_t>(T::kType));
    }
    T read;
    Fields(reader, read);
    if (!reader.Ok() || !reader.AtEnd())
    {
        return false;
    }
    body = std::move(read);
    return true;
}
}  // namespace

// A type name cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define AFL2_ONLINE_BODY(Type)                                  \
    bool WriteBody(std::vector<uint8_t>& out, const Type& body) \
    {                                                           \
        return WriteAny(out, body);                             \
    }                                                           \
    bool ReadBody(std::span<const uint8_t> bytes, Type& body)   \
    {                                                           \
        return ReadAny(bytes, body);                            \
    }
// NOLINTEND(bugprone-macro-parentheses)

AFL2_ONLINE_BODY(HelloRequest)
AFL2_ONLINE_BODY(HelloAnswer)
AFL2_ONLINE_BODY(GetFriendsRequest)
AFL2_ONLINE_BODY(GetFriendsAnswer)
AFL2_ONLINE_BODY(RequestUserInformationRequest)
AFL2_ONLINE_BODY(RequestUserInformationAnswer)
AFL2_ONLINE_BODY(SetPresenceRequest)
AFL2_ONLINE_BODY(ResultAnswer)
AFL2_ONLINE_BODY(RequestLobbyListRequest)
AFL2_ONLINE_BODY(RequestLobbyListAnswer)
AFL2_ONLINE_BODY(CreateLobbyRequest)
AFL2_ONLINE_BODY(LobbyAnswer)
AFL2_ONLINE_BODY(LobbyRequest)
AFL2_ONLINE_BODY(JoinLobbyAnswer)
AFL2_ONLINE_BODY(RequestLobbyDataAnswer)
AFL2_ONLINE_BODY(SetLobbyDataRequest)
AFL2_ONLINE_BODY(LobbyUserRequest)
AFL2_ONLINE_BODY(SetLobbyMemberLimitRequest)
AFL2_ONLINE_BODY(SetLobbyTypeRequest)
AFL2_ONLINE_BODY(SetLobbyJoinableRequest)
AFL2_ONLINE_BODY(SendLobbyChatMessageRequest)
AFL2_ONLINE_BODY(FileWriteRequest)
AFL2_ONLINE_BODY(FileAnswer)
AFL2_ONLINE_BODY(FileReadRequest)
AFL2_ONLINE_BODY(FileReadAnswer)
AFL2_ONLINE_BODY(FileNameRequest)
AFL2_ONLINE_BODY(FileStatAnswer)
AFL2_ONLINE_BODY(FileListRequest)
AFL2_ONLINE_BODY(FileListAnswer)
AFL2_ONLINE_BODY(GetQuotaRequest)
AFL2_ONLINE_BODY(GetQuotaAnswer)
AFL2_ONLINE_BODY(LobbyDataChangedNotice)
AFL2_ONLINE_BODY(LobbyMembershipChangedNotice)
AFL2_ONLINE_BODY(LobbyChatMessageNotice)
AFL2_ONLINE_BODY(LobbyOwnerChangedNotice)
AFL2_ONLINE_BODY(PersonaChangedNotice)
AFL2_ONLINE_BODY(FriendshipRequestNotice)
AFL2_ONLINE_BODY(LoggedInElsewhereNotice)
AFL2_ONLINE_BODY(LobbyKickedNotice)
AFL2_ONLINE_BODY(LobbyInviteNotice)
AFL2_ONLINE_BODY(RequestDatagramTokenRequest)
AFL2_ONLINE_BODY(RequestDatagramTokenAnswer)
AFL2_ONLINE_BODY(RequestPeerEndpointRequest)
AFL2_ONLINE_BODY(RequestPeerEndpointAnswer)
AFL2_ONLINE_BODY(RequestCurrentStatsRequest)
AFL2_ONLINE_BODY(RequestUserStatsRequest)
AFL2_ONLINE_BODY(UserStatsAnswer)
AFL2_ONLINE_BODY(StoreStatsRequest)
AFL2_ONLINE_BODY(FindLeaderboardRequest)
AFL2_ONLINE_BODY(FindLeaderboardAnswer)
AFL2_ONLINE_BODY(DownloadEntriesRequest)
AFL2_ONLINE_BODY(DownloadEntriesAnswer)
AFL2_ONLINE_BODY(UploadScoreRequest)
AFL2_ONLINE_BODY(UploadScoreAnswer)
AFL2_ONLINE_BODY(NumberOfCurrentPlayersRequest)
AFL2_ONLINE_BODY(NumberOfCurrentPlayersAnswer)

#undef AFL2_ONLINE_BODY

std::optional<NoticeType> ReadNoticeType(std::span<const uint8_t> bytes)
{
    base::ByteReader reader(bytes);
    uint16_t type = 0;
    if (!reader.ReadU16(type) || type < static_cast<uint16_t>(NoticeType::LobbyDataChanged) ||
        type > static_cast<uint16_t>(NoticeType::LobbyInvite))
    {
        return std::nullopt;
    }
    return static_cast<NoticeType>(type);
}

bool ReadLobbyListAnswerOver(std::span<const uint8_t> bytes, RequestLobbyListAnswer& body)
{
    BodyReader reader(bytes);
    Fields(reader, body);
    return reader.Ok() && reader.AtEnd();
}

bool WriteListedLobby(std::vector<uint8_t>& out, const LobbyState& lobby)
{
    // The writer only reads the fields.
    auto& fields = const_cast<LobbyState&>(lobby);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    return WriteMeasured(out, [&fields](auto& io) { LobbyFields(io, fields, false); });
}

bool WriteLobbyListAnswer(std::vector<uint8_t>& out,
                          std::span<const std::span<const uint8_t>> listedLobbies)
{
    size_t bytes = 4;
    for (const std::span<const uint8_t> lobby : listedLobbies)
    {
        bytes += lobby.size();
    }
    if (listedLobbies.size() > kMaxLobbyListResults || bytes > kMaxBodyBytes)
    {
        return false;
    }
    out.reserve(out.size() + bytes);
    base::ByteWriter writer(out);
    writer.WriteU32(static_cast<uint32_t>(listedLobbies.size()));
    for (const std::span<const uint8_t> lobby : listedLobbies)
    {
        writer.WriteBytes(lobby);
    }
    return true;
}

size_t LobbyStateBytes(const LobbyState& lobby)
{
    size_t bytes = kMinLobbyBytes;
    for (const KeyValue& entry : lobby.data)
    {
        bytes += kMinKeyValueBytes + entry.key.size() + entry.value.size();
    }
    for (const LobbyMember& member : lobby.members)
    {
        bytes += kMinMemberBytes;
        for (const KeyValue& entry : member.data)
        {
            bytes += kMinKeyValueBytes + entry.key.size() + entry.value.size();
        }
    }
    return bytes;
}
}  // namespace SteamKit::Protocol
