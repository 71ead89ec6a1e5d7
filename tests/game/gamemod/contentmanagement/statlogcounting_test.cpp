// The match statistics' counting rules over a small world of the sample content: one event or
// observer call per row against the counters it changes, the derived scores, the start and the
// per-step samples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "support/sampleblueprints.h"

namespace
{
// The fixture adds the players in the order host, enemy, mate, and the log keeps that order: the
// accessor test finds kEnemy at index 1.
constexpr uint32_t kHost = Player::Base_PlayerID;
constexpr uint32_t kEnemy = Player::Base_PlayerID + 1;
constexpr uint32_t kMate = Player::Base_PlayerID + 2;

// Without AFL2_SOURCE_DIR the path is relative, so the tests then find the sample content only
// when run from the directory that holds data/.
std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// The host and its teammate on team 0, the enemy on team 1.
class StatLogCounting : public ::testing::Test
{
protected:
    // The blueprints are loaded before this body runs, because their member comes first. The
    // creators are registered before the world exists, and the world has its factories before a
    // test can call Spawn or MakeSquad.
    StatLogCounting()
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        world = std::make_unique<ModWorld>();
        world->SetEntityFactory(&entities);
        world->SetSquadFactory(&squads);
        world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        for (const uint32_t id : {kHost, kEnemy, kMate})
        {
            world->AddPlayer(std::make_unique<ModPlayer>(id));
            // Host and mate share team 0, which the teammate row of the event table depends on; a
            // kill between host and enemy crosses teams and counts.
            world->GetAlliance().SetPlayerTeam(static_cast<ModPlayer*>(world->GetPlayerFromID(id)),
                                               id == kEnemy ? 1 : 0);
        }
        // The log is never handed the setup. A test that calls setup.SetGameType changes what the
        // log finds through this instance.
        ModSetup::SetInstance(&setup);
    }
    // Order matters: the log observes the world's players, so it lets go of them before the world
    // is destroyed. The instance pointer is cleared because setup dies with the fixture, and the
    // creators go last, once no entity is left.
    ~StatLogCounting() override
    {
        log.Detach();
        world.reset();
        ModSetup::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }

    // Creates the entity for the owner, sets its alive flag by hand and then places it at x. The
    // blueprint path must name a group in the sample content.
    Entity* Spawn(const char* blueprint, uint32_t owner, float x = 0.0f)
    {
        const Math::Vector3f at{x, 0.0f, 10.0f};
        Entity* entity = world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
        entity->SetEntityFlag(Entity::EF_Alive);
        world->SpawnEntity(*entity, at);
        return entity;
    }
    // Builds a squad whose members share its owner and stand one unit apart, at x = 0, 1, 2 and so
    // on.
    Squad* MakeSquad(const char* squadBlueprint, const char* entityBlueprint, uint32_t owner,
                     int count)
    {
        Squad* squad = world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup(squadBlueprint), owner);
        for (int i = 0; i < count; ++i)
        {
            squad->AddEntity(*Spawn(entityBlueprint, owner, static_cast<float>(i)));
        }
        return squad;
    }
    // The default of three members is the base of most expected numbers here: a host with one line
    // at the start has 3 entities and 1 infantry squad.
    Squad* MakeLine(uint32_t owner, int count = 3)
    {
        return MakeSquad("sbps\\vendrake\\ember_line", "ebps\\vendrake\\ember_rifleman", owner,
                         count);
    }
    // Hands the event straight to the fixture's own log. The scope is a named local so that it
    // lasts until OnGameEvent has returned.
    void Send(const GameEventSys::Event& event)
    {
        const GameEventSys::SimulationScope simulation;
        log.OnGameEvent(event);
    }
    // Reports a death and does nothing else: the victim stays in the world and in its squad's
    // member list. The log therefore judges a squad that still lists the victim, and the pointers
    // and member ids a test holds stay usable after a kill. A null killer is sent as entity 0 and
    // InvalidID.
    void Kill(const Entity& victim, const Entity* killer)
    {
        Send(EntityKilledGameEvent(world->GetPlayerFromID(victim.GetOwnerID()), victim.GetID(),
                                   killer != nullptr ? killer->GetID() : 0,
                                   killer != nullptr ? killer->GetOwnerID() : Player::InvalidID,
                                   1.0f));
    }
    // Dereferences the lookup unchecked, so call it after log.Start and with the id of a player in
    // the world.
    PlayerStatsEntry& Entry(uint32_t id) { return *log.FindPlayerEntry(id); }
    // Gives the saved form of the whole log as bytes, so a test can show that an event left all
    // saved state alone without naming each counter.
    std::vector<uint8_t> Saved() const
    {
        fs::RamStream stream;
        stream.Open(256);
        {
            // The inner block ends the writer's life before the buffer and its length are read, so
            // nothing the writer does on closing is missed.
            fs::Chunky writer(stream);
            log.Save(writer);
        }
        return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
    }

    // Declaration order carries meaning: blueprints come first and so outlive everything built
    // from them, and both factories outlive the world that points to them.
    testsupport::SampleBlueprints blueprints{SampleData(), true};
    EntityFactoryImp entities;
    SquadFactoryImp squads;
    std::unique_ptr<ModWorld> world;
    ModSetup setup;
    // A log of the fixture's own, separate from the one inside the StatLogging singleton that the
    // last test uses.
    StatLoggingInternal log;
};

// A fresh start counts what every player owns as produced and built; the entry of a new player
// starts at hero level 1 and a combat score of 20.
TEST_F(StatLogCounting, AFreshStartCountsWhatThePlayersOwn)
{
    // Stops here if the sample content is absent, since the counts below would otherwise fail for
    // an unrelated reason.
    ASSERT_TRUE(blueprints.IsLoaded());
    MakeLine(kHost);
    Spawn("ebps\\vendrake\\drill_yard", kHost);
    // The line and the yard exist before the start, so they are counted by going through what the
    // host owns and not through events.
    log.Start(*world, true);
    ASSERT_EQ(log.players.size(), 3u);
    EXPECT_EQ(log.state, StatLoggingInternal::SL_Recording);
    // The end kind is 1 while the match runs; the game-over test sees it become 2.
    EXPECT_EQ(log.endKind, 1);
    const PlayerStatsEntry& host = Entry(kHost);
    EXPECT_EQ(host.outcome, 0);
    // The three riflemen; the drill yard is left out here and appears in the structure counters
    // below.
    EXPECT_EQ(host.entitiesProduced, 3);
    EXPECT_EQ(host.squadsProduced, 1);
    EXPECT_EQ(host.infantrySquadsProduced, 1);
    // Costs come from the sample blueprints, so they are compared with zero and not with a figure
    // that a content change would break.
    EXPECT_GT(host.productionCost.requisition, 0.0f);
    EXPECT_EQ(host.combatEntities, 3);
    EXPECT_EQ(host.infantrySquads, 1);
    EXPECT_EQ(host.structuresOwned, 1);
    EXPECT_EQ(host.structuresBuilt, 1);
    EXPECT_GT(host.constructionCost.requisition, 0.0f);
    // Unit records count squads and not members: one line of three riflemen gives one record with
    // alive 1 and produced 1.
    ASSERT_EQ(host.units.size(), 1u);
    EXPECT_EQ(host.units[0].alive, 1);
    EXPECT_EQ(host.units[0].produced, 1);
    // The enemy owns nothing, so its entry shows the bare starting values. The 20 is (0 + 1) x 20
    // with no hero killed, and the other scores add 0 to the total.
    const PlayerStatsEntry& enemy = Entry(kEnemy);
    EXPECT_EQ(enemy.heroLevel, 1);
    EXPECT_EQ(enemy.combatScore, 20);
    EXPECT_EQ(enemy.totalScore, 20);
    // Later arrivals reach the log as the player's observer.
    static_cast<ModPlayer*>(world->GetPlayerFromID(kHost))->NotifySquadAdded(*MakeLine(kHost, 2));
    // 3 riflemen from the start and 2 from the new line.
    EXPECT_EQ(Entry(kHost).combatEntities, 5);
    EXPECT_EQ(Entry(kHost).peakInfantrySquads, 2);
    EXPECT_EQ(Entry(kHost).entitiesProduced, 3);  // produced only through production events
}

// One event per row; `check` reads the counters it changes.
TEST_F(StatLogCounting, EventsChangeTheirCounters)
{
    // Everything made here exists before the start and is part of the starting counts. `lone` has
    // a single member so that one kill can finish a squad, while `enemyLine` keeps two after its
    // first loss.
    Squad* hostLine = MakeLine(kHost);
    Squad* lone = MakeLine(kEnemy, 1);
    Squad* enemyLine = MakeLine(kEnemy);
    Squad* mateLine = MakeLine(kMate);
    // The hero is spawned without a squad, so knocking it out cannot add to the enemy's squads
    // lost.
    Entity* warden = Spawn("ebps\\vendrake\\warden_of_the_ford", kEnemy);
    log.Start(*world, true);
    const Entity* hostRifle = world->GetEntityFromID(hostLine->GetMemberIDs()[0]);
    const Entity* mateRifle = world->GetEntityFromID(mateLine->GetMemberIDs()[0]);

    // `act` sends the events and `check` runs right after it. Both capture the test's locals by
    // reference.
    struct Row
    {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    // The rows share one log and run in order, so a check sees what earlier rows left behind.
    // Moving, adding or removing a row changes later numbers, for example the blueprint uses,
    // which go from 1 at the construction to 2 at the upgrade.
    const Row rows[] = {
        {"a teammate's kill is logged and changes no counter",
         [&]
         {
             // Killer and victim are both on team 0. The saved bytes stay equal although log.kills
             // grows by one, so the list of kills is not part of what Save writes.
             const std::vector<uint8_t> before = Saved();
             Kill(*world->GetEntityFromID(hostLine->GetMemberIDs()[1]), mateRifle);
             EXPECT_EQ(Saved(), before);
         },
         [&] { EXPECT_EQ(log.kills.size(), 1u); }},
        {"a knocked-out hero counts lost for its owner and killed for the killer",
         [&]
         {
             // The knock-out alone is what counts here; no killed event is sent for the hero.
             Send(EntityGameEvent(GameEventSys::GE_EntityUnconscious,
                                  world->GetPlayerFromID(kEnemy), warden->GetID(),
                                  hostRifle->GetID()));
         },
         [&]
         {
             EXPECT_EQ(Entry(kEnemy).heroesLost, 1);
             EXPECT_EQ(Entry(kHost).heroesKilled, 1);
             EXPECT_EQ(Entry(kHost).kills, 1);
             EXPECT_EQ(Entry(kHost).combatScore, 40);   // (1 + 1) x 20
             // One hero lost costs 8 points of the starting 20.
             EXPECT_EQ(Entry(kEnemy).combatScore, 12);  // 20 - 8
             EXPECT_GT(Entry(kHost).killCost.requisition, 0.0f);
             ASSERT_EQ(Entry(kHost).units.size(), 1u);
             EXPECT_EQ(Entry(kHost).units[0].infantryKills, 1);  // a hero counts as infantry
         }},
        {"losing one member of a larger squad adds no squad lost",
         [&] { Kill(*world->GetEntityFromID(enemyLine->GetMemberIDs()[0]), hostRifle); },
         [&]
         {
             EXPECT_EQ(Entry(kEnemy).squadsLost, 0);
             // Still 1 after the hero was lost too: a hero raises heroesLost and the killer's
             // per-unit infantry kills, but neither infantryLost nor infantryKilled.
             EXPECT_EQ(Entry(kEnemy).infantryLost, 1);
             EXPECT_EQ(Entry(kHost).infantryKilled, 1);
         }},
        {"losing a squad's last member adds one squad lost",
         [&] { Kill(*world->GetEntityFromID(lone->GetMemberIDs()[0]), hostRifle); },
         [&] { EXPECT_EQ(Entry(kEnemy).squadsLost, 1); }},
        {"a wave before any host hero loss raises both waves",
         [&] { Send(SurvivalWaveGameEvent(3)); },
         [&]
         {
             // The event names no player; the wave goes to the host's and the enemy's entry alike.
             // The flawless wave depends on each entry's own hero losses.
             EXPECT_EQ(Entry(kHost).bastionWave, 3);
             EXPECT_EQ(Entry(kHost).bastionFlawlessWave, 3);
             EXPECT_EQ(Entry(kEnemy).bastionWave, 3);
             EXPECT_EQ(Entry(kEnemy).bastionFlawlessWave, 0);  // lost its hero already
         }},
        {"after the first hero loss only the wave rises",
         [&]
         {
             // Raised by hand in place of another knock-out, which would also change the kill
             // counters that later checks read.
             ++Entry(kHost).heroesLost;
             Send(SurvivalWaveGameEvent(4));
         },
         [&]
         {
             EXPECT_EQ(Entry(kHost).bastionWave, 4);
             EXPECT_EQ(Entry(kHost).bastionFlawlessWave, 3);
             // Each of the two waves opened a record, and the second wave closed the first one's.
             ASSERT_EQ(log.activeRecords.size(), 2u);
             EXPECT_FALSE(log.activeRecords[0].active);
             EXPECT_TRUE(log.activeRecords[1].active);
         }},
        {"a score of 2^32 beats 2^32 - 1",
         [&]
         {
             // The larger score is sent in the middle, so the last event shows that the best is
             // kept and not the latest. 2^32 has a low word of 0 and would lose to 2^32 - 1 if the
             // low words alone were compared.
             Send(SurvivalScoreGameEvent(4294967295));
             Send(SurvivalScoreGameEvent(4294967296));
             Send(SurvivalScoreGameEvent(4294967295));
         },
         [&] { EXPECT_EQ(Entry(kMate).bastionScore, 4294967296); }},
        {"points change by kind",
         [&]
         {
             // Kind 0 twice gives the two points seized. Of kinds 3 and 1 just one counts as a
             // loss, and the other changes neither counter.
             for (const int32_t kind : {0, 0, 3, 1})
             {
                 Send(StrategicPointGameEvent(GameEventSys::GE_StrategicPointChanged,
                                              world->GetPlayerFromID(kMate), kind, 0, 0, 1.0f));
             }
         },
         [&]
         {
             EXPECT_EQ(Entry(kMate).pointsSeized, 2);
             EXPECT_EQ(Entry(kMate).pointsLost, 1);
             EXPECT_EQ(Entry(kMate).territoryScore, 18);  // 2 x 10 - 2
         }},
        {"a cheat", [&] { Send(GameEventSys::Event(GameEventSys::GE_PlayerCheat, nullptr)); },
         [&] { EXPECT_TRUE(log.cheatsUsed); }},
        {"a produced squad counts with its members and is logged",
         [&]
         {
             // The squad is built while the arguments are evaluated, so it exists in the world
             // when the log looks up its id.
             Send(ObjectsGameEvent(GameEventSys::GE_BuildSquadComplete,
                                   world->GetPlayerFromID(kMate), 0, MakeLine(kMate, 2)->GetID()));
         },
         [&]
         {
             EXPECT_EQ(Entry(kMate).squadsProduced, 2);  // one at the start, this one
             // 3 from the line at the start and 2 from this one; the event brings in the squad's
             // members as well as the squad.
             EXPECT_EQ(Entry(kMate).entitiesProduced, 5);
             EXPECT_EQ(Entry(kMate).infantrySquadsProduced, 2);
             ASSERT_FALSE(log.events.empty());
             EXPECT_EQ(log.events.back().playerId, kMate);
             EXPECT_NE(log.events.back().squadId, 0u);
         }},
        {"a completed construction is built and used",
         [&]
         {
             const Entity* yard = Spawn("ebps\\vendrake\\drill_yard", kMate);
             Send(ConstructionGameEvent(GameEventSys::GE_ConstructionComplete,
                                        world->GetPlayerFromID(kMate), yard->GetID(), 0, 1.0f));
         },
         [&]
         {
             EXPECT_EQ(Entry(kMate).structuresBuilt, 1);
             EXPECT_EQ(Entry(kMate).structuresOwned, 1);
             // The yard is the first entry, so neither the start nor the squad produced in the row
             // before recorded a blueprint use.
             ASSERT_EQ(Entry(kMate).blueprintUses.size(), 1u);
             EXPECT_EQ(Entry(kMate).blueprintUses[0].uses, 1);
         }},
        {"a player's upgrade",
         [&]
         {
             const Player* mate = world->GetPlayerFromID(kMate);
             // The owner pointer holds the player itself, which makes this the player's upgrade
             // and not that of a squad or an entity.
             Send(UpgradeGameEvent(GameEventSys::GE_UpgradeComplete, mate, ConstOwnerPointer(mate),
                                   PropertyBagGroupManager::Instance()->GetGroup(
                                       "upgrade\\vendrake\\tempered_plates")));
         },
         [&]
         {
             EXPECT_EQ(Entry(kMate).playerUpgrades, 1);
             EXPECT_GT(Entry(kMate).playerUpgradeCost.requisition, 0.0f);
             // The yard and this upgrade, one entry per blueprint.
             EXPECT_EQ(Entry(kMate).blueprintUses.size(), 2u);
             // No squad took part, so the logged event has squad id 0; the produced squad's event
             // above has a real id.
             EXPECT_EQ(log.events.back().squadId, 0u);
         }},
        {"a hero squad's level",
         [&]
         {
             // The level goes from its starting 1 to 4. The higher level 9 is then sent for a
             // squad of riflemen, so taking the largest level of any squad would fail here.
             Squad* heroes = MakeSquad("sbps\\vendrake\\ford_warden",
                                       "ebps\\vendrake\\warden_of_the_ford", kMate, 1);
             Send(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, world->GetPlayerFromID(kMate),
                                    heroes->GetID(), 0.0f, 4));
             Send(LevelingGameEvent(GameEventSys::GE_SquadLevelUp, world->GetPlayerFromID(kMate),
                                    mateLine->GetID(), 0.0f, 9));  // no hero: no change
         },
         [&] { EXPECT_EQ(Entry(kMate).heroLevel, 4); }},
    };
    // The trace names the row in each failure message, which the shared lambdas alone would not
    // show.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.act();
        row.check();
    }

    // Stopped by the session: game events no longer count.
    log.Stop();
    // An enemy killed by the host would have counted before the stop. The 3 kills are the hero,
    // one member of the enemy line and the lone rifleman.
    Kill(*world->GetEntityFromID(enemyLine->GetMemberIDs()[1]), hostRifle);
    EXPECT_EQ(Entry(kHost).kills, 3);
}

// Works on bare entries with no world or log: each case sets some counters, computes the scores
// and compares all four and their sum.
TEST(StatLogScores, DerivedScoresAreNeverBelowZero)
{
    struct Case
    {
        const char* what;
        std::function<void(PlayerStatsEntry&)> set;
        int32_t combat, economy, resource, territory;
    };
    const Case cases[] = {
        {"a new entry", [](PlayerStatsEntry&) {}, 20, 0, 0, 0},
        {"losses above kills and production",
         [](PlayerStatsEntry& e)
         {
             // Losses of 5000 against production of 100 would push the economy score far below
             // zero; it stays at 0, and the combat score keeps its 20.
             e.lossCost = {5000.0f, 1000.0f, 0.0f, 0.0f};
             e.productionCost = {100.0f, 0.0f, 0.0f, 0.0f};
         },
         20, 0, 0, 0},
        {"kills and production",
         [](PlayerStatsEntry& e)
         {
             // Kill cost feeds the economy score: combat stays at 20 here and would rise only with
             // heroes killed.
             e.killCost = {1000.0f, 100.0f, 0.0f, 0.0f};        // (10 + 1000) x 0.02 = 20.2
             e.productionCost = {1000.0f, 200.0f, 0.0f, 0.0f};  // (10 + 1000) x 0.01 = 10.1
         },
         20, 45, 0, 0},
        {"many heroes lost", [](PlayerStatsEntry& e) { e.heroesLost = 9; }, 0, 0, 0, 0},
        {"generators and gathering",
         [](PlayerStatsEntry& e)
         {
             // The gathered resources give 6 of the expected 22, which leaves 16 for the
             // generators gained and lost.
             e.generatorsGained = 3;
             e.generatorsLost = 1;
             e.resourcesGathered = {175.0f, 99.0f, 0.0f, 0.0f};  // 3 + 3
         },
         20, 0, 22, 0},
        {"points lost only", [](PlayerStatsEntry& e) { e.pointsLost = 4; }, 20, 0, 0, 0},
        {"team value", [](PlayerStatsEntry& e) { e.teamValue = 7; }, 20, 0, 0, 3},
    };
    for (const Case& c : cases)
    {
        // A new entry per case, so no counter carries over into the next.
        PlayerStatsEntry entry;
        c.set(entry);
        entry.ComputeScores();
        EXPECT_EQ(entry.combatScore, c.combat) << c.what;
        EXPECT_EQ(entry.economyScore, c.economy) << c.what;
        EXPECT_EQ(entry.resourceScore, c.resource) << c.what;
        EXPECT_EQ(entry.territoryScore, c.territory) << c.what;
        EXPECT_EQ(entry.totalScore, c.combat + c.economy + c.resource + c.territory) << c.what;
    }
    // Compares the high words first, as signed numbers: 0 against 1 here, so the second wins
    // although its low word is 0.
    EXPECT_EQ(LargerBastionScore(4294967295, 4294967296), 4294967296);
    // Both low words are 0xFFFFFFFF, so the high words decide, -1 against 0.
    EXPECT_EQ(LargerBastionScore(-1, 4294967295), 4294967295);  // high word -1 loses
}

// Resource samples on the sampling interval, never in a campaign; the elapsed seconds follow
// the world's tick.
TEST_F(StatLogCounting, ResourceSamplesOutsideCampaignsOnly)
{
    // Game type and the samples expected from four updates. Types 2 and 8 store none; types 0 and
    // 32 store two, so an update alone does not make a sample.
    const struct
    {
        int32_t gameType;
        size_t samples;
    } kCases[] = {{0, 2}, {2, 0}, {8, 0}, {32, 2}};
    for (const auto& c : kCases)
    {
        setup.SetGameType(c.gameType);
        // Each case has its own log on the shared world, so samples cannot add up across game
        // types.
        StatLoggingInternal fresh;
        fresh.Start(*world, true);
        for (const uint32_t tick : {0u, 150u, 200u, 399u})
        {
            // The tick goes back to 0 with each new case, which works because the log is new as
            // well.
            world->SetTick(tick);
            fresh.Update(*world);
        }
        EXPECT_EQ(fresh.FindPlayerEntry(kHost)->samples.size(), c.samples) << c.gameType;
        // Ten ticks make a second and the rest is dropped: 399 / 10 = 39.
        EXPECT_EQ(fresh.elapsedSeconds, 39) << c.gameType;
        // Takes the log off the players before it goes out of scope; the world and its players
        // live on into the next case.
        fresh.Detach();
    }
}

// Game over: the end kind, the local player's outcome, the log leaves its players.
TEST_F(StatLogCounting, GameOverSetsTheEndAndDetaches)
{
    setup.SetGameType(2);  // a campaign: every playing entry is eliminated
    log.Start(*world, true);
    world->SetTick(500);
    log.OnGameOver(*world);
    EXPECT_EQ(log.state, StatLoggingInternal::SL_GameOver);
    EXPECT_EQ(log.endKind, 2);  // nobody won
    EXPECT_EQ(Entry(kHost).outcome, 2);
    MakeLine(kHost);
    // The host owned nothing at the start, so a count above 0 could come only from the line made
    // after the end. The entry itself can still be read after the game is over.
    EXPECT_EQ(Entry(kHost).combatEntities, 0);  // no longer observing
}
}  // namespace

namespace
{
// What the scripts, the HUD and the post-game screens read through StatLogging.
TEST_F(StatLogCounting, TheAccessorsReadTheEntries)
{
    // One instance serves the whole process, so it is reset before use and again at the end. The
    // fixture's destructor detaches its own log and not this one.
    StatLogging& logging = StatLogging::Instance();
    logging.Reset();
    Squad* hostLine = MakeLine(kHost);
    Squad* lone = MakeLine(kEnemy, 1);
    logging.StartMatchStatistics(*world, true);
    // Fetched after the start and valid until the Reset at the end, so the state is checked before
    // that.
    StatLoggingInternal& internal = *logging.GetInternal();
    const Entity* rifle = world->GetEntityFromID(hostLine->GetMemberIDs()[0]);
    {
        const GameEventSys::SimulationScope simulation;
        // Sent directly and not through Send, which would reach the fixture's log instead of the
        // singleton's.
        internal.OnGameEvent(EntityKilledGameEvent(
            world->GetPlayerFromID(kEnemy), lone->GetMemberIDs()[0], rifle->GetID(), kHost, 1.0f));
    }
    world->SetTick(125);
    // The accessors read what the log last stored, so the new tick shows only after an update: 125
    // ticks give 12 seconds.
    logging.UpdateMatchStatistics(*world);

    EXPECT_EQ(logging.GetPlayerCount(), 3);
    EXPECT_EQ(logging.GetPlayerIDAt(1), kEnemy);
    // An index past the last player gives 0 and not an error.
    EXPECT_EQ(logging.GetPlayerIDAt(3), 0u);
    EXPECT_EQ(logging.GetTotalDuration(), 12);
    EXPECT_EQ(logging.GetKillsTotal(kHost), 1);
    EXPECT_EQ(logging.GetSoldiersKilled(kHost), 1);
    EXPECT_EQ(logging.GetInfantryLost(kEnemy), 1);
    EXPECT_EQ(logging.GetTotalSquadsLost(kEnemy), 1);
    EXPECT_EQ(logging.GetVehiclesKilled(kHost), 0);
    EXPECT_EQ(logging.GetKillsTotal(9999), 0);  // no such player
    // Unit kills are looked up by the squad's blueprint id, not by the rifleman's.
    const uint32_t line = hostLine->GetBlueprint()->GetID();
    EXPECT_EQ(logging.GetUnitTotalKills(kHost, line), 1);
    EXPECT_EQ(logging.GetUnitSoldierKills(kHost, line), 1);
    EXPECT_EQ(logging.GetUnitTotalKills(kHost, 99999), 0);  // names no squad blueprint
    EXPECT_EQ(logging.CountHumanPlayers(), 3);
    // The name ends in the duration, 12 seconds padded to five digits.
    EXPECT_EQ(logging.DumpFramesToDisk("statsdump"), "GameStats-statsdump-00012");

    // Outcome and the result reported for it. The mapping is no plain shift: 0 gives 6, 7 stays 7,
    // and 4 and 8 share result 3.
    const std::pair<int32_t, int32_t> results[] = {{0, 6}, {1, 0}, {2, 1}, {3, 2}, {4, 3},
                                                   {5, 4}, {6, 5}, {7, 7}, {8, 3}};
    for (const auto& [outcome, result] : results)
    {
        // Written straight into the entry, so each outcome can be tried without ending a match.
        internal.FindPlayerEntry(kMate)->outcome = outcome;
        EXPECT_EQ(logging.GetPlayerResult(kMate), result) << outcome;
    }
    logging.StopMatchStatistics();
    EXPECT_EQ(internal.state, StatLoggingInternal::SL_Stopped);
    logging.Reset();
    // Stopping kept the statistics; the reset drops them, and the elapsed time then reads 0.
    EXPECT_FALSE(logging.HasMatchStatistics());
    EXPECT_EQ(logging.GetElapsedSeconds(), 0);
}
}  // namespace
