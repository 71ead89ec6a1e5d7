// The game's player at the match start: start positions and the assignment over a world,
// the race and its starting resources, the starting units, the heir of a killed player,
// availabilities and ability lock-out zones.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "support/tracecapture.h"

namespace
{
using testsupport::TraceCapture;
// The expected traces spell the ids out, '1000' for this one and 1001 for the next, so those texts
// depend on this value.
constexpr uint32_t kBase = Player::Base_PlayerID;

// Builds a marker group by hand, without a blueprint database. The bag goes in before
// SetLoadComplete. The caller owns the group and has to keep it alive as long as entities made
// from it exist.
std::unique_ptr<PropertyBagGroup> MarkerBlueprint(bool primary, uint32_t id)
{
    auto group = std::make_unique<PropertyBagGroup>("ebps\\starting_marker", "marker", 0, id);
    auto bag = std::make_unique<StartingMarkerExtInfo>();
    bag->isPrimaryStartPoint = primary;
    group->AddBag(StartingMarkerExtInfo::kKey, std::move(bag));
    group->SetLoadComplete();
    return group;
}

// Gives a race two different starts, the passed requisition for mp and 1 for the campaign, so a
// test can tell from the amount which table was read. The one hero, warlord, is what hero index 0
// selects.
void AddRace(ModSetup& setup, uint8_t id, const char* name, float requisition)
{
    setup.AddRace(RaceBlueprint{id, name, "", {"warlord"}});
    RaceResourceInfo info;
    info.mp.startingResources = {requisition, 10.0f, 0.0f, 0.0f};
    info.mp.basePopulationCap = {20, 5};
    info.campaign.startingResources = {1.0f, 0.0f, 0.0f, 0.0f};
    setup.SetRaceResourceInfo(id, info);
}

// Each test gets a fresh set-up with the races 0 and 5, installed as the global instance, and an
// empty world. Tests add players and markers themselves, because the assignment, the start and the
// inheritance all depend on which of them exist and in what order they came.
class ModPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddRace(m_setup, 0, "ordovar", 300.0f);
        AddRace(m_setup, 5, "vesk", 150.0f);
        // Reset runs after the races are added, and the tests still find them, so it leaves the
        // race list alone.
        m_setup.Reset();
        // With game type 4 SetRace takes the mp table; a test below switches to 2 to get the
        // campaign table.
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_primary = MarkerBlueprint(true, 1);
        m_secondary = MarkerBlueprint(false, 2);
    }
    void TearDown() override
    {
        // The world goes first, while the set-up and the marker groups its entities were made from
        // still exist. The groups are declared after m_world, so without this line they would be
        // destroyed before it.
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        // The placer and the lookup are static and outlive the test. The placers set below capture
        // local vectors by reference, so one left installed would write to dead objects in the
        // next test.
        ModPlayer::SetStartingUnitsPlacer(nullptr);
        ModPlayer::SetMarkerLookup(nullptr);
    }

    // Adds players with consecutive ids from kBase on and returns the first. Call it once per
    // world, since a second call would start again at kBase.
    ModPlayer* AddPlayers(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + static_cast<uint32_t>(i)));
        }
        return P(0);
    }
    // Takes the position in the world's player list, not the id offset: once players have left,
    // P(1) can be the player kBase + 3.
    ModPlayer* P(size_t i) { return dynamic_cast<ModPlayer*>(m_world->GetPlayerAt(i)); }
    // Places a marker entity for an owner. Other tests use the same call for an ordinary unit,
    // where just the owner and the order of creation matter.
    Entity* Marker(uint32_t owner, float x, bool primary = true)
    {
        return m_world->CreateEntity(primary ? m_primary.get() : m_secondary.get(), owner,
                                     Math::Vector3f{x, 0.0f, 0.0f});
    }

    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    std::unique_ptr<PropertyBagGroup> m_primary;
    std::unique_ptr<PropertyBagGroup> m_secondary;
};

// Follows the match start from assignment to placement: AssignPlayers only records which slot
// plays which player, and SimulatePre then removes the players without a slot, finds the start
// positions and places the units.
TEST_F(ModPlayerTest, SixMarkedPositionsTwoPlayersTheOthersLeaveBeforeTheFirstStep)
{
    AddPlayers(6);
    for (uint32_t i = 0; i < 6; ++i)
    {
        // Marker i stands at x = 10 * i, so a position read back later names the player it came
        // from.
        Marker(kBase + i, static_cast<float>(i) * 10.0f);
    }
    Marker(kBase, 99.0f, false);  // not a primary marker
    m_setup.SetSlotCount(2);
    m_setup.SetSlotComputer(0);
    m_setup.SetSlotComputer(1);
    m_setup.SetSlotIndex(1, 4);
    // The record holds two entries after this, while the world keeps its six players until
    // SimulatePre.
    ASSERT_TRUE(m_setup.AssignPlayers(*m_world));
    const auto& map = m_setup.GetRecord().playerMap;
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].simID, kBase);      // first group of three, requested slot 0
    EXPECT_EQ(map[1].simID, kBase + 3);  // second group, slot 4 - 4
    std::vector<Math::Vector3f> placedAt;
    // The placer has to be installed before SimulatePre, which calls it for the starting units.
    // Returning true reports the units as placed.
    ModPlayer::SetStartingUnitsPlacer(
        [&](ModPlayer&, Entity& marker, const std::string*, Math::Vector3f&)
        {
            placedAt.push_back(marker.GetPosition());
            return true;
        });

    m_world->SimulatePre(true);
    ASSERT_EQ(m_world->GetPlayerCount(), 2u);
    EXPECT_EQ(P(0)->GetID(), kBase);
    EXPECT_EQ(P(1)->GetID(), kBase + 3);
    EXPECT_TRUE(P(1)->HasStartingPosition());
    // The second player left in the world is kBase + 3, whose marker was created with i = 3, hence
    // 30.
    EXPECT_EQ(P(1)->GetStartingPosition().x, 30.0f);
    // Of the seven markers, those of the four removed players are never passed to the placer. The
    // marker at 99 is not primary but still gets units, which gives 2 + 1 = 3.
    EXPECT_EQ(placedAt.size(), 3u) << "both markers of player 0 and the one of player 3";
    EXPECT_EQ(P(0)->GetResources().requisition, 300.0f) << "the sample race's start";
    EXPECT_EQ(P(0)->GetAIBonusLevel(), 0);
}

// Goes through the start in three stages on one player: the choice of the position, the built-in
// placement with no placer installed, and the hero with a placer that records its calls.
TEST_F(ModPlayerTest, StartPositionsAndStartingUnits)
{
    ModPlayer* player = AddPlayers(1);
    Entity* first = Marker(kBase, 5.0f);
    Marker(kBase, 7.0f);
    {
        TraceCapture trace;
        // Two primary markers are no failure: one warning is traced and the marker created first
        // is taken, here x = 5 and not 7.
        player->FindStartingPosition();
        EXPECT_EQ(trace.Count("MOD -- More than one starting position for player '1000'!"), 1u);
    }
    EXPECT_EQ(player->GetStartingPosition().x, first->GetPosition().x);

    // The markers' own placement: markers that name no units place nothing and trace nothing;
    // the markers still go.
    {
        TraceCapture trace;
        player->SpawnStartingUnits();
        EXPECT_EQ(trace.Count("MOD -- couldn't place starting squad for player"), 0u);
        // Spawning uses the markers up even though they place nothing, so each later stage has to
        // create its own.
        EXPECT_EQ(m_world->GetEntityCount(), 0u);
    }
    // The hero goes to the first marker only.
    Marker(kBase, 1.0f);
    Marker(kBase, 2.0f);
    m_setup.SetSlotCount(1);
    // Hero index 0 selects warlord, the first name in the race's hero list.
    m_setup.SetSlotHeroIndex(0, 0);
    // An entry holds the slot, the player's id and the team; InitFromGameSetup needs it to find
    // the slot that belongs to this player.
    m_setup.SetPlayerMap({{0, kBase, 0}});
    // This uses up the markers at 1 and 2. The placer is installed only afterwards, so the calls
    // it records belong to the two markers created below.
    player->InitFromGameSetup();
    std::vector<const std::string*> heroes;
    ModPlayer::SetStartingUnitsPlacer(
        [&](ModPlayer&, Entity&, const std::string* hero, Math::Vector3f& heroPosition)
        {
            heroes.push_back(hero);
            // The placer reports the hero's place through this reference, and that is what makes
            // HasHeroSpawnPosition true at the end.
            heroPosition = Math::Vector3f{4.0f, 0.0f, 4.0f};
            return true;
        });
    Marker(kBase, 3.0f);
    Marker(kBase, 4.0f);
    player->SpawnStartingUnits();
    ASSERT_EQ(heroes.size(), 2u);
    ASSERT_NE(heroes[0], nullptr);
    EXPECT_EQ(*heroes[0], "warlord");
    // The second marker gets a null hero name, which tells the placer to place no hero there.
    EXPECT_EQ(heroes[1], nullptr);
    EXPECT_TRUE(player->HasHeroSpawnPosition());
}

// Covers the ways SetRace can end: a known race, the same race with the state kept, the fallback
// to race 0, no race at all, and the campaign table.
TEST_F(ModPlayerTest, RaceGivesItsStartingResources)
{
    AddPlayers(3);
    P(0)->SetRace(5, false);
    EXPECT_EQ(P(0)->GetResources().requisition, 150.0f);
    EXPECT_EQ(P(0)->GetBasePopulationCap().personnel, 20);
    P(0)->SetRace(5, true);  // keeping the state adds nothing
    EXPECT_EQ(P(0)->GetResources().requisition, 150.0f);
    {
        TraceCapture trace;
        // No race has the id 255, so the player gets race 0 and with it that race's 300
        // requisition, after one warning.
        P(1)->SetRace(255, false);
        EXPECT_EQ(trace.Count("Warning: Improper race id specified - defaulting to different "
                              "race.  PlayerID (1001)"),
                  1u);
    }
    EXPECT_EQ(P(1)->GetRaceID(), 0);
    EXPECT_EQ(P(1)->GetResources().requisition, 300.0f);

    // An improper id without a race of id 0: no race, no resources, no crash.
    ModSetup bare;
    // This set-up knows just race 5, so the fallback to race 0 finds nothing either.
    AddRace(bare, 5, "vesk", 150.0f);
    ModSetup::SetInstance(&bare);
    {
        TraceCapture trace;
        P(2)->SetRace(255, false);
        EXPECT_EQ(trace.Count("has no race resources"), 1u);
    }
    EXPECT_EQ(P(2)->GetRaceBlueprint(), nullptr);
    EXPECT_FALSE(P(2)->HasResourceTable());
    EXPECT_EQ(P(2)->GetResources().requisition, 0.0f);
    // bare is a local object, so the fixture's set-up has to be the instance again before bare
    // goes out of scope.
    ModSetup::SetInstance(&m_setup);

    m_setup.SetGameType(2);  // a campaign reads the campaign table
    // The player still has 0 requisition from the failed attempt, so exactly 1 proves that the
    // campaign start was used and not the 300 of the mp table.
    P(2)->SetRace(0, false);
    EXPECT_EQ(P(2)->GetResources().requisition, 1.0f);
}

// The race's blueprint group, which the match rules give the simulation: none for a race
// without a blueprint or an unknown player.
TEST_F(ModPlayerTest, TheRaceGroupIsTheRacesBlueprintForTheMatchRules)
{
    testsupport::BlueprintFolder folder;
    // Both the file name and race_id agree with the set-up's race 5, vesk. The database then knows
    // the group as racebps\vesk: lower case, with a backslash and without the extension.
    folder.Write("RaceBPs/vesk.attr", "race_bag = { race_id = 5 }\n");
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroup* vesk = PropertyBagGroupManager::Instance()->GetGroup("racebps\\vesk");
    ASSERT_NE(vesk, nullptr);
    AddPlayers(2);
    P(0)->SetRace(5, false);
    P(1)->SetRace(0, false);
    EXPECT_EQ(P(0)->GetRaceGroup(), vesk);
    EXPECT_EQ(ModMatchRules::Instance().GetPlayerRace(P(0)->GetID()), vesk);
    EXPECT_EQ(P(1)->GetRaceGroup(), nullptr) << "no blueprint of the race ordovar";
    EXPECT_EQ(ModMatchRules::Instance().GetPlayerRace(kBase + 50), nullptr);
}

// Players 0, 1 and 3 form one team and player 2 the other. The heir has to be a living human of
// the same team, and the three kills below change who is left to qualify.
TEST_F(ModPlayerTest, KilledPlayersUnitsGoToAHumanTeamMateOnly)
{
    AddPlayers(4);
    m_setup.SetSlotCount(4);
    m_setup.SetSlotComputer(1);
    m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 0}, {2, kBase + 2, 1}, {3, kBase + 3, 0}});
    // The teams are taken from the player map, so this has to follow SetPlayerMap and come before
    // FindHeir is asked.
    m_world->GetAlliance().UpdateGameTeams(m_setup, false);
    Entity* unit = Marker(kBase, 1.0f);
    // The computer ally (1001) is skipped; 1003, the human team mate, inherits.
    EXPECT_EQ(P(0)->FindHeir(), P(3));
    {
        TraceCapture trace;
        P(0)->KillPlayer(1);
        // The world has not taken a step yet, so the trace names frame 0.
        EXPECT_EQ(trace.Count("has been killed (frame 0)"), 1u);
    }
    EXPECT_TRUE(P(0)->IsKilled());
    EXPECT_EQ(unit->GetOwnerID(), kBase + 3);

    // No human heir: a player whose only ally is a computer keeps its units; nothing is left
    // on the team to carry on the match.
    Entity* lone = Marker(kBase + 3, 2.0f);
    // Player 0 is already killed, player 1 is a computer and player 2 is on the other team, so
    // nobody can inherit.
    EXPECT_EQ(P(3)->FindHeir(), nullptr);
    P(3)->KillPlayer(1);
    EXPECT_EQ(lone->GetOwnerID(), kBase + 3);
    // Kill type 2 never hands over.
    Entity* other = Marker(kBase + 2, 3.0f);
    P(2)->KillPlayer(2);
    EXPECT_EQ(other->GetOwnerID(), kBase + 2);
}

// The heir takes the squads and then the entities from the last that joined the killed player
// (a unit passed to it later comes first, whatever its id); under the survival mode only the
// entities in no squad pass, in the order they joined.
TEST_F(ModPlayerTest, AnHeirTakesTheSquadsThenTheEntitiesFromTheLastThatJoined)
{
    // Attached to the heir, this notes the order in which squads arrive, which the final list of
    // squads alone would not prove.
    struct Joins : IModPlayerObserver
    {
        std::vector<uint32_t> squads;
        void OnSquadOwnerChanged(ModPlayer&, Squad& squad) override
        {
            squads.push_back(squad.GetID());
        }
    };
    AddPlayers(4);
    m_setup.SetSlotCount(4);
    m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, 0}, {2, kBase + 2, 1}, {3, kBase + 3, 0}});
    m_world->GetAlliance().UpdateGameTeams(m_setup, false);
    // No slot is a computer's here, so the first team mate, player 1, is the heir.
    ASSERT_EQ(P(0)->FindHeir(), P(1));
    Squad* early = m_world->CreateSquad(nullptr, kBase + 2);
    Squad* own = m_world->CreateSquad(nullptr, kBase);
    // early was created before own but joins player 0 after it. The list therefore reads own,
    // early, and it is this order of joining that the handover follows.
    m_world->ChangeSquadOwner(*early, kBase);
    Entity* passed = Marker(kBase + 2, 1.0f);
    Entity* unit = Marker(kBase, 2.0f);
    m_world->ChangeEntityOwner(*passed, kBase);
    ASSERT_EQ(P(0)->GetSquads(), (std::vector<uint32_t>{own->GetID(), early->GetID()}));
    ASSERT_EQ(P(0)->GetEntities(), (std::vector<uint32_t>{unit->GetID(), passed->GetID()}));
    // Attached after the set-up of the units, so the changes of owner above are not recorded.
    Joins joins;
    P(1)->AddObserver(&joins);
    P(0)->KillPlayer(1);
    P(1)->RemoveObserver(&joins);
    // Player 0 holds own, early; starting from the last that joined, early passes first and own
    // second. The entities follow the same rule: unit, passed becomes passed, unit.
    EXPECT_EQ(joins.squads, (std::vector<uint32_t>{early->GetID(), own->GetID()}));
    EXPECT_EQ(P(1)->GetSquads(), (std::vector<uint32_t>{early->GetID(), own->GetID()}));
    EXPECT_EQ(P(1)->GetEntities(), (std::vector<uint32_t>{passed->GetID(), unit->GetID()}));
    EXPECT_TRUE(P(0)->GetSquads().empty());
    EXPECT_TRUE(P(0)->GetEntities().empty());
    EXPECT_EQ(own->GetOwnerID(), kBase + 1);

    // Survival: the squad and its member stay; the loose units pass in the order they joined.
    m_setup.SetSurvivalModeActive(true);
    Squad* squad = m_world->CreateSquad(nullptr, kBase + 1);
    Entity* member = Marker(kBase + 1, 3.0f);
    // Membership in a squad is what keeps this entity from passing under the survival mode.
    squad->AddEntity(*member);
    // Player 0 was killed above and no longer counts, so the next team mate is player 3.
    ASSERT_EQ(P(1)->FindHeir(), P(3));
    P(1)->KillPlayer(1);
    // Player 1 held passed, unit, member. The member is left out and the other two keep their
    // order, whereas the normal handover would have reversed them.
    EXPECT_EQ(P(3)->GetEntities(), (std::vector<uint32_t>{passed->GetID(), unit->GetID()}));
    EXPECT_EQ(P(1)->GetEntities(), std::vector<uint32_t>{member->GetID()});
    // The two inherited squads and the new one all stay with the killed player.
    EXPECT_EQ(P(1)->GetSquads().size(), 3u);
    EXPECT_EQ(squad->GetOwnerID(), kBase + 1);
    m_setup.SetSurvivalModeActive(false);
}

// A finished squad is announced to its owner's observers through the world's rules, without
// changing hands; a squad without owner is announced to nobody.
TEST_F(ModPlayerTest, AFinishedSquadIsAnnouncedToItsOwnersObservers)
{
    // Records both callbacks, so a squad announced as added can be told from one that changed
    // hands.
    struct Arrivals : IModPlayerObserver
    {
        std::vector<uint32_t> squads;
        void OnSquadAdded(ModPlayer&, Squad& squad) override { squads.push_back(squad.GetID()); }
        void OnSquadOwnerChanged(ModPlayer&, Squad&) override { ++ownerChanges; }
        int ownerChanges = 0;
    };
    AddPlayers(2);
    Arrivals first;
    Arrivals second;
    P(0)->AddObserver(&first);
    P(1)->AddObserver(&second);
    Squad* squad = m_world->CreateSquad(nullptr, kBase);
    Squad* unowned = m_world->CreateSquad(nullptr, Player::InvalidID);
    // Taken after both squads exist, so changes of owner told while they were created do not count
    // against NotifySquadAdded.
    const int changesBefore = first.ownerChanges;
    ModMatchRules::Instance().NotifySquadAdded(*squad);
    ModMatchRules::Instance().NotifySquadAdded(*unowned);
    // The observers are locals and the players live on until TearDown, so they are removed before
    // they go out of scope.
    P(0)->RemoveObserver(&first);
    P(1)->RemoveObserver(&second);
    EXPECT_EQ(first.squads, std::vector<uint32_t>{squad->GetID()});
    EXPECT_TRUE(second.squads.empty());
    EXPECT_EQ(first.ownerChanges, changesBefore);
    EXPECT_EQ(P(0)->GetSquads(), std::vector<uint32_t>{squad->GetID()});
}

// The end of a player is told once to its observers (OnPlayerCode) and to the rules: game
// event 70 with the kill type, or 71 once a concession has a winner. The match ends for kill
// types other than 0 and 3 when no human team mate carries on (kill type 2 hands nothing over,
// so a team mate does not count), never under the survival mode.
TEST_F(ModPlayerTest, AKilledPlayerIsAnnouncedAndWithoutAnHeirEndsTheMatch)
{
    // Listens to the rules' events and observes the player at once, so one object shows that both
    // were told by the same kill.
    struct Heard : GameEventSys::Listener, IModPlayerObserver
    {
        void OnGameEvent(const GameEventSys::Event& event) override
        {
            // The code decides the event's class, so the cast below is valid only after this
            // check.
            if (event.code == GameEventSys::GE_PlayerKilled)
            {
                killTypes.push_back(static_cast<const PlayerKilledGameEvent&>(event).killType);
            }
            conceded += event.code == ModPlayer::kPlayerConcededEvent ? 1 : 0;
        }
        void OnPlayerCode(ModPlayer&) override { ++coded; }
        std::vector<int32_t> killTypes;
        int conceded = 0;
        int coded = 0;
    };
    struct Case
    {
        const char* name;
        int32_t killType;
        bool teamMate;
        bool survival;
        bool concession;
        bool gameOver;
    };
    // Each row changes one circumstance against the first. In the third the team mate does not
    // stop the end of the match, since kill type 2 hands nothing over.
    const Case cases[] = {
        {"lost alone", 1, false, false, false, true},
        {"lost beside a human team mate", 1, true, false, false, false},
        {"team lost beside a team mate", 2, true, false, false, true},
        {"out of sync", 3, false, false, false, false},
        {"no seat taken", 0, false, false, false, false},
        {"lost alone in survival", 1, false, true, false, false},
        {"lost after a concession", 1, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        // The old world is destroyed before the next is built; the assignment alone would
        // construct the new one while the old one still exists.
        m_world.reset();
        m_world = std::make_unique<ModWorld>();
        AddPlayers(2);
        m_setup.SetSlotCount(2);
        m_setup.SetPlayerMap({{0, kBase, 0}, {1, kBase + 1, c.teamMate ? 0 : 1}});
        m_setup.SetSurvivalModeActive(c.survival);
        m_world->GetAlliance().UpdateGameTeams(m_setup, false);
        // The winning slot has to be known before the kill, because KillPlayer chooses the event
        // to send by it.
        if (c.concession)
        {
            m_world->SetConcessionWinningPlayerSlot(1);
        }
        GameEventSys events;
        GameEventSys::SetInstance(&events);
        Heard heard;
        events.AddListener(&heard);
        P(0)->AddObserver(&heard);
        P(0)->KillPlayer(c.killType);
        P(0)->RemoveObserver(&heard);
        // events lives for one pass of the loop, so the instance is cleared before it is
        // destroyed.
        GameEventSys::SetInstance(nullptr);
        EXPECT_EQ(heard.coded, 1) << c.name;
        // A concession replaces the killed event and does not add to it, so no kill type is heard
        // in that case.
        EXPECT_EQ(heard.killTypes,
                  c.concession ? std::vector<int32_t>{} : std::vector<int32_t>{c.killType})
            << c.name;
        EXPECT_EQ(heard.conceded, c.concession ? 1 : 0) << c.name;
        EXPECT_EQ(m_world->IsGameOver(), c.gameOver) << c.name;
    }
    m_setup.SetSurvivalModeActive(false);
}

// An availability of 3 is the default and is not stored: reading an unknown entry gives 3, and
// setting 3 removes the entry.
TEST_F(ModPlayerTest, Availabilities)
{
    ModPlayer* player = AddPlayers(1);
    PropertyBagGroup a("sbps\\a", "a", 1, 7);
    PropertyBagGroup b("sbps\\b", "b", 1, 8);
    EXPECT_EQ(player->GetBlueprintAvailability(&a), 3);
    player->SetBlueprintAvailability(&a, 1);
    player->SetBlueprintAvailability(&b, 0);
    // Setting the same blueprint again replaces its value, so the count stays 2.
    player->SetBlueprintAvailability(&a, 2);
    EXPECT_EQ(player->GetBlueprintAvailability(&a), 2);
    EXPECT_EQ(player->GetBlueprintAvailabilityCount(), 2u);
    player->SetBlueprintAvailability(&a, 3);  // 3 removes
    EXPECT_EQ(player->GetBlueprintAvailabilityCount(), 1u);
    EXPECT_EQ(player->GetBlueprintAvailability(&a), 3);

    struct Case
    {
        int32_t code;
        bool accepted;
    };
    // The codes 0 to 99 are accepted and both neighbours, 100 and -1, are refused with a trace. A
    // refused code stores nothing and reads back as the default 3.
    for (const Case& c : {Case{0, true}, Case{99, true}, Case{100, false}, Case{-1, false}})
    {
        TraceCapture trace;
        EXPECT_EQ(player->SetCommandAvailability(c.code, 1), c.accepted) << c.code;
        EXPECT_EQ(trace.Count("Player_SetCommandAvailability: Invalid command argument"),
                  c.accepted ? 0u : 1u);
        EXPECT_EQ(player->GetCommandAvailability(c.code), c.accepted ? 1 : 3);
    }
    player->SetMenuAvailability(4, 0);
    EXPECT_EQ(player->GetMenuAvailability(4), 0);
    // One call clears commands, menus and blueprints alike, so each of the three is checked
    // afterwards.
    player->ClearAvailabilities();
    EXPECT_EQ(player->GetMenuAvailability(4), 3);
    EXPECT_EQ(player->GetCommandAvailability(0), 3);
    EXPECT_EQ(player->GetBlueprintAvailabilityCount(), 0u);
}

// Prohibitions are counted for each player and each value of the second argument, so 7 can be
// forbidden while 8 stays allowed. The rules reach the count through the world's player.
TEST_F(ModPlayerTest, RetreatProhibitionsCountAndTheRulesAskThePlayer)
{
    ModPlayer* player = AddPlayers(1);
    const ModMatchRules& rules = ModMatchRules::Instance();
    EXPECT_TRUE(rules.IsRetreatAllowed(kBase, 7));
    rules.DisableRetreat(kBase, 7);
    rules.DisableRetreat(kBase, 7);
    EXPECT_FALSE(player->IsRetreatAllowed(7));
    EXPECT_TRUE(player->IsRetreatAllowed(8));
    rules.EnableRetreat(kBase, 7);
    EXPECT_FALSE(rules.IsRetreatAllowed(kBase, 7)) << "two prohibitions need two allowances";
    rules.EnableRetreat(kBase, 7);
    // This is one allowance more than there were prohibitions, and retreat is still simply
    // allowed.
    rules.EnableRetreat(kBase, 7);
    EXPECT_TRUE(rules.IsRetreatAllowed(kBase, 7));
    rules.DisableRetreat(kBase + 9, 7);  // no such player: nothing
    // An unknown player reads as allowed, and the prohibition made for it just before left no
    // mark.
    EXPECT_TRUE(rules.IsRetreatAllowed(kBase + 9, 7));
}

// Players 0 and 1 share a team, player 2 is alone on another, and player 3 is on the neutral team.
TEST_F(ModPlayerTest, AnAreaIsRevealedForTheWholeGameTeamAndTakenBack)
{
    AddPlayers(4);
    ModAlliance& alliance = m_world->GetAlliance();
    alliance.SetPlayerTeam(P(0), 1);
    alliance.SetPlayerTeam(P(1), 1);
    alliance.SetPlayerTeam(P(2), 2);
    alliance.SetPlayerTeam(P(3), ModAlliance::TEAM_NEUTRAL);
    const ModMatchRules& rules = ModMatchRules::Instance();
    EXPECT_TRUE(rules.HasFogOfWarView(kBase));
    EXPECT_FALSE(rules.HasFogOfWarView(kBase + 9));
    rules.RevealAreaForTeam(kBase, 10.0f, 20.0f, 5.0f, -1, PlayerFOW::kChannelSight);
    // The neutral team is no game team: revealing for its player adds no area, not even to the
    // player itself.
    rules.RevealAreaForTeam(kBase + 3, 10.0f, 20.0f, 5.0f, -1, PlayerFOW::kChannelSight);
    const std::vector<size_t> counts = {
        P(0)->GetFOW().GetRevealAreas().size(), P(1)->GetFOW().GetRevealAreas().size(),
        P(2)->GetFOW().GetRevealAreas().size(), P(3)->GetFOW().GetRevealAreas().size()};
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 0, 0})) << "the team; the neutral team none";
    rules.UnrevealAreaForTeam(kBase + 1, 10.0f, 20.0f, 5.0f, PlayerFOW::kChannelSight);
    // Taking back does not remove the record: it is still at index 0, with its expiry set to 0.
    EXPECT_EQ(P(0)->GetFOW().GetRevealAreas()[0].expiry, 0) << "taken back by a team mate";
    EXPECT_EQ(P(1)->GetFOW().GetRevealAreas()[0].expiry, 0);
}

// Zones are kept as pairs of an ability and a marker, and a null ability applies to all. The test
// is made in x and z, with different rules for the edge of a rectangle and of a circle.
TEST_F(ModPlayerTest, LockoutZones)
{
    ModPlayer* player = AddPlayers(1);
    PropertyBagGroup ability("abilities\\smoke", "smoke", 3, 9);
    PropertyBagGroup other("abilities\\heal", "heal", 3, 10);
    ModLockoutMarker rect;
    rect.id = 1;
    rect.kind = ModLockoutMarker::Rectangle;
    rect.position = {10.0f, 0.0f, 10.0f};
    // The rectangle reaches from 8 to 12 in x and from 9 to 11 in z.
    rect.halfWidth = 2.0f;
    rect.halfLength = 1.0f;
    ModLockoutMarker circle;
    circle.id = 2;
    circle.kind = ModLockoutMarker::Circle;
    circle.position = {-10.0f, 0.0f, 0.0f};
    circle.radius = 3.0f;
    player->AddLockoutZone(&ability, rect);
    player->AddLockoutZone(&ability, rect);  // equal pair: once
    player->AddLockoutZone(nullptr, circle);
    EXPECT_EQ(player->GetLockoutZoneCount(), 2u);

    struct Case
    {
        const PropertyBagGroup* ability;
        Math::Vector3f at;
        bool inside;
    };
    // Reaching x = 12 and z = 11 exactly is inside the rectangle, and 12.01 is 2.01 from the
    // centre, past the half width of 2. The circle needs a distance below its radius, so 2.9 is
    // inside and 3.0 is not.
    const Case cases[] = {
        {&ability, {12.0f, 0.0f, 11.0f}, true},    // the rectangle's corner, inclusive
        {&ability, {12.01f, 0.0f, 10.0f}, false},  // just outside
        {&other, {10.0f, 0.0f, 10.0f}, false},     // another ability's zone
        {&other, {-10.0f, 0.0f, 2.9f}, true},      // the any-ability circle
        {&other, {-10.0f, 0.0f, 3.0f}, false},     // the circle's edge is outside
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(player->IsInLockoutZone(c.ability, c.at), c.inside) << c.at.x << "," << c.at.z;
    }
    // Removal names the ability and the marker's id. The circle stays, but its centre is more than
    // 22 away from the point checked next, so it cannot hide a failed removal.
    player->RemoveLockoutZone(&ability, 1);
    EXPECT_FALSE(player->IsInLockoutZone(&ability, {10.0f, 0.0f, 10.0f}));
}
}  // namespace
