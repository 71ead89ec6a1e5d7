// The advertisement object's lists and pings: the local-network list built from seek answers,
// the online list through the advertisement cache, slot pings and the ping requests of a
// listing.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/assist/messagebuffer.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/interfaces/advertisementaccount.h"

namespace
{
constexpr int64_t kStart = 1'700'000'000;
constexpr uint64_t kLocalUser = 77;

class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return static_cast<uint32_t>(seconds * 1000); }
    int64_t GetCalendarSeconds() override { return seconds; }
    int64_t seconds = kStart;
};

class TestAddress : public Net::Address
{
public:
    explicit TestAddress(uint32_t ip) : m_ip(ip) {}
    std::string ToString() const override { return "lan://10.0.0." + std::to_string(m_ip); }
    bool Equals(const Address& other) const override { return other.GetIdentifier() == m_ip; }
    uint32_t GetIdentifier() const override { return m_ip; }
    bool IsLocalNetwork() const override { return true; }

private:
    uint32_t m_ip;
};

Net::AdvertisementInfo Advert(std::u16string name, std::vector<uint64_t> users)
{
    Net::AdvertisementInfo info;
    info.sessionName = std::move(name);
    info.hostUserID = users.empty() ? 0 : users.front();
    for (const uint64_t user : users)
    {
        Net::MatchSlotInfo slot;
        slot.userID = user;
        slot.status = 0;
        info.slots.push_back(slot);
    }
    return info;
}

std::vector<uint8_t> Bytes(const Net::AdvertisementInfo& info)
{
    MessageBuffer buffer;
    EXPECT_TRUE(info.Write(buffer));
    return buffer.GetBytes();
}

class AdvertisementListsTest : public ::testing::Test
{
protected:
    AdvertisementListsTest()
    {
        ads.SetAccount(&account);
        ads.SetEventSink(
            [this](const Net::Event& event)
            {
                if (const auto* lists = dynamic_cast<const Net::GetAdvertisementsEvent*>(&event))
                {
                    heard.push_back(*lists);
                }
                else if (const auto* ping = dynamic_cast<const Net::GetPingEvent*>(&event))
                {
                    pingsHeard.push_back(ping->userID);
                }
            });
    }

    void Answer(uint32_t ip, std::vector<uint8_t> data)
    {
        ads.OnSessionFound(std::unique_ptr<Net::SessionFoundEvent, Net::SessionEventDeleter>(
            new Net::SessionFoundEvent(std::make_unique<TestAddress>(ip), std::move(data),
                                       clock.seconds)));
    }
    std::vector<Net::AdvertisementInfo> LocalList()
    {
        std::vector<Net::AdvertisementInfo> list;
        EXPECT_TRUE(ads.GetAdvertisements(Net::AdvertisementInterface::kListLocalNetwork, list));
        return list;
    }

    CalendarClock clock;
    advertisementtest::TestAccount account{kLocalUser};
    Net::AdvertisementInternal ads;
    std::vector<Net::GetAdvertisementsEvent> heard;
    std::vector<uint64_t> pingsHeard;  // the users of the ping events, which go to the sink too
};

// Each answer in turn: whether it raises a list event and the names listed afterwards.
TEST_F(AdvertisementListsTest, SeekAnswersKeepOneEntryPerHost)
{
    Net::AdvertisementInfo other = Advert(u"Other", {5});
    other.version = 16;
    std::vector<uint8_t> wrongVersion = Bytes(other);
    const struct
    {
        const char* what;
        uint32_t ip;
        std::vector<uint8_t> data;
        bool raises;
        std::vector<std::u16string> listed;
    } answers[] = {
        {"first host", 1, Bytes(Advert(u"Alpha", {5, 6})), true, {u"Alpha"}},
        {"identical again", 1, Bytes(Advert(u"Alpha", {5, 6})), false, {u"Alpha"}},
        {"changed data", 1, Bytes(Advert(u"Alpha2", {5, 6})), true, {u"Alpha2"}},
        {"second host", 2, Bytes(Advert(u"Beta", {8})), true, {u"Alpha2", u"Beta"}},
        {"another version", 3, wrongVersion, false, {u"Alpha2", u"Beta"}},
        {"local user seated",
         4,
         Bytes(Advert(u"Mine", {9, kLocalUser})),
         true,
         {u"Alpha2", u"Beta"}},
        {"short data", 5, {1, 2}, true, {u"Alpha2", u"Beta", u""}},
    };
    for (const auto& answer : answers)
    {
        heard.clear();
        Answer(answer.ip, answer.data);
        EXPECT_EQ(heard.size(), answer.raises ? 1u : 0u) << answer.what;
        std::vector<std::u16string> names;
        for (const Net::AdvertisementInfo& info : LocalList())
        {
            names.push_back(info.sessionName);
        }
        EXPECT_EQ(names, answer.listed) << answer.what;
        if (!heard.empty())
        {
            EXPECT_EQ(heard[0].listKind, Net::GetAdvertisementsEvent::kListLocalNetwork);
            EXPECT_EQ(heard[0].advertisements.size(), answer.listed.size()) << answer.what;
        }
    }
    // The host's address names the match; the short answer lists as a reset advertisement.
    const std::vector<Net::AdvertisementInfo> list = LocalList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].matchID, 1u);
    EXPECT_EQ(list[0].url, "lan://10.0.0.1");
    EXPECT_EQ(list[0].serviceType, Net::AdvertisementInfo::kServiceLocalNetwork);
    EXPECT_EQ(list[0].maxPlayerCount, 2u);
    EXPECT_EQ(list[0].slots[1].slotIndex, 1);
    EXPECT_EQ(list[2].matchID, 5u);
    EXPECT_EQ(list[2].url, "lan://10.0.0.5");
    EXPECT_TRUE(list[2].slots.empty());
    EXPECT_EQ(list[2].maxPlayerCount, 0u);
}

// A host leaves the list at the first step more than ten seconds after its last answer.
TEST_F(AdvertisementListsTest, SilentHostsExpireTenSecondsAfterTheirLastAnswer)
{
    Answer(1, Bytes(Advert(u"Alpha", {5})));
    Answer(2, Bytes(Advert(u"Beta", {6})));
    clock.seconds += 5;
    Answer(2, Bytes(Advert(u"Beta", {6})));
    const struct
    {
        int64_t at;
        size_t events;
        size_t listed;
    } steps[] = {{10, 0, 2}, {11, 1, 1}, {15, 0, 1}, {16, 1, 0}};
    for (const auto& step : steps)
    {
        heard.clear();
        clock.seconds = kStart + step.at;
        ads.Process();
        EXPECT_EQ(heard.size(), step.events) << step.at;
        EXPECT_EQ(LocalList().size(), step.listed) << step.at;
    }
}

// Slot pings: measured, failed (an estimate through the host when both halves are known),
// the local default and the local user's own slot.
TEST_F(AdvertisementListsTest, SlotPingsAreMeasuredFailedOrEstimated)
{
    Net::PingCache& pings = ads.GetPingCache();
    pings.Store(1, 60);  // the host
    pings.Store(2, 33);
    for (const uint64_t failed : {3, 4})
    {
        pings.OnFetchFailed(pings.Find(failed));
    }
    const struct
    {
        uint32_t service;
        uint64_t user;
        uint16_t toHost;
        uint16_t ping;
        bool estimated;
    } slots[] = {
        {0, 2, 0, 33, false},          // measured
        {0, 1, 0, 60, false},          // the host
        {0, 3, 40, 100, true},         // failed: 60 to the host plus 40 from there
        {0, 4, 0, 0xFFFF, false},      // failed, no ping to the host
        {0, 5, 40, 0, false},          // never measured
        {1, 5, 0, 5, false},           // never measured on the local network
        {1, kLocalUser, 0, 0, false},  // the local user
    };
    for (const auto& s : slots)
    {
        Net::AdvertisementInfo info;
        info.hostUserID = 1;
        info.serviceType = s.service;
        Net::MatchSlotInfo slot;
        slot.userID = s.user;
        slot.pingToHostMS = s.toHost;
        slot.currentPingMS = 999;
        slot.pingEstimated = true;
        info.slots.push_back(slot);
        ads.RefreshSlotPings(info);
        EXPECT_EQ(info.slots[0].currentPingMS, s.ping) << s.user;
        EXPECT_EQ(info.slots[0].pingEstimated, s.estimated) << s.user;
    }
}

// A user never seen queues a measurement and answers false; once it failed, 0xFFFF.
TEST_F(AdvertisementListsTest, CachedPingQueuesTheUnknownUser)
{
    uint16_t ping = 1;
    EXPECT_FALSE(ads.GetCachedPing(42, ping));
    EXPECT_EQ(ping, 0);
    EXPECT_EQ(ads.GetPingCache().GetPendingKeys().count(42), 1u);
    ads.GetPingCache().OnFetchFailed(ads.GetPingCache().Find(42));
    EXPECT_TRUE(ads.GetCachedPing(42, ping));
    EXPECT_EQ(ping, 0xFFFF);
    ads.GetPingCache().Store(43, 21);
    EXPECT_TRUE(ads.GetCachedPing(43, ping));
    EXPECT_EQ(ping, 21);
    EXPECT_EQ(pingsHeard, std::vector<uint64_t>{43});
}

// A listing queues pings advertisement by advertisement until five wait, never for a local
// user, and none while a measurement is still queued.
TEST_F(AdvertisementListsTest, ListingQueuesAtMostFivePingsBeforeTheNextAdvertisement)
{
    const std::vector<Net::AdvertisementInfo> list = {Advert(u"A", {11, kLocalUser, 12, 0}),
                                                      Advert(u"B", {13, 14, 15}),
                                                      Advert(u"C", {16}), Advert(u"D", {17})};
    ads.RequestListingPings(list);
    std::vector<uint64_t> queued;
    for (const auto& [key, entry] : ads.GetPingCache().GetPendingKeys())
    {
        queued.push_back(key);
    }
    EXPECT_EQ(queued, (std::vector<uint64_t>{11, 12, 13, 14, 15}));
    ads.RequestListingPings({Advert(u"E", {18})});
    EXPECT_EQ(ads.GetPingCache().GetPendingKeys().count(18), 0u);
}

// The online list needs a selected profile; an unknown kind leaves out as it was; clearing
// without a cached list raises nothing.
TEST_F(AdvertisementListsTest, OnlineListAndUnknownKinds)
{
    std::vector<Net::AdvertisementInfo> out = {Advert(u"kept", {1})};
    EXPECT_TRUE(ads.GetAdvertisements(2, out));
    ASSERT_EQ(out.size(), 1u);
    account.selected = false;
    EXPECT_FALSE(ads.GetAdvertisements(Net::AdvertisementInterface::kListOnline, out));
    EXPECT_EQ(out.size(), 1u);
    ads.ClearAdvertisements();
    ads.RefreshAdvertisements();
    EXPECT_TRUE(ads.GetAdvertisementCache().GetEntries().empty());
    account.selected = true;
    ads.ClearAdvertisements();
    EXPECT_TRUE(heard.empty());
    // A refresh asks the lobby list anew.
    ads.RefreshAdvertisements();
    EXPECT_EQ(ads.GetAdvertisementCache().GetPendingKeys().count(0), 1u);

    // Both lists hold match 1: the online one's is found.
    Answer(1, Bytes(Advert(u"LAN", {5})));
    Net::AdvertisementInfo online = Advert(u"Online", {6});
    online.matchID = 1;
    Net::AdvertisementCache::AddOrUpdate(*ads.GetAdvertisementCache().Find(), online);
    Net::AdvertisementInfo found;
    ASSERT_TRUE(ads.FindAdvertisement(1, found));
    EXPECT_EQ(found.sessionName, u"Online");
    EXPECT_FALSE(ads.FindAdvertisement(2, found));

    heard.clear();
    ads.ClearAdvertisements();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].listKind, Net::GetAdvertisementsEvent::kListOnline);
    EXPECT_TRUE(heard[0].advertisements.empty());
    ASSERT_TRUE(ads.GetAdvertisements(Net::AdvertisementInterface::kListOnline, out));
    EXPECT_TRUE(out.empty());
}
}  // namespace

namespace
{
// The join results' names: the party join's own codes and anything past R_Invalid have none.
TEST(JoinEventTest, ResultNames)
{
    const struct
    {
        int32_t code;
        const char* name;
    } names[] = {
        {0, "JoinEvent::R_Success"},
        {2, "unknown"},
        {8, "JoinEvent::R_Hosting"},
        {10, "unknown"},
        {21, "JoinEvent::R_DataCRCMismatch"},
        {27, "JoinEvent::R_AppValidationFailure"},
        {28, "JoinEvent::R_Invalid"},
        {29, "unknown"},
        {-1, "unknown"},
    };
    for (const auto& entry : names)
    {
        EXPECT_STREQ(Net::JoinEvent::ResultName(entry.code), entry.name) << entry.code;
    }
    Net::JoinEvent event;
    EXPECT_EQ(event.result, Net::JoinEvent::R_Invalid);
    EXPECT_EQ(event.resultName, "R_Invalid");
    event.SetResult(Net::JoinEvent::R_Success);
    EXPECT_EQ(event.succeeded, 1);
}
}  // namespace
