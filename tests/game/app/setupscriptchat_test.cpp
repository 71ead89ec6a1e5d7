// The chat functions of the game-setup script interface over the network manager's chat object
// (with a recording platform chat service): their answers without a network, which channel a
// name joins and says a line into, and what the chat events they hear make of the channel list
// and the lines heard.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "shared/network/chat/recordingchatservice.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
// The id works out as 4294967296 + 1 = 4294967297. ChatJoin('#Match') is expected to use it while
// the channel list holds no such name.
constexpr uint64_t kMatchChannel = (uint64_t{1} << 32) | 1;
constexpr uint64_t kSquare = 7;
constexpr uint64_t kLocalUser = 42;

// Gives the chat code a signed-in local user and refuses everything else. The id 42 matters
// because heard lines are told apart from the user's own by sender id.
class LocalAccount final : public Net::AccountInterface
{
public:
    bool IsSignedIn(int32_t userIndex) const override { return userIndex == 0; }
    bool GetUserInfo(int32_t, Net::UserInfo&) const override { return false; }
    // The id is written for any controller, so the return value alone tells whether it holds: true
    // for controller 0, false for the others.
    bool GetLocalUserID(int32_t controller, uint64_t& out) const override
    {
        out = kLocalUser;
        return controller == 0;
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
};

// Acts as the process's network manager for as long as it lives. A test that creates none
// therefore gets the answers without a network, and one that needs chat must create it before its
// first Run.
class ChatNetwork : public Net::NetworkManager
{
public:
    ChatNetwork()
    {
        // With this off, a join stays a recorded call: the test still finds ChatJoined false after
        // ChatJoin and reports the join itself through OnChannelJoined.
        service.answersJobs = false;
        // The members are built before this body runs, so the chat object and account are ready
        // once the manager can be reached. The destructor body likewise uninstalls it before they
        // are destroyed.
        InstallForTests(this);
    }
    ~ChatNetwork() override { InstallForTests(nullptr); }
    Net::ChatInterface* GetChatInterface() override { return &chat; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }

    // Declared before the chat object, which is given its address: members are built in this order
    // and destroyed in reverse, so the service outlives its user.
    chattest::RecordingChatService service;
    Net::ChatInternal chat{Net::ChatLinks{&service, nullptr, nullptr, nullptr}};
    LocalAccount account;
};

class SetupScriptChatTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_setup.Register(m_state);
    }
    // Returns an empty string when the script ran and the Lua error text when it did not. A failed
    // assert inside the script is such an error, so comparing with "" checks the script's own
    // conditions.
    std::string Run(const char* text)
    {
        return m_state.RunString(text, false) ? std::string() : m_state.GetLastError();
    }

    GameInfo m_info;
    Velloc m_state{"setup chat test", false};
    SetupScript m_setup{m_info, nullptr};
};

TEST_F(SetupScriptChatTest, ArgumentsAndAnswersWithoutANetwork)
{
    // Empty arguments raise an error even without a network, while valid ones get plain answers:
    // false, 0 or -1.
    EXPECT_THAT(Run("ChatJoin('')"), HasSubstr("a channel name is needed"));
    EXPECT_THAT(Run("ChatSay('#Match', '')"), HasSubstr("chat text is needed"));
    // The player count is -1 here, which keeps "not known" apart from a count of zero.
    EXPECT_EQ(Run("assert(ChatPlayersOnline() == -1 and not ChatChannelsRead())"), "");
    EXPECT_EQ(Run("assert(not ChatJoin('#Match') and not ChatJoined('#Match'))"), "");
    EXPECT_EQ(Run("assert(not ChatSay('#Match', 'hi') and ChatLinesHeard('#Match') == 0)"), "");
    EXPECT_EQ(Run("ChatReport('#Match')"), "");
    EXPECT_EQ(Run("assert(ScriptSeconds() >= 0)"), "");
}

// A listed channel is joined by its id, "#Match" by the built-in id while it is not listed,
// any other name by name; a line goes only into a joined channel.
TEST_F(SetupScriptChatTest, NamesJoinAndSayIntoTheirChannels)
{
    ChatNetwork network;
    network.chat.UpdateChannels({{kSquare, 1, u"Ember Square", false, 3}});
    // The lower-case name still finds the listed "Ember Square" and so joins by id 7. One assert
    // holds all three joins, and the calls must appear in the same order.
    EXPECT_EQ(
        Run("assert(ChatJoin('ember square') and ChatJoin('#Match') and ChatJoin('Elsewhere'))"),
        "");
    EXPECT_THAT(network.service.calls,
                ElementsAre("JoinChannelByID 7 0",
                            "JoinChannelByID " + std::to_string(kMatchChannel) + " 0",
                            "JoinChannelByName Elsewhere"));
    // Drops the three joins so that the next check on the record sees nothing but what is said
    // from here on.
    network.service.calls.clear();
    // The join was asked for but not yet confirmed, so the line is refused. The single SendText
    // expected further down also proves that this one never reached the service.
    EXPECT_EQ(Run("assert(not ChatJoined('Ember Square') and not ChatSay('Ember Square', 'hi'))"),
              "");
    network.chat.OnChannelJoined(kSquare, {{kLocalUser, u"alice"}});
    // The text goes out as [hi]: the spaces around it are gone by the time the service gets it.
    EXPECT_EQ(Run("assert(ChatJoined('Ember Square') and ChatSay('Ember Square', ' hi '))"), "");
    EXPECT_THAT(network.service.calls, ElementsAre("SendText 7 0 [hi] []"));
    network.service.players = 2;
    EXPECT_EQ(Run("assert(ChatPlayersOnline() == 2)"), "");
}

// The channel list counts as read once its event came; only other users' lines count, each in
// its own channel.
TEST_F(SetupScriptChatTest, EventsMakeTheChannelListReadAndTheLinesHeard)
{
    ChatNetwork network;
    // Fills the chat object's list without dispatching the event, so the next assert shows that a
    // filled list alone does not count as read.
    network.chat.UpdateChannels(
        {{kSquare, 1, u"Ember Square", true, 2}, {kMatchChannel, 4, u"#Match", true, 2}});
    EXPECT_EQ(Run("assert(not ChatChannelsRead())"), "");
    Net::ListenerRegistry::Dispatch(
        Net::GetChatChannelsEvent({{kSquare, 1, u"Ember Square", true, 2}}));
    EXPECT_EQ(Run("assert(ChatChannelsRead())"), "");
    // Senders 5 and 6 give "#Match" its two lines and sender 5 gives the square its one; user 42's
    // own line into "#Match" is left out.
    const struct
    {
        uint64_t sender;
        uint64_t channel;
    } lines[] = {{5, kMatchChannel}, {kLocalUser, kMatchChannel}, {5, kSquare}, {6, kMatchChannel}};
    for (const auto& line : lines)
    {
        // Name and text are the same in all four events, so the counts can rest on neither: the
        // local user is recognised by id, and repeated text still counts.
        Net::ListenerRegistry::Dispatch(
            Net::ChatReceivedEvent({line.sender, u"bob", u"hello", line.channel, 0}));
    }
    EXPECT_EQ(Run("assert(ChatLinesHeard('#Match') == 2 and ChatLinesHeard('ember square') == 1)"),
              "");
    // A name that is not in the list gives 0, not an error.
    EXPECT_EQ(Run("assert(ChatLinesHeard('Vigil Hall') == 0)"), "");
}
}  // namespace
