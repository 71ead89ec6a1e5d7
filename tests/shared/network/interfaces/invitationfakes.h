/*
 * Lets a test drive an invitation object by plain fields instead of a live match and account. The
 * context answers the object's questions from those fields and counts or stores its requests, but
 * a request to leave changes none of the answers; the test has to do that itself. Names and the
 * local sender come from the account, and the time moves when the test changes it. Events flow the
 * other way, into a log that flattens them so that a test can compare them in order.
 */
#pragma once

// Stand-ins around the invitation object: a context whose match, automatch and parties the
// test sets, an account with one local profile and known names, a virtual calendar, and a log
// of the invitation events delivered.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/network/core/invitationcontext.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchinfo.h"

namespace invitationtest
{
class FakeContext : public Net::InvitationContext
{
public:
    bool IsMatchConnected() const override { return connected; }
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = match;
        return hasMatch;
    }
    // Passes when the id is the hosted one, the password is equal and the user sits at no station
    // yet; all ones is the station lookup's answer for a user it does not find. After Host(0x1100,
    // u"pw", {5}), user 9 with u"pw" passes, while user 5 or an empty password fails.
    bool ValidateMatchInvitation(uint64_t matchID, uint64_t userID,
                                 const std::u16string& password) const override
    {
        return hasMatch && matchID == match.matchID &&
               match.FindStationOfUser(userID) == ~uint64_t{0} && password == match.password;
    }
    bool IsInMatch() const override { return inMatch; }
    // Only records the request: connected, hasMatch and inMatch keep their values, so the match
    // still looks joined until the test clears them.
    void LeaveMatch() override
    {
        ++leaveMatchCalls;
        leavingMatch = true;
    }
    bool JoinMatchByInvitation(const Net::AdvertisementInfo& advertisement) override
    {
        joinedMatches.push_back(advertisement.matchID);
        return joinSucceeds;
    }
    bool ValidateExtendAutomatchInvitation(uint64_t partyID) const override
    {
        return partyID == automatchParty;
    }
    // True means that leaving has begun, not ended: inParty stays set, so ArePartiesLeft keeps
    // answering false until the test resets it.
    bool LeaveParties() override
    {
        if (!inParty)
        {
            return false;
        }
        ++leavePartiesCalls;
        return true;
    }
    bool ArePartiesLeft() const override { return !inParty; }
    bool JoinParty(const Net::PartyInfo&) override { return false; }
    bool JoinChatChannel(uint64_t) override { return false; }

    // Hosts a match with that id and password, its only station holding `players`.
    void Host(uint64_t matchID, const std::u16string& password,
              const std::vector<uint64_t>& players = {})
    {
        connected = hasMatch = inMatch = true;
        // Clears the stations of an earlier call, so a second Host replaces the player list
        // instead of adding to it.
        match.Reset();
        match.matchID = matchID;
        match.password = password;
        Net::StationInfo station;
        station.stationID = 1;
        for (uint64_t player : players)
        {
            Net::MatchPlayerInfo info;
            info.userID = player;
            station.players.push_back(info);
        }
        match.stations.push_back(station);
    }

    bool connected = false;
    bool hasMatch = false;
    bool inMatch = false;
    bool leavingMatch = false;
    bool inParty = false;
    bool joinSucceeds = true;
    uint64_t automatchParty = 0;
    Net::MatchInfo match;
    int leaveMatchCalls = 0;
    int leavePartiesCalls = 0;
    std::vector<uint64_t> joinedMatches;
};

class FakeAccount : public Net::AccountInterface
{
public:
    bool IsSignedIn(int32_t userIndex) const override { return userIndex == 0; }
    bool GetUserInfo(int32_t, Net::UserInfo& out) const override
    {
        out = local;
        return true;
    }
    bool GetLocalProfiles(std::vector<Net::ProfileInfo>& out) const override
    {
        out = {local};
        return true;
    }
    // An unknown id empties the output as well as failing, so no earlier name is left in it.
    bool GetUserNameByID(uint64_t userID, std::u16string& out) override
    {
        const auto found = names.find(userID);
        out = found != names.end() ? found->second : u"";
        return found != names.end();
    }
    uint32_t GetUserFileCount() const override { return 0; }
    bool GetUserFileName(uint32_t, std::u16string&) const override { return false; }
    uint32_t GetUserFileSize(const std::u16string&) const override { return 0; }
    uint32_t ReadUserFile(const std::u16string&, void*, uint32_t) const override { return 0; }
    void WriteUserFile(const std::u16string&, const void*, uint32_t, bool& success) override
    {
        success = false;
    }
    bool DeleteUserFile(const std::u16string&) override { return false; }
    uint64_t GetAvailableUserStorage() const override { return 0; }

    Net::UserInfo local{7, u"Ana"};
    std::map<uint64_t, std::u16string> names{{9, u"Bo"}};
};

// Installs itself as the network clock for as long as it lives, and removes the clock when
// destroyed. It cannot be copied, because the end of a copy would uninstall the clock while the
// first was still in use. Two must not overlap for the same reason.
class Calendar : public Net::NetworkClock
{
public:
    Calendar() { Install(this); }
    ~Calendar() override { Install(nullptr); }
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    uint32_t GetTimeMilliseconds() override { return 1000; }
    int64_t GetCalendarSeconds() override { return seconds; }

    int64_t seconds = 1'800'000'000;
};

// The invitation events delivered, in order.
struct Heard
{
    int32_t type;
    int32_t succeeded;
    int32_t answer;  // answer events and arrivals; -1 for the others
    Net::InvitationDetails details;
};

class EventLog
{
public:
    void operator()(const Net::Event& event)
    {
        // The cast to the common base drops other kinds of event and gives access to the details;
        // the concrete type is needed only for the two kinds that carry an answer.
        const auto* invitation = dynamic_cast<const Net::InvitationEvent*>(&event);
        if (invitation == nullptr)
        {
            return;
        }
        int32_t answer = -1;
        if (const auto* reply = Net::EventAs<Net::ReplyToInvitationEvent>(event))
        {
            answer = reply->answer;
        }
        else if (const auto* arrival = Net::EventAs<Net::ExtendInvitationReceivedEvent>(event))
        {
            answer = arrival->answer;
        }
        heard.push_back({event.kindType, event.succeeded, answer, invitation->details});
    }
    // Empties the log as it hands it over, so the next check sees only what was delivered since.
    std::vector<Heard> Take() { return std::exchange(heard, {}); }

    std::vector<Heard> heard;
};
}  // namespace invitationtest
