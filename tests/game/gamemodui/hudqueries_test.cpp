/*
 * Checks the HUD's queries on colours, relationships, headquarters, heroes, names, replay vision
 * and ground height against small hand-built worlds. The first tests need no match; HUDMatchTest
 * then builds a setup, a world of four players and a fake network, which the queries reach through
 * global instances, so TearDown has to take them out again. HUDUnitsTest loads blueprints before
 * that match so that entities and squads can be made. Tests steer the answers by changing the game
 * type or the local user's slot between calls, because the slot decides which side an observer
 * looks from.
 */
#include "game/gamemodui/hudqueries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/corvane/world.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiplayer.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamfriends.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"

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
            // Every entry is marked with its own position, so a returned colour tells which group
            // and entry it came from. Red is left alone and the checks below expect it to be zero.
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
    // Codes 1 and 2 cross over: code 1 must return entry 2, and code 2 entry 1. The values 10, -1
    // and 1000 lie just outside or far outside the range and must fall back to entry 3 rather than
    // index past the group.
    for (const Case& c : cases)
    {
        // The packed value holds alpha in the top byte, then red, green and blue. For code 1 in a
        // group g the expected value is 0xFF000000 | g << 8 | 2.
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
    // Code 7 names a team entry when a tuning exists, but there is no default for teams, so it
    // turns white just like the neutral code 3 and the out-of-range 12.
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

// Hands out a match description that the tests edit directly through info. The remaining queries
// answer false, so code under test gets no host, peer, station or member data from here.
class FakeMatch final : public Net::NoMatch
{
public:
    // The description is copied out even when hasMatch is false, so the return value alone tells
    // the caller whether it counts.
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = info;
        return hasMatch;
    }
    bool IsHost() const override { return false; }
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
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
    // Notes the id before answering, so a test can prove both that a user was asked about and that
    // nobody was. The list is mutable because the interface method is const.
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
        // The defaulted comparison lets a whole list of notes be compared at once, which checks
        // their number and order as well as their content.
        bool operator==(const Note&) const = default;
    };
    int32_t relationship = 0;
    mutable std::vector<uint64_t> asked;
    std::vector<Note> notes;
};

class FakeNetwork final : public Net::NetworkManager
{
public:
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    // There is no user service, so code under test must manage with a null pointer here.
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
    // The setup is installed before the world is created, and the players are added before their
    // teams are set, since GetPlayerAt(i) has to find the player just added. The network comes
    // last, with the local user in slot 0, so each test starts on the first side.
    void SetUp() override
    {
        Net::SignInLocalProfile();
        m_setup.Reset();
        m_setup.SetGameType(GT_MULTIPLAYER_SKIRMISH);
        m_setup.SetSlotCount(2);
        // The two numbers are the high and low halves of one online id: 1 and 2 make (1 << 32) |
        // 2, the user the profile test expects. Slot 1 gets no id, and that test relies on this
        // too.
        m_setup.SetSlotOnlineId(0, 0x1u, 0x2u);
        // Only the first two players are mapped to slots. Players 2 and 3 exist in the world but
        // not in the setup, which gives the tests a player outside the match.
        m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 0}});
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
        }
        Net::NetworkManager::InstallForTests(&m_network);
        PutLocalUserInSlot(0);
    }
    void TearDown() override
    {
        // The installed network and setup are members of this fixture, so their global pointers
        // must be cleared before the fixture is destroyed, or later code would reach freed
        // objects. The world goes while the setup is still installed.
        Net::NetworkManager::InstallForTests(nullptr);
        m_world.reset();
        ModSetup::SetInstance(nullptr);
    }
    // Rebuilds eight slots from scratch, so it can be called repeatedly within a test. The chosen
    // slot gets id 0, the local user's, and the others get 100 plus their index. An index of 8 or
    // more leaves the local user in no slot at all.
    void PutLocalUserInSlot(size_t slot)
    {
        m_network.match.info.slots.clear();
        for (size_t index = 0; index < 8; ++index)
        {
            Net::MatchSlotInfo info;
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
    // From slot 5 the observer sees team 0 as enemy and team 1 as ally, while team 2 is neutral
    // from there. Slots 3 and 4 mark the border between the sides. Slot 99 places the user
    // nowhere, so the index becomes 8, one past the last slot, and that counts as the second side.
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
        {GT_MULTIPLAYER_SKIRMISH, 4, 0, 4, ModAlliance::R_ENEMY},
        {GT_MULTIPLAYER_SKIRMISH, 0, 2, 0, ModAlliance::R_ENEMY},
        {GT_MULTIPLAYER_SKIRMISH, 99, 0, 8, ModAlliance::R_ENEMY},  // in no slot
        {GT_SINGLEPLAYER_SKIRMISH, 5, 0, 0, ModAlliance::R_ALLY},
    };
    for (const Case& c : cases)
    {
        // The game type must be set before the queries run, as it decides whether the slot counts:
        // the last case puts the user in slot 5 yet expects index 0.
        m_setup.SetGameType(c.gameType);
        PutLocalUserInSlot(c.slot);
        EXPECT_EQ(HUDQueries::GetLocalMatchSlotIndex(), c.slotIndex) << c.slot;
        EXPECT_EQ(HUDQueries::GetObserverRelationship(P(c.player)), c.relationship)
            << c.slot << " " << c.player;
        // The side's team is 1 for slot indices above 3 and 0 otherwise. This query knows two
        // answers for a real player: player 3 on team 2 gets the enemy colour here, although the
        // relationship query calls the same player neutral.
        EXPECT_EQ(
            HUDQueries::GetObserverSideColourCode(P(c.player)),
            m_world->GetAlliance().GetGameTeamID(P(c.player)->GetID()) == (c.slotIndex > 3 ? 1 : 0)
                ? HUDQueries::Colour_Local
                : HUDQueries::Colour_Enemy);
    }
    EXPECT_EQ(HUDQueries::GetObserverRelationship(nullptr), ModAlliance::R_UNDEFINED);
    // The cast picks the Player overload, because a bare nullptr would fit the UIPlayer overload
    // as well. A missing player is neutral in colour but undefined in relationship.
    EXPECT_EQ(HUDQueries::GetObserverSideColourCode(static_cast<const Player*>(nullptr)),
              HUDQueries::Colour_Neutral);
    m_network.match.hasMatch = false;
    EXPECT_EQ(HUDQueries::GetLocalMatchSlotIndex(), 0);
}

TEST_F(HUDMatchTest, RelationshipsAndTeamSizes)
{
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(P(0), P(1)), ModAlliance::R_ALLY);
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(P(0), P(2)), ModAlliance::R_ENEMY);
    // The arguments are not interchangeable. Without a second player the observer's view is used,
    // and from slot 0 player 2 on team 1 is an enemy; without a first player there is nobody to
    // judge, so the answer is undefined.
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(P(2), nullptr), ModAlliance::R_ENEMY);
    EXPECT_EQ(HUDQueries::GetPlayerRelationship(nullptr, P(2)), ModAlliance::R_UNDEFINED);
    // Team 0 has two players, and teams 1 and 2 have one each.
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
            // The colour's members are initialised in the order blue, green, red, alpha, so the
            // entry number ends up in the lowest byte of the packed value.
            tuning.teamColours[group][entry] = {static_cast<uint8_t>(entry),
                                                static_cast<uint8_t>(group), 0, 0xFF};
        }
    }
    // Masks off everything but blue, which leaves the entry number for comparison with the table
    // below.
    const auto entryOf = [&](size_t group, const Player* owner, const Player* viewer)
    { return HUDQueries::GetGroupColour(&tuning, group, owner, viewer) & 0xFFu; };
    const size_t local = 0, enemy = 1, ally = 2, neutral = 3;
    using UI = ModTuning::UIInfo;
    // A viewer of -1 stands for the observer, in slot 0 here, whose allies take the local entry.
    // On the map in the solo game type the owner's team counts: owner 2 is on team 1 and gets
    // entry 4 + 1 = 5, after the four relationship entries. In the team game type a mate gets the
    // ally entry, while one's own units take the team entry 4 + 0.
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
    // Shifting by 8 brings green down, which shows that the colour came from the requested group
    // and not just from the right entry of another one.
    EXPECT_EQ(HUDQueries::GetGroupColour(&tuning, UI::kHealthbar, nullptr, nullptr) >> 8 & 0xFFu,
              UI::kHealthbar);
}

// The profile page opens for a friend only; others may be offered friendship.
TEST_F(HUDMatchTest, SteamProfileOpensForFriendsAndOffersFriendshipElse)
{
    ASSERT_TRUE(SteamAPI_Init());
    // The request count is compared by difference, so requests made earlier in the same process do
    // not disturb the test.
    const int before = SteamKit::GetOfflineOverlayRequestCount();
    const uint64_t user = (uint64_t{1} << 32) | 2u;
    // For a friend the overlay opens and no notification goes out, even though offering friendship
    // is allowed by the second argument.
    m_network.relationships.relationship = Net::RelationshipInterface::kFriends;
    HUDQueries::OpenPlayerSteamProfile(P(0), true);
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), before + 1);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "steamid");
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().steamID, user);
    EXPECT_TRUE(m_network.relationships.notes.empty());

    // Three calls leave two notes. With false nothing is offered; with true, relationship 0 sends
    // the note with its flag set and relationship 2 sends it with the flag cleared. The overlay
    // count stays where the friend's call left it.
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
    // An empty list shows that the function gives up before it even queries the relationship, not
    // merely that it sends nothing.
    EXPECT_TRUE(m_network.relationships.asked.empty());
    SteamAPI_Shutdown();
}
}  // namespace

namespace
{
// The match above with blueprints: a headquarters, a rifleman and a hero.
class HUDUnitsTest : public HUDMatchTest
{
protected:
    // The files must be written before the families and blueprints are read, and the blueprints
    // must be loaded before a test makes entities from them. The base SetUp follows at the end and
    // builds the match.
    void SetUp() override
    {
        // Lists the unit classes and squad types that the blueprints below refer to by name.
        m_blueprints.Write("attributes.attr",
                           "type_unit_class = { \"line\", \"hq\", \"hero\" }\n"
                           "squad_type = { \"line\", \"force_commander\" }\n");
        const char* art = "entity_blueprint_ext = { art_name = \"x\" }\n";
        m_blueprints.Write("EBPs/keep.attr",
                           std::string(art) + "type_ext = { unit_type_list = { \"hq\" } }\n");
        m_blueprints.Write("EBPs/rifleman.attr",
                           std::string(art) + "type_ext = { unit_type_list = { \"line\" } }\n");
        m_blueprints.Write("EBPs/hero.attr",
                           std::string(art) + "type_ext = { unit_type_list = { \"hero\" } }\n");
        // This squad has neither a squad type nor a UI extension; the name test uses it for the
        // case without a name.
        m_blueprints.Write("SBPs/rifles.attr",
                           "squad_loadout_ext = {}\nsquad_formation_ext = {}\n");
        m_blueprints.Write(
            "SBPs/commander.attr",
            "squad_loadout_ext = { squad_type = \"force_commander\" }\n"
            "squad_formation_ext = {}\nsquad_ui_ext = { squad_name = \"Captain Vell\" }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        // The family file does not read as a blueprint; the database still reads the rest.
        m_blueprints.Load();
        // Groups are looked up by a lower-case path with a backslash and no extension, although
        // the file was written as EBPs/keep.attr. If this assertion fails, gtest skips the test
        // body, so no test runs without its blueprints.
        ASSERT_NE(PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep"), nullptr);
        HUDMatchTest::SetUp();
    }
    void TearDown() override
    {
        // The world and its entities go first, and the family manager they were built on after
        // them, the reverse of SetUp.
        HUDMatchTest::TearDown();
        FamilyManager::Destroy();
    }
    // Makes an entity at the origin for the player at the given index. With spawned false it is
    // alive but not in the world, the state that the headquarters search must pass over.
    Entity* Make(const char* blueprint, size_t owner, bool spawned = true)
    {
        Entity* entity =
            m_world->CreateEntity(PropertyBagGroupManager::Instance()->GetGroup(blueprint),
                                  P(owner)->GetID(), {0.0f, 0.0f, 0.0f});
        entity->SetEntityFlag(spawned ? Entity::EF_Alive | Entity::EF_Spawned : Entity::EF_Alive);
        return entity;
    }
    // The squad and its members get the same owner. The squad's own blueprint is the same in each
    // case, so tests tell squads apart by their members.
    Squad* MakeSquad(size_t owner, std::initializer_list<const char*> members)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifles"), P(owner)->GetID());
        for (const char* member : members)
        {
            squad->AddEntity(*Make(member, owner));
        }
        return squad;
    }

    testsupport::BlueprintFolder m_blueprints;
};

// A player's own headquarters, or with the team the first of its mates still in the game;
// one not in the world does not count.
TEST_F(HUDUnitsTest, HeadquartersOfAPlayerAndOfItsTeam)
{
    // Player 1's keep is never spawned, so player 1 alone has no headquarters and only the team
    // search finds one, the keep of player 0. The rifleman is made directly before that keep,
    // which the group search below makes use of.
    Make("ebps\\keep", 1, false);
    Make("ebps\\rifleman", 0);
    const Entity* keep = Make("ebps\\keep", 0);
    Make("ebps\\keep", 2);
    EXPECT_TRUE(HUDQueries::IsHQEntity(keep));
    EXPECT_EQ(HUDQueries::FindHQEntityId(P(0), false), keep->GetID());
    EXPECT_EQ(HUDQueries::FindHQEntityId(P(1), false), Entity::InvalidID);
    EXPECT_EQ(HUDQueries::FindHQEntityId(P(1), true), keep->GetID());
    EXPECT_EQ(HUDQueries::FindHQEntityId(P(3), true), Entity::InvalidID);
    // Once player 0 is out of the game its keep no longer serves its mate, although the entity
    // still stands in the world.
    m_world->GetPlayerAt(0)->SetOutOfGame(true);
    EXPECT_EQ(HUDQueries::FindHQEntityId(P(1), true), Entity::InvalidID);
    EXPECT_EQ(HUDQueries::FindHQEntityId(nullptr, true), Entity::InvalidID);
    // The middle entry is looked up by the id just below the keep's, the rifleman's as long as ids
    // follow the order of creation. The search has to step over a null and over an entity that is
    // no headquarters.
    const Entity* group[] = {nullptr, m_world->GetEntityFromID(keep->GetID() - 1), keep};
    EXPECT_EQ(HUDQueries::FindHQEntity(group), keep);
}

TEST_F(HUDUnitsTest, HeroSquads)
{
    const Squad* line = MakeSquad(0, {"ebps\\rifleman", "ebps\\rifleman"});
    // The hero is the second member, so a check that looked at the first member alone would miss
    // it.
    const Squad* heroes = MakeSquad(0, {"ebps\\rifleman", "ebps\\hero"});
    EXPECT_FALSE(HUDQueries::SquadHasHero(line));
    EXPECT_TRUE(HUDQueries::SquadHasHero(heroes));
    const Squad* group[] = {line, nullptr, heroes};
    EXPECT_EQ(HUDQueries::FindHeroSquad(group), heroes);
}

// One's own entities are local; others by relationship, ally local for the observer.
TEST_F(HUDUnitsTest, EntityColourCodes)
{
    const Entity& mine = *Make("ebps\\rifleman", 0);
    const Entity& mate = *Make("ebps\\rifleman", 1);
    const Entity& foe = *Make("ebps\\rifleman", 2);
    const Entity& other = *Make("ebps\\rifleman", 3);
    using HUDQueries::GetEntityColourCode;
    EXPECT_EQ(GetEntityColourCode(P(0), mine), HUDQueries::Colour_Local);
    EXPECT_EQ(GetEntityColourCode(P(0), mate), HUDQueries::Colour_Ally);
    EXPECT_EQ(GetEntityColourCode(P(0), foe), HUDQueries::Colour_Enemy);
    EXPECT_EQ(GetEntityColourCode(nullptr, mate), HUDQueries::Colour_Local);
    EXPECT_EQ(GetEntityColourCode(nullptr, foe), HUDQueries::Colour_Enemy);
    EXPECT_EQ(GetEntityColourCode(nullptr, other), HUDQueries::Colour_Neutral);
    // Moving the local user to slot 6 changes the observer's side: the entity on team 1 becomes
    // local and the one on team 0 hostile, the reverse of the checks above.
    PutLocalUserInSlot(6);
    EXPECT_EQ(GetEntityColourCode(nullptr, foe), HUDQueries::Colour_Local);
    EXPECT_EQ(GetEntityColourCode(nullptr, mate), HUDQueries::Colour_Enemy);
}
// Outside a campaign a commander's squad is shown with the name of its UI extension.
TEST_F(HUDUnitsTest, ForceCommanderNameOutsideACampaign)
{
    LocString name;
    // The text is a marker: after a failed call it must still be there, which shows that the name
    // is left untouched when no blueprint is given.
    name.SetText(u"kept");
    EXPECT_FALSE(HUDQueries::GetForceCommanderName(nullptr, name));
    EXPECT_EQ(name.GetText(), u"kept");
    const PropertyBagGroup* commander =
        PropertyBagGroupManager::Instance()->GetGroup("sbps\\commander");
    ASSERT_NE(commander, nullptr);
    EXPECT_TRUE(HUDQueries::GetForceCommanderName(commander, name));
    EXPECT_EQ(name.GetText(), u"Captain Vell");
    // A squad without a name in its UI extension has the empty one.
    EXPECT_TRUE(HUDQueries::GetForceCommanderName(
        PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifles"), name));
    // The call succeeds with an empty name, and the text from the commander before it must be
    // gone, not kept.
    EXPECT_EQ(name.GetText(), u"");
}
// The mirror's records: relationship codes of UI players and colour codes of UI entities.
TEST_F(HUDUnitsTest, MirroredRecords)
{
    std::vector<std::unique_ptr<UIPlayer>> players;
    for (size_t index = 0; index < 4; ++index)
    {
        // Each mirrored player carries the id of a world player, which is how the queries can find
        // that player's team.
        players.push_back(std::make_unique<UIPlayer>(P(index)->GetID(), nullptr, false));
    }
    const UIPlayer* u[] = {players[0].get(), players[1].get(), players[2].get(), players[3].get()};
    using HUDQueries::GetRelationshipCode;
    EXPECT_EQ(GetRelationshipCode(nullptr, u[0]), ModAlliance::R_UNDEFINED);
    // With no second player the observer's side decides, in slot 0 here: team 0 is ally, team 1
    // enemy and team 2 neutral.
    EXPECT_EQ(GetRelationshipCode(u[0], nullptr), ModAlliance::R_ALLY);
    EXPECT_EQ(GetRelationshipCode(u[2], nullptr), ModAlliance::R_ENEMY);
    EXPECT_EQ(GetRelationshipCode(u[3], nullptr), ModAlliance::R_NEUTRAL);
    EXPECT_EQ(GetRelationshipCode(u[2], u[0]), ModAlliance::R_ENEMY);
    EXPECT_EQ(GetRelationshipCode(u[1], u[0]), ModAlliance::R_ALLY);
    EXPECT_EQ(HUDQueries::GetObserverSideColourCode(u[2]), HUDQueries::Colour_Enemy);
    EXPECT_EQ(HUDQueries::GetObserverSideColourCode(u[1]), HUDQueries::Colour_Local);

    UIEntityState state;
    const auto entityOf = [&](UIPlayer* owner, bool controllable)
    {
        // The state is shared by the calls of this helper, so the flag is written every time
        // rather than only when it is set.
        state.controllable = controllable ? 1 : 0;
        return std::make_unique<UIEntity>(77, nullptr, false, state, owner, 0, 0);
    };
    // The controllable flag matters for the viewer's own entity: owner 0 seen by viewer 0 is local
    // without it and ally with it. Without an owner the code is neutral whatever the flag or
    // viewer.
    struct Case
    {
        int owner;  // of the entity; -1 none
        bool controllable;
        int viewer;
        int32_t code;
    } cases[] = {
        {0, false, 0, HUDQueries::Colour_Local},    {0, true, 0, HUDQueries::Colour_Ally},
        {2, false, 0, HUDQueries::Colour_Enemy},    {1, true, 0, HUDQueries::Colour_Ally},
        {1, false, -1, HUDQueries::Colour_Local},   {2, false, -1, HUDQueries::Colour_Enemy},
        {3, false, -1, HUDQueries::Colour_Neutral}, {-1, false, 0, HUDQueries::Colour_Neutral},
        {-1, true, -1, HUDQueries::Colour_Neutral},
    };
    for (const Case& c : cases)
    {
        const auto entity = entityOf(
            c.owner < 0 ? nullptr : players[static_cast<size_t>(c.owner)].get(), c.controllable);
        // A null first argument leaves the decision to the entity's own owner; the check after the
        // loop passes one instead.
        EXPECT_EQ(HUDQueries::GetUIEntityColourCode(
                      nullptr, c.viewer < 0 ? nullptr : u[static_cast<size_t>(c.viewer)], *entity),
                  c.code)
            << c.owner << "/" << c.viewer;
    }
    // An owner given overrides the entity's.
    EXPECT_EQ(HUDQueries::GetUIEntityColourCode(u[2], u[0], *entityOf(players[0].get(), false)),
              HUDQueries::Colour_Enemy);
}

// The replay's vision: nothing without the playback panel's choice or an owner; 2 shadows all
// as hostile, 3 shadows nothing; a team's vision shadows only in observer mode and what the
// team cannot see (here: an entity the world does not hold).
TEST_F(HUDUnitsTest, ReplayVision)
{
    std::vector<std::unique_ptr<UIPlayer>> players;
    for (size_t index = 0; index < 4; ++index)
    {
        players.push_back(std::make_unique<UIPlayer>(P(index)->GetID(), nullptr, false));
    }
    // The id is one that the world does not hold, so nobody can see this entity and the outcome
    // depends on the choice and the owner alone.
    const auto unseen = [&](int owner)
    {
        return std::make_unique<UIEntity>(
            999999, nullptr, false, UIEntityState{},
            owner < 0 ? nullptr : players[static_cast<size_t>(owner)].get(), 0, 0);
    };
    // Selectors 0 and 1 name a team. Owner 2 on team 1 is shadowed under either, but marked
    // hostile only under selector 1; owner 0 on team 0 only under selector 0. Owner 3 on team 2
    // stays unshadowed under selector 0, although the world has no such entity.
    struct Case
    {
        int owner;
        bool hasChoice;
        int32_t selector;
        bool observerMode;
        bool shadowed;
        bool hostile;
    } cases[] = {
        {0, false, 2, true, false, false}, {-1, true, 2, true, false, false},
        {0, true, 2, false, true, true},   {2, true, 3, true, false, false},
        {2, true, 0, false, false, false}, {3, true, 0, true, false, false},
        {2, true, 0, true, true, false},   {0, true, 0, true, true, true},
        {2, true, 1, true, true, true},    {0, true, 1, true, true, false},
    };
    for (const Case& c : cases)
    {
        const HUDQueries::ReplayVisionChoice choice{c.selector, c.observerMode};
        // A null choice stands for a playback panel that offers none, and it must win over the
        // selector and mode in the same row.
        const HUDQueries::ReplayVision vision = HUDQueries::GetReplayVisionState(
            *unseen(c.owner), c.hasChoice ? &choice : nullptr, P(0));
        EXPECT_EQ(vision.shadowed, c.shadowed) << c.owner << " " << c.selector;
        EXPECT_EQ(vision.hostile, c.hostile) << c.owner << " " << c.selector;
    }  // What the local player or the selected team sees is not shadowed: one's own entity.
    const Entity* mine = Make("ebps\\rifleman", 0);
    // This record carries the id of a real entity, so visibility can be looked up. The first check
    // passes the local player while team 1 is selected; the second passes no player, so team 0's
    // own sight has to be enough.
    const UIEntity mirrored(mine->GetID(), nullptr, false, UIEntityState{}, players[0].get(), 0, 0);
    const HUDQueries::ReplayVisionChoice team1{1, true};
    EXPECT_FALSE(HUDQueries::GetReplayVisionState(mirrored, &team1, P(0)).shadowed);
    const HUDQueries::ReplayVisionChoice team0{0, true};
    EXPECT_FALSE(HUDQueries::GetReplayVisionState(mirrored, &team0, nullptr).shadowed);
    // An enemy's entity that team 0's fog of war hides stays shadowed.
    const Entity* theirs = Make("ebps\\rifleman", 2);
    const UIEntity foe(theirs->GetID(), nullptr, false, UIEntityState{}, players[2].get(), 0, 0);
    EXPECT_TRUE(HUDQueries::GetReplayVisionState(foe, &team0, P(0)).shadowed);
}
// The highest ground within a radius: the centre (between samples too) and every grid sample
// inside the circle, the rim included; a radius of 0 or less, a point off the terrain or a
// world without terrain answer the centre's ground; no world answers 0.
TEST(HUDQueries, TheHighestGroundWithinARadiusSamplesTheGridAndTheCentre)
{
    // One sample per metre centred on the origin; the sample at (4, 0) stands 5 m high.
    const std::unique_ptr<Dirt::Terrain> terrain = corvanetest::MakeTerrain(
        33, 33,
        [](uint32_t column, uint32_t row) { return column == 20 && row == 16 ? 5.0f : 0.0f; });
    ASSERT_NE(terrain, nullptr);
    World world;
    // The world is handed a raw pointer while the test keeps ownership. The terrain is declared
    // before the world and so outlives it.
    world.SetTerrain(terrain.get());
    struct Case
    {
        float x;
        float z;
        float radius;
        float highest;
    };
    // With 33 samples the middle index is 16, so column 20 lies at x = 20 - 16 = 4. From (0.5,
    // 0.5) the raised sample is sqrt(3.5 * 3.5 + 0.5 * 0.5), about 3.54 away, just inside 3.6. At
    // x = 3.5 a radius of 0.4 reaches no sample, and the centre, halfway between heights 0 and 5,
    // gives 2.5.
    const Case cases[] = {
        {0.0f, 0.0f, 3.0f, 0.0f},    // the raised sample lies outside
        {0.0f, 0.0f, 4.0f, 5.0f},    // on the rim
        {0.5f, 0.5f, 3.6f, 5.0f},    // off the grid's samples
        {3.5f, 0.0f, 0.4f, 2.5f},    // no sample inside: the centre, between samples
        {3.0f, 0.0f, 0.0f, 0.0f},    // no radius
        {3.0f, 0.0f, -2.0f, 0.0f},   // a negative radius
        {4.0f, 0.0f, 0.0f, 5.0f},    // no radius, on the raised sample
        {100.0f, 0.0f, 5.0f, 0.0f},  // far off the terrain
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " r " << c.radius);
        EXPECT_FLOAT_EQ(HUDQueries::GetHighestGroundWithin(&world, c.x, c.z, c.radius), c.highest);
    }
    // With the terrain these coordinates would give 5, so the zeros below come from the missing
    // terrain and the missing world.
    world.SetTerrain(nullptr);
    EXPECT_FLOAT_EQ(HUDQueries::GetHighestGroundWithin(&world, 4.0f, 0.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(HUDQueries::GetHighestGroundWithin(nullptr, 4.0f, 0.0f, 3.0f), 0.0f);
}
}  // namespace
