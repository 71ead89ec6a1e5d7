#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakeonlineservice.h"
#include "kits/steam/online/onlinefriends.h"
#include "kits/steam/online/onlinelobbymodel.h"
#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"

namespace
{
namespace Protocol = SteamKit::Protocol;
using Protocol::Frame;
using Protocol::FrameKind;
using SteamKitTest::FakeOnlineService;
using SteamKitTest::VirtualClock;

CSteamID User(uint32_t account)
{
    return CSteamID(account, 1, CSteamID::kAccountTypeIndividual, 1);
}

CSteamID Lobby(uint32_t account)
{
    return CSteamID(account, CSteamID::kChatInstanceFlagLobby | CSteamID::kChatInstanceFlagMMSLobby,
                    CSteamID::kAccountTypeChat, 1);
}

template <typename Body>
std::vector<uint8_t> Encode(const Body& body)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Protocol::WriteBody(bytes, body));
    return bytes;
}

// Records every callback the online interfaces raise.
class Listener
{
public:
    std::vector<PersonaStateChange_t> personas;
    std::vector<LobbyEnter_t> enters;
    std::vector<LobbyDataUpdate_t> updates;
    std::vector<LobbyChatUpdate_t> members;
    std::vector<LobbyChatMsg_t> messages;
    std::vector<LobbyKicked_t> kicks;
    std::vector<LobbyInvite_t> invites;

    size_t Total() const
    {
        return personas.size() + enters.size() + updates.size() + members.size() + messages.size() +
               kicks.size() + invites.size();
    }
    void Clear()
    {
        personas.clear();
        enters.clear();
        updates.clear();
        members.clear();
        messages.clear();
        kicks.clear();
        invites.clear();
    }

private:
    void OnPersona(PersonaStateChange_t* r) { personas.push_back(*r); }
    void OnEnter(LobbyEnter_t* r) { enters.push_back(*r); }
    void OnUpdate(LobbyDataUpdate_t* r) { updates.push_back(*r); }
    void OnMember(LobbyChatUpdate_t* r) { members.push_back(*r); }
    void OnMessage(LobbyChatMsg_t* r) { messages.push_back(*r); }
    void OnKicked(LobbyKicked_t* r) { kicks.push_back(*r); }
    void OnInvite(LobbyInvite_t* r) { invites.push_back(*r); }

    CCallback<Listener, PersonaStateChange_t> m_persona{this, &Listener::OnPersona};
    CCallback<Listener, LobbyEnter_t> m_enter{this, &Listener::OnEnter};
    CCallback<Listener, LobbyDataUpdate_t> m_update{this, &Listener::OnUpdate};
    CCallback<Listener, LobbyChatUpdate_t> m_member{this, &Listener::OnMember};
    CCallback<Listener, LobbyChatMsg_t> m_message{this, &Listener::OnMessage};
    CCallback<Listener, LobbyKicked_t> m_kicked{this, &Listener::OnKicked};
    CCallback<Listener, LobbyInvite_t> m_invite{this, &Listener::OnInvite};
};

class OnlineInterfacesTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kAlice = 7;
    static constexpr uint32_t kBob = 8;

    void SetUp() override
    {
        SteamKit::SetClockForTesting(&clock);
        service.AddUser("alice", kAlice);
        SteamKit::SetOnlineService("127.0.0.1", service.GetPort(), "alice");
        // Synchronous calls pump the fake service and move the clock while they wait.
        SteamKit::SetOnlineWaitHookForTesting(
            [this]
            {
                service.Pump();
                clock.now += 10;
            });
        service.SetHandler(FrameKind::GetFriends,
                           [this](const Frame&, std::vector<uint8_t>& answer)
                           {
                               answer = Encode(friends);
                               return true;
                           });
    }
    void TearDown() override
    {
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        SteamKit::SetOnlineWaitHookForTesting({});
        SteamKit::SetClockForTesting(nullptr);
    }

    void Run(int64_t ms = 250)
    {
        for (int64_t done = 0; done < ms; done += 250)
        {
            clock.now += 250;
            for (int round = 0; round < 3; ++round)
            {
                service.Pump();
                SteamAPI_RunCallbacks();
            }
        }
    }

    void LogIn()
    {
        ASSERT_TRUE(SteamAPI_Init());
        Run();
        ASSERT_TRUE(SteamUser()->BLoggedOn());
    }

    // A lobby alice owns, with the members given (alice first).
    static Protocol::LobbyState OwnedLobby(const std::vector<uint32_t>& members = {kAlice})
    {
        Protocol::LobbyState lobby;
        lobby.id = Lobby(100).ToUint64();
        lobby.owner = User(7).ToUint64();
        lobby.type = Protocol::LobbyType::Public;
        lobby.memberLimit = 4;
        for (uint32_t member : members)
        {
            lobby.members.push_back({User(member).ToUint64(), {}});
        }
        return lobby;
    }

    // Alice creates the lobby the fake answers with; the call's result.
    LobbyCreated_t CreateLobby(const Protocol::LobbyState& lobby)
    {
        service.SetHandler(
            FrameKind::CreateLobby,
            [lobby](const Frame&, std::vector<uint8_t>& answer)
            {
                answer = Encode(Protocol::LobbyAnswer{Protocol::CallResult::OK, lobby});
                return true;
            });
        const SteamAPICall_t call = SteamMatchmaking()->CreateLobby(k_ELobbyTypePublic, 4);
        EXPECT_NE(call, k_uAPICallInvalid);
        Run();
        LobbyCreated_t created;
        bool failed = true;
        EXPECT_TRUE(SteamUtils()->GetAPICallResult(call, &created, sizeof(created),
                                                   LobbyCreated_t::k_iCallback, &failed));
        EXPECT_FALSE(failed);
        return created;
    }

    void Notice(const std::vector<uint8_t>& body)
    {
        service.SendToAll(FrameKind::Notice, 0, body);
        Run();
    }

    VirtualClock clock;
    FakeOnlineService service;
    Protocol::GetFriendsAnswer friends;
    Listener listener;
};

// ---- Friends ----

TEST_F(OnlineInterfacesTest, FriendsPresenceAndTheGameAFriendPlays)
{
    const AppId_t game = SteamKit::GetAppID();
    friends.friends = {
        {User(kBob).ToUint64(), Protocol::Relationship::Friend, Protocol::kPersonaOnline, game,
         "Bob"},
        {User(9).ToUint64(), Protocol::Relationship::Friend, Protocol::kPersonaOffline, 0, "Carol"},
        {User(10).ToUint64(), Protocol::Relationship::RequestRecipient, Protocol::kPersonaOnline, 0,
         "Dave"},
    };
    friends.clans = {
        {CSteamID(50, 0, CSteamID::kAccountTypeClan, 1).ToUint64(), "Ash Guard", "AG", 5}};
    LogIn();
    ISteamFriends* api = SteamFriends();
    EXPECT_EQ(std::string(api->GetPersonaName()), "alice");
    EXPECT_EQ(api->GetPersonaState(), k_EPersonaStateOnline);
    EXPECT_EQ(listener.personas.size(), 3u);  // each friend learnt once

    struct Case
    {
        int flags;
        int count;
    };
    for (const Case& c : {Case{k_EFriendFlagImmediate, 2}, Case{k_EFriendFlagAll, 3},
                          Case{k_EFriendFlagFriendshipRequested, 1}, Case{k_EFriendFlagBlocked, 0}})
    {
        EXPECT_EQ(api->GetFriendCount(c.flags), c.count) << c.flags;
    }
    EXPECT_EQ(api->GetFriendByIndex(0, k_EFriendFlagImmediate), User(kBob));
    EXPECT_EQ(api->GetFriendByIndex(2, k_EFriendFlagImmediate), CSteamID());
    EXPECT_EQ(api->GetFriendRelationship(User(10)), k_EFriendRelationshipRequestRecipient);
    EXPECT_EQ(std::string(api->GetFriendPersonaName(User(9))), "Carol");
    EXPECT_EQ(api->GetFriendPersonaState(User(kBob)), k_EPersonaStateOnline);
    FriendGameInfo_t played;
    ASSERT_TRUE(api->GetFriendGamePlayed(User(kBob), &played));
    EXPECT_EQ(played.m_gameID, game);
    EXPECT_FALSE(api->GetFriendGamePlayed(User(9), &played));
    ASSERT_EQ(api->GetClanCount(), 1);
    EXPECT_EQ(std::string(api->GetClanTag(api->GetClanByIndex(0))), "AG");
    uint32_t rank = 0;
    EXPECT_TRUE(api->GetClanMemberRank(api->GetClanByIndex(0), &rank));
    EXPECT_EQ(rank, 5u);
    EXPECT_FALSE(api->GetClanMemberRank(CSteamID(51, 0, CSteamID::kAccountTypeClan, 1), &rank));
    EXPECT_EQ(api->GetSmallFriendAvatar(User(kBob)), 0);

    // Carol comes online in another game; a stranger's change is known but no friend.
    listener.Clear();
    Notice(Encode(Protocol::PersonaChangedNotice{User(9).ToUint64(), 0, "Carol",
                                                 Protocol::kPersonaOnline, 999,
                                                 Protocol::Relationship::Friend}));
    Notice(Encode(Protocol::PersonaChangedNotice{User(11).ToUint64(), 0, "Eve",
                                                 Protocol::kPersonaOnline, game,
                                                 Protocol::Relationship::None}));
    ASSERT_EQ(listener.personas.size(), 2u);
    EXPECT_EQ(listener.personas[0].m_ulSteamID, User(9).ToUint64());
    EXPECT_NE(listener.personas[0].m_nChangeFlags & k_EPersonaChangeComeOnline, 0);
    EXPECT_NE(listener.personas[0].m_nChangeFlags & k_EPersonaChangeGamePlayed, 0);
    ASSERT_TRUE(api->GetFriendGamePlayed(User(9), &played));
    EXPECT_EQ(played.m_gameID, 999u);
    EXPECT_EQ(api->GetFriendPersonaState(User(11)), k_EPersonaStateOnline);
    EXPECT_EQ(api->GetFriendCount(k_EFriendFlagAll), 3);

    // The connection goes and comes back: Bob goes offline and comes online again, his
    // friendship untouched.
    listener.Clear();
    service.GoAway();
    Run();
    EXPECT_EQ(api->GetFriendPersonaState(User(kBob)), k_EPersonaStateOffline);
    service.Listen();
    Run(3000);
    EXPECT_EQ(api->GetFriendPersonaState(User(kBob)), k_EPersonaStateOnline);
    std::vector<int32_t> bobs;
    for (const PersonaStateChange_t& change : listener.personas)
    {
        if (change.m_ulSteamID == User(kBob).ToUint64())
        {
            bobs.push_back(change.m_nChangeFlags);
        }
    }
    ASSERT_EQ(bobs.size(), 2u);
    EXPECT_NE(bobs[0] & k_EPersonaChangeGoneOffline, 0);
    EXPECT_NE(bobs[1] & k_EPersonaChangeComeOnline, 0);
    EXPECT_EQ((bobs[0] | bobs[1]) & k_EPersonaChangeRelationshipChanged, 0);
    EXPECT_EQ(api->GetFriendRelationship(User(kBob)), k_EFriendRelationshipFriend);
}

TEST_F(OnlineInterfacesTest, RequestUserInformationAnswersWithOneChange)
{
    service.SetHandler(FrameKind::RequestUserInformation,
                       [](const Frame& call, std::vector<uint8_t>& answer)
                       {
                           Protocol::RequestUserInformationRequest request;
                           Protocol::ReadBody(call.body, request);
                           answer = Encode(Protocol::RequestUserInformationAnswer{
                               request.userId == User(12).ToUint64(), request.userId, "Frank"});
                           return true;
                       });
    LogIn();
    listener.Clear();
    EXPECT_TRUE(SteamFriends()->RequestUserInformation(User(12), true));
    EXPECT_FALSE(SteamFriends()->RequestUserInformation(User(12), true));  // already asked
    EXPECT_FALSE(SteamFriends()->RequestUserInformation(CSteamID(), true));
    Run();
    ASSERT_EQ(listener.personas.size(), 1u);
    EXPECT_EQ(listener.personas[0].m_ulSteamID, User(12).ToUint64());
    EXPECT_EQ(std::string(SteamFriends()->GetFriendPersonaName(User(12))), "Frank");
    EXPECT_FALSE(SteamFriends()->RequestUserInformation(User(12), true));  // known now

    // A user the service does not know: no change follows.
    EXPECT_TRUE(SteamFriends()->RequestUserInformation(User(13), false));
    Run();
    EXPECT_EQ(listener.personas.size(), 1u);
}

TEST_F(OnlineInterfacesTest, PlayedWithSpeakingAndTheOverlayAreRecordedLocally)
{
    LogIn();
    auto* api = dynamic_cast<SteamKit::Online::OnlineFriends*>(SteamFriends());
    ASSERT_NE(api, nullptr);
    api->SetPlayedWith(User(kBob));
    api->SetPlayedWith(User(9));
    api->SetPlayedWith(User(kBob));
    EXPECT_EQ(api->GetPlayedWith(), (std::vector<CSteamID>{User(9), User(kBob)}));
    api->SetInGameVoiceSpeaking(User(kBob), true);
    EXPECT_TRUE(api->IsSpeaking(User(kBob)));
    api->SetInGameVoiceSpeaking(User(kBob), false);
    EXPECT_FALSE(api->IsSpeaking(User(kBob)));

    const int requests = SteamKit::GetOfflineOverlayRequestCount();
    api->ActivateGameOverlayToUser("steamid", User(kBob).ToUint64());
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), requests + 1);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "steamid");
    // Hello, GetFriends and the datagram token only: nothing sent.
    EXPECT_EQ(service.GetReceived().size(), 3u);
    EXPECT_EQ(service.CountReceived(FrameKind::RequestDatagramToken), 1u);
}

// ---- Lobbies ----

TEST_F(OnlineInterfacesTest, TheOwnersWritesAreReadBackAtOnceAndSentOnce)
{
    LogIn();
    const LobbyCreated_t created = CreateLobby(OwnedLobby());
    ASSERT_EQ(created.m_eResult, k_EResultOK);
    const CSteamID lobby(created.m_ulSteamIDLobby);
    EXPECT_EQ(lobby, Lobby(100));
    ASSERT_EQ(listener.enters.size(), 1u);
    EXPECT_EQ(listener.enters[0].m_EChatRoomEnterResponse, k_EChatRoomEnterResponseSuccess);

    ISteamMatchmaking* api = SteamMatchmaking();
    EXPECT_EQ(api->GetLobbyOwner(lobby), User(kAlice));
    EXPECT_EQ(api->GetNumLobbyMembers(lobby), 1);
    EXPECT_EQ(api->GetLobbyMemberLimit(lobby), 4);

    ASSERT_TRUE(api->SetLobbyData(lobby, "map", "ridge"));
    EXPECT_EQ(std::string(api->GetLobbyData(lobby, "map")), "ridge");  // at once
    EXPECT_TRUE(api->SetLobbyData(lobby, "map", "ridge"));             // no change
    EXPECT_TRUE(api->SetLobbyMemberLimit(lobby, 4));                   // no change
    EXPECT_TRUE(api->SetLobbyJoinable(lobby, false));
    Run();
    EXPECT_EQ(service.CountReceived(FrameKind::SetLobbyData), 1u);
    EXPECT_EQ(service.CountReceived(FrameKind::SetLobbyMemberLimit), 0u);
    EXPECT_EQ(service.CountReceived(FrameKind::SetLobbyJoinable), 1u);

    ASSERT_TRUE(api->DeleteLobbyData(lobby, "map"));
    EXPECT_EQ(std::string(api->GetLobbyData(lobby, "map")), "");
    EXPECT_EQ(api->GetLobbyDataCount(lobby), 0);
    Run();
    EXPECT_EQ(service.CountReceived(FrameKind::SetLobbyData), 2u);

    // Writes refused without a call: over the limits, an unknown lobby, an empty key.
    EXPECT_FALSE(api->SetLobbyData(lobby, std::string(256, 'k').c_str(), "v"));
    EXPECT_FALSE(api->SetLobbyData(lobby, "k", std::string(8193, 'v').c_str()));
    EXPECT_FALSE(api->SetLobbyData(Lobby(101), "k", "v"));
    EXPECT_FALSE(api->SetLobbyData(lobby, "", "v"));
    EXPECT_FALSE(api->SetLobbyMemberLimit(lobby, 251));
    EXPECT_FALSE(api->SetLobbyOwner(lobby, User(kBob)));  // not a member
    Run();
    EXPECT_EQ(service.CountReceived(FrameKind::SetLobbyData), 2u);
}

TEST_F(OnlineInterfacesTest, AnOlderStateDoesNotUndoAWriteOnItsWayAndARefusalRestoresTheCopy)
{
    LogIn();
    const CSteamID lobby(CreateLobby(OwnedLobby()).m_ulSteamIDLobby);
    Protocol::CallResult result = Protocol::CallResult::OK;
    bool answer = true;
    service.SetHandler(FrameKind::SetLobbyData,
                       [&](const Frame&, std::vector<uint8_t>& body)
                       {
                           body = Encode(Protocol::ResultAnswer{result});
                           return answer;
                       });
    Protocol::LobbyState withA = OwnedLobby();
    withA.data = {{"map", "a"}};
    service.SetHandler(FrameKind::RequestLobbyData,
                       [&](const Frame&, std::vector<uint8_t>& body)
                       {
                           body = Encode(Protocol::RequestLobbyDataAnswer{true, withA});
                           return true;
                       });
    ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "map", "a"));
    Run();

    // "b" is on its way when the notice of "a" arrives: the copy keeps "b".
    answer = false;
    ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "map", "b"));
    listener.Clear();
    Notice(Encode(Protocol::LobbyDataChangedNotice{lobby.ToUint64(), withA}));
    EXPECT_EQ(listener.updates.size(), 1u);
    EXPECT_EQ(std::string(SteamMatchmaking()->GetLobbyData(lobby, "map")), "b");

    // The service refuses "c": the copy is asked for again and shows what the service keeps.
    answer = true;
    result = Protocol::CallResult::AccessDenied;
    ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "map", "c"));
    EXPECT_EQ(std::string(SteamMatchmaking()->GetLobbyData(lobby, "map")), "c");
    listener.Clear();
    Run();
    EXPECT_EQ(service.CountReceived(FrameKind::RequestLobbyData), 1u);
    ASSERT_EQ(listener.updates.size(), 1u);
    EXPECT_EQ(listener.updates[0].m_bSuccess, 1);
    // "b" has still no answer, so it stays on top of what the service sent.
    EXPECT_EQ(std::string(SteamMatchmaking()->GetLobbyData(lobby, "map")), "b");
}

TEST_F(OnlineInterfacesTest, AMembersChangesArriveAsCallbacksAndUpdateTheCopy)
{
    LogIn();
    const CSteamID lobby(CreateLobby(OwnedLobby()).m_ulSteamIDLobby);
    ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "map", "ridge"));
    listener.Clear();

    // Bob enters, then writes his member data.
    Protocol::LobbyState state = OwnedLobby({kAlice, kBob});
    state.data = {{"map", "ridge"}};
    Notice(Encode(Protocol::LobbyMembershipChangedNotice{
        User(kBob).ToUint64(), User(kBob).ToUint64(), Protocol::kMemberEntered, state}));
    ASSERT_EQ(listener.members.size(), 1u);
    EXPECT_EQ(listener.members[0].m_ulSteamIDUserChanged, User(kBob).ToUint64());
    EXPECT_EQ(listener.members[0].m_rgfChatMemberStateChange, k_EChatMemberStateChangeEntered);
    EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(lobby), 2);
    EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberByIndex(lobby, 1), User(kBob));

    state.members[1].data = {{"team", "2"}};
    Notice(Encode(Protocol::LobbyDataChangedNotice{User(kBob).ToUint64(), state}));
    ASSERT_EQ(listener.updates.size(), 1u);
    EXPECT_EQ(listener.updates[0].m_ulSteamIDMember, User(kBob).ToUint64());
    EXPECT_EQ(listener.updates[0].m_bSuccess, 1);
    EXPECT_EQ(std::string(SteamMatchmaking()->GetLobbyMemberData(lobby, User(kBob), "team")), "2");
    EXPECT_EQ(std::string(SteamMatchmaking()->GetLobbyData(lobby, "map")), "ridge");

    // A chat message, then ownership handed to Bob: alice's writes are refused from then on.
    Notice(
        Encode(Protocol::LobbyChatMessageNotice{lobby.ToUint64(), User(kBob).ToUint64(), "gl hf"}));
    ASSERT_EQ(listener.messages.size(), 1u);
    char text[16] = {};
    CSteamID sender;
    EChatEntryType type = k_EChatEntryTypeInvalid;
    EXPECT_EQ(SteamMatchmaking()->GetLobbyChatEntry(
                  lobby, static_cast<int>(listener.messages[0].m_iChatID), &sender, text,
                  sizeof(text), &type),
              5);
    EXPECT_EQ(std::string(text, 5), "gl hf");
    EXPECT_EQ(sender, User(kBob));
    EXPECT_EQ(type, k_EChatEntryTypeChatMsg);

    ASSERT_TRUE(SteamMatchmaking()->SetLobbyOwner(lobby, User(kBob)));
    EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(lobby), User(kBob));
    EXPECT_FALSE(SteamMatchmaking()->SetLobbyData(lobby, "map", "delta"));
    SteamMatchmaking()->SetLobbyMemberData(lobby, "team", "1");  // a member's own data
    EXPECT_EQ(std::string(SteamMatchmaking()->GetLobbyMemberData(lobby, User(kAlice), "team")),
              "1");
    Run();
    EXPECT_EQ(service.CountReceived(FrameKind::SetLobbyOwner), 1u);
    EXPECT_EQ(service.CountReceived(FrameKind::SetLobbyMemberData), 1u);
}

TEST_F(OnlineInterfacesTest, JoinAnswersTheEnterResponseAsTheCallResult)
{
    LogIn();
    struct Case
    {
        Protocol::EnterResponse response;
        int members;  // of the copy afterwards
    };
    for (const Case& c :
         {Case{Protocol::EnterResponse::Full, 0}, Case{Protocol::EnterResponse::DoesntExist, 0},
          Case{Protocol::EnterResponse::NotAllowed, 0}, Case{Protocol::EnterResponse::Success, 2}})
    {
        Protocol::LobbyState state = OwnedLobby({kBob, kAlice});
        state.owner = User(kBob).ToUint64();
        service.SetHandler(FrameKind::JoinLobby,
                           [c, state](const Frame&, std::vector<uint8_t>& answer)
                           {
                               answer = Encode(Protocol::JoinLobbyAnswer{
                                   c.response, c.response == Protocol::EnterResponse::Success
                                                   ? state
                                                   : Protocol::LobbyState{}});
                               return true;
                           });
        const SteamAPICall_t call = SteamMatchmaking()->JoinLobby(Lobby(100));
        ASSERT_NE(call, k_uAPICallInvalid);
        Run();
        LobbyEnter_t entered;
        bool failed = true;
        ASSERT_TRUE(SteamUtils()->GetAPICallResult(call, &entered, sizeof(entered),
                                                   LobbyEnter_t::k_iCallback, &failed));
        EXPECT_FALSE(failed);
        EXPECT_EQ(entered.m_EChatRoomEnterResponse, static_cast<uint32_t>(c.response));
        EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(Lobby(100)), c.members);
    }
    // Each enter is raised as a callback too, with its response.
    ASSERT_EQ(listener.enters.size(), 4u);
    EXPECT_EQ(listener.enters[0].m_EChatRoomEnterResponse, k_EChatRoomEnterResponseFull);
    EXPECT_EQ(listener.enters[3].m_EChatRoomEnterResponse, k_EChatRoomEnterResponseSuccess);
    EXPECT_EQ(SteamMatchmaking()->JoinLobby(User(kBob)), k_uAPICallInvalid);  // not a lobby id
}

TEST_F(OnlineInterfacesTest, AListStoresWhatItFoundAndFiltersTravelOnce)
{
    Protocol::RequestLobbyListRequest asked;
    service.SetHandler(FrameKind::RequestLobbyList,
                       [&asked](const Frame& call, std::vector<uint8_t>& answer)
                       {
                           EXPECT_TRUE(Protocol::ReadBody(call.body, asked));
                           Protocol::LobbyState found = OwnedLobby({kBob});
                           found.owner = User(kBob).ToUint64();
                           found.data = {{"mode", "skirmish"}};
                           answer = Encode(Protocol::RequestLobbyListAnswer{{found}});
                           return true;
                       });
    LogIn();
    ISteamMatchmaking* api = SteamMatchmaking();
    api->AddRequestLobbyListStringFilter("mode", "skirmish", k_ELobbyComparisonEqual);
    api->AddRequestLobbyListStringFilter("mode", "x", k_ELobbyComparisonLessThan);  // not taken
    api->AddRequestLobbyListNumericalFilter("level", 3, k_ELobbyComparisonEqualToOrGreaterThan);
    api->AddRequestLobbyListResultCountFilter(10);
    api->AddRequestLobbyListDistanceFilter(k_ELobbyDistanceFilterFar);
    api->AddRequestLobbyListNearValueFilter("rating", 1500);
    api->AddRequestLobbyListFilterSlotsAvailable(2);
    const SteamAPICall_t call = api->RequestLobbyList();
    Run();
    LobbyMatchList_t list;
    bool failed = true;
    ASSERT_TRUE(SteamUtils()->GetAPICallResult(call, &list, sizeof(list),
                                               LobbyMatchList_t::k_iCallback, &failed));
    EXPECT_EQ(list.m_nLobbiesMatching, 1u);
    ASSERT_EQ(asked.stringFilters.size(), 1u);
    ASSERT_EQ(asked.numberFilters.size(), 1u);
    EXPECT_EQ(asked.numberFilters[0].comparison, Protocol::LobbyComparison::EqualToOrGreaterThan);
    EXPECT_EQ(asked.resultCount, 10u);
    EXPECT_EQ(asked.distance, Protocol::LobbyDistance::Far);
    ASSERT_EQ(asked.nearFilters.size(), 1u);
    EXPECT_EQ(asked.nearFilters[0].key, "rating");
    EXPECT_EQ(asked.nearFilters[0].value, 1500);
    EXPECT_EQ(asked.slotsAvailable, 2u);
    EXPECT_EQ(api->GetLobbyByIndex(0), Lobby(100));
    EXPECT_EQ(api->GetLobbyByIndex(1), CSteamID());
    EXPECT_EQ(std::string(api->GetLobbyData(Lobby(100), "mode")), "skirmish");
    EXPECT_FALSE(api->SetLobbyData(Lobby(100), "mode", "x"));  // not the owner's

    // The filters went with that request.
    api->RequestLobbyList();
    Run();
    EXPECT_TRUE(asked.stringFilters.empty());
    EXPECT_TRUE(asked.nearFilters.empty());
    EXPECT_EQ(asked.slotsAvailable, 0u);
    EXPECT_EQ(asked.distance, Protocol::LobbyDistance::Default);
}

TEST_F(OnlineInterfacesTest, ALostConnectionKicksFromEveryLobbyAndFailsPendingCalls)
{
    LogIn();
    const CSteamID lobby(CreateLobby(OwnedLobby()).m_ulSteamIDLobby);
    service.SetHandler(FrameKind::RequestLobbyList,
                       [](const Frame&, std::vector<uint8_t>&) { return false; });
    const SteamAPICall_t pending = SteamMatchmaking()->RequestLobbyList();
    service.GoAway();
    Run();
    ASSERT_EQ(listener.kicks.size(), 1u);
    EXPECT_EQ(listener.kicks[0].m_ulSteamIDLobby, lobby.ToUint64());
    EXPECT_EQ(listener.kicks[0].m_bKickedDueToDisconnect, 1);
    EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(lobby), 0);
    EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(lobby), CSteamID());
    EXPECT_EQ(SteamUtils()->GetAPICallFailureReason(pending), k_ESteamAPICallFailureNetworkFailure);
    EXPECT_EQ(SteamMatchmaking()->CreateLobby(k_ELobbyTypePublic, 4), k_uAPICallInvalid);
}

TEST_F(OnlineInterfacesTest, AServiceThatStopsReadingIsDroppedOnceTheQueueIsFull)
{
    LogIn();
    const CSteamID lobby(CreateLobby(OwnedLobby()).m_ulSteamIDLobby);
    service.SetDeaf(true);
    const std::string message(8192, 'm');
    int sent = 0;
    while (SteamUser()->BLoggedOn() && sent < 10000)
    {
        SteamMatchmaking()->SendLobbyChatMsg(lobby, message.data(),
                                             static_cast<int>(message.size()));
        ++sent;
        if (sent % 64 == 0)
        {
            Run();
        }
    }
    EXPECT_FALSE(SteamUser()->BLoggedOn());
    EXPECT_LT(sent, 10000);  // dropped near 16 MiB queued, not at the end of the loop
    EXPECT_EQ(listener.kicks.size(), 1u);
}

// Every reader of service input refuses a bad body: the copies stay as they were, no callback
// is raised, and the service gets an Error frame.
TEST_F(OnlineInterfacesTest, BadNoticesChangeNothing)
{
    friends.friends = {{User(kBob).ToUint64(), Protocol::Relationship::Friend,
                        Protocol::kPersonaOnline, 1, "Bob"}};
    LogIn();
    const CSteamID lobby(CreateLobby(OwnedLobby()).m_ulSteamIDLobby);
    ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "map", "ridge"));
    Run();

    Protocol::LobbyState twiceKey = OwnedLobby({kAlice, kBob});
    twiceKey.data = {{"map", "a"}, {"map", "b"}};
    Protocol::LobbyState memberKeyTwice = OwnedLobby({kAlice, kBob});
    memberKeyTwice.members[1].data = {{"team", "1"}, {"team", "2"}};
    Protocol::LobbyState twiceMember = OwnedLobby({kAlice, kBob, kBob});
    Protocol::LobbyState notALobby = OwnedLobby({kAlice, kBob});
    notALobby.id = User(5).ToUint64();
    std::vector<uint8_t> truncated =
        Encode(Protocol::LobbyDataChangedNotice{lobby.ToUint64(), OwnedLobby({kAlice, kBob})});
    truncated.resize(truncated.size() - 3);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> body;
    };
    const std::vector<Case> cases = {
        {"truncated lobby state", truncated},
        {"a key twice", Encode(Protocol::LobbyDataChangedNotice{lobby.ToUint64(), twiceKey})},
        {"a member's key twice",
         Encode(Protocol::LobbyDataChangedNotice{User(kBob).ToUint64(), memberKeyTwice})},
        {"a member twice",
         Encode(Protocol::LobbyMembershipChangedNotice{User(kBob).ToUint64(), User(kBob).ToUint64(),
                                                       Protocol::kMemberEntered, twiceMember})},
        {"a user id as lobby", Encode(Protocol::LobbyDataChangedNotice{notALobby.id, notALobby})},
        {"a member's data of no member",
         Encode(Protocol::LobbyDataChangedNotice{User(42).ToUint64(), OwnedLobby({kAlice, kBob})})},
        {"membership without a state bit",
         Encode(Protocol::LobbyMembershipChangedNotice{User(kBob).ToUint64(), User(kBob).ToUint64(),
                                                       0, OwnedLobby({kAlice, kBob})})},
        {"an owner no member",
         Encode(Protocol::LobbyOwnerChangedNotice{lobby.ToUint64(), User(kAlice).ToUint64(),
                                                  User(42).ToUint64()})},
        {"a persona of no user", Encode(Protocol::PersonaChangedNotice{
                                     Lobby(3).ToUint64(), 0, "x", Protocol::kPersonaOnline, 0,
                                     Protocol::Relationship::Friend})},
        {"a persona state the service has not",
         Encode(Protocol::PersonaChangedNotice{User(kBob).ToUint64(), 0, "Bob", 4, 0,
                                               Protocol::Relationship::Friend})},
        {"no notice type", {0x77, 0x00}},
        {"empty", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case on a new connection, so that no case is the third bad frame of one.
        service.GoAway();
        service.Listen();
        Run(3000);
        ASSERT_TRUE(SteamUser()->BLoggedOn());
        CreateLobby(OwnedLobby());
        ASSERT_TRUE(SteamMatchmaking()->SetLobbyData(lobby, "map", "ridge"));
        Run();
        listener.Clear();

        const size_t errors = service.CountReceived(FrameKind::Error);
        service.SendToAll(FrameKind::Notice, 0, c.body);
        Run();
        EXPECT_EQ(listener.Total(), 0u);
        EXPECT_EQ(service.CountReceived(FrameKind::Error), errors + 1);
        EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(lobby), 1);
        EXPECT_EQ(std::string(SteamMatchmaking()->GetLobbyData(lobby, "map")), "ridge");
        EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(lobby), User(kAlice));
        EXPECT_EQ(std::string(SteamFriends()->GetFriendPersonaName(User(kBob))), "Bob");
        EXPECT_EQ(SteamFriends()->GetFriendPersonaState(User(kBob)), k_EPersonaStateOnline);
        EXPECT_TRUE(SteamUser()->BLoggedOn());
    }
}

TEST_F(OnlineInterfacesTest, BadAnswersFailTheirCallAndChangeNothing)
{
    LogIn();
    // A lobby answer whose owner is someone else, and a body cut short.
    Protocol::LobbyState notMine = OwnedLobby({kBob});
    notMine.owner = User(kBob).ToUint64();
    for (const std::vector<uint8_t>& body :
         {Encode(Protocol::LobbyAnswer{Protocol::CallResult::OK, notMine}),
          std::vector<uint8_t>{1, 0, 0}})
    {
        service.SetHandler(FrameKind::CreateLobby,
                           [body](const Frame&, std::vector<uint8_t>& answer)
                           {
                               answer = body;
                               return true;
                           });
        const SteamAPICall_t call = SteamMatchmaking()->CreateLobby(k_ELobbyTypePublic, 4);
        Run();
        LobbyCreated_t created;
        bool failed = false;
        ASSERT_TRUE(SteamUtils()->GetAPICallResult(call, &created, sizeof(created),
                                                   LobbyCreated_t::k_iCallback, &failed));
        EXPECT_TRUE(failed);
        EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(CSteamID(notMine.id)), 0);
    }
    EXPECT_TRUE(listener.enters.empty());
    EXPECT_EQ(service.CountReceived(FrameKind::Error), 2u);
}

// Answers that read well but do not answer the call asked: each is refused like a bad frame.
TEST_F(OnlineInterfacesTest, AnswersThatDoNotFitTheirCallChangeNothing)
{
    friends.friends = {{Lobby(5).ToUint64(), Protocol::Relationship::Friend,
                        Protocol::kPersonaOnline, 0, "not a user"}};
    LogIn();
    EXPECT_EQ(SteamFriends()->GetFriendCount(k_EFriendFlagAll), 0);  // the friends answer refused
    EXPECT_EQ(service.CountReceived(FrameKind::Error), 1u);

    Protocol::LobbyState withoutAlice = OwnedLobby({kBob});
    withoutAlice.owner = User(kBob).ToUint64();
    struct Case
    {
        const char* what;
        FrameKind kind;
        std::vector<uint8_t> answer;
        std::function<void()> ask;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"a joined lobby without the user", FrameKind::JoinLobby,
         Encode(Protocol::JoinLobbyAnswer{Protocol::EnterResponse::Success, withoutAlice}),
         [] { SteamMatchmaking()->JoinLobby(Lobby(100)); },
         [] { EXPECT_EQ(SteamMatchmaking()->GetNumLobbyMembers(Lobby(100)), 0); }},
        {"another lobby's data", FrameKind::RequestLobbyData,
         Encode(Protocol::RequestLobbyDataAnswer{true, withoutAlice}),
         [] { EXPECT_TRUE(SteamMatchmaking()->RequestLobbyData(Lobby(101))); },
         []
         {
             EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(Lobby(100)), CSteamID());
             EXPECT_EQ(SteamMatchmaking()->GetLobbyOwner(Lobby(101)), CSteamID());
         }},
        {"another user's information", FrameKind::RequestUserInformation,
         Encode(Protocol::RequestUserInformationAnswer{true, User(13).ToUint64(), "Mallory"}),
         [] { EXPECT_TRUE(SteamFriends()->RequestUserInformation(User(12), true)); },
         []
         {
             EXPECT_EQ(std::string(SteamFriends()->GetFriendPersonaName(User(12))), "");
             EXPECT_EQ(std::string(SteamFriends()->GetFriendPersonaName(User(13))), "");
         }},
        {"more file bytes than asked", FrameKind::FileRead,
         Encode(Protocol::FileReadAnswer{Protocol::FileResult::OK, 8, "12345678"}),
         []
         {
             char out[4];
             EXPECT_EQ(SteamRemoteStorage()->FileRead("a.dat", out, sizeof(out)), 0);
         },
         [] {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> body = c.answer;
        service.SetHandler(c.kind,
                           [body](const Frame&, std::vector<uint8_t>& answer)
                           {
                               answer = body;
                               return true;
                           });
        listener.Clear();
        const size_t errors = service.CountReceived(FrameKind::Error);
        c.ask();
        Run();
        c.check();
        EXPECT_EQ(listener.Total(), 0u);
        EXPECT_EQ(service.CountReceived(FrameKind::Error), errors + 1);
        // Keep each case the first bad frame of its connection.
        service.GoAway();
        service.Listen();
        Run(3000);
        ASSERT_TRUE(SteamUser()->BLoggedOn());
    }
}

// ---- Remote storage ----

// The fake's files, keyed by the lower-cased name as the service keys them.
class FileStore
{
public:
    explicit FileStore(FakeOnlineService& service)
    {
        service.SetHandler(FrameKind::FileWrite,
                           [this](const Frame& call, std::vector<uint8_t>& answer)
                           {
                               Protocol::FileWriteRequest request;
                               EXPECT_TRUE(Protocol::ReadBody(call.body, request));
                               ++writes;
                               std::string& upload = uploads[Key(request.name)];
                               if (request.offset == 0)
                               {
                                   upload.clear();
                               }
                               upload += request.bytes;
                               if (request.last)
                               {
                                   files[Key(request.name)] = upload;
                               }
                               answer = Encode(Protocol::FileAnswer{Protocol::FileResult::OK});
                               return true;
                           });
        service.SetHandler(FrameKind::FileRead,
                           [this](const Frame& call, std::vector<uint8_t>& answer)
                           {
                               Protocol::FileReadRequest request;
                               EXPECT_TRUE(Protocol::ReadBody(call.body, request));
                               auto it = files.find(Key(request.name));
                               Protocol::FileReadAnswer read;
                               if (it == files.end())
                               {
                                   read.result = Protocol::FileResult::Missing;
                               }
                               else
                               {
                                   read.size = static_cast<uint32_t>(it->second.size());
                                   read.bytes = it->second.substr(
                                       std::min<size_t>(request.offset, it->second.size()),
                                       request.length);
                               }
                               answer = Encode(read);
                               return true;
                           });
        service.SetHandler(FrameKind::FileStat,
                           [this](const Frame& call, std::vector<uint8_t>& answer)
                           {
                               Protocol::FileNameRequest request;
                               EXPECT_TRUE(Protocol::ReadBody(call.body, request));
                               auto it = files.find(Key(request.name));
                               Protocol::FileStatAnswer stat;
                               stat.result = it == files.end() ? Protocol::FileResult::Missing
                                                               : Protocol::FileResult::OK;
                               stat.size =
                                   it == files.end() ? 0 : static_cast<uint32_t>(it->second.size());
                               answer = Encode(stat);
                               return true;
                           });
        service.SetHandler(
            FrameKind::FileList,
            [this](const Frame&, std::vector<uint8_t>& answer)
            {
                Protocol::FileListAnswer list;
                for (const auto& [name, bytes] : files)
                {
                    list.files.push_back({name, static_cast<uint32_t>(bytes.size()), 0});
                }
                answer = Encode(list);
                return true;
            });
        service.SetHandler(FrameKind::GetQuota,
                           [](const Frame&, std::vector<uint8_t>& answer)
                           {
                               answer = Encode(Protocol::GetQuotaAnswer{4u << 20, 3u << 20});
                               return true;
                           });
    }

    static std::string Key(std::string name)
    {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    }

    std::map<std::string, std::string> files;
    std::map<std::string, std::string> uploads;
    int writes = 0;
};

TEST_F(OnlineInterfacesTest, AFileOfOneMebibyteMakesTheRoundTripInChunks)
{
    FileStore store(service);
    LogIn();
    std::vector<uint8_t> file(size_t{1024} * 1024);
    for (size_t i = 0; i < file.size(); ++i)
    {
        file[i] = static_cast<uint8_t>(i * 131 + i / 4099);
    }
    ISteamRemoteStorage* api = SteamRemoteStorage();
    ASSERT_TRUE(
        api->FileWrite("Saves/Profile.dat", file.data(), static_cast<int32_t>(file.size())));
    EXPECT_EQ(store.writes, 8);  // 128 KiB each
    EXPECT_TRUE(api->FileExists("saves/profile.dat"));
    EXPECT_EQ(api->GetFileSize("Saves/Profile.dat"), 1024 * 1024);

    std::vector<uint8_t> back(file.size() + 10);
    EXPECT_EQ(api->FileRead("Saves/Profile.dat", back.data(), static_cast<int32_t>(back.size())),
              1024 * 1024);
    back.resize(file.size());
    EXPECT_EQ(back, file);
    // A read shorter than the file takes its start.
    std::vector<uint8_t> start(200000);
    EXPECT_EQ(api->FileRead("Saves/Profile.dat", start.data(), 200000), 200000);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), file.begin()));

    ASSERT_TRUE(api->FileWrite("empty.txt", nullptr, 0));
    EXPECT_TRUE(api->FileExists("empty.txt"));
    EXPECT_EQ(api->GetFileSize("empty.txt"), 0);
    EXPECT_EQ(api->GetFileCount(), 2);
    int32_t size = -1;
    EXPECT_EQ(std::string(api->GetFileNameAndSize(1, &size)), "saves/profile.dat");
    EXPECT_EQ(size, 1024 * 1024);
    EXPECT_EQ(std::string(api->GetFileNameAndSize(2, &size)), "");
    uint64_t total = 0;
    uint64_t available = 0;
    ASSERT_TRUE(api->GetQuota(&total, &available));
    EXPECT_EQ(total, 4u << 20);
}

TEST_F(OnlineInterfacesTest, FilesRefusedOrMissingFailWithoutHarm)
{
    FileStore store(service);
    LogIn();
    ISteamRemoteStorage* api = SteamRemoteStorage();
    std::vector<uint8_t> tooBig(size_t{1024} * 1024 + 1);
    const std::string longName(261, 'n');
    char byte = 'x';
    struct Case
    {
        const char* what;
        const char* name;
        const void* data;
        int32_t size;
    };
    for (const Case& c :
         {Case{"over 1 MiB", "big.dat", tooBig.data(), static_cast<int32_t>(tooBig.size())},
          Case{"a name over 260 bytes", longName.c_str(), &byte, 1}, Case{"no name", "", &byte, 1},
          Case{"a null name", nullptr, &byte, 1}, Case{"a negative size", "a.dat", &byte, -1}})
    {
        EXPECT_FALSE(api->FileWrite(c.name, c.data, c.size)) << c.what;
    }
    EXPECT_EQ(store.writes, 0);  // none was sent
    char out[4];
    EXPECT_EQ(api->FileRead("missing.dat", out, sizeof(out)), 0);
    EXPECT_FALSE(api->FileExists("missing.dat"));
    EXPECT_EQ(api->GetFileSize(longName.c_str()), 0);
}

TEST_F(OnlineInterfacesTest, SynchronousCallsWaitBoundedAndDeliverNoCallbacks)
{
    FileStore store(service);
    LogIn();
    listener.Clear();
    // While the write waits, a notice arrives: it is queued, not delivered.
    service.SetHandler(
        FrameKind::FileStat,
        [this](const Frame&, std::vector<uint8_t>& answer)
        {
            service.SendToAll(FrameKind::Notice, 0,
                              Encode(Protocol::PersonaChangedNotice{
                                  User(kBob).ToUint64(), 0, "Bob", Protocol::kPersonaOnline, 0,
                                  Protocol::Relationship::Friend}));
            answer = Encode(Protocol::FileStatAnswer{Protocol::FileResult::Missing, 0, 0});
            return true;
        });
    EXPECT_FALSE(SteamRemoteStorage()->FileExists("a.dat"));
    EXPECT_TRUE(listener.personas.empty());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.personas.size(), 1u);

    // A service that never answers: the call gives up after 5 s of the client's clock.
    service.SetHandler(FrameKind::FileRead,
                       [](const Frame&, std::vector<uint8_t>&) { return false; });
    const int64_t before = clock.now;
    char out[4];
    EXPECT_EQ(SteamRemoteStorage()->FileRead("a.dat", out, sizeof(out)), 0);
    EXPECT_GE(clock.now - before, 5000);
    EXPECT_LT(clock.now - before, 6000);
    EXPECT_TRUE(SteamUser()->BLoggedOn());  // the heartbeats went on meanwhile

    // Its answer comes late: dropped without harm.
    const size_t errors = service.CountReceived(FrameKind::Error);
    service.SendToAll(FrameKind::Answer, service.GetReceived().back().callId,
                      Encode(Protocol::FileReadAnswer{Protocol::FileResult::OK, 1, "x"}));
    Run();
    EXPECT_EQ(service.CountReceived(FrameKind::Error), errors);
}
// Keys alike in length and end bytes, and lobbies past the few keys compared pair by pair.
TEST(OnlineLobbyModelTest, KeysAndMembersMustBeUniqueAtEverySize)
{
    const auto keys = [](size_t count, const char* extra)
    {
        std::vector<Protocol::KeyValue> data;
        for (size_t at = 0; at < count; ++at)
        {
            data.push_back({"k" + std::to_string(at), "v"});
        }
        if (extra != nullptr)
        {
            data.push_back({extra, "w"});
        }
        return data;
    };
    struct Case
    {
        const char* name;
        std::vector<Protocol::KeyValue> data;
        std::vector<Protocol::KeyValue> memberData;
        bool twoMembers;
        bool sound;
    };
    const Case cases[] = {
        {"none", {}, {}, false, true},
        {"alike ends, other middles", {{"abc", "1"}, {"axc", "2"}}, {}, false, true},
        {"alike ends, the same", {{"abc", "1"}, {"x", "2"}, {"abc", "3"}}, {}, false, false},
        {"16 keys", keys(16, nullptr), {}, false, true},
        {"16 keys, the last twice", keys(15, "k14"), {}, false, false},
        {"40 keys", keys(40, nullptr), {}, false, true},
        {"40 keys, one twice", keys(40, "k7"), {}, false, false},
        {"a member's 40 keys, one twice", {}, keys(40, "k39"), false, false},
        {"a member's keys alike", {}, {{"ab", "1"}, {"ab", "2"}}, false, false},
        {"a member twice", {}, {}, true, false},
    };
    for (const Case& c : cases)
    {
        Protocol::LobbyState lobby;
        lobby.id = Lobby(3).ToUint64();
        lobby.owner = User(7).ToUint64();
        lobby.data = c.data;
        lobby.members = {{User(7).ToUint64(), c.memberData}, {User(8).ToUint64(), {}}};
        if (c.twoMembers)
        {
            lobby.members.push_back({User(7).ToUint64(), {}});
        }
        EXPECT_EQ(SteamKit::Online::OnlineLobbyModel::IsSound(lobby), c.sound) << c.name;
    }
}
}  // namespace
