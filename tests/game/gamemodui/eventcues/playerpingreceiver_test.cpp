// The team-ping receiver: which pings start which action of the receiving race, the message
// format, what it drops from other machines (bad types, bad positions, floods), senders bound
// to the transport's station through the session's message controller, and four stations of a
// 2-against-2 match in one process over an in-memory hub.

#include "game/gamemodui/eventcues/playerpingreceiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/playermanager.h"
#include "game/game/src/gameobj/network/modmessagecontroller.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/recordinganimator.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/eventcues/uiblipmanager.h"
#include "shared/network/core/messageevent.h"

namespace
{
// The four players have consecutive ids, so Teams can give player kLocal + i the team at index i
// of its list.
constexpr uint32_t kLocal = Player::Base_PlayerID;
constexpr uint32_t kAlly = kLocal + 1;
constexpr uint32_t kEnemy = kLocal + 2;
constexpr uint32_t kNeutral = kLocal + 3;
constexpr float kWorldHalf = 100.0f;

// The range is half open: x = -100 is inside and x = 100 is outside. Height is not looked at, and
// a NaN in x or z fails the comparisons and so counts as outside.
bool InsideTestWorld(const Math::Vector3f& p)
{
    return p.x >= -kWorldHalf && p.x < kWorldHalf && p.z >= -kWorldHalf && p.z < kWorldHalf;
}

// Gives each of the six roles its own key under the prefix, so the name of a started action tells
// both whose race it came from and which role was chosen.
std::unique_ptr<RaceBag> MakeRace(const std::string& prefix)
{
    auto race = std::make_unique<RaceBag>();
    race->selfAttackHereActionName = dca::GetKey(prefix + "self_attack");
    race->selfDefendHereActionName = dca::GetKey(prefix + "self_defend");
    race->selfCaptureHereActionName = dca::GetKey(prefix + "self_capture");
    race->allyAttackHereActionName = dca::GetKey(prefix + "ally_attack");
    race->allyDefendHereActionName = dca::GetKey(prefix + "ally_defend");
    race->allyCaptureHereActionName = dca::GetKey(prefix + "ally_capture");
    return race;
}

// Players kLocal.. with the given game teams (10000: neutral).
struct Teams
{
    // The index in the list ties a team to a player: entry i belongs to player kLocal + i. The
    // second loop finds players by position, so it relies on the first having added them in list
    // order.
    explicit Teams(const std::vector<int32_t>& teams)
    {
        for (size_t i = 0; i < teams.size(); ++i)
        {
            players.AddPlayer(std::make_unique<ModPlayer>(kLocal + static_cast<uint32_t>(i)));
        }
        for (size_t i = 0; i < teams.size(); ++i)
        {
            alliance.SetPlayerTeam(players.GetPlayerAt(i), teams[i]);
        }
    }
    // Declared before the alliance, which is constructed from it and must be destroyed before it.
    PlayerManager players;
    ModAlliance alliance{players};
};

// A message source fed by hand: (message, sender) pairs for anyone who asks.
struct QueueSource
{
    // The returned function holds a pointer to this object, so the QueueSource has to stay where
    // it is and outlive the receiver that uses it.
    PlayerPingReceiver::MessageSource Source()
    {
        return [this](uint32_t player, std::vector<uint8_t>& message, uint32_t& sender)
        {
            // Noted before the queue is checked, so even a request that finds no message shows
            // which player was asked for.
            asked.push_back(player);
            if (queue.empty())
            {
                // An empty queue leaves message and sender untouched; the false tells the caller
                // that there is nothing more to read.
                return false;
            }
            message = queue.front().first;
            sender = queue.front().second;
            queue.pop_front();
            return true;
        };
    }
    std::deque<std::pair<std::vector<uint8_t>, uint32_t>> queue;
    std::vector<uint32_t> asked;
};

// Wires a receiver to a hand-fed queue, a real blip store and a recording animator. Tests queue
// messages, call Update and then read the blips, the started actions and the receiver's counters.
class PlayerPingReceiverTest : public ::testing::Test
{
protected:
    PlayerPingReceiverTest() { m_actions.SetAnimator(&m_animator); }
    // The animator is declared after the action queue and so is destroyed first; detaching it here
    // keeps the queue from holding a pointer to a dead object.
    ~PlayerPingReceiverTest() override { m_actions.SetAnimator(nullptr); }

    // Without a local player the receiver gets an empty optional, the case of someone who watches
    // but does not play. The receiver refers to members of the fixture and must not outlive it.
    std::unique_ptr<PlayerPingReceiver> MakeReceiver(bool withLocal = true)
    {
        std::optional<PlayerPingReceiver::LocalPlayer> local;
        if (withLocal)
        {
            local = PlayerPingReceiver::LocalPlayer{kLocal, m_race.get()};
        }
        PlayerPingReceiver::Services services;
        services.alliance = &m_teams.alliance;
        services.actions = &m_actions;
        services.insideWorld = InsideTestWorld;
        // Reads m_now at each call, so a test moves time for an existing receiver by assigning the
        // member.
        services.clock = [this] { return m_now; };
        return std::make_unique<PlayerPingReceiver>(m_source.Source(), m_blips, local,
                                                    std::move(services));
    }

    // The names of the actions started since the last call.
    std::vector<std::string> Started()
    {
        // Actions are queued by the receiver and reach the animator when the queue is executed, so
        // this has to come before the lines are read.
        m_actions.ExecutePending();
        std::vector<std::string> names;
        for (const std::string& line : m_animator.lines)
        {
            // "start <id> <key> <flag> <delay>": the part from the key on
            names.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
        }
        // Clearing the lines is what limits the next call to new actions. The recorded transforms
        // are kept, so a test looks at the last of them.
        m_animator.lines.clear();
        return names;
    }

    // In id order: the local player and the ally share team 1, the enemy is on team 2 and the last
    // player is neutral.
    Teams m_teams{{1, 1, 2, ModAlliance::TEAM_NEUTRAL}};
    std::unique_ptr<RaceBag> m_race = MakeRace("local_");
    // Must come before m_blips, which is constructed with its address.
    ModTuning::UIInfo m_tuning;
    UIBlipManager m_blips{&m_tuning};
    TerrainActorQueue m_actions;
    RecordingAnimator m_animator;
    QueueSource m_source;
    double m_now = 100.0;
};

TEST_F(PlayerPingReceiverTest, PingsPlaceBlipsAndStartTheReceivingRacesActions)
{
    // The table below means something only if the teams give these three relationships, so a
    // failure here ends the test.
    ASSERT_EQ(m_teams.alliance.GetRelationshipByID(kLocal, kAlly), ModAlliance::R_ALLY);
    ASSERT_EQ(m_teams.alliance.GetRelationshipByID(kLocal, kEnemy), ModAlliance::R_ENEMY);
    ASSERT_EQ(m_teams.alliance.GetRelationshipByID(kLocal, kNeutral), ModAlliance::R_NEUTRAL);
    struct Case
    {
        const char* what;
        uint32_t sender;
        int32_t type;
        const char* action;  // "" for none
    };
    // Types 8, 9 and 10 are the ones that start an action, and only for the local player and the
    // ally. No sender has more than five entries: the clock stands still here, and an eleventh
    // ping of one sender would be dropped as a flood.
    const Case cases[] = {
        {"ally attack", kAlly, 8, "local_ally_attack"},
        {"ally defend", kAlly, 9, "local_ally_defend"},
        {"ally capture", kAlly, 10, "local_ally_capture"},
        {"own attack", kLocal, 8, "local_self_attack"},
        {"own defend", kLocal, 9, "local_self_defend"},
        {"own capture", kLocal, 10, "local_self_capture"},
        {"enemy attack", kEnemy, 8, ""},
        {"neutral attack", kNeutral, 8, ""},
        {"unknown player attack", kLocal + 9, 8, ""},
        {"ally general", kAlly, 0, ""},
        {"own general", kLocal, 0, ""},
        {"enemy general", kEnemy, 0, ""},
        {"ally minimap", kAlly, 11, ""},
        {"no sender attack", Player::InvalidID, 8, ""},
    };
    std::unique_ptr<PlayerPingReceiver> receiver = MakeReceiver();
    for (const Case& c : cases)
    {
        // Well inside the test world, with three different components so that swapped coordinates
        // would show.
        const Math::Vector3f at{12.5f, 3.0f, -40.0f};
        m_source.queue.emplace_back(PlayerPingReceiver::WritePingMessage(c.type, at), c.sender);
        receiver->Update();
        const std::vector<UIBlip> blips = m_blips.CopyBlips();
        // Holds for each sender, the enemy and the unknown player included: the relationship
        // decides about the action, not about the blip.
        ASSERT_EQ(blips.size(), 1u) << c.what;
        EXPECT_EQ(blips[0].pingType, c.type) << c.what;
        EXPECT_EQ(blips[0].position, at) << c.what;
        EXPECT_EQ(blips[0].flags, static_cast<uint32_t>(UIBlip::kTimed | UIBlip::kAtPosition));
        const std::vector<std::string> started = Started();
        if (c.action[0] == '\0')
        {
            EXPECT_TRUE(started.empty()) << c.what;
        }
        else
        {
            // Flag 0 and no delay, at the ping position.
            EXPECT_EQ(started, std::vector<std::string>{std::string(c.action) + " 0 0"}) << c.what;
            // Checked with an assertion because back() on an empty vector is undefined.
            ASSERT_FALSE(m_animator.transforms.empty());
            EXPECT_EQ(m_animator.transforms.back().Row(3), at) << c.what;
            // Row 0 is the x axis, so the action starts without rotation, while row 3 carries the
            // position.
            EXPECT_EQ(m_animator.transforms.back().Row(0), (Math::Vector3f{1, 0, 0}));
        }
        // Empties the store again, so that the next case can expect exactly one blip.
        m_blips.RemoveBlip(blips[0].id);
    }
    // Pings that start no action count as well: all fourteen were admitted.
    EXPECT_EQ(receiver->GetPingCount(), std::size(cases));
    // Only the local player's messages are asked for.
    for (uint32_t asked : m_source.asked)
    {
        EXPECT_EQ(asked, kLocal);
    }
}

// Calls the key lookup directly, without a receiver, to cover missing alliance, race, local player
// and sender. Each of these gives an invalid key instead of a failure.
TEST_F(PlayerPingReceiverTest, ActionKeysComeFromTheReceiversRaceOnly)
{
    const PlayerPingReceiver::LocalPlayer local{kLocal, m_race.get()};
    const PlayerPingReceiver::LocalPlayer raceless{kLocal, nullptr};
    EXPECT_EQ(GetPingActionKey(&local, &m_teams.alliance, kAlly, 8),
              m_race->allyAttackHereActionName);
    // Without an alliance nothing shows that the sender is an ally, so there is no key. The local
    // player's own ping, next, is known by its id alone and needs no alliance.
    EXPECT_FALSE(GetPingActionKey(&local, nullptr, kAlly, 8).IsValid());
    EXPECT_EQ(GetPingActionKey(&local, nullptr, kLocal, 10), m_race->selfCaptureHereActionName);
    EXPECT_FALSE(GetPingActionKey(&raceless, &m_teams.alliance, kLocal, 8).IsValid());
    EXPECT_FALSE(GetPingActionKey(nullptr, &m_teams.alliance, kAlly, 8).IsValid());
    EXPECT_FALSE(GetPingActionKey(&local, &m_teams.alliance, Player::InvalidID, 8).IsValid());
}

// With no local player there is no race to take an action from, so even an attack ping, type 8,
// leaves just its blip.
TEST_F(PlayerPingReceiverTest, AViewerWithoutAPlayerPlacesBlipsOnly)
{
    std::unique_ptr<PlayerPingReceiver> receiver = MakeReceiver(false);
    m_source.queue.emplace_back(PlayerPingReceiver::WritePingMessage(8, {1, 0, 1}), kAlly);
    receiver->Update();
    EXPECT_EQ(m_blips.GetBlipCount(), 1u);
    EXPECT_TRUE(Started().empty());
    ASSERT_FALSE(m_source.asked.empty());
    // The receiver still asks for messages, with the invalid id in place of a player.
    EXPECT_EQ(m_source.asked[0], Player::InvalidID);
}

// Pins the bytes that travel between machines: a four-byte type and three four-byte floats, lowest
// byte first, then one tag byte. That makes 16 bytes of body and 17 in all.
TEST_F(PlayerPingReceiverTest, MessageFormat)
{
    const std::vector<uint8_t> message =
        PlayerPingReceiver::WritePingMessage(0x01020304, {1.0f, -2.0f, 0.5f});
    // The type 0x01020304 has four different bytes, so its order is visible. The floats are
    // 0x3F800000 for 1, 0xC0000000 for -2 and 0x3F000000 for 0.5; the closing 0x00 is the tag.
    const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x00,
                                           0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00};
    EXPECT_EQ(message, expected);
    int32_t type = 0;
    Math::Vector3f position;
    // ReadPing takes the body without the tag, hence 16 and not message.size().
    ASSERT_TRUE(PlayerPingReceiver::ReadPing(message.data(), 16, type, position));
    EXPECT_EQ(type, 0x01020304);
    EXPECT_EQ(position, (Math::Vector3f{1.0f, -2.0f, 0.5f}));
    // The length must match exactly: one byte less or more is refused, and so is a null pointer
    // with the right length.
    EXPECT_FALSE(PlayerPingReceiver::ReadPing(message.data(), 15, type, position));
    EXPECT_FALSE(PlayerPingReceiver::ReadPing(message.data(), 17, type, position));
    EXPECT_FALSE(PlayerPingReceiver::ReadPing(nullptr, 16, type, position));
}

TEST_F(PlayerPingReceiverTest, PingsThatCannotBeRightAreDroppedAndCounted)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The tag is the last byte of a message. The parameter is a copy, so the good message stays
    // unchanged for the other cases.
    auto withTag = [](std::vector<uint8_t> message, uint8_t tag)
    {
        message.back() = tag;
        return message;
    };
    // Cuts or pads the message to the given body length and then adds the ping tag, so the length
    // is what is wrong and not the tag. For 15 the result has 16 bytes; for 20 it has 21, with the
    // old tag and zeros inside the body.
    auto resized = [](std::vector<uint8_t> message, size_t body)
    {
        message.resize(body);
        message.push_back(PlayerPingReceiver::kPingTag);
        return message;
    };
    const std::vector<uint8_t> good = PlayerPingReceiver::WritePingMessage(8, {1, 0, 1});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> message;
        bool counted;  // as a dropped ping; other tags are ignored without count
    };
    // "NaN y" matters because the world test ignores height: that ping has to fail on a check of
    // its own. "Outside along x" sits exactly on the excluded edge at 100. "Empty" has no tag byte
    // at all and still counts as a dropped ping.
    const Case cases[] = {
        {"type 46 (none)", PlayerPingReceiver::WritePingMessage(46, {1, 0, 1}), true},
        {"type -1", PlayerPingReceiver::WritePingMessage(-1, {1, 0, 1}), true},
        {"huge type", PlayerPingReceiver::WritePingMessage(0x7FFFFFFF, {1, 0, 1}), true},
        {"NaN x", PlayerPingReceiver::WritePingMessage(8, {nan, 0, 1}), true},
        {"NaN y", PlayerPingReceiver::WritePingMessage(8, {1, nan, 1}), true},
        {"infinite z", PlayerPingReceiver::WritePingMessage(8, {1, 0, -inf}), true},
        {"outside along x", PlayerPingReceiver::WritePingMessage(8, {kWorldHalf, 0, 1}), true},
        {"outside along z", PlayerPingReceiver::WritePingMessage(8, {1, 0, -500}), true},
        {"short body", resized(good, 15), true},
        {"long body", resized(good, 20), true},
        {"tag only", resized(good, 0), true},
        {"empty", {}, true},
        {"other tag", withTag(good, 1), false},
        {"tag 255", withTag(good, 0xFF), false},
    };
    std::unique_ptr<PlayerPingReceiver> receiver = MakeReceiver();
    // A running total, compared after each case, so a message counted twice or not at all shows at
    // its own entry.
    uint64_t counted = 0;
    for (const Case& c : cases)
    {
        m_source.queue.emplace_back(c.message, kAlly);
        receiver->Update();
        counted += c.counted ? 1 : 0;
        EXPECT_EQ(m_blips.GetBlipCount(), 0u) << c.what;
        EXPECT_TRUE(Started().empty()) << c.what;
        EXPECT_EQ(receiver->GetDroppedInvalidCount(), counted) << c.what;
        // A refused message is taken off the queue like any other and does not hold up those
        // behind it.
        EXPECT_TRUE(m_source.queue.empty()) << c.what;
    }
    EXPECT_EQ(receiver->GetPingCount(), 0u);
    // Fourteen messages from one sender at one clock time are more than the ten allowed, yet none
    // counts as flood: bad messages do not use up the sender's allowance.
    EXPECT_EQ(receiver->GetDroppedFloodCount(), 0u);

    // The edges of the world and of the 46 types are inside.
    m_source.queue.emplace_back(PlayerPingReceiver::WritePingMessage(0, {-kWorldHalf, 0, 99}),
                                kAlly);
    // Type 45 is the last one. The height of -1e30 is accepted because it is finite and the world
    // test looks at x and z.
    m_source.queue.emplace_back(PlayerPingReceiver::WritePingMessage(45, {0, -1e30f, 0}), kAlly);
    receiver->Update();
    EXPECT_EQ(m_blips.GetBlipCount(), 2u);
}

// The services are left empty, so no world test is passed in. The ping is otherwise good, at the
// origin with type 0, which leaves the missing world as the reason for the drop.
TEST_F(PlayerPingReceiverTest, WithoutAWorldTestTheCurrentWorldsBoundsApply)
{
    // No world is loaded in this process: it has no inside, so every ping is dropped.
    PlayerPingReceiver receiver(m_source.Source(), m_blips,
                                PlayerPingReceiver::LocalPlayer{kLocal, m_race.get()}, {});
    m_source.queue.emplace_back(PlayerPingReceiver::WritePingMessage(0, {0, 0, 0}), kAlly);
    receiver.Update();
    EXPECT_EQ(m_blips.GetBlipCount(), 0u);
    EXPECT_EQ(receiver.GetDroppedInvalidCount(), 1u);
}

// Follows the limit through a sliding window of one second per sender. Dropped pings do not enter
// the window: otherwise the ally's refused pings of 100.5 and 100.999 would still take two places
// at 101.0, where ten are admitted.
TEST_F(PlayerPingReceiverTest, ASendersPingsBeyondTenASecondAreDropped)
{
    std::unique_ptr<PlayerPingReceiver> receiver = MakeReceiver();
    // Queues the whole burst first and lets a single Update read it, so all its pings get the same
    // clock time.
    auto send = [&](uint32_t sender, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_source.queue.emplace_back(PlayerPingReceiver::WritePingMessage(0, {1, 0, 1}), sender);
        }
        receiver->Update();
    };
    struct Step
    {
        double now;
        uint32_t sender;
        int sent;
        uint64_t pings;         // admitted in all
        uint64_t allyDropped;   // of kAlly
        uint64_t enemyDropped;  // of kEnemy
    };
    // A ping leaves the window when it is exactly one second old. At 101.5 the enemy has seven
    // from 100.8, so three of ten pass and seven are dropped, taking its count from 1 to 8. At
    // 102.5 the three of 101.5 are one second old and all ten pass.
    const Step steps[] = {
        {100.0, kAlly, 12, 10, 2, 0},   // ten admitted, two over
        {100.0, kEnemy, 3, 13, 2, 0},   // another sender has its own ten
        {100.5, kAlly, 1, 13, 3, 0},    // still within the second
        {100.8, kEnemy, 8, 20, 3, 1},   // three earlier and seven now
        {100.999, kAlly, 1, 20, 4, 1},  // just before the window passes
        {101.0, kAlly, 11, 30, 5, 1},   // the first ten have left the window
        {101.5, kEnemy, 10, 33, 5, 8},  // the seven of 100.8 still count
        {102.5, kEnemy, 10, 43, 5, 8},
    };
    for (const Step& step : steps)
    {
        // Set before sending, since the receiver reads the clock during the Update inside send.
        m_now = step.now;
        send(step.sender, step.sent);
        EXPECT_EQ(receiver->GetPingCount(), step.pings) << step.now;
        EXPECT_EQ(receiver->GetDroppedFloodCount(kAlly), step.allyDropped) << step.now;
        EXPECT_EQ(receiver->GetDroppedFloodCount(kEnemy), step.enemyDropped) << step.now;
        EXPECT_EQ(receiver->GetDroppedFloodCount(), step.allyDropped + step.enemyDropped);
        // The store is never updated here, so no blip expires and the count keeps pace with the
        // admitted pings.
        EXPECT_EQ(m_blips.GetBlipCount(), step.pings);
    }
    EXPECT_EQ(receiver->GetDroppedInvalidCount(), 0u);
}

// The session's message controller over a network of stations: whatever sender a message body
// names, the sender that reaches the receiver is the player of the station it came from.
class StationNetwork : public ModMessageController::Network
{
public:
    void SetChannel(bool) override {}
    void SendToAll(const ModMessage& message) override { sent.push_back(message.GetBody()); }
    // An unknown station returns false and leaves playerId alone. A station listed with the
    // invalid id returns true, which is a different case for the controller.
    bool FindStationPlayer(uint64_t station, uint32_t& playerId) const override
    {
        const auto found = players.find(station);
        if (found == players.end())
        {
            return false;
        }
        playerId = found->second;
        return true;
    }
    void OnPlayerLeaving(uint64_t, uint8_t) override {}

    std::map<uint64_t, uint32_t> players;
    std::vector<std::vector<uint8_t>> sent;
};

// The sender of the event is the station's id, which the controller turns into a player through
// FindStationPlayer.
Net::MessageEvent FromStation(uint64_t station, std::vector<uint8_t> body)
{
    Net::MessageEvent event;
    event.channel = kModChannel;
    event.sender = station;
    event.body = std::move(body);
    return event;
}

// Holds the controller by reference, so the controller has to outlive each receiver built on this
// source.
PlayerPingReceiver::MessageSource SourceOf(ModMessageController& controller)
{
    return [&controller](uint32_t player, std::vector<uint8_t>& message, uint32_t& sender)
    { return controller.Receive(player, message, sender); };
}

TEST_F(PlayerPingReceiverTest, TheSenderIsTheTransportsStationNeverTheMessage)
{
    StationNetwork network;
    // Station 13 is known but has no valid player, while 99, used below, is missing from the map.
    network.players = {{10, kLocal}, {11, kAlly}, {12, kEnemy}, {13, Player::InvalidID}};
    // Declared before the receiver, whose source refers to it, so that it is destroyed after it.
    ModMessageController controller(network);
    PlayerPingReceiver::Services services;
    services.alliance = &m_teams.alliance;
    services.actions = &m_actions;
    services.insideWorld = InsideTestWorld;
    services.clock = [this] { return m_now; };
    PlayerPingReceiver receiver(SourceOf(controller), m_blips,
                                PlayerPingReceiver::LocalPlayer{kLocal, m_race.get()},
                                std::move(services));

    // Each station writes a message claiming to come from the ally.
    auto claimAlly = [&](uint64_t station, int32_t type)
    {
        ModMessage message;
        // The first field is the claimed sender, here the ally for each station, followed by the
        // recipients and the ping itself. A failed assertion leaves just this lambda, not the
        // test.
        ASSERT_TRUE(message.WritePlayerData(
            {kAlly, {kLocal}, PlayerPingReceiver::WritePingMessage(type, {1, 0, 1})}));
        controller.OnEvent(FromStation(station, message.GetBody()));
    };
    struct Case
    {
        const char* what;
        uint64_t station;
        const char* action;
    };
    // All five messages claim the same sender, so any difference in the result comes from the
    // station.
    const Case cases[] = {
        {"the ally's station", 11, "local_ally_attack 0 0"}, {"an enemy's station", 12, ""},
        {"the local station", 10, "local_self_attack 0 0"},  {"a station of no player", 99, ""},
        {"a station without a player id", 13, ""},
    };
    for (const Case& c : cases)
    {
        claimAlly(c.station, 8);
        receiver.Update();
        const std::vector<std::string> started = Started();
        if (c.action[0] == '\0')
        {
            EXPECT_TRUE(started.empty()) << c.what;
        }
        else
        {
            EXPECT_EQ(started, std::vector<std::string>{c.action}) << c.what;
        }
    }
    // Every station of a player slot placed its blip; the unknown station's message was lost
    // on arrival.
    EXPECT_EQ(m_blips.GetBlipCount(), 4u);
    // The flood limit counts by the transport's sender as well: the enemy's claims do not use
    // up the ally's allowance.
    for (int i = 0; i < 15; ++i)
    {
        // Type 0 starts no action, which leaves the blips and the drop counters as the things to
        // compare.
        claimAlly(12, 0);
    }
    claimAlly(11, 0);
    receiver.Update();
    // One admitted earlier and nine now; six over.
    EXPECT_EQ(receiver.GetDroppedFloodCount(kEnemy), 6u);
    // The ally has two admitted pings, one from the cases above and one now, far below ten.
    EXPECT_EQ(receiver.GetDroppedFloodCount(kAlly), 0u);
    // Four from the cases, nine of the enemy's fifteen and one of the ally's.
    EXPECT_EQ(m_blips.GetBlipCount(), 4u + 9u + 1u);
}

// Four stations of a 2-against-2 match in one process: each has its own message controller,
// blip store, terrain actions and receiver; the hub hands every broadcast to every station,
// the sender's own included, as coming from the sending station.
class InMemoryHub
{
public:
    // One machine of the match: it is the network of its own controller and hands outgoing
    // messages to the hub. The members refer to one another, so their order and the object's
    // address matter.
    struct Station : ModMessageController::Network
    {
        Station(InMemoryHub& hub, uint64_t id, uint32_t player, const RaceBag* race,
                const ModAlliance& alliance)
            : hub(hub), id(id), player(player), controller(*this)
        {
            actions.SetAnimator(&animator);
            PlayerPingReceiver::Services services;
            services.alliance = &alliance;
            services.actions = &actions;
            services.insideWorld = InsideTestWorld;
            // Time stands still, so all pings fall into one window; the two sent in this test are
            // far below the limit.
            services.clock = [] { return 0.0; };
            receiver = std::make_unique<PlayerPingReceiver>(
                SourceOf(controller), blips, PlayerPingReceiver::LocalPlayer{player, race},
                std::move(services));
        }
        // The animator is destroyed before the action queue, so the queue has to let go of it
        // first.
        ~Station() override { actions.SetAnimator(nullptr); }

        void SetChannel(bool) override {}
        void SendToAll(const ModMessage& message) override { hub.Broadcast(id, message); }
        bool FindStationPlayer(uint64_t station, uint32_t& playerId) const override
        {
            return hub.FindStationPlayer(station, playerId);
        }
        void OnPlayerLeaving(uint64_t, uint8_t) override {}

        InMemoryHub& hub;
        uint64_t id;
        uint32_t player;
        ModTuning::UIInfo tuning;
        UIBlipManager blips{&tuning};
        TerrainActorQueue actions;
        RecordingAnimator animator;
        ModMessageController controller;
        // Last, so that it is destroyed before the controller, the blips and the actions it uses.
        std::unique_ptr<PlayerPingReceiver> receiver;
    };

    // Delivers at once and without a filter. That a ping stays within a team follows from the
    // recipients named in the message, which each controller compares with the player it is asked
    // for.
    void Broadcast(uint64_t from, const ModMessage& message)
    {
        for (const std::unique_ptr<Station>& station : stations)
        {
            station->controller.OnEvent(FromStation(from, message.GetBody()));
        }
    }
    bool FindStationPlayer(uint64_t station, uint32_t& playerId) const
    {
        for (const std::unique_ptr<Station>& s : stations)
        {
            if (s->id == station)
            {
                playerId = s->player;
                return true;
            }
        }
        return false;
    }

    // Held by pointer because controller and receiver keep references into their Station: growing
    // the vector must not move it.
    std::vector<std::unique_ptr<Station>> stations;
};

TEST(PlayerPingHubTest, ATeamPingReachesBothPlayersOfTheSendersTeamAndNoOthers)
{
    // Teams and races are declared before the hub and so outlive the stations that point to them.
    Teams teams({0, 0, 1, 1});
    std::vector<std::unique_ptr<RaceBag>> races;
    InMemoryHub hub;
    for (uint32_t i = 0; i < 4; ++i)
    {
        races.push_back(MakeRace("race" + std::to_string(i) + "_"));
        // Stations 50 to 53 belong to the players kLocal to kLocal + 3, each with a race of its
        // own.
        hub.stations.push_back(std::make_unique<InMemoryHub::Station>(
            hub, 50 + i, kLocal + i, races.back().get(), teams.alliance));
    }

    // Each player pings its own team: the player of the second station pings an attack, the
    // fourth a defence.
    auto teamOf = [&](uint32_t player)
    {
        // The player itself is in the list, so the sender gets its own ping back and sees it like
        // its partner does.
        std::vector<uint32_t> team;
        for (uint32_t other = kLocal; other < kLocal + 4; ++other)
        {
            if (teams.alliance.GetGameTeamID(other) == teams.alliance.GetGameTeamID(player))
            {
                team.push_back(other);
            }
        }
        return team;
    };
    auto ping = [&](size_t station, int32_t type, const Math::Vector3f& at)
    {
        const uint32_t sender = hub.stations[station]->player;
        const std::vector<uint32_t> team = teamOf(sender);
        const std::vector<uint8_t> body = PlayerPingReceiver::WritePingMessage(type, at);
        ASSERT_TRUE(hub.stations[station]->controller.Send(sender, body.data(), body.size(),
                                                           team.data(), team.size()));
    };
    // Both pings are sent before any receiver updates, so a ping that crossed to the other team
    // would show as a second blip.
    ping(1, 8, {5, 0, 6});
    ping(3, 9, {-7, 0, 8});

    struct Expected
    {
        int32_t pingType;  // -1: no blip
        const char* action;
    };
    // One ping starts different actions on two machines: the attack of the second station is an
    // ally's for race0 and its own for race1.
    const Expected expected[] = {
        {8, "race0_ally_attack"},
        {8, "race1_self_attack"},
        {9, "race2_ally_defend"},
        {9, "race3_self_defend"},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        InMemoryHub::Station& station = *hub.stations[i];
        station.receiver->Update();
        station.actions.ExecutePending();
        const std::vector<UIBlip> blips = station.blips.CopyBlips();
        ASSERT_EQ(blips.size(), 1u) << i;
        EXPECT_EQ(blips[0].pingType, expected[i].pingType) << i;
        ASSERT_EQ(station.animator.lines.size(), 1u) << i;
        EXPECT_NE(station.animator.lines[0].find(expected[i].action), std::string::npos)
            << station.animator.lines[0];
        // Nothing is left waiting after one Update, including the message of the other team.
        EXPECT_EQ(station.controller.GetQueuedCount(), 0u);
    }
}
}  // namespace
