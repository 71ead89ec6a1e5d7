#include "services/afl2online/lobbymanager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <tuple>

#include "kits/steam/steamid.h"

namespace Afl2Online
{
namespace
{
using namespace SteamKit::Protocol;

std::vector<KeyValue>::iterator FindKey(std::vector<KeyValue>& entries, const std::string& key)
{
    return std::find_if(entries.begin(), entries.end(),
                        [&](const KeyValue& entry) { return entry.key == key; });
}

const std::string* FindValue(const std::vector<KeyValue>& entries, const std::string& key)
{
    for (const KeyValue& entry : entries)
    {
        if (entry.key == key)
        {
            return &entry.value;
        }
    }
    return nullptr;
}

// Sets or (an empty value) removes `key`; false when nothing changed.
bool Assign(std::vector<KeyValue>& entries, const std::string& key, const std::string& value)
{
    auto found = FindKey(entries, key);
    if (value.empty())
    {
        if (found == entries.end())
        {
            return false;
        }
        entries.erase(found);
        return true;
    }
    if (found == entries.end())
    {
        entries.push_back({key, value});
        return true;
    }
    if (found->value == value)
    {
        return false;
    }
    found->value = value;
    return true;
}

bool ParseInteger(const std::string& text, int64_t& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    return !text.empty() && problem == std::errc() && stop == end;
}

bool Compare(int64_t lobbyValue, LobbyComparison comparison, int64_t filterValue)
{
    switch (comparison)
    {
        case LobbyComparison::EqualToOrLessThan:
            return lobbyValue <= filterValue;
        case LobbyComparison::LessThan:
            return lobbyValue < filterValue;
        case LobbyComparison::Equal:
            return lobbyValue == filterValue;
        case LobbyComparison::GreaterThan:
            return lobbyValue > filterValue;
        case LobbyComparison::EqualToOrGreaterThan:
            return lobbyValue >= filterValue;
        case LobbyComparison::NotEqual:
            return lobbyValue != filterValue;
    }
    return false;
}

// How far a lobby's number is from a near filter's; lobbies without a number come last.
uint64_t Nearness(const LobbyState& lobby, const LobbyNearFilter& filter)
{
    const std::string* text = FindValue(lobby.data, filter.key);
    int64_t value = 0;
    if (text == nullptr || !ParseInteger(*text, value))
    {
        return std::numeric_limits<uint64_t>::max();
    }
    return value >= filter.value
               ? static_cast<uint64_t>(value) - static_cast<uint64_t>(filter.value)
               : static_cast<uint64_t>(filter.value) - static_cast<uint64_t>(value);
}

bool Matches(const LobbyState& lobby, const RequestLobbyListRequest& request)
{
    const bool listed = lobby.type == LobbyType::Public || lobby.type == LobbyType::Invisible;
    const size_t members = lobby.members.size();
    const size_t slots = std::max<uint32_t>(request.slotsAvailable, 1);
    if (!listed || !lobby.joinable || members + slots > lobby.memberLimit)
    {
        return false;
    }
    for (const LobbyStringFilter& filter : request.stringFilters)
    {
        const std::string* value = FindValue(lobby.data, filter.key);
        const bool equal = (value != nullptr ? *value : std::string()) == filter.value;
        if (equal != (filter.comparison == LobbyComparison::Equal))
        {
            return false;
        }
    }
    for (const LobbyNumberFilter& filter : request.numberFilters)
    {
        const std::string* text = FindValue(lobby.data, filter.key);
        int64_t value = 0;
        if (text == nullptr || !ParseInteger(*text, value) ||
            !Compare(value, filter.comparison, filter.value))
        {
            return false;
        }
    }
    return true;
}

template <typename Notice>
std::vector<uint8_t> NoticeBody(const Notice& notice)
{
    std::vector<uint8_t> body;
    WriteBody(body, notice);
    return body;
}
}  // namespace

LobbyManager::LobbyManager(FriendCheck areFriends, DistanceCheck withinDistance)
    : m_areFriends(std::move(areFriends)), m_withinDistance(std::move(withinDistance))
{
}

LobbyManager::Lobby* LobbyManager::FindLobby(uint64_t lobbyId)
{
    auto found = m_lobbies.find(lobbyId);
    if (found == m_lobbies.end())
    {
        return nullptr;
    }
    found->second.listed.clear();  // it may change
    return &found->second;
}

LobbyManager::Lobby* LobbyManager::FindMembership(uint64_t user, uint64_t lobbyId)
{
    Lobby* lobby = FindLobby(lobbyId);
    if (lobby == nullptr)
    {
        return nullptr;
    }
    const auto& members = lobby->state.members;
    const bool member = std::any_of(members.begin(), members.end(),
                                    [&](const LobbyMember& m) { return m.id == user; });
    return member ? lobby : nullptr;
}

LobbyManager::Lobby* LobbyManager::FindOwned(uint64_t user, uint64_t lobbyId, CallResult& result)
{
    Lobby* lobby = FindLobby(lobbyId);
    result = lobby == nullptr             ? CallResult::Fail
             : lobby->state.owner != user ? CallResult::AccessDenied
                                          : CallResult::OK;
    return result == CallResult::OK ? lobby : nullptr;
}

template <typename Notice>
void LobbyManager::NotifyMembers(const Lobby& lobby, const Notice& notice, Deliveries& out) const
{
    const std::vector<uint8_t> body = NoticeBody(notice);
    for (const LobbyMember& member : lobby.state.members)
    {
        out.push_back({member.id, body});
    }
}

void LobbyManager::NotifyData(const Lobby& lobby, uint64_t memberId, Deliveries& out) const
{
    NotifyMembers(lobby, LobbyDataChangedNotice{memberId, lobby.state}, out);
}

void LobbyManager::NotifyOwner(const Lobby& lobby, uint64_t previous, Deliveries& out) const
{
    NotifyMembers(lobby, LobbyOwnerChangedNotice{lobby.state.id, previous, lobby.state.owner}, out);
    NotifyData(lobby, lobby.state.id, out);
}

LobbyAnswer LobbyManager::Create(uint64_t user, const CreateLobbyRequest& request)
{
    if (m_nextLobbyNumber == 0)
    {
        return {CallResult::LimitExceeded, {}};
    }
    const CSteamID id(m_nextLobbyNumber,
                      CSteamID::kChatInstanceFlagLobby | CSteamID::kChatInstanceFlagMMSLobby,
                      CSteamID::kAccountTypeChat, CSteamID::kUniversePublic);
    Lobby lobby;
    lobby.created = m_nextLobbyNumber++;
    lobby.state.id = id.ToUint64();
    lobby.state.owner = user;
    lobby.state.type = request.type;
    lobby.state.memberLimit = request.memberLimit;
    lobby.state.members.push_back({user, {}});
    const LobbyState state = lobby.state;
    m_lobbies.emplace(state.id, std::move(lobby));
    return {CallResult::OK, state};
}

JoinLobbyAnswer LobbyManager::Join(uint64_t user, uint64_t lobbyId, Deliveries& out)
{
    Lobby* lobby = FindLobby(lobbyId);
    if (lobby == nullptr)
    {
        return {EnterResponse::DoesntExist, {}};
    }
    if (FindMembership(user, lobbyId) != nullptr)
    {
        return {EnterResponse::Success, lobby->state};
    }
    LobbyState& state = lobby->state;
    const bool invited = lobby->invited.count(user) != 0;
    const bool allowed =
        state.joinable &&
        (invited || state.type == LobbyType::Public || state.type == LobbyType::Invisible ||
         (state.type == LobbyType::FriendsOnly && m_areFriends(state.owner, user)));
    if (!allowed)
    {
        return {EnterResponse::NotAllowed, {}};
    }
    if (state.members.size() >= state.memberLimit)
    {
        return {EnterResponse::Full, {}};
    }
    state.members.push_back({user, {}});
    if (LobbyStateBytes(state) > kMaxLobbyStateBytes)
    {
        state.members.pop_back();
        return {EnterResponse::Full, {}};
    }
    lobby->invited.erase(user);
    NotifyMembers(*lobby, LobbyMembershipChangedNotice{user, user, kMemberEntered, state}, out);
    return {EnterResponse::Success, state};
}

void LobbyManager::RemoveMember(Lobby& lobby, uint64_t user, uint32_t stateBits, Deliveries& out)
{
    LobbyState& state = lobby.state;
    state.members.erase(std::remove_if(state.members.begin(), state.members.end(),
                                       [&](const LobbyMember& m) { return m.id == user; }),
                        state.members.end());
    if (state.members.empty())
    {
        m_lobbies.erase(state.id);
        return;
    }
    NotifyMembers(lobby, LobbyMembershipChangedNotice{user, user, stateBits, state}, out);
    if (state.owner == user)
    {
        state.owner = state.members.front().id;
        NotifyOwner(lobby, user, out);
    }
}

CallResult LobbyManager::Leave(uint64_t user, uint64_t lobbyId, Deliveries& out)
{
    Lobby* lobby = FindMembership(user, lobbyId);
    if (lobby == nullptr)
    {
        return CallResult::Fail;
    }
    RemoveMember(*lobby, user, kMemberLeft, out);
    return CallResult::OK;
}

void LobbyManager::LeaveAll(uint64_t user, Deliveries& out)
{
    std::vector<uint64_t> joined;
    for (const auto& [id, lobby] : m_lobbies)
    {
        for (const LobbyMember& member : lobby.state.members)
        {
            if (member.id == user)
            {
                joined.push_back(id);
            }
        }
        (void)lobby;
    }
    for (const uint64_t id : joined)
    {
        RemoveMember(*FindLobby(id), user, kMemberLeft | kMemberDisconnected, out);
    }
    for (auto& [id, lobby] : m_lobbies)
    {
        (void)id;
        lobby.invited.erase(user);
    }
}

RequestLobbyDataAnswer LobbyManager::Data(uint64_t user, uint64_t lobbyId) const
{
    auto found = m_lobbies.find(lobbyId);
    if (found == m_lobbies.end())
    {
        return {false, {}};
    }
    RequestLobbyDataAnswer answer{true, found->second.state};
    const auto& members = answer.lobby.members;
    const bool member = std::any_of(members.begin(), members.end(),
                                    [&](const LobbyMember& m) { return m.id == user; });
    if (!member)
    {
        for (LobbyMember& m : answer.lobby.members)
        {
            m.data.clear();
        }
    }
    return answer;
}

void LobbyManager::List(uint64_t user, const RequestLobbyListRequest& request,
                        std::vector<uint8_t>& out) const
{
    std::vector<const Lobby*> found;
    for (const auto& [id, lobby] : m_lobbies)
    {
        (void)id;
        if (Matches(lobby.state, request) &&
            m_withinDistance(user, lobby.state.owner, request.distance))
        {
            found.push_back(&lobby);
        }
    }
    // Closest to the near filters first, the first filter deciding first; then the oldest. Each
    // lobby's nearness is worked out once, not at every comparison.
    const size_t nears = request.nearFilters.size();
    std::vector<uint64_t> nearness(found.size() * nears);
    for (size_t at = 0; at < found.size(); ++at)
    {
        for (size_t filter = 0; filter < nears; ++filter)
        {
            nearness[at * nears + filter] = Nearness(found[at]->state, request.nearFilters[filter]);
        }
    }
    std::vector<size_t> order(found.size());
    for (size_t at = 0; at < order.size(); ++at)
    {
        order[at] = at;
    }
    const auto before = [&](size_t a, size_t b)
    {
        for (size_t filter = 0; filter < nears; ++filter)
        {
            const uint64_t left = nearness[a * nears + filter];
            const uint64_t right = nearness[b * nears + filter];
            if (left != right)
            {
                return left < right;
            }
        }
        return found[a]->created < found[b]->created;
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
    {
        std::sort(order.begin(), order.end(), before);  // `created` differs for every lobby
    }
    const size_t wanted = request.resultCount == 0 ? kDefaultLobbyListResults : request.resultCount;
    std::vector<std::span<const uint8_t>> listed;
    size_t bytes = 4;
    for (const size_t at : order)
    {
        const Lobby* lobby = found[at];
        if (listed.size() == wanted)
        {
            break;
        }
        if (lobby->listed.empty() && !WriteListedLobby(lobby->listed, lobby->state))
        {
            return;  // a lobby no list can carry: no answer
        }
        // The answer stays within one frame: lobbies past it are left out.
        bytes += lobby->listed.size();
        if (bytes > kMaxBodyBytes)
        {
            break;
        }
        listed.emplace_back(lobby->listed);
    }
    WriteLobbyListAnswer(out, listed);
}

CallResult LobbyManager::SetData(uint64_t user, const SetLobbyDataRequest& request, Deliveries& out)
{
    CallResult result = CallResult::OK;
    Lobby* lobby = FindOwned(user, request.lobbyId, result);
    if (lobby == nullptr)
    {
        return result;
    }
    std::vector<KeyValue> data = lobby->state.data;
    if (!Assign(data, request.key, request.value))
    {
        return CallResult::OK;
    }
    LobbyState changed = lobby->state;
    changed.data = std::move(data);
    if (changed.data.size() > kMaxLobbyKeys || LobbyStateBytes(changed) > kMaxLobbyStateBytes)
    {
        return CallResult::LimitExceeded;
    }
    lobby->state = std::move(changed);
    NotifyData(*lobby, lobby->state.id, out);
    return CallResult::OK;
}

CallResult LobbyManager::SetMemberData(uint64_t user, const SetLobbyDataRequest& request,
                                       Deliveries& out)
{
    Lobby* lobby = FindMembership(user, request.lobbyId);
    if (lobby == nullptr)
    {
        return FindLobby(request.lobbyId) == nullptr ? CallResult::Fail : CallResult::AccessDenied;
    }
    LobbyState changed = lobby->state;
    auto member = std::find_if(changed.members.begin(), changed.members.end(),
                               [&](const LobbyMember& m) { return m.id == user; });
    if (!Assign(member->data, request.key, request.value))
    {
        return CallResult::OK;
    }
    if (member->data.size() > kMaxLobbyKeys || LobbyStateBytes(changed) > kMaxLobbyStateBytes)
    {
        return CallResult::LimitExceeded;
    }
    lobby->state = std::move(changed);
    NotifyData(*lobby, user, out);
    return CallResult::OK;
}

CallResult LobbyManager::SetOwner(uint64_t user, uint64_t lobbyId, uint64_t newOwner,
                                  Deliveries& out)
{
    CallResult result = CallResult::OK;
    Lobby* lobby = FindOwned(user, lobbyId, result);
    if (lobby == nullptr)
    {
        return result;
    }
    if (FindMembership(newOwner, lobbyId) == nullptr)
    {
        return CallResult::InvalidParam;
    }
    if (newOwner != user)
    {
        lobby->state.owner = newOwner;
        NotifyOwner(*lobby, user, out);
    }
    return CallResult::OK;
}

CallResult LobbyManager::SetMemberLimit(uint64_t user, uint64_t lobbyId, uint32_t limit,
                                        Deliveries& out)
{
    CallResult result = CallResult::OK;
    Lobby* lobby = FindOwned(user, lobbyId, result);
    if (lobby != nullptr && lobby->state.memberLimit != limit)
    {
        lobby->state.memberLimit = limit;
        NotifyData(*lobby, lobbyId, out);
    }
    return result;
}

CallResult LobbyManager::SetType(uint64_t user, uint64_t lobbyId, LobbyType type, Deliveries& out)
{
    CallResult result = CallResult::OK;
    Lobby* lobby = FindOwned(user, lobbyId, result);
    if (lobby != nullptr && lobby->state.type != type)
    {
        lobby->state.type = type;
        NotifyData(*lobby, lobbyId, out);
    }
    return result;
}

CallResult LobbyManager::SetJoinable(uint64_t user, uint64_t lobbyId, bool joinable,
                                     Deliveries& out)
{
    CallResult result = CallResult::OK;
    Lobby* lobby = FindOwned(user, lobbyId, result);
    if (lobby != nullptr && lobby->state.joinable != joinable)
    {
        lobby->state.joinable = joinable;
        NotifyData(*lobby, lobbyId, out);
    }
    return result;
}

CallResult LobbyManager::SendChat(uint64_t user, uint64_t lobbyId, const std::string& message,
                                  Deliveries& out)
{
    Lobby* lobby = FindMembership(user, lobbyId);
    if (lobby == nullptr)
    {
        return FindLobby(lobbyId) == nullptr ? CallResult::Fail : CallResult::AccessDenied;
    }
    NotifyMembers(*lobby, LobbyChatMessageNotice{lobbyId, user, message}, out);
    return CallResult::OK;
}

CallResult LobbyManager::Invite(uint64_t user, uint64_t lobbyId, uint64_t invitee, Deliveries& out)
{
    Lobby* lobby = FindMembership(user, lobbyId);
    if (lobby == nullptr)
    {
        return FindLobby(lobbyId) == nullptr ? CallResult::Fail : CallResult::AccessDenied;
    }
    if (invitee == user)
    {
        return CallResult::InvalidParam;
    }
    lobby->invited.insert(invitee);
    out.push_back({invitee, NoticeBody(LobbyInviteNotice{lobbyId, user})});
    return CallResult::OK;
}
bool LobbyManager::ShareLobby(uint64_t user, uint64_t other) const
{
    const auto isMember = [](const Lobby& lobby, uint64_t id)
    {
        return std::any_of(lobby.state.members.begin(), lobby.state.members.end(),
                           [id](const SteamKit::Protocol::LobbyMember& m) { return m.id == id; });
    };
    return std::any_of(m_lobbies.begin(), m_lobbies.end(),
                       [&](const auto& entry)
                       { return isMember(entry.second, user) && isMember(entry.second, other); });
}
}  // namespace Afl2Online
