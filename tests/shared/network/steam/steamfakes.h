/*
 * Lets a test steer code that talks to Steam by setting public fields, and check it by reading the
 * calls the fakes recorded. SteamFixture passes the fakes' addresses to SteamKit before each test
 * and takes them back afterwards, so the code under test reaches them through the usual Steam
 * interfaces. Nothing happens by itself: call results wait until the test supplies them, and time
 * stands still until a clock field is changed. The calendar clock installs itself when
 * constructed, so other fixtures can use it without SteamFixture.
 */
#pragma once

// Stand-ins for the Steam client's interfaces the Steam services call, each derived from the
// offline client's and answering only what the tests set; a fixture installs them all and a
// calendar clock, and a listener that keeps the account events it hears.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamoffline.h"
#include "shared/network/core/accountlogin.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"

namespace steamtest
{
inline CSteamID User(uint32_t account)
{
    return CSteamID(account, CSteamID::kDefaultUserInstance, CSteamID::kAccountTypeIndividual,
                    CSteamID::kUniversePublic);
}

// The same account number gives different ids here and in User, because type and instance differ,
// so a test may reuse small numbers for both.
inline CSteamID Lobby(uint32_t account)
{
    return CSteamID(account, CSteamID::kChatInstanceFlagLobby | CSteamID::kChatInstanceFlagMMSLobby,
                    CSteamID::kAccountTypeChat, CSteamID::kUniversePublic);
}

class FakeUser : public SteamKit::OfflineUser
{
public:
    bool BLoggedOn() override { return loggedOn; }
    CSteamID GetSteamID() override { return id; }

    // Logged off until the test says otherwise, though GetSteamID gives an id in either state.
    bool loggedOn = false;
    CSteamID id = User(100);
};

class FakeFriends : public SteamKit::OfflineFriends
{
public:
    const char* GetPersonaName() override { return persona.c_str(); }
    // An unknown user has an empty name. The pointer belongs to the string in names, so it is good
    // only until that entry changes.
    const char* GetFriendPersonaName(CSteamID user) override
    {
        const auto found = names.find(user.ToUint64());
        return found != names.end() ? found->second.c_str() : "";
    }
    bool RequestUserInformation(CSteamID, bool) override
    {
        ++requests;
        // Only gives the chosen answer; a test that wants the later callback has to post it
        // itself.
        return willDeliverLater;
    }
    int GetClanCount() override { return static_cast<int>(clans.size()); }
    CSteamID GetClanByIndex(int index) override
    {
        // The negative check comes before the cast to an unsigned index. An index out of range
        // gives an invalid id.
        return index >= 0 && index < GetClanCount() ? clans[static_cast<size_t>(index)]
                                                    : CSteamID();
    }

    std::string persona = "alice";
    std::map<uint64_t, std::string> names;
    std::vector<CSteamID> clans;
    bool willDeliverLater = false;
    int requests = 0;
};

// Lobbies by id: owner and members as Steam reports them; records the calls that change them.
class FakeMatchmaking : public SteamKit::OfflineMatchmaking
{
public:
    struct LobbyState
    {
        CSteamID owner;
        std::vector<CSteamID> members;
        std::vector<CSteamID> refusesOwnership;  // SetLobbyOwner answers false for these
    };

    // Asking about an unknown lobby adds an empty one to the map, with an invalid owner and no
    // members.
    CSteamID GetLobbyOwner(CSteamID lobby) override { return lobbies[lobby.ToUint64()].owner; }
    int GetNumLobbyMembers(CSteamID lobby) override
    {
        ++memberQueries;
        return static_cast<int>(lobbies[lobby.ToUint64()].members.size());
    }
    CSteamID GetLobbyMemberByIndex(CSteamID lobby, int index) override
    {
        const std::vector<CSteamID>& members = lobbies[lobby.ToUint64()].members;
        return index >= 0 && index < static_cast<int>(members.size())
                   ? members[static_cast<size_t>(index)]
                   : CSteamID();
    }
    bool SetLobbyOwner(CSteamID lobby, CSteamID owner) override
    {
        // Recorded before the refusal is decided, so the list holds refused requests too.
        ownerRequests.push_back(owner);
        LobbyState& state = lobbies[lobby.ToUint64()];
        for (CSteamID refused : state.refusesOwnership)
        {
            if (refused == owner)
            {
                return false;
            }
        }
        state.owner = owner;
        return true;
    }
    // Only notes the call: the members stay as they were until the test changes them.
    void LeaveLobby(CSteamID lobby) override { left.push_back(lobby); }
    bool SetLobbyType(CSteamID lobby, ELobbyType type) override
    {
        typeChanges.push_back({lobby, type});
        return true;
    }

    std::map<uint64_t, LobbyState> lobbies;
    std::vector<CSteamID> ownerRequests;
    std::vector<CSteamID> left;
    std::vector<std::pair<CSteamID, ELobbyType>> typeChanges;
    int memberQueries = 0;
};

// Call results the test completes by hand.
class FakeUtils : public SteamKit::OfflineUtils
{
public:
    const char* GetIPCountry() override { return country.c_str(); }
    bool GetAPICallResult(SteamAPICall_t call, void* callback, int callbackSize,
                          int callbackExpected, bool* failed) override
    {
        // Writes through failed without a check, so the caller must pass a valid pointer.
        return results.Poll(call, callback, static_cast<size_t>(callbackSize), callbackExpected,
                            *failed);
    }
    ESteamAPICallFailure GetAPICallFailureReason(SteamAPICall_t call) override
    {
        return results.GetFailureReason(call);
    }

    std::string country = "DE";
    SteamKit::CallResults results;
};

// Destruction leaves no clock installed rather than the one before, so only one should exist at a
// time. Copying is ruled out because a copy's end would uninstall the original.
class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return milliseconds; }
    int64_t GetCalendarSeconds() override { return seconds; }

    uint32_t milliseconds = 1000;
    int64_t seconds = 1'700'000'000;
};

// The account events heard, in order.
class AccountEventLog : public Net::AccountListener
{
public:
    struct Heard
    {
        int32_t type;
        int32_t succeeded;
        int32_t loginResult;  // login events; -1 for the others
    };

    void OnAccountEvent(const Net::AccountEvent& event) override
    {
        const auto* login = Net::EventAs<Net::LoginEvent>(event);
        // The cast gives null for an event that is not a login, which is where the -1 comes from.
        heard.push_back(
            {event.kindType, event.succeeded, login != nullptr ? login->info.result : -1});
    }
    int Count(int32_t type) const
    {
        int count = 0;
        for (const Heard& event : heard)
        {
            count += event.type == type ? 1 : 0;
        }
        return count;
    }

    std::vector<Heard> heard;
};

// Installs the fakes (and a calendar clock) for the test's life; no callback stays queued.
class SteamFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SteamKit::ClearQueuedCallbacks();
        SteamKit::SetUserForTesting(&user);
        SteamKit::SetFriendsForTesting(&friends);
        SteamKit::SetMatchmakingForTesting(&matchmaking);
        SteamKit::SetUtilsForTesting(&utils);
    }
    // SteamKit holds plain pointers to the members below, so they must be withdrawn before the
    // fixture is destroyed.
    void TearDown() override
    {
        SteamKit::SetUserForTesting(nullptr);
        SteamKit::SetFriendsForTesting(nullptr);
        SteamKit::SetMatchmakingForTesting(nullptr);
        SteamKit::SetUtilsForTesting(nullptr);
        SteamKit::ClearQueuedCallbacks();
    }

    FakeUser user;
    FakeFriends friends;
    FakeMatchmaking matchmaking;
    FakeUtils utils;
    CalendarClock clock;
};
}  // namespace steamtest
