/*
 * Tests DirectMatch at two levels. The message tests encode a valid sample, damage it in one place
 * and expect the decoder to refuse it, with no network involved. The link tests run several
 * machines inside this process: the fixture owns them and updates them in turn, since no link can
 * form unless both ends keep running. There a host is created first, joiners connect to its port,
 * the host starts the match, and the record then reaches the joiners. Transports that are not part
 * of the match are kept apart in `rogues`.
 */
#include "shared/network/session/directmatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/network/session/networkevents.h"
#include "shared/network/session/networkmessage.h"
#include "shared/network/session/networksession.h"
#include "shared/network/transport/enettransport.h"

namespace
{
using Net::DirectMatch;

// A valid record with two members and three slots, the last one empty. The tests change one thing
// at a time in it, so it has to decode as it stands: both filled slots carry the user id of a
// member, 1 and 77.
Net::OnlineMatchRecord SampleRecord()
{
    Net::OnlineMatchRecord record;
    record.randomSeed = 0xC0FFEE;
    record.info.mapName = u"pvp_two";
    Net::MatchOptions options;
    options.winConditionIndex = 1;
    options.options = {{0x41424344, 2}};
    record.info.options = options.ToText();
    record.members = {{1, 1, 4000, u"host"}, {77, 77, 4001, u"joiner"}};
    Net::MatchSlotInfo host;
    host.slotIndex = 0;
    host.userID = 1;
    host.name = u"host";
    host.teamID = 0;
    host.raceID = 3;
    host.factionID = 0;
    // Copied from the host slot, so race 3 and faction 0 carry over unless set again below.
    Net::MatchSlotInfo joiner = host;
    joiner.slotIndex = 1;
    joiner.userID = 77;
    joiner.name = u"joiner";
    joiner.teamID = 1;
    Net::MatchSlotInfo empty;
    empty.slotIndex = 2;
    record.info.slots = {host, joiner, empty};
    return record;
}

// Overwrites four bytes in place, lowest byte first: the value 3 becomes 03 00 00 00. The body is
// not grown, so offset + 4 must lie within it.
void PutU32At(std::vector<uint8_t>& body, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
    {
        body[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

TEST(DirectMatchMessages, MatchRecordRoundTripsAndEveryShortBodyIsRefused)
{
    const Net::OnlineMatchRecord record = SampleRecord();
    const std::vector<uint8_t> body = DirectMatch::EncodeMatch(record);
    Net::OnlineMatchRecord read;
    ASSERT_TRUE(DirectMatch::DecodeMatch(body, read));
    EXPECT_EQ(read.randomSeed, record.randomSeed);
    EXPECT_EQ(read.info.mapName, record.info.mapName);
    EXPECT_EQ(Net::MatchOptions::Of(read.info.options), Net::MatchOptions::Of(record.info.options));
    EXPECT_EQ(Net::MatchOptions::Of(read.info.options).winConditionIndex, 1);
    ASSERT_EQ(read.members.size(), 2u);
    EXPECT_EQ(read.members[1].stationID, 77u);
    EXPECT_EQ(read.members[1].port, 4001);
    EXPECT_EQ(read.members[1].name, u"joiner");
    ASSERT_EQ(read.info.slots.size(), 3u);
    EXPECT_EQ(read.info.slots[1].userID, 77u);
    EXPECT_EQ(read.info.slots[1].teamID, 1);
    EXPECT_EQ(read.info.slots[1].raceID, 3);
    // Encoding the decoded record again must give the same bytes, which also covers the encoded
    // fields not compared one by one above.
    EXPECT_EQ(DirectMatch::EncodeMatch(read), body);

    // Cuts the body at every length from 0 to one byte short, so that a cut inside any field is
    // tried.
    for (size_t size = 0; size < body.size(); ++size)
    {
        Net::OnlineMatchRecord untouched = SampleRecord();
        const std::vector<uint8_t> cut(body.begin(), body.begin() + static_cast<long>(size));
        EXPECT_FALSE(DirectMatch::DecodeMatch(cut, untouched)) << size;
        EXPECT_EQ(untouched.randomSeed, record.randomSeed);
    }
    // One byte too many is refused as well: the body must be used up exactly.
    std::vector<uint8_t> longer = body;
    longer.push_back(0);
    EXPECT_FALSE(DirectMatch::DecodeMatch(longer, read));
}

TEST(DirectMatchMessages, HostileMatchRecordsAreRefused)
{
    // `change` breaks a fresh sample in the way `what` describes, and `what` is printed if the
    // decoder accepts the result.
    struct Case
    {
        const char* what;
        std::function<void(Net::OnlineMatchRecord&)> change;
    };
    const Case cases[] = {
        {"a slot naming no member", [](auto& r) { r.info.slots[1].userID = 5; }},
        {"two members on one station", [](auto& r) { r.members[1].stationID = 1; }},
        {"a member with user id 0", [](auto& r) { r.members[1].userID = 0; }},
        {"a slot index past the slots", [](auto& r) { r.info.slots[2].slotIndex = 16; }},
        {"an unknown slot status", [](auto& r) { r.info.slots[2].status = 7; }},
        {"too many members",
         [](auto& r)
         {
             // Comes on top of the sample's two members, so the total is kMaxMembers + 2. Ids from
             // 100 upwards stay distinct and clear of 1 and 77, which keeps the duplicate-station
             // rule out of this case.
             for (uint64_t i = 0; i < DirectMatch::kMaxMembers; ++i)
             {
                 r.members.push_back({100 + i, 100 + i, 1, u"x"});
             }
         }},
        {"a name longer than the limit",
         [](auto& r) { r.info.mapName.assign(DirectMatch::kMaxNameUnits + 1, u'a'); }},
    };
    for (const Case& c : cases)
    {
        Net::OnlineMatchRecord record = SampleRecord();
        c.change(record);
        Net::OnlineMatchRecord read;
        EXPECT_FALSE(DirectMatch::DecodeMatch(DirectMatch::EncodeMatch(record), read)) << c.what;
    }

    // An unknown match kind.
    const size_t kindOffset = 4 + 4 + 4 + 2 * 7;
    std::vector<uint8_t> unknownKind = DirectMatch::EncodeMatch(SampleRecord());
    PutU32At(unknownKind, kindOffset, 3);
    Net::OnlineMatchRecord read;
    EXPECT_FALSE(DirectMatch::DecodeMatch(unknownKind, read));

    // A count far beyond the bytes: refused before anything is reserved for it.
    std::vector<uint8_t> body = DirectMatch::EncodeMatch(SampleRecord());
    // Two more four-byte fields lie between, which gives 26 + 8 = 34.
    const size_t optionCountOffset = kindOffset + 4 + 4;
    PutU32At(body, optionCountOffset, 0xFFFFFFFF);
    EXPECT_FALSE(DirectMatch::DecodeMatch(body, read));
}

TEST(DirectMatchMessages, PlayerMessageRoundTripsAndRefusesBadBodies)
{
    Net::JoinedPlayer player;
    player.port = 4123;
    player.name = u"Anna";
    player.raceName = u"ordovar";
    player.team = 1;
    player.ready = true;
    const std::vector<uint8_t> body = DirectMatch::EncodePlayer(player);
    Net::JoinedPlayer read;
    ASSERT_TRUE(DirectMatch::DecodePlayer(body, read));
    EXPECT_EQ(read.port, 4123);
    EXPECT_EQ(read.name, u"Anna");
    EXPECT_EQ(read.raceName, u"ordovar");
    EXPECT_EQ(read.team, 1);
    EXPECT_TRUE(read.ready);
    // A station id taken from the body would let a sender claim to be another machine, so decoding
    // leaves it at 0.
    EXPECT_EQ(read.stationID, 0u);  // never from the body

    for (size_t size = 0; size < body.size(); ++size)
    {
        EXPECT_FALSE(DirectMatch::DecodePlayer({body.begin(), body.begin() + long(size)}, read));
    }
    std::vector<uint8_t> noPort = body;
    // The port is the four-byte field after the message type, and 0 is not a port that others
    // could connect to.
    PutU32At(noPort, 4, 0);
    EXPECT_FALSE(DirectMatch::DecodePlayer(noPort, read));
    // The rest of the body is still a good player message, so the type alone must cause the
    // refusal.
    std::vector<uint8_t> otherType = body;
    PutU32At(otherType, 0, DirectMatch::kTypeMatch);
    EXPECT_FALSE(DirectMatch::DecodePlayer(otherType, read));
}

// The port has to be a whole decimal number from 1 to 65535. 65536 is the first value that no
// longer fits 16 bits and would wrap to 0 if it were simply cut down.
TEST(DirectMatchMessages, OnlyLoopbackAddressesWithAPortAreAccepted)
{
    struct Case
    {
        const char* address;
        bool ok;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:40420", true, 40420},
        {"localhost:1", true, 1},
        {"127.0.0.1:65535", true, 65535},
        {"127.0.0.1:65536", false, 0},
        {"127.0.0.1:0", false, 0},
        {"127.0.0.1:", false, 0},
        {"127.0.0.1", false, 0},
        {"10.0.0.1:40420", false, 0},
        {"127.0.0.1:12x", false, 0},
        {"127.0.0.1:-5", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        uint16_t port = 0;
        EXPECT_EQ(DirectMatch::ParseLoopbackAddress(c.address, port), c.ok) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
}

// Several machines in this process over ENet on 127.0.0.1; each pass updates every one.
class DirectMatchLink : public ::testing::Test
{
protected:
    // A leaving machine waits for its peers to let go, so the others keep running meanwhile.
    void TearDown() override
    {
        while (!matches.empty())
        {
            // Taken out of the list before the worker starts; otherwise the loop below would
            // update a machine while another thread destroys it. The last one added leaves first,
            // so a host added first goes last.
            std::unique_ptr<DirectMatch> leaving = std::move(matches.back());
            matches.pop_back();
            // Atomic because the worker sets it while this thread polls it.
            std::atomic<bool> gone{false};
            std::thread worker(
                [&]
                {
                    leaving.reset();
                    gone = true;
                });
            while (!gone)
            {
                for (auto& match : matches)
                {
                    match->Update();
                }
                for (auto& rogue : rogues)
                {
                    rogue->Service(1);
                }
            }
            // Needed on each round: `gone` is set just before the worker ends, and destroying a
            // std::thread that has not been joined terminates the program.
            worker.join();
        }
    }

    // Updates until `done` holds; false after a generous safety net.
    bool UpdateUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Checked before the first update, so a condition that already holds returns true without
        // running anything.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            for (auto& match : matches)
            {
                match->Update();
            }
            for (auto& rogue : rogues)
            {
                rogue->Service(1);
            }
        }
        return true;
    }

    // Takes ownership. The returned reference stays valid as more machines are added, because the
    // vector moves the pointers and not the objects.
    DirectMatch& Add(std::unique_ptr<DirectMatch> match)
    {
        EXPECT_NE(match, nullptr);
        matches.push_back(std::move(match));
        return *matches.back();
    }

    // The tests host on port 0 and read the port actually in use from here, so they need no fixed
    // port number.
    std::string Address(const DirectMatch& host) const
    {
        return "127.0.0.1:" + std::to_string(host.GetPort());
    }

    // Another process links with the joiner and hands it a match naming itself the host; then
    // a while of updates.
    void SendRogueMatch(DirectMatch& joiner)
    {
        Net::ENetTransport::Settings settings;
        settings.localStation = 9;
        rogues.push_back(Net::ENetTransport::Create(settings));
        Net::ENetTransport& rogue = *rogues.back();
        ASSERT_TRUE(rogue.Connect(joiner.GetPort()));
        // The link has to stand before the send, so both ends are run until the rogue counts one
        // peer.
        ASSERT_TRUE(UpdateUntil([&] { return rogue.GetLinkedCount() == 1; }));
        Net::OnlineMatchRecord fake = SampleRecord();
        // The fake lists real stations and ports, and its one remaining slot names user 9, a
        // member. It therefore obeys the record rules, and its sender is the reason to refuse it.
        fake.members = {
            {9, 9, rogue.GetPort(), u"rogue"},
            {joiner.GetLocalStation(), joiner.GetLocalStation(), joiner.GetPort(), u"j"}};
        fake.info.slots.resize(1);
        fake.info.slots[0].userID = 9;
        ASSERT_TRUE(rogue.Send(joiner.GetLocalStation(), DirectMatch::kChannel,
                               DirectMatch::EncodeMatch(fake)));
        // That nothing happens cannot be waited for with a condition, so a fixed number of passes
        // gives the message time to arrive and be handled.
        for (int i = 0; i < 200; ++i)
        {
            for (auto& match : matches)
            {
                match->Update();
            }
            rogue.Service(1);
        }
    }

    std::vector<std::unique_ptr<DirectMatch>> matches;
    std::vector<std::unique_ptr<Net::ENetTransport>> rogues;
};

// Smallest message for the session test. Its channel must match the one created on each session
// and the one the catcher listens on.
class ProbeMessage : public Net::NetworkMessage
{
public:
    ProbeMessage() : NetworkMessage(std::vector<uint8_t>{7, 7}) {}
    uint32_t GetChannel() const override { return 0x50524F42; }  // "PROB"
};

TEST_F(DirectMatchLink, HostAndTwoJoinersLinkEveryMemberAndAgreeOnTheMatch)
{
    std::string error;
    DirectMatch& host = Add(DirectMatch::Host(0, error));
    ASSERT_TRUE(error.empty()) << error;
    DirectMatch& first = Add(DirectMatch::Join(Address(host), error));
    first.SetLocalPlayer(u"first", u"ordovar", 1);
    // Waiting for the first joiner before adding the second fixes their order, on which
    // GetJoiners()[0] and [1] below depend.
    ASSERT_TRUE(UpdateUntil([&] { return host.GetClientCount() == 1; }));
    DirectMatch& second = Add(DirectMatch::Join(Address(host), error));
    ASSERT_TRUE(UpdateUntil([&] { return host.GetClientCount() == 2; }));
    EXPECT_EQ(host.GetJoiners()[0].name, u"first");
    EXPECT_EQ(host.GetJoiners()[0].team, 1);
    EXPECT_EQ(host.GetJoiners()[1].stationID, second.GetLocalStation());
    EXPECT_FALSE(host.IsReady());

    Net::OnlineMatchRecord record = SampleRecord();
    // The sample names user 77, who is not in this match. The slots must carry the ids of the
    // joiners, since a slot that names no member is refused.
    record.info.slots[1].userID = first.GetLocalStation();
    record.info.slots[2].userID = second.GetLocalStation();
    EXPECT_FALSE(first.Start(record));  // only the host starts
    ASSERT_TRUE(host.Start(record));
    EXPECT_FALSE(host.Start(record));
    ASSERT_TRUE(UpdateUntil([&] { return host.IsReady() && first.IsReady() && second.IsReady(); }));
    // A joiner ends up with two peers, the host and the other joiner: members link with each other
    // and not just with the host.
    EXPECT_EQ(first.GetClientCount(), 2u);

    std::vector<Net::MessageEvent> received;
    std::vector<std::unique_ptr<Net::NetworkSession>> owned;
    for (auto& match : matches)
    {
        const Net::OnlineMatchRecord* got = match->GetRecord();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->randomSeed, record.randomSeed);
        // The sample came with two members and three arrive, so the host fills in the list from
        // the machines linked to it.
        ASSERT_EQ(got->members.size(), 3u);
        EXPECT_EQ(got->members[0].stationID, host.GetLocalStation());
        EXPECT_EQ(got->members[2].stationID, second.GetLocalStation());
        Net::NetworkSession* session = match->MakeSession();
        ASSERT_NE(session, nullptr);
        Net::MatchInfo info;
        ASSERT_TRUE(session->GetMatch().GetMatchInfo(info));
        EXPECT_EQ(info.mapName, u"pvp_two");
        ASSERT_EQ(info.slots.size(), 3u);
        ASSERT_EQ(info.stations.size(), 3u);
        EXPECT_EQ(session->GetMatch().GetHostStation(), DirectMatch::kHostStation);
        // Done on every machine before anything is sent, so the receivers know the channel when
        // the probe arrives.
        session->GetMessages().CreateChannel(0x50524F42, true, true);
    }
    // The session delivers to the listener registry; catch what reaches it.
    struct Catcher : Net::MessageListener
    {
        explicit Catcher(std::vector<Net::MessageEvent>& out)
            : MessageListener(0x50524F42), m_out(out)
        {
        }
        void OnMessageEvent(const Net::MessageEvent& event) override { m_out.push_back(event); }
        std::vector<Net::MessageEvent>& m_out;
    } catcher(received);
    ASSERT_TRUE(second.GetSession()->GetMessages().SendToMatch(ProbeMessage()));
    // All the machines share this process and one catcher, so a single send is expected to show up
    // twice: three machines less the sender.
    ASSERT_TRUE(UpdateUntil([&] { return received.size() == 2; }));
    for (const Net::MessageEvent& event : received)
    {
        EXPECT_EQ(event.sender, second.GetLocalStation());
    }
}

// The joiner is linked to its host and to the rogue at once. The rogue's record must be ignored,
// and must not keep the joiner from taking the real one afterwards.
TEST_F(DirectMatchLink, AJoinerTakesTheMatchOnlyFromTheHostItConnectedTo)
{
    std::string error;
    DirectMatch& host = Add(DirectMatch::Host(0, error));
    DirectMatch& joiner = Add(DirectMatch::Join(Address(host), error));
    ASSERT_TRUE(UpdateUntil([&] { return host.GetClientCount() == 1; }));

    // Another machine links with the joiner and hands it a match naming itself the host.
    SendRogueMatch(joiner);
    EXPECT_EQ(joiner.GetRecord(), nullptr);

    Net::OnlineMatchRecord record = SampleRecord();
    // Two machines take part, so the empty third slot is dropped and slot 1 is given to the
    // joiner.
    record.info.slots.resize(2);
    record.info.slots[1].userID = joiner.GetLocalStation();
    ASSERT_TRUE(host.Start(record));
    ASSERT_TRUE(UpdateUntil([&] { return joiner.GetRecord() != nullptr; }));
    EXPECT_EQ(joiner.GetRecord()->members[0].stationID, host.GetLocalStation());
}

// A process that links with a joiner before the joiner reached its host is never taken for
// the host: only the link the joiner started counts.
TEST_F(DirectMatchLink, AnIncomingLinkIsNeverTakenForTheHost)
{
    // A host address where nothing answers yet.
    uint16_t silentPort = 0;
    {
        Net::ENetTransport::Settings settings;
        settings.localStation = 8;
        // The transport is a temporary that is destroyed at the end of this statement, so the port
        // was just in use but has nobody behind it now.
        silentPort = Net::ENetTransport::Create(settings)->GetPort();
    }
    std::string error;
    // Join hands back a machine although nothing answers, so it does not wait for the link to its
    // host.
    DirectMatch& joiner = Add(DirectMatch::Join("127.0.0.1:" + std::to_string(silentPort), error));
    SendRogueMatch(joiner);
    EXPECT_EQ(joiner.GetRecord(), nullptr);
}
}  // namespace
