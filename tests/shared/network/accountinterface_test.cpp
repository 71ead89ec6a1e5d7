/*
 * Checks how a local account reads and writes title-data files in a folder, and how each outcome
 * comes back as an event. A request only queues its answer; a later dispatch hands it to Collect,
 * which copies it into g_seen for the assertions. The fixture drives a LocalAccount directly,
 * while the last test goes through NetworkManager's Update and a listener. Both paths share
 * g_seen, so each clears it before counting.
 */
#include "shared/network/internal/interfaces/accountinterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/network/core/accountevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "support/tempfolder.h"

namespace
{
// What a delivered title-data event said.
struct Seen
{
    int32_t type = 0;
    bool success = false;
    int32_t result = -1;
    std::u16string fileName;
    std::string data;
};

std::vector<Seen> g_seen;

void Collect(const Net::Event& event)
{
    Seen seen;
    seen.type = event.type;
    seen.success = event.succeeded != 0;
    // Null for any other kind of event, which leaves result, fileName and data at their defaults.
    if (const Net::UserTitleDataEvent* titleData = Net::AsUserTitleDataEvent(event))
    {
        seen.result = titleData->result;
        seen.fileName = titleData->fileName;
        seen.data.assign(titleData->data.begin(), titleData->data.end());
    }
    g_seen.push_back(seen);
}

class AccountTitleDataTest : public ::testing::Test
{
protected:
    void SetUp() override { g_seen.clear(); }

    // Clears first, so the result holds the events of this dispatch alone; the copy returned is
    // not changed by a later dispatch.
    std::vector<Seen> Dispatch()
    {
        g_seen.clear();
        m_account.DispatchEvents(&Collect);
        return g_seen;
    }

    // Must stay above m_account: members are built in declaration order and the account's
    // initialiser needs the folder's path.
    testsupport::TempFolder m_folder;
    Net::LocalAccount m_account{m_folder.Path()};
};

TEST_F(AccountTitleDataTest, ReadsEndWithTheirEventOnTheNextDispatch)
{
    m_folder.Write("Bastion.sav", "payload");
    // One byte over the limit, and below it a file exactly at the limit: the first has to fail,
    // the second has to come back whole.
    m_folder.Write("big.sav", std::string(Net::AccountInterface::kMaxTitleDataSize + 1, 'x'));
    m_folder.Write("edge.sav", std::string(Net::AccountInterface::kMaxTitleDataSize, 'y'));

    struct Case
    {
        const char16_t* file;
        int32_t result;
        size_t size;
    };
    const Case cases[] = {
        {u"Bastion.sav", Net::UserTitleDataEvent::kResultSuccess, 7},
        {u"missing.sav", Net::UserTitleDataEvent::kResultMissing, 0},
        {u"big.sav", Net::UserTitleDataEvent::kResultFailed, 0},
        {u"edge.sav", Net::UserTitleDataEvent::kResultSuccess,
         Net::AccountInterface::kMaxTitleDataSize},
        {u"../Bastion.sav", Net::UserTitleDataEvent::kResultMissing, 0},
    };
    for (const Case& c : cases)
    {
        // True says only that the request was taken. The missing and the oversized file return it
        // too, and their failure shows in the event.
        EXPECT_TRUE(m_account.GetUserTitleData(c.file));
    }
    EXPECT_EQ(m_account.GetQueuedEventCount(), std::size(cases));
    const std::vector<Seen> seen = Dispatch();
    ASSERT_EQ(seen.size(), std::size(cases));
    // Events come in the order of the requests, so index i pairs an event with its case.
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].type, Net::kAccountEventGetUserTitleData);
        EXPECT_EQ(seen[i].fileName, cases[i].file);
        EXPECT_EQ(seen[i].result, cases[i].result);
        EXPECT_EQ(seen[i].success, cases[i].result == Net::UserTitleDataEvent::kResultSuccess);
        EXPECT_EQ(seen[i].data.size(), cases[i].size);
    }
    EXPECT_EQ(seen[0].data, "payload");
    EXPECT_TRUE(Dispatch().empty());
}

TEST_F(AccountTitleDataTest, AWriteReplacesTheFileOrLeavesTheOldOne)
{
    const std::string old = m_folder.Write("Bastion.sav", "old save");
    const std::string next = "new save";
    ASSERT_TRUE(m_account.SetUserTitleData(u"Bastion.sav", next.data(),
                                           static_cast<uint32_t>(next.size())));
    std::vector<Seen> seen = Dispatch();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, Net::kAccountEventSetUserTitleData);
    EXPECT_TRUE(seen[0].success);
    EXPECT_EQ(seen[0].fileName, u"Bastion.sav");
    EXPECT_EQ(testsupport::ReadFile(old), next);

    // Too large to be read back, and a write the file system refuses: both fail, the old file
    // stays whole and no unfinished file is left.
    const std::string big(Net::AccountInterface::kMaxTitleDataSize + 1, 'b');
    m_account.SetUserTitleData(u"Bastion.sav", big.data(), static_cast<uint32_t>(big.size()));
    // A directory in the place of the unfinished file makes the one-byte write fail. The last
    // check expects this path to be cleared as well.
    std::filesystem::create_directory(m_folder.File("Bastion.sav.part"));
    m_account.SetUserTitleData(u"Bastion.sav", "x", 1);
    seen = Dispatch();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].success);
    EXPECT_FALSE(seen[1].success);
    EXPECT_EQ(testsupport::ReadFile(old), next);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("Bastion.sav.part")));
}

// Constructing one is enough to receive events; the test registers nothing by hand and ends the
// listener's scope before the manager is destroyed.
class CollectingListener : public Net::AccountListener
{
public:
    void OnAccountEvent(const Net::AccountEvent& event) override { Collect(event); }
};

TEST(AccountSignInTest, ThePumpDeliversTheOfflineSignInAndTitleDataToListeners)
{
    testsupport::TempFolder folder;
    folder.Write("Bastion.sav", "abc");
    Net::SetLocalAccountFolder(folder.Path());
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr), nullptr);
    g_seen.clear();
    {
        CollectingListener listener;
        Net::SignInLocalProfile();
        Net::GetAccountInterface().GetUserTitleData(u"Bastion.sav");
        // Neither call reports from inside itself: one Update delivers both events, the sign-in
        // first.
        EXPECT_TRUE(g_seen.empty());
        Net::NetworkManager::Get()->Update();
    }
    Net::NetworkManager::Destroy();
    Net::SetLocalAccountFolder({});
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].type, Net::kAccountEventSelectProfile);
    EXPECT_TRUE(g_seen[0].success);
    EXPECT_EQ(g_seen[0].result, -1);  // no title-data event
    EXPECT_EQ(g_seen[1].type, Net::kAccountEventGetUserTitleData);
    EXPECT_EQ(g_seen[1].data, "abc");
    // Asked after Destroy, so the signed-in state has to outlive the manager.
    EXPECT_TRUE(Net::GetAccountInterface().IsSignedIn(0));
}
}  // namespace
