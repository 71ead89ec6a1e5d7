#include "kits/steam/online/onlinematchmaking.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/debug/trace.h"
#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlinelobbymodel.h"
#include "kits/steam/protocol/bodyfields.h"
#include "kits/steam/steamcallbacks.h"

namespace SteamKit::Online
{
namespace
{
using Protocol::FrameKind;
using Protocol::LobbyState;

std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

bool IsLobbyID(CSteamID lobby)
{
    return lobby.IsValid() && lobby.GetAccountType() == CSteamID::kAccountTypeChat;
}

bool IsUserID(CSteamID user)
{
    return user.IsValid() && user.GetAccountType() == CSteamID::kAccountTypeIndividual;
}

bool IsLobbyType(ELobbyType type)
{
    return type >= k_ELobbyTypePrivate && type <= k_ELobbyTypeInvisible;
}

bool IsComparison(ELobbyComparison comparison)
{
    return comparison >= k_ELobbyComparisonEqualToOrLessThan &&
           comparison <= k_ELobbyComparisonNotEqual;
}

const Protocol::LobbyMember* FindMember(const LobbyState& lobby, CSteamID user)
{
    for (const Protocol::LobbyMember& member : lobby.members)
    {
        if (member.id == user.ToUint64())
        {
            return &member;
        }
    }
    return nullptr;
}

// Copies `text` into a caller's buffer of `size` bytes, cut to fit, always terminated.
void CopyText(const std::string& text, char* out, int size)
{
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

bool Ended(const CallOutcome& outcome)
{
    return outcome.kind == CallOutcome::Kind::Answered ||
           outcome.kind == CallOutcome::Kind::Refused;
}
}  // namespace

// ---- Lists ----

void OnlineMatchmaking::AddRequestLobbyListStringFilter(const char* key, const char* value,
                                                        ELobbyComparison comparison)
{
    // The service compares strings for equality only.
    const std::string name = Text(key);
    const std::string text = Text(value);
    if (name.empty() || name.size() > Protocol::kMaxKeyBytes ||
        text.size() > Protocol::kMaxValueBytes ||
        (comparison != k_ELobbyComparisonEqual && comparison != k_ELobbyComparisonNotEqual) ||
        m_filters.stringFilters.size() >= Protocol::kMaxLobbyFilters)
    {
        dbTracef("STEAM -- lobby list string filter on '%s' not taken", name.c_str());
        return;
    }
    m_filters.stringFilters.push_back(
        {name, text, static_cast<Protocol::LobbyComparison>(comparison)});
}

void OnlineMatchmaking::AddRequestLobbyListNumericalFilter(const char* key, int value,
                                                           ELobbyComparison comparison)
{
    const std::string name = Text(key);
    if (name.empty() || name.size() > Protocol::kMaxKeyBytes || !IsComparison(comparison) ||
        m_filters.numberFilters.size() >= Protocol::kMaxLobbyFilters)
    {
        dbTracef("STEAM -- lobby list number filter on '%s' not taken", name.c_str());
        return;
    }
    m_filters.numberFilters.push_back(
        {name, value, static_cast<Protocol::LobbyComparison>(comparison)});
}

void OnlineMatchmaking::AddRequestLobbyListNearValueFilter(const char* key, int value)
{
    const std::string name = Text(key);
    if (name.empty() || name.size() > Protocol::kMaxKeyBytes ||
        m_filters.nearFilters.size() >= Protocol::kMaxLobbyFilters)
    {
        dbTracef("STEAM -- lobby list near filter on '%s' not taken", name.c_str());
        return;
    }
    m_filters.nearFilters.push_back({name, value});
}

void OnlineMatchmaking::AddRequestLobbyListFilterSlotsAvailable(int slots)
{
    m_filters.slotsAvailable =
        static_cast<uint32_t>(std::clamp(slots, 0, static_cast<int>(Protocol::kMaxLobbyMembers)));
}

void OnlineMatchmaking::AddRequestLobbyListResultCountFilter(int maxResults)
{
    m_filters.resultCount = static_cast<uint32_t>(
        std::clamp(maxResults, 0, static_cast<int>(Protocol::kMaxLobbyListResults)));
}

void OnlineMatchmaking::AddRequestLobbyListDistanceFilter(ELobbyDistanceFilter filter)
{
    if (filter >= k_ELobbyDistanceFilterClose && filter <= k_ELobbyDistanceFilterWorldwide)
    {
        m_filters.distance = static_cast<Protocol::LobbyDistance>(filter);
    }
}

SteamAPICall_t OnlineMatchmaking::RequestLobbyList()
{
    Protocol::RequestLobbyListRequest request;
    std::swap(request, m_filters);
    std::vector<uint8_t> body;
    if (!m_client.IsLoggedOn() || !Protocol::WriteBody(body, request))
    {
        return k_uAPICallInvalid;
    }
    const SteamAPICall_t call = ClientCallResults().Begin(LobbyMatchList_t::k_iCallback);
    OnlineClient* client = &m_client;
    const uint32_t sent =
        m_client.Call(FrameKind::RequestLobbyList, body,
                      [client, call](const CallOutcome& outcome)
                      {
                          // Read over the last list's answer, reusing its room.
                          OnlineLobbyModel& model = client->Lobbies();
                          Protocol::RequestLobbyListAnswer& answer = model.ListAnswer();
                          bool sound = outcome.kind == CallOutcome::Kind::Answered &&
                                       Protocol::ReadLobbyListAnswerOver(outcome.body, answer);
                          for (const LobbyState& lobby : answer.lobbies)
                          {
                              sound = sound && OnlineLobbyModel::IsSound(lobby);
                          }
                          if (!sound)
                          {
                              if (outcome.kind == CallOutcome::Kind::Answered)
                              {
                                  client->RefuseAnswer(0);
                              }
                              ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
                              return;
                          }
                          model.LastList().clear();
                          for (LobbyState& lobby : answer.lobbies)
                          {
                              const CSteamID id(lobby.id);
                              if (!model.IsMember(id))
                              {
                                  model.Store(std::move(lobby), false);
                              }
                              model.LastList().push_back(id);
                          }
                          LobbyMatchList_t result;
                          result.m_nLobbiesMatching = static_cast<uint32_t>(answer.lobbies.size());
                          ClientCallResults().Complete(call, &result, sizeof(result));
                      });
    if (sent == 0)
    {
        ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
    }
    return call;
}

CSteamID OnlineMatchmaking::GetLobbyByIndex(int index)
{
    const std::vector<CSteamID>& list = m_client.Lobbies().LastList();
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                  : CSteamID();
}

// ---- Membership ----

SteamAPICall_t OnlineMatchmaking::CreateLobby(ELobbyType type, int maxMembers)
{
    std::vector<uint8_t> body;
    if (!m_client.IsLoggedOn() || !IsLobbyType(type) || maxMembers < 1 ||
        static_cast<size_t>(maxMembers) > Protocol::kMaxLobbyMembers ||
        !Protocol::WriteBody(body,
                             Protocol::CreateLobbyRequest{static_cast<Protocol::LobbyType>(type),
                                                          static_cast<uint32_t>(maxMembers)}))
    {
        return k_uAPICallInvalid;
    }
    const SteamAPICall_t call = ClientCallResults().Begin(LobbyCreated_t::k_iCallback);
    OnlineClient* client = &m_client;
    const uint32_t sent = m_client.Call(
        FrameKind::CreateLobby, body,
        [client, call](const CallOutcome& outcome)
        {
            Protocol::LobbyAnswer answer;
            const uint64_t self = client->GetIdentity().steamID.ToUint64();
            if (outcome.kind != CallOutcome::Kind::Answered ||
                !Protocol::ReadBody(outcome.body, answer) ||
                (answer.result == Protocol::CallResult::OK &&
                 (!OnlineLobbyModel::IsSound(answer.lobby) || answer.lobby.owner != self)))
            {
                if (outcome.kind == CallOutcome::Kind::Answered)
                {
                    client->RefuseAnswer(0);
                }
                ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
                return;
            }
            LobbyCreated_t result;
            result.m_eResult = static_cast<EResult>(answer.result);
            if (answer.result != Protocol::CallResult::OK)
            {
                ClientCallResults().Complete(call, &result, sizeof(result));
                return;
            }
            client->Lobbies().Store(answer.lobby, true);
            result.m_ulSteamIDLobby = answer.lobby.id;
            ClientCallResults().Complete(call, &result, sizeof(result));
            LobbyEnter_t entered;
            entered.m_ulSteamIDLobby = answer.lobby.id;
            entered.m_EChatRoomEnterResponse = k_EChatRoomEnterResponseSuccess;
            SteamKit::PostCallback(entered);
        });
    if (sent == 0)
    {
        ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
    }
    return call;
}

SteamAPICall_t OnlineMatchmaking::JoinLobby(CSteamID lobby)
{
    std::vector<uint8_t> body;
    if (!m_client.IsLoggedOn() || !IsLobbyID(lobby) ||
        !Protocol::WriteBody(body, Protocol::LobbyRequest{lobby.ToUint64()}))
    {
        return k_uAPICallInvalid;
    }
    const SteamAPICall_t call = ClientCallResults().Begin(LobbyEnter_t::k_iCallback);
    OnlineClient* client = &m_client;
    const uint32_t sent = m_client.Call(
        FrameKind::JoinLobby, body,
        [client, call, lobby](const CallOutcome& outcome)
        {
            Protocol::JoinLobbyAnswer answer;
            if (outcome.kind != CallOutcome::Kind::Answered ||
                !Protocol::ReadBody(outcome.body, answer) ||
                (answer.response == Protocol::EnterResponse::Success &&
                 (!OnlineLobbyModel::IsSound(answer.lobby) || answer.lobby.id != lobby.ToUint64() ||
                  FindMember(answer.lobby, client->GetIdentity().steamID) == nullptr)))
            {
                if (outcome.kind == CallOutcome::Kind::Answered)
                {
                    client->RefuseAnswer(0);
                }
                ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
                return;
            }
            if (answer.response == Protocol::EnterResponse::Success)
            {
                client->Lobbies().Store(answer.lobby, true);
            }
            LobbyEnter_t result;
            result.m_ulSteamIDLobby = lobby.ToUint64();
            result.m_EChatRoomEnterResponse = static_cast<uint32_t>(answer.response);
            ClientCallResults().Complete(call, &result, sizeof(result));
            // Listeners of the enter (the program's lobby bookkeeping) hear it as well.
            SteamKit::PostCallback(result);
        });
    if (sent == 0)
    {
        ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
    }
    return call;
}

void OnlineMatchmaking::LeaveLobby(CSteamID lobby)
{
    if (!m_client.Lobbies().IsMember(lobby))
    {
        return;
    }
    m_client.Lobbies().Drop(lobby);
    std::vector<uint8_t> body;
    if (Protocol::WriteBody(body, Protocol::LobbyRequest{lobby.ToUint64()}))
    {
        m_client.Call(FrameKind::LeaveLobby, body, nullptr);
    }
}

bool OnlineMatchmaking::InviteUserToLobby(CSteamID lobby, CSteamID invitee)
{
    std::vector<uint8_t> body;
    if (!m_client.IsLoggedOn() || !m_client.Lobbies().IsMember(lobby) || !IsUserID(invitee) ||
        !Protocol::WriteBody(body,
                             Protocol::LobbyUserRequest{lobby.ToUint64(), invitee.ToUint64()}))
    {
        return false;
    }
    return m_client.Call(FrameKind::InviteUserToLobby, body, nullptr) != 0;
}

int OnlineMatchmaking::GetNumLobbyMembers(CSteamID lobby)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    return copy != nullptr ? static_cast<int>(copy->members.size()) : 0;
}

CSteamID OnlineMatchmaking::GetLobbyMemberByIndex(CSteamID lobby, int index)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    if (copy == nullptr || index < 0 || static_cast<size_t>(index) >= copy->members.size())
    {
        return {};
    }
    return CSteamID(copy->members[static_cast<size_t>(index)].id);
}

// ---- Data ----

const char* OnlineMatchmaking::GetLobbyData(CSteamID lobby, const char* key)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    if (copy == nullptr || key == nullptr)
    {
        return "";
    }
    const std::string* value = FindValue(copy->data, key);
    return value != nullptr ? value->c_str() : "";
}

bool OnlineMatchmaking::SetLobbyData(CSteamID lobby, const char* key, const char* value)
{
    const std::string name = Text(key);
    const std::string text = Text(value);
    if (!OwnsLobby(lobby) || name.empty() || name.size() > Protocol::kMaxKeyBytes ||
        text.size() > Protocol::kMaxValueBytes)
    {
        return false;
    }
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    if (!text.empty() && FindValue(copy->data, name) == nullptr &&
        copy->data.size() >= Protocol::kMaxLobbyKeys)
    {
        return false;
    }
    if (m_client.Lobbies().SetData(lobby, name, text))
    {
        SendChange(FrameKind::SetLobbyData, lobby,
                   Protocol::SetLobbyDataRequest{lobby.ToUint64(), name, text},
                   [name, text](LobbyState& state) { SetValue(state.data, name, text); });
    }
    return true;
}

bool OnlineMatchmaking::DeleteLobbyData(CSteamID lobby, const char* key)
{
    return SetLobbyData(lobby, key, "");
}

int OnlineMatchmaking::GetLobbyDataCount(CSteamID lobby)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    return copy != nullptr ? static_cast<int>(copy->data.size()) : 0;
}

bool OnlineMatchmaking::GetLobbyDataByIndex(CSteamID lobby, int index, char* key, int keySize,
                                            char* value, int valueSize)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    if (copy == nullptr || index < 0 || static_cast<size_t>(index) >= copy->data.size() ||
        key == nullptr || value == nullptr || keySize < 1 || valueSize < 1)
    {
        return false;
    }
    const Protocol::KeyValue& entry = copy->data[static_cast<size_t>(index)];
    CopyText(entry.key, key, keySize);
    CopyText(entry.value, value, valueSize);
    return true;
}

const char* OnlineMatchmaking::GetLobbyMemberData(CSteamID lobby, CSteamID user, const char* key)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    const Protocol::LobbyMember* member = copy != nullptr ? FindMember(*copy, user) : nullptr;
    if (member == nullptr || key == nullptr)
    {
        return "";
    }
    const std::string* value = FindValue(member->data, key);
    return value != nullptr ? value->c_str() : "";
}

void OnlineMatchmaking::SetLobbyMemberData(CSteamID lobby, const char* key, const char* value)
{
    const std::string name = Text(key);
    const std::string text = Text(value);
    if (!m_client.IsLoggedOn() || !m_client.Lobbies().IsMember(lobby) || name.empty() ||
        name.size() > Protocol::kMaxKeyBytes || text.size() > Protocol::kMaxValueBytes)
    {
        return;
    }
    const CSteamID self = m_client.GetIdentity().steamID;
    const Protocol::LobbyMember* mine = FindMember(*m_client.Lobbies().Find(lobby), self);
    if (mine == nullptr || (!text.empty() && FindValue(mine->data, name) == nullptr &&
                            mine->data.size() >= Protocol::kMaxLobbyKeys))
    {
        return;
    }
    if (m_client.Lobbies().SetMemberData(lobby, self, name, text))
    {
        SendChange(FrameKind::SetLobbyMemberData, lobby,
                   Protocol::SetLobbyDataRequest{lobby.ToUint64(), name, text},
                   [self, name, text](LobbyState& state)
                   {
                       for (Protocol::LobbyMember& member : state.members)
                       {
                           if (member.id == self.ToUint64())
                           {
                               SetValue(member.data, name, text);
                           }
                       }
                   });
    }
}

// ---- Chat ----

bool OnlineMatchmaking::SendLobbyChatMsg(CSteamID lobby, const void* body, int size)
{
    if (!m_client.IsLoggedOn() || !m_client.Lobbies().IsMember(lobby) || body == nullptr ||
        size < 1 || static_cast<size_t>(size) > Protocol::kMaxValueBytes)
    {
        return false;
    }
    std::vector<uint8_t> out;
    Protocol::SendLobbyChatMessageRequest request;
    request.lobbyId = lobby.ToUint64();
    request.message.assign(static_cast<const char*>(body), static_cast<size_t>(size));
    if (!Protocol::WriteBody(out, request))
    {
        return false;
    }
    return m_client.Call(FrameKind::SendLobbyChatMessage, out, nullptr) != 0;
}

int OnlineMatchmaking::GetLobbyChatEntry(CSteamID lobby, int chatID, CSteamID* sender, void* data,
                                         int size, EChatEntryType* entryType)
{
    const LobbyChatEntry* entry =
        chatID >= 0 ? m_client.Lobbies().FindChatEntry(lobby, static_cast<uint32_t>(chatID))
                    : nullptr;
    if (entryType != nullptr)
    {
        *entryType = entry != nullptr ? k_EChatEntryTypeChatMsg : k_EChatEntryTypeInvalid;
    }
    if (entry == nullptr)
    {
        return 0;
    }
    if (sender != nullptr)
    {
        *sender = entry->sender;
    }
    const size_t copied =
        data != nullptr && size > 0 ? std::min(entry->body.size(), static_cast<size_t>(size)) : 0;
    if (copied > 0)
    {
        std::memcpy(data, entry->body.data(), copied);
    }
    return static_cast<int>(copied);
}

// ---- Asking about a lobby ----

bool OnlineMatchmaking::RequestLobbyData(CSteamID lobby)
{
    std::vector<uint8_t> body;
    if (!m_client.IsLoggedOn() || !IsLobbyID(lobby) ||
        !Protocol::WriteBody(body, Protocol::LobbyRequest{lobby.ToUint64()}))
    {
        return false;
    }
    OnlineClient* client = &m_client;
    const uint32_t sent =
        m_client.Call(FrameKind::RequestLobbyData, body,
                      [client, lobby](const CallOutcome& outcome)
                      {
                          if (!Ended(outcome))
                          {
                              return;  // the connection went; the lobby copies went with it
                          }
                          LobbyDataUpdate_t update;
                          update.m_ulSteamIDLobby = lobby.ToUint64();
                          update.m_ulSteamIDMember = lobby.ToUint64();
                          Protocol::RequestLobbyDataAnswer answer;
                          if (outcome.kind == CallOutcome::Kind::Answered)
                          {
                              if (!Protocol::ReadBody(outcome.body, answer) ||
                                  (answer.found && (!OnlineLobbyModel::IsSound(answer.lobby) ||
                                                    answer.lobby.id != lobby.ToUint64())))
                              {
                                  client->RefuseAnswer(0);
                                  return;
                              }
                              if (answer.found)
                              {
                                  client->Lobbies().Store(answer.lobby, false);
                                  update.m_bSuccess = 1;
                              }
                              else if (!client->Lobbies().IsMember(lobby))
                              {
                                  client->Lobbies().Drop(lobby);
                              }
                          }
                          SteamKit::PostCallback(update);
                      });
    return sent != 0;
}

// ---- Settings ----

CSteamID OnlineMatchmaking::GetLobbyOwner(CSteamID lobby)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    return copy != nullptr ? CSteamID(copy->owner) : CSteamID();
}

bool OnlineMatchmaking::SetLobbyOwner(CSteamID lobby, CSteamID newOwner)
{
    if (!OwnsLobby(lobby) || FindMember(*m_client.Lobbies().Find(lobby), newOwner) == nullptr)
    {
        return false;
    }
    if (m_client.Lobbies().SetOwner(lobby, newOwner))
    {
        SendChange(FrameKind::SetLobbyOwner, lobby,
                   Protocol::LobbyUserRequest{lobby.ToUint64(), newOwner.ToUint64()},
                   [newOwner](LobbyState& state) { state.owner = newOwner.ToUint64(); });
    }
    return true;
}

bool OnlineMatchmaking::SetLobbyMemberLimit(CSteamID lobby, int maxMembers)
{
    if (!OwnsLobby(lobby) || maxMembers < 1 ||
        static_cast<size_t>(maxMembers) > Protocol::kMaxLobbyMembers)
    {
        return false;
    }
    const auto limit = static_cast<uint32_t>(maxMembers);
    if (m_client.Lobbies().SetMemberLimit(lobby, limit))
    {
        SendChange(FrameKind::SetLobbyMemberLimit, lobby,
                   Protocol::SetLobbyMemberLimitRequest{lobby.ToUint64(), limit},
                   [limit](LobbyState& state) { state.memberLimit = limit; });
    }
    return true;
}

int OnlineMatchmaking::GetLobbyMemberLimit(CSteamID lobby)
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    return copy != nullptr ? static_cast<int>(copy->memberLimit) : 0;
}

bool OnlineMatchmaking::SetLobbyType(CSteamID lobby, ELobbyType type)
{
    if (!OwnsLobby(lobby) || !IsLobbyType(type))
    {
        return false;
    }
    const auto wireType = static_cast<Protocol::LobbyType>(type);
    if (m_client.Lobbies().SetType(lobby, wireType))
    {
        SendChange(FrameKind::SetLobbyType, lobby,
                   Protocol::SetLobbyTypeRequest{lobby.ToUint64(), wireType},
                   [wireType](LobbyState& state) { state.type = wireType; });
    }
    return true;
}

bool OnlineMatchmaking::SetLobbyJoinable(CSteamID lobby, bool joinable)
{
    if (!OwnsLobby(lobby))
    {
        return false;
    }
    if (m_client.Lobbies().SetJoinable(lobby, joinable))
    {
        SendChange(FrameKind::SetLobbyJoinable, lobby,
                   Protocol::SetLobbyJoinableRequest{lobby.ToUint64(), joinable},
                   [joinable](LobbyState& state) { state.joinable = joinable; });
    }
    return true;
}

bool OnlineMatchmaking::OwnsLobby(CSteamID lobby) const
{
    const LobbyState* copy = m_client.Lobbies().Find(lobby);
    return m_client.IsLoggedOn() && copy != nullptr && m_client.Lobbies().IsMember(lobby) &&
           copy->owner == m_client.GetIdentity().steamID.ToUint64();
}

template <typename Request>
void OnlineMatchmaking::SendChange(FrameKind kind, CSteamID lobby, const Request& request,
                                   std::function<void(LobbyState&)> edit)
{
    std::vector<uint8_t> body;
    if (!Protocol::WriteBody(body, request))
    {
        return;
    }
    auto callID = std::make_shared<uint32_t>(0);
    *callID = m_client.Call(kind, body,
                            [this, kind, lobby, callID](const CallOutcome& outcome)
                            {
                                m_client.Lobbies().Untrack(*callID);
                                Protocol::ResultAnswer answer;
                                if (outcome.kind == CallOutcome::Kind::Answered &&
                                    !Protocol::ReadBody(outcome.body, answer))
                                {
                                    m_client.RefuseAnswer(0);
                                    return;
                                }
                                if (outcome.kind == CallOutcome::Kind::Refused ||
                                    (outcome.kind == CallOutcome::Kind::Answered &&
                                     answer.result != Protocol::CallResult::OK))
                                {
                                    dbTracef(
                                        "STEAM -- the online service refused a lobby change (kind "
                                        "0x%04x, result %u); asking for the lobby again",
                                        static_cast<unsigned>(kind),
                                        static_cast<unsigned>(answer.result));
                                    if (m_client.Lobbies().IsMember(lobby))
                                    {
                                        RequestLobbyData(lobby);
                                    }
                                }
                            });
    m_client.Lobbies().Track(*callID, lobby, std::move(edit));
}
}  // namespace SteamKit::Online
