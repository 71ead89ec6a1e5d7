#include "game/gamemodui/hudqueries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/player.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamfriends.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// Colour codes against the tuning's sets (local, enemy, ally, neutral, team0..team5): ally and
// enemy swap places, codes outside 0 to 9 are neutral.
TEST(HUDQueries, ColourCodesPickTheirEntryOfTheGroup)
{
    ModTuning::UIInfo tuning;
    for (size_t group = 0; group < tuning.teamColours.size(); ++group)
    {
        for (size_t entry = 0; entry < tuning.teamColours[group].size(); ++entry)
        {
            Math::Colour& colour = tuning.teamColours[group][entry];
            colour.blue = static_cast<uint8_t>(entry);
            colour.green = static_cast<uint8_t>(group);
            colour.alpha = 0xFF;
        }
    }
    struct Case
    {
        int32_t code;
        uint32_t entry;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {9, 9}, {10, 3}, {-1, 3}, {1000, 3}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HUDQueries::GetColourByCode(&tuning, ModTuning::UIInfo::kUI, c.code),
                  0xFF000000u | (ModTuning::UIInfo::kUI << 8) | c.entry)
            << c.code;
        EXPECT_EQ(HUDQueries::GetColourByCode(&tuning, ModTuning::UIInfo::kMap, c.code),
                  0xFF000000u | (ModTuning::UIInfo::kMap << 8) | c.entry)
            << c.code;
    }
}

// Without a tuning: local blue, ally yellow, enemy red, the rest white.
TEST(HUDQueries, WithoutATuningTheDefaultsServe)
{
    struct Case
    {
        int32_t code;
        uint32_t colour;
    } cases[] = {{0, 0xFF0000FFu}, {1, 0xFFFFFF00u}, {2, 0xFFFF0000u},
                 {3, 0xFFFFFFFFu}, {7, 0xFFFFFFFFu}, {12, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HUDQueries::GetColourByCode(nullptr, ModTuning::UIInfo::kUI, c.code), c.colour)
            << c.code;
    }
    // No mod loaded: the program's own call gives the defaults.
    EXPECT_EQ(GetUIColourByCode(0), 0xFF0000FFu);
}
}  // namespace

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;
// Game types
constexpr int32_t GT_SINGLEPLAYER_SKIRMISH = 4;
constexpr int32_t GT_MULTIPLAYER_SKIRMISH = 16;
constexpr int32_t GT_MULTIPLAYER_FFA_SOLO = 256;
constexpr int32_t GT_MULTIPLAYER_FFA_TEAM = 1024;

class FakeMatch final : public Net::MatchService
{
public:
    bool GetMatchInfo(Net::MatchInfo& out) const override
    {
        out = info;
        return hasMatch;
    }
    bool IsHost() const override { return false; }
    bool GetLocalPeer(Net::PeerInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::PeerInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>&) const override { return false; }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}

    Net::MatchInfo info;
    bool hasMatch = true;
};

class FakeRelationships final : public Net::RelationshipInterface
{
public:
    int32_t GetRelationship(uint64_t userID) const override
    {
        asked.push_back(userID);
        return relationship;
    }
    void SendNotification(uint64_t userID, int32_t kind, bool flag) override
    {
        notes.push_back({userID, kind, flag});
    }

    struct Note
    {
        uint64_t user;
        int32_t kind;
        bool flag;
        bool operator==(const Note&) const = default;
    };
    int32_t relationship = 0;
    mutable std::vector<uint64_t> asked;
    std::vector<Note> notes;
};

class FakeNetwork final : public Net::NetworkManager
{
public:
    Net::MatchService* GetMatchService() override { return &match; }
    Net::UserService* GetUserService() override { return nullptr; }
    Net::RelationshipInterface* GetRelationshipInterface() override { return &relationships; }

    FakeMatch match;
    FakeRelationships relationships;
};

// A match of four players: 1000 and 1001 on game team 0, 1002 on team 1, 1003 on team 2. The
// local (offline) user has id 0; the match description puts it into slot `localSlot`.
class HUDMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Net::SignInLocalProfile();
        m_setup.Reset();
        m_setup.SetGameType(GT_MULTIPLAYER_SKIRMISH);
        m_setup.SetSlotCount(2);
        m_setup.SetSlotOnlineId(0, 0x1u, 0x2u);
        m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 0}});
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
        }
        Net::NetworkManager::SetInstance(&m_network);
        PutLocalUserInSlot(0);
    }
    void TearDown() override
    {
        Net::NetworkManager::SetInstance(nullptr);
        m_world.reset();
        ModSetup::SetInstance(nullptr);
    }
    void PutLocalUserInSlot(size_t slot)
    {
        m_network.match.info.slots.clear();
        for (size_t index = 0; index < 8; ++index)
        {
            Net::SlotInfo info;
            info.userID = index == slot ? 0u : 100u + index;
            m_network.match.info.slots.push_back(info);
        }
    }
    const Player* P(size_t index) const { return m_world->GetPlayerAt(index); }

    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    FakeNetwork m_network;
};

// The observer's side: slots 4 and up look from the second side, where ally and enemy of
// team zero change places; outside multiplayer the slot is always 0.
TEST_F(HUDMatchTest, ObserverRelationshipFollowsTheLocalSlot)
{
    struct Case
    {
        int32_t gameType;
        size_t slot;
        size_t player;
        int32_t slotIndex;
        int32_t relationship;
    } cases[] = {
        {GT_MULTIPLAYER_SKIRMISH, 5, 0, 5, ModAlliance::R_ENEMY},
        {GT_MULTIPLAYER_SKIRMISH, 5, 2, 5, ModAlliance::R_ALLY},
        {GT_MULTIPLAYER_SKIRMISH, 5, 3, 5, ModAlliance::R_NEUTRAL},
        {GT_MULTIPLAYER_SKIRMISH, 3, 0, 3, ModAlliance::R_ALLY},
        {GT_MULTIPLAYER_SKIRMISH, 0, 2, 0, ModAlliance::R_ENEMY},
        {GT_MULTIPLAYER_SKIRMISH, 99, 0, 8, ModAlliance::R_ENEMY},  // in no slot
        {GT_SINGLEPLAYER_SKIRMISH, 5, 0, 0, ModAlliance::R_ALLY},
    };
    for (const Case& c : cases)
    {
        m_setup.SetGameType(c.gameType);
        PutLocalUserInSlot(c.slot);
        EXPECT_EQ(HUDQueries::GetLocalMatchSlotIndex(), c.slotIndex) << c.slot;
        EXPECT_EQ(HUDQueries::GetObserverRelationship(P(c.player)), c.relationship)
            << c.slot << " " << c.player;
        EXPECT_EQ(HUDQueries::GetObserverSideColourCode(P(c.player)),
                  m_world->GetAlliance().GetGameTeamID(P(c.player)->GetID()) ==
                          (c.slotIndex > 3 ? 1 : 0)
                      ? HUDQueries::Colour_Local
                      : HUDQueries::Colour_Enemy);
    }
    EXPECT_EQ(HUDQueries::GetObserverRelationship(nullptr), ModAlliance::R_UNDEFINED);
    EXPECT_EQ(HUDQueries::GetObserverSideColourCode(static_cast<const Player*>(nullptr)), HUDQueries::Colour_Neutral);
    m_network.match.hasMatch = false;
    EXPECT_EQ(HUDQueries::GetLocalMatchSlotIndex(), 0);
}

TEST_F(HUDMatchTest, RelationshipsAndTeamSizes)
{
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(P(0), P(1)), ModAlliance::R_ALLY);
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(P(0), P(2)), ModAlliance::R_ENEMY);
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(P(2), nullptr), ModAlliance::R_ENEMY);
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(nullptr, P(2)), ModAlliance::R_UNDEFINED);
    EXPECT_EQ(HUDQueries::GetLargestTeamSize(), 2);
}

// Group colours, each entry of the tuning marked: blue = entry, green = group.
TEST_F(HUDMatchTest, GroupColoursByOwnerAndViewer)
{
    ModTuning::UIInfo tuning;
    for (size_t group = 0; group < tuning.teamColours.size(); ++group)
    {
        for (size_t entry = 0; entry < tuning.teamColours[group].size(); ++entry)
        {
            tuning.teamColours[group][entry] = {static_cast<uint8_t>(entry),
                                                static_cast<uint8_t>(group), 0, 0xFF};
        }
    }
    const auto entryOf = [&](size_t group, const Player* owner, const Player* viewer)
    { return HUDQueries::GetGroupColour(&tuning, group, owner, viewer) & 0xFFu; };
    const size_t local = 0, enemy = 1, ally = 2, neutral = 3;
    using UI = ModTuning::UIInfo;
    struct Case
    {
        int32_t gameType;
        size_t group;
        int owner;  // -1: none
        int viewer;
        size_t entry;
    } cases[] = {
        {GT_MULTIPLAYER_SKIRMISH, UI::kHealthbar, -1, -1, neutral},
        {GT_MULTIPLAYER_SKIRMISH, UI::kHealthbar, -1, 0, neutral},
        {GT_MULTIPLAYER_SKIRMISH, UI::kHealthbar, 0, 0, local},
        {GT_MULTIPLAYER_SKIRMISH, UI::kHealthbar, 1, 0, ally},
        {GT_MULTIPLAYER_SKIRMISH, UI::kHealthbar, 2, 0, enemy},
        {GT_MULTIPLAYER_SKIRMISH, UI::kHealthbar, 0, -1, local},  // the observer's ally
        {GT_MULTIPLAYER_SKIRMISH, UI::kTaskbar, 2, -1, enemy},
        {GT_MULTIPLAYER_SKIRMISH, UI::kMap, 3, -1, neutral},
        {GT_MULTIPLAYER_FFA_SOLO, UI::kHealthbar, 2, -1, local},
        {GT_MULTIPLAYER_FFA_SOLO, UI::kHealthbar, -1, -1, neutral},
        {GT_MULTIPLAYER_FFA_SOLO, UI::kMap, 2, 0, 4 + 1},
        {GT_MULTIPLAYER_FFA_SOLO, UI::kMap, 1, 0, 4 + 0},
        {GT_MULTIPLAYER_FFA_SOLO, UI::kMap, -1, 0, neutral},
        {GT_MULTIPLAYER_FFA_TEAM, UI::kMap, 1, 0, ally},
        {GT_MULTIPLAYER_FFA_TEAM, UI::kMap, 0, 0, 4 + 0},
    };
    for (const Case& c : cases)
    {
        m_setup.SetGameType(c.gameType);
        EXPECT_EQ(entryOf(c.group, c.owner < 0 ? nullptr : P(static_cast<size_t>(c.owner)),
                          c.viewer < 0 ? nullptr : P(static_cast<size_t>(c.viewer))),
                  c.entry)
            << c.gameType << " group " << c.group << " " << c.owner << "/" << c.viewer;
    }
    EXPECT_EQ(HUDQueries::GetGroupColour(&tuning, UI::kHealthbar, nullptr, nullptr) >> 8 & 0xFFu,
              UI::kHealthbar);
}

// The profile page opens for a friend only; others may be offered friendship.
TEST_F(HUDMatchTest, SteamProfileOpensForFriendsAndOffersFriendshipElse)
{
    ASSERT_TRUE(SteamAPI_Init());
    const int before = SteamKit::GetOfflineOverlayRequestCount();
    const uint64_t user = (uint64_t{1} << 32) | 2u;
    m_network.relationships.relationship = Net::RelationshipInterface::kFriends;
    HUDQueries::OpenPlayerSteamProfile(P(0), true);
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before + 1);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "steamid");
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().steamID, user);
    EXPECT_TRUE(m_network.relationships.notes.empty());

    m_network.relationships.relationship = 0;
    HUDQueries::OpenPlayerSteamProfile(P(0), false);
    HUDQueries::OpenPlayerSteamProfile(P(0), true);
    m_network.relationships.relationship = 2;
    HUDQueries::OpenPlayerSteamProfile(P(0), true);
    using Note = FakeRelationships::Note;
    EXPECT_EQ(m_network.relationships.notes,
              (std::vector<Note>{{user, 3, true}, {user, 3, false}}));
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before + 1);
    // No online user (slot 1 has none), a player outside the match: nothing is asked.
    m_network.relationships.asked.clear();
    HUDQueries::OpenPlayerSteamProfile(P(1), true);
    HUDQueries::OpenPlayerSteamProfile(P(2), true);
    HUDQueries::OpenPlayerSteamProfile(nullptr, true);
    EXPECT_TRUE(m_network.relationships.asked.empty());
    SteamAPI_Shutdown();
}
}  // namespace
