/*
 * Stands in for the network services behind the chat panels. Channel, match and party sends,
 * joins, leaves and bans are appended to public vectors, while queries answer from public fields
 * that a test fills beforehand, so a test drives a panel and then compares the vectors. The two
 * sides are not linked: a recorded request does not change what a later query returns.
 * Constructing FakeNetwork installs it as the network manager and destroying it removes it, so it
 * must outlive the code that asks for its services. ChatTexts works separately, putting the
 * strings the panels show into the Localizer for its own lifetime.
 */
#pragma once

// A network manager for the chat panels' tests: a chat interface that records what it is
// asked and serves a channel list the test sets, and an account with a local user and a user
// storage in memory.

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "support/invitationrecorder.h"

namespace chattest
{
// Other players in a test need different ids: the lobby chat tests use 7 to 10, and a clash would
// turn one of them into the sender.
inline constexpr uint64_t kLocalUser = 42;

// The recording vectors only grow, so a test that checks several cases with one instance clears
// them in between.
class FakeChat final : public Net::ChatInterface
{
public:
    // The list is copied out even when the result is false, so a caller has to look at the result
    // to know whether it counts.
    bool GetChannels(std::vector<Net::ChatChannelEntry>& out) override
    {
        out = channels;
        return channelsKnown;
    }
    // The first entry with the id wins; on a miss the output keeps what the caller had in it.
    bool GetChannelName(uint64_t channelID, std::u16string& out) override
    {
        for (const Net::ChatChannelEntry& channel : channels)
        {
            if (channel.channelID == channelID)
            {
                out = channel.name;
                return true;
            }
        }
        return false;
    }
    void JoinChannelByName(const std::u16string& name) override { joinedByName.push_back(name); }
    // Only the request is noted. The channel stays unjoined in `channels` until the test calls
    // SetJoined, which stands for the service's answer.
    void JoinChannel(uint64_t channelID) override { joins.push_back(channelID); }
    void JoinDefaultChannel() override { ++defaultJoins; }
    bool GetChannelMessages(uint64_t, std::vector<Net::ChatMessage>&) override { return false; }
    void LeaveChannel(uint64_t channelID) override { leaves.push_back(channelID); }
    // A channel missing from `users` gives false and an empty list; one present with no users
    // gives true and an empty list.
    bool GetChannelUsers(uint64_t channelID, std::vector<Net::ProfileInfo>& out) override
    {
        const auto found = users.find(channelID);
        out = found != users.end() ? found->second : std::vector<Net::ProfileInfo>();
        return found != users.end();
    }
    void SendChannelText(uint64_t channelID, uint8_t type, const std::u16string& text) override
    {
        // Both vectors are pushed together, so the same index in each describes one line.
        channelLines.emplace_back(channelID, text);
        channelLineTypes.push_back(type);
    }
    void SendMatchChatToPlayer(uint64_t userID, uint8_t flag, const std::u16string& text) override
    {
        // The flag is widened into the second field: a team line to user 7 is recorded as 7, 1 and
        // the text.
        matchMemberLines.push_back({userID, flag, text});
    }
    void SendMatchChatToAll(uint8_t flag, const std::u16string& text) override
    {
        matchLines.emplace_back(flag, text);
    }
    void SendPartyChatToPlayer(uint64_t partyID, uint64_t userID,
                               const std::u16string& text) override
    {
        // Here the party id comes first and the member second, unlike match lines, which start
        // with the user.
        partyMemberLines.push_back({partyID, userID, text});
    }
    void SendWhisperByName(const std::u16string&, const std::u16string&) override {}
    void SendWhisperByID(uint64_t, const std::u16string&) override {}
    void SetFilterEnabled(bool enabled) override { filter = enabled; }
    bool IsFilterEnabled() const override { return filter; }
    bool FilterText(const std::u16string& in, std::u16string& out) const override
    {
        // The text passes unchanged and the result is false whether or not the filter is enabled,
        // so recorded lines can be compared with what was typed.
        out = in;
        return false;
    }
    bool SetFilteredWords(const std::vector<std::u16string>&) override { return true; }
    void SetDefaultChannelNames(const std::vector<std::u16string>& names) override
    {
        publicNames = names;
    }
    void TrackUser(uint64_t, Net::ChatTrackObserver*) override {}
    bool QueryTrackedUser(uint64_t) override { return false; }
    void GetTrackedUsers(std::vector<uint64_t>& out) override { out.clear(); }
    bool GetNumberOfCurrentPlayers(uint64_t& count) override
    {
        // The count is written in either case; zero, the default, also makes the call fail.
        count = playersOnline;
        return playersOnline > 0;
    }
    void BanUser(uint64_t userID, uint32_t durationSeconds) override
    {
        bans.emplace_back(userID, durationSeconds);
    }
    void UnbanUser(uint64_t userID) override { unbans.push_back(userID); }
    // The list is the one the test set; BanUser and UnbanUser do not alter it.
    void GetBanList(std::vector<Net::ChatBanListEntry>& out) override { out = banList; }

    // Marks a listed channel joined (or adds it).
    void SetJoined(uint64_t channelID, const std::u16string& name, bool joined)
    {
        for (Net::ChatChannelEntry& channel : channels)
        {
            if (channel.channelID == channelID)
            {
                // A listed channel keeps its name, and the `name` argument is ignored.
                channel.joined = joined;
                return;
            }
        }
        // An unlisted channel is added even when `joined` is false.
        channels.push_back({channelID, 1, name, joined, 0});
    }

    std::vector<Net::ChatChannelEntry> channels;
    bool channelsKnown = true;
    std::map<uint64_t, std::vector<Net::ProfileInfo>> users;
    std::vector<uint64_t> joins;
    std::vector<std::u16string> joinedByName;
    std::vector<uint64_t> leaves;
    std::vector<std::pair<uint64_t, std::u16string>> channelLines;
    std::vector<uint8_t> channelLineTypes;
    std::vector<std::pair<uint8_t, std::u16string>> matchLines;
    // One line to one member: the match member's id and kind, or the party and member ids.
    struct MemberLine
    {
        uint64_t first;
        uint64_t second;
        std::u16string text;
        // Lets a test compare whole vectors, which checks the recipients, their order and the
        // texts at once.
        bool operator==(const MemberLine&) const = default;
    };
    std::vector<MemberLine> matchMemberLines;
    std::vector<MemberLine> partyMemberLines;
    std::vector<std::u16string> publicNames;
    bool filter = false;
    uint64_t playersOnline = 0;
    std::vector<std::pair<uint64_t, uint32_t>> bans;
    std::vector<uint64_t> unbans;
    int32_t defaultJoins = 0;
    std::vector<Net::ChatBanListEntry> banList;
};

// The friends service's community groups: each member's rank by (user, group).
class FakeRelationships final : public Net::RelationshipInterface
{
public:
    int32_t GetRelationship(uint64_t) const override { return 0; }
    void SendNotification(uint64_t, int32_t, bool) override {}
    bool GetGroupMembership(uint64_t userID, uint64_t groupID,
                            Net::GroupMembershipRecord& out) override
    {
        // The key is user first, then group. Both are plain 64-bit ids, so swapping them would
        // compile and simply find nothing.
        const auto found = ranks.find({userID, groupID});
        if (found == ranks.end())
        {
            return false;
        }
        out = {userID, groupID, found->second};
        return true;
    }
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> ranks;
};

// Knows one user, at index 0. Clearing `signedIn` changes only IsSignedIn; the id and profile are
// still returned.
class FakeAccount final : public Net::AccountInterface
{
public:
    bool IsSignedIn(int32_t userIndex) const override { return userIndex == 0 && signedIn; }
    bool GetUserInfo(int32_t, Net::UserInfo&) const override { return false; }
    bool GetLocalUserID(int32_t controller, uint64_t& out) const override
    {
        // The id is filled in for every controller, but only controller 0 reports success.
        out = kLocalUser;
        return controller == 0;
    }
    bool GetProfileInfo(int32_t controller, Net::ProfileInfo& out) const override
    {
        out = Net::ProfileInfo();
        out.userID = kLocalUser;
        out.name = name;
        return controller == 0;
    }
    uint32_t GetUserFileCount() const override { return static_cast<uint32_t>(files.size()); }
    bool GetUserFileName(uint32_t, std::u16string&) const override { return false; }
    uint32_t GetUserFileSize(const std::u16string& path) const override
    {
        const auto found = files.find(path);
        return found != files.end() ? static_cast<uint32_t>(found->second.size()) : 0;
    }
    uint32_t ReadUserFile(const std::u16string& path, void* buffer, uint32_t size) const override
    {
        const auto found = files.find(path);
        // A read is all or nothing: a 5-byte file gives 0 for a 4-byte buffer and 5 for an 8-byte
        // one. The missing-file test must come before the size test, which dereferences the
        // iterator.
        if (failReads || found == files.end() || found->second.size() > size)
        {
            return 0;
        }
        std::memcpy(buffer, found->second.data(), found->second.size());
        return static_cast<uint32_t>(found->second.size());
    }
    void WriteUserFile(const std::u16string& path, const void* data, uint32_t size,
                       bool& success) override
    {
        success = !failWrites;
        // A failed write leaves the earlier content of the file in place.
        if (failWrites)
        {
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Creates the file or replaces its whole content, so a shorter write also shrinks it. The
        // bytes are copied and the caller keeps its buffer.
        files[path].assign(bytes, bytes + size);
    }
    bool DeleteUserFile(const std::u16string& path) override { return files.erase(path) > 0; }
    bool GetUserNameByID(uint64_t userID, std::u16string& out) override
    {
        const auto found = userNames.find(userID);
        out = found != userNames.end() ? found->second : std::u16string();
        return found != userNames.end();
    }
    // A fixed 1,048,576 that does not shrink as files are written.
    uint64_t GetAvailableUserStorage() const override { return 1u << 20; }

    // The angle brackets show whether a header was escaped before it reached the movie.
    std::u16string name = u"Ash<1>";
    std::map<std::u16string, std::vector<uint8_t>> files;
    bool failReads = false;
    bool failWrites = false;
    bool signedIn = true;
    // By full account id (the individual-account high half included).
    std::map<uint64_t, std::u16string> userNames;
};

// A match whose description the test sets; none by default.
class FakeMatchInfo final : public Net::NoMatch
{
public:
    using Net::NoMatch::GetMatchInfo;
    // Points at the member itself, so later changes to `info` are visible through a pointer
    // already handed out.
    const Net::MatchInfo* GetMatchInfo() const override { return present ? &info : nullptr; }
    Net::MatchInfo info;
    bool present = false;
};

// The chat panels' texts, loaded while it lives.
class ChatTexts
{
public:
    ChatTexts()
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // Loading is skipped if compiling fails. Neither failure throws; it only leaves `loaded`
        // false.
        loaded = loc::StringTableSource::Compile(kTexts, bytes, &error) &&
                 Localizer::ResLoadFromMemory(bytes, "chattest", &error);
    }
    // The name must match the one given to ResLoadFromMemory.
    ~ChatTexts() { Localizer::ResUnload("chattest"); }

    // Each entry is an id, a tab, the text and a newline. Tests compare finished lines with these
    // texts, so editing one, such as the team header, changes what they must expect.
    static constexpr const char* kTexts =
        "556000\t%1NAME%:\n556001\t%1NAME% whispers:\n556006\t%1NAME% to observers:\n"
        "556007\t[Team] %1NAME%:\n556002\t* %1TEXT%\n"
        "556005\tYou are sending messages too quickly. Please wait a moment.\n"
        "9088635\tAll\n9088636\tTeam\n9157043\t%1COUNT% user\n9157042\t%1COUNT% users\n"
        "9159981\t%1COUNT% online\n9160102\tThe match is starting.\n"
        "9157348\t%1% invites you to %2% (%3%)\n9157349\t%1% asks to join %2% (%3%)\n"
        "9157238\t%1% is in %2% (%3%)\n9154606\tYou joined %1NAME%.\n"
        "9156631\tThat is no channel name.\n9157381\tYou could not join %1NAME%.\n"
        "9157382\t%1NAME% is for its group only.\n9160107\tYou are in too many channels.\n"
        "9156612\t/join\n9156735\t/team\n9160108\t/quit\n9160114\t/ban\n9160115\t/unban\n"
        "9160116\t/banlist\n9160132\tName a channel.\n9157549\tTeam lines need the match.\n"
        "9160133\tBan usage\n9160134\tBan duration\n9160135\tUnban usage\n"
        "9160165\tBanned %1NAME% (%2ID%)\n9160166\tUnbanned %1NAME% (%2ID%)\n"
        "9160172\t%1% (%2%) by %3% (%4%)\n556003\t%1NAME% came\n556004\t%1NAME% went\n"
        "9160112\t%1NAME% was banned\n9100607\tPublic\n608014\tClans\n"
        "9160011\tParty\n9160012\tMatch\n";
    bool loaded = false;
};

class FakeNetwork final : public Net::NetworkManager
{
public:
    // The services are members and already built when this body runs; the destructor likewise
    // uninstalls before they are destroyed. It installs null rather than an earlier manager, so
    // instances do not nest.
    FakeNetwork() { InstallForTests(this); }
    ~FakeNetwork() override { InstallForTests(nullptr); }
    Net::ChatInterface* GetChatInterface() override { return &chat; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::InvitationInterface* GetInvitationInterface() override { return &invitations; }
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    Net::RelationshipInterface* GetRelationshipInterface() override { return &relationships; }

    FakeChat chat;
    FakeRelationships relationships;
    FakeAccount account;
    testsupport::InvitationRecorder invitations;
    FakeMatchInfo match;
};
}  // namespace chattest
