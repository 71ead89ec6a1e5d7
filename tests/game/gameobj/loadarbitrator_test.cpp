// The load arbitrator between several stations in one process, over an in-memory hub with a
// virtual clock; and two game sessions that load a network match through it.
#include "game/game/src/gameobj/network/loadarbitrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "shared/network/core/messageevent.h"

namespace
{
// Shared state behind the stations: who is in the match and two clocks that move only when a test
// moves them. Delivery is a direct call, so when a send returns, its receivers have already
// handled the message.
struct Hub
{
    struct Member
    {
        uint64_t user;
        uint64_t station;
        std::u16string name;
        // Not owned. It stays null until Stations has built the arbitrator, and SendToAll skips a
        // member without one.
        LoadArbitrator* arbitrator = nullptr;
        // False means the member left. The record stays in the vector, so indices and names remain
        // usable.
        bool present = true;
        // Counts calls of SendToAll, not deliveries: one send to two other stations adds 1.
        int sent = 0;
    };

    // Finds present members only, so a station that left looks the same as one that never joined:
    // null. The pointer goes into the vector and does not survive another push_back.
    Member* Find(uint64_t station)
    {
        for (Member& member : members)
        {
            if (member.station == station && member.present)
            {
                return &member;
            }
        }
        return nullptr;
    }

    std::vector<Member> members;
    // Independent of the seconds below: advancing one does not move the other, so a test can steer
    // the progress throttle and the completion repeat separately.
    uint32_t milliseconds = 5000;
    int64_t seconds = 1000;
};

class HubNetwork : public LoadArbitrator::Network
{
public:
    HubNetwork(Hub& hub, uint64_t station) : m_hub(hub), m_station(station) {}

    // User 0 means nobody: the local user is signed out, or the station is no longer present.
    uint64_t GetLocalUser() override { return signedIn ? GetUserOfStation(m_station) : 0; }
    bool IsMember(uint64_t user) override
    {
        for (const Hub::Member& member : m_hub.members)
        {
            if (member.user == user && member.present)
            {
                return true;
            }
        }
        return false;
    }
    size_t GetMemberCount() override
    {
        size_t count = 0;
        for (const Hub::Member& member : m_hub.members)
        {
            count += member.present ? 1 : 0;
        }
        return count;
    }
    uint64_t GetUserOfStation(uint64_t station) override
    {
        const Hub::Member* member = m_hub.Find(station);
        return member != nullptr ? member->user : 0;
    }
    std::u16string GetMemberName(uint64_t user) override
    {
        for (const Hub::Member& member : m_hub.members)
        {
            // Presence is not checked here, so a member that left can still be named.
            if (member.user == user)
            {
                return member.name;
            }
        }
        return u"";
    }
    void SendToAll(const std::vector<uint8_t>& payload) override
    {
        // Counted once, before any delivery. The sending station must be present, since Find gives
        // null for one that left.
        ++m_hub.Find(m_station)->sent;
        for (Hub::Member& member : m_hub.members)
        {
            // The sender does not hear its own message; its own entry has to come from its local
            // report.
            if (member.station != m_station && member.present && member.arbitrator != nullptr)
            {
                member.arbitrator->OnMessage(m_station, payload);
            }
        }
    }
    uint32_t GetTimeMilliseconds() override { return m_hub.milliseconds; }
    int64_t GetTimeSeconds() override { return m_hub.seconds; }

    bool signedIn = true;

private:
    // Held by reference, so the hub has to outlive each network made over it.
    Hub& m_hub;
    uint64_t m_station;
};

// Stations 1..count with users 101.. on one hub, each with its arbitrator.
class Stations
{
public:
    explicit Stations(size_t count)
    {
        // The member list is completed before any arbitrator exists. Index 1, for example, becomes
        // user 102 at station 2, named "PB".
        for (size_t i = 0; i < count; ++i)
        {
            hub.members.push_back({101 + i, 1 + i, u"P" + std::u16string(1, u'A' + char16_t(i))});
        }
        for (size_t i = 0; i < count; ++i)
        {
            networks.push_back(std::make_unique<HubNetwork>(hub, 1 + i));
            // The arbitrator keeps using this network, which sits behind a unique_ptr so that its
            // address holds while the vector grows.
            arbitrators.push_back(std::make_unique<LoadArbitrator>(*networks.back()));
            hub.members[i].arbitrator = arbitrators.back().get();
        }
    }
    // The index is zero-based while station ids start at 1: s[0] is station 1 with user 101.
    LoadArbitrator& operator[](size_t i) { return *arbitrators[i]; }
    int Sent(size_t i) const { return hub.members[i].sent; }

    // The declaration order matters: destruction runs backwards, so arbitrators go before the
    // networks they use, and networks before the hub.
    Hub hub;
    std::vector<std::unique_ptr<HubNetwork>> networks;
    std::vector<std::unique_ptr<LoadArbitrator>> arbitrators;
};

// Returns -1 when the arbitrator has no entry for the user, a value that no progress sent in these
// tests takes.
float ProgressOf(LoadArbitrator& arbitrator, uint64_t user)
{
    float progress = -1.0f;
    return arbitrator.GetProgress(user, progress) ? progress : -1.0f;
}

TEST(LoadArbitratorTest, MessageIsTwentyLittleEndianBytes)
{
    LoadArbitrator::LoadProgressEntry entry;
    entry.userId = 0x1122334455667788ull;
    entry.progress = 0.5f;
    entry.checksum = 0xA1B2C3D4u;
    const std::vector<uint8_t> bytes = LoadArbitrator::WriteMessage(entry);
    // Four zero bytes, then the user id from offset 4 with its low byte first, the float at 12
    // (0.5f is 0x3F000000, so 3F comes last) and the checksum at 16.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0,    0,    0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33,
                                           0x22, 0x11, 0, 0, 0,    0x3F, 0xD4, 0xC3, 0xB2, 0xA1}));
    LoadArbitrator::LoadProgressEntry read;
    ASSERT_TRUE(LoadArbitrator::ReadMessage(bytes, read));
    EXPECT_EQ(read.userId, entry.userId);
    EXPECT_FLOAT_EQ(read.progress, 0.5f);
    EXPECT_EQ(read.checksum, entry.checksum);
    // Tries each proper prefix, from the empty message to 19 bytes.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        EXPECT_FALSE(LoadArbitrator::ReadMessage({bytes.begin(), bytes.begin() + size}, read))
            << size;
    }
}

// Progress goes out at most every 250 ms; the first report makes the entry, later ones move it;
// completion goes out at once and again every 2 whole seconds.
TEST(LoadArbitratorTest, ProgressIsThrottledAndCompletionRepeated)
{
    Stations s(2);
    s[0].SendProgress(0.1f, 0);
    EXPECT_EQ(s.Sent(0), 1);
    EXPECT_FLOAT_EQ(ProgressOf(s[1], 101), 0.1f);
    s.hub.milliseconds += 100;
    s[0].SendProgress(0.2f, 0);
    s.hub.milliseconds += 150;
    // The clock stands at 5250, exactly 250 ms after the send at 5000, and that is not yet enough.
    // The next report, at 5251, goes out.
    s[0].SendProgress(0.3f, 0);
    EXPECT_EQ(s.Sent(0), 1);
    EXPECT_FLOAT_EQ(ProgressOf(s[0], 101), 0.3f);  // the local entry moves every time
    s.hub.milliseconds += 1;
    s[0].SendProgress(1.0f, 0);
    EXPECT_EQ(s.Sent(0), 2);
    EXPECT_FLOAT_EQ(ProgressOf(s[1], 101), 1.0f);
    // The second report moved the existing entry instead of adding another for the same user.
    ASSERT_EQ(s[1].GetEntries().size(), 1u);

    s.hub.milliseconds += 10;
    s[0].SetLocalLoadingDone(77);
    EXPECT_EQ(s.Sent(0), 3);  // at once, within 250 ms
    EXPECT_EQ(s[1].GetEntries()[0].checksum, 77u);
    EXPECT_EQ(s[0].GetLocalChecksum(), 77u);

    s.hub.seconds += 1;
    s[0].ResendDone();
    EXPECT_EQ(s.Sent(0), 3);
    s.hub.seconds += 1;
    // Seconds now read 1002, two after the completion sent at 1000; at 1001 the repeat was not
    // due.
    s[0].ResendDone();
    EXPECT_EQ(s.Sent(0), 4);
    s.hub.seconds -= 10;  // the clock went back
    // The clock reads 992 and the last send was at 1002. The elapsed time of -10 must count as not
    // due; taken as unsigned it would be huge and would send.
    s[0].ResendDone();
    EXPECT_EQ(s.Sent(0), 4);
}

// A member that never reports keeps everyone waiting until it leaves the match.
TEST(LoadArbitratorTest, SilentMemberKeepsEveryoneWaitingUntilDropped)
{
    Stations s(3);
    for (size_t i = 0; i < 2; ++i)
    {
        s[i].SendProgress(1.0f, 0);
        s[i].SetLocalLoadingDone(5);
    }
    // Both entries known here are complete, so this holds only if the member without any entry is
    // counted too.
    EXPECT_TRUE(s[0].IsWaitingForOthers());
    EXPECT_TRUE(s[1].IsWaitingForOthers());
    s[2].SendProgress(0.5f, 0);
    EXPECT_TRUE(s[0].IsWaitingForOthers());  // reported, but not finished
    // Nothing tells the arbitrators about the departure. They have to notice it through the
    // network when they are next asked.
    s.hub.members[2].present = false;
    EXPECT_FALSE(s[0].IsWaitingForOthers());
    EXPECT_FALSE(s[1].IsWaitingForOthers());
    // The entry that user 103 made with 0.5 is gone along with its member.
    EXPECT_EQ(s[0].GetEntries().size(), 2u);
    EXPECT_FALSE(s[0].HasChecksumMismatch());
}

// Messages that are short, of another kind, for another station's user or with a progress
// that is not a number are refused and change nothing.
TEST(LoadArbitratorTest, HostileMessagesAreRefused)
{
    Stations s(3);
    LoadArbitrator::LoadProgressEntry entry;
    // User 102 belongs to station 2, the sender used below, so this message is valid and each
    // hostile one spoils a single thing.
    entry.userId = 102;
    entry.progress = 0.5f;
    const std::vector<uint8_t> good = LoadArbitrator::WriteMessage(entry);
    std::vector<std::vector<uint8_t>> hostile;
    hostile.emplace_back(good.begin(), good.end() - 1);
    hostile.push_back(good);
    hostile.back()[0] = 1;  // another kind
    entry.userId = 103;     // a user of another station
    hostile.push_back(LoadArbitrator::WriteMessage(entry));
    entry.userId = 102;
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        entry.progress = bad;
        hostile.push_back(LoadArbitrator::WriteMessage(entry));
    }
    for (const std::vector<uint8_t>& message : hostile)
    {
        EXPECT_FALSE(s[0].OnMessage(2, message));
    }
    // The body is the valid one. The hub knows no user for station 9, so the claimed user 102
    // cannot match the sender.
    EXPECT_FALSE(s[0].OnMessage(9, good));  // a station outside the match
    Net::MessageEvent other;
    other.channel = 0x53594E43;  // "SYNC"
    other.sender = 2;
    other.body = good;
    s[0].OnNetworkEvent(other);
    EXPECT_TRUE(s[0].GetEntries().empty());
    Net::MessageEvent event = other;
    // The same body and sender are accepted on the right channel, which shows that the channel
    // alone caused the refusal before.
    event.channel = LoadArbitrator::kChannel;
    s[0].OnNetworkEvent(event);
    EXPECT_FLOAT_EQ(ProgressOf(s[0], 102), 0.5f);
}

// The latest non-zero checksum of each member is kept; two different ones are a mismatch. A
// signed-out local user never reports completion.
TEST(LoadArbitratorTest, DataChecksumsAreKeptAndCompared)
{
    Stations s(2);
    s[0].SendProgress(1.0f, 0);
    s[0].SetLocalLoadingDone(5);
    s[1].SendProgress(1.0f, 0);
    s[1].SetLocalLoadingDone(5);
    EXPECT_FALSE(s[0].HasChecksumMismatch());
    s[1].SendProgress(1.0f, 6);
    EXPECT_TRUE(s[0].HasChecksumMismatch());
    // A report with checksum 0 carries none and must not erase the 6 sent before it.
    s[1].SendProgress(1.0f, 0);
    // Index 1 is user 102, because the local report made its entry first.
    EXPECT_EQ(s[0].GetEntries()[1].checksum, 6u);

    Stations t(2);
    t.networks[0]->signedIn = false;
    t[0].SetLocalLoadingDone(5);
    EXPECT_EQ(t[0].GetLocalChecksum(), 0u);
    EXPECT_EQ(t.Sent(0), 0);
}

// Two sessions load one network match through their arbitrators: they begin together when
// their game data agree, and neither begins when it differs.
TEST(LoadArbitratorTest, NetworkMatchStartsOnlyWhenAllLoadedTheSameData)
{
    for (const bool sameData : {true, false})
    {
        SCOPED_TRACE(sameData);
        Stations s(2);
        gameobjtest::TestHost hosts[2];
        // Declared after the stations and hosts so that it is destroyed first: the sessions share
        // arbitrators that still refer to the hub's networks.
        std::vector<std::unique_ptr<GameObj>> sessions;
        for (size_t i = 0; i < 2; ++i)
        {
            GameInfo& info = hosts[i].info;
            info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
            // Each host describes the same two slots from its own side: slot 0 is local for the
            // first session and remote for the second.
            info.GetPlayer(0).kind = i == 0 ? GameInfo::LocalHuman : GameInfo::RemoteHuman;
            info.GetPlayer(1).kind = i == 1 ? GameInfo::LocalHuman : GameInfo::RemoteHuman;
            // The seed is the only setting that depends on sameData: 7 against 7, or 7 against 8.
            // The outcome therefore hangs on the seed being part of what is compared.
            info.SetRandomSeed(sameData || i == 0 ? 7u : 8u);
            // The arbitrators are shared with the sessions; the hub keeps its pointers.
            std::shared_ptr<LoadArbitrator> arbitrator(s.arbitrators[i].release());
            sessions.push_back(std::make_unique<GameObj>(&hosts[i]));
            ASSERT_TRUE(sessions[i]->StartGameObj(std::make_unique<EchoSynchronization>(),
                                                  arbitrator, nullptr, nullptr, nullptr));
            sessions[i]->SetStatReaderState(2);
        }
        for (int frame = 0; frame < 200; ++frame)
        {
            for (auto& session : sessions)
            {
                session->Update(true, false, 0.0f);
            }
            // Moves after both sessions have had their update, so they see the same time within a
            // frame. Over 200 frames this makes 10000 ms, while the seconds clock stands still.
            s.hub.milliseconds += 50;
        }
        for (size_t i = 0; i < 2; ++i)
        {
            if (sameData)
            {
                EXPECT_EQ(sessions[i]->GetLoadState(), GameObj::LOAD_None);
                EXPECT_TRUE(hosts[i].messages.empty());
            }
            else
            {
                // A mismatch leaves both sessions in the waiting state. The many frames that
                // follow must not repeat the message or the stop request, hence the exact counts
                // of one.
                EXPECT_EQ(sessions[i]->GetLoadState(), GameObj::LOAD_WaitOthers);
                EXPECT_EQ(hosts[i].endCode, GameObj::kEndCodeLoadError);
                EXPECT_EQ(hosts[i].stopRequests, 1);
                ASSERT_EQ(hosts[i].messages.size(), 1u);
                EXPECT_NE(hosts[i].messages[0].find("different game data"), std::string::npos);
            }
        }
        for (auto& session : sessions)
        {
            session->ShutdownGameObj();
        }
    }
}
}  // namespace
