// The computer player's threat map over a small world of our own: how far a source reaches,
// the quarter updates and the swap, which players count as enemies, deaths and their killers,
// the danger zone, hits per player, the military points' target values and dice, and the host
// registry's limit.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aitargetchoice.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/ai/aithreatqueries.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "support/aiskirmish.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
constexpr uint32_t kHost = Player::Base_PlayerID;
constexpr uint32_t kOther = kHost + 1;
constexpr uint32_t kThird = kHost + 2;
constexpr float kWorldSize = 256.0f;

std::vector<std::string> g_traces;
void CollectTrace(const char* text)
{
    g_traces.emplace_back(text);
}

struct NoCommands : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

// The centre of cell (column, row) of a 256-unit world.
Math::Vector3f CellCentre(uint32_t column, uint32_t row)
{
    return {static_cast<float>(column) * 8.0f + 4.0f - kWorldSize * 0.5f, 0.0f,
            static_cast<float>(row) * 8.0f + 4.0f - kWorldSize * 0.5f};
}

AIClassRating Durability(float value)
{
    AIClassRating rating;
    rating.durability[0] = value;
    rating.members = 1;
    return rating;
}

class ThreatWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_unit_class = { \"line\", \"hq\" }\n");
        folder.Write("EBPs/soldier.attr", "type_ext = {}\n");
        folder.Write("EBPs/barracks.attr", "spawner_ext = {}\n");
        folder.Write("EBPs/flag.attr", "strategic_point_ext = { is_victory_point = true }\n");
        folder.Write("EBPs/altar.attr",
                     "control_override_ext = {}\naction_apply_ext = {}\n"
                     "ability_ext = { abilities = { \"ability\\awaken\" } }\n");
        folder.Write("Ability/awaken.attr", "ability_bag = {}\n");
        folder.Write("SBPs/band.attr", "squad_ui_ext = {}\n");
        folder.Write("EBPs/hq.attr",
                     "type_ext = { unit_type_list = { \"hq\" } }\n"
                     "health_ext = { hitpoints = 100 }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        folder.Load();
        ScriptingLibraries::Register();
        scripts.Write("Simulation/AI/default.ai", "-- thinks nothing\n");
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "threatmaptest", scripts.Path(), 0));
        g_traces.clear();
        SetAITraceHandler(&CollectTrace);
        world.GetCollisionSystem().SetPlayArea(kWorldSize, kWorldSize);
        for (uint32_t id : {kHost, kOther, kThird})
        {
            AddPlayer(id);
        }
    }
    void TearDown() override
    {
        hosts.clear();
        SetAITraceHandler(nullptr);
        fs::FilePath::RemoveAlias("DATA");
        FamilyManager::Destroy();
    }

    void AddPlayer(uint32_t id)
    {
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(id)));
        Place("ebps\\soldier", id, {0.0f, 0.0f, 0.0f});
    }
    void SetTeam(uint32_t id, int32_t team)
    {
        world.GetAlliance().SetPlayerTeam(world.GetPlayerFromID(id), team);
    }
    AIPlayer& StartHost(uint32_t id)
    {
        hosts.push_back(std::make_unique<AIPlayer>());
        hosts.back()->Init(&commands, static_cast<int32_t>(id), GameAI::kDefaultScript);
        return *hosts.back();
    }

    Entity* Place(const char* blueprint, uint32_t owner, const Math::Vector3f& at)
    {
        Entity* entity =
            world.CreateEntity(PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
        EXPECT_NE(entity, nullptr) << blueprint;
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, at);
        return entity;
    }
    // A squad of one soldier at the position.
    Squad* MakeSquad(uint32_t owner, const Math::Vector3f& at)
    {
        Squad* squad = world.CreateSquad(nullptr, owner);
        squad->AddEntity(*Place("ebps\\soldier", owner, at));
        return squad;
    }
    AIStatsSquad* StatsOf(const AIPlayer& host, const Squad& squad)
    {
        const AIPlayerStats* stats =
            host.GetSharedStatistics()->FindPlayerStats(squad.GetOwnerID());
        return stats != nullptr ? stats->GetSquads().FindById(squad.GetID()) : nullptr;
    }

    testsupport::BlueprintFolder folder;
    testsupport::TempFolder scripts;
    ModWorld world;
    NoCommands commands;
    std::vector<std::unique_ptr<AIPlayer>> hosts;
};

// A source counts in full on its own point, falls off with the squared distance and counts
// with 90 % at the edge of its reach; one cell farther it adds nothing.
TEST(AIThreatMapTest, ASourceFallsOffToNinetyPercentAtItsReach)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(AIThreatMap::kFallOff), 0x3DCCCCD0u);
    AIThreatMap map(nullptr, kWorldSize, kWorldSize, 0);
    ASSERT_EQ(map.GetColumns(), 32u);
    AIThreatMap::Source source;
    source.position = CellCentre(16, 16);
    source.reach = 12.0f;       // the nearest point of cell 18 lies 12 away
    source.discRadius = 40.0f;  // the disc is not what stops it
    source.side = AIThreatMap::SIDE_Enemy;
    source.rating = Durability(100.0f);
    map.AddSource(source);
    struct Case
    {
        uint32_t column;
        float factor;
    };
    const Case cases[] = {
        {16, 1.0f},
        {17, 1.0f - (16.0f / 144.0f) * AIThreatMap::kFallOff},
        {15, 1.0f - (16.0f / 144.0f) * AIThreatMap::kFallOff},
        {18, 1.0f - AIThreatMap::kFallOff},
        {19, 0.0f},
        {13, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.column);
        const AIThreatMap::RatingCell& cell = map.GetWriteCell(c.column, 16);
        EXPECT_EQ(cell.enemy.durability[0], 100.0f * c.factor);
        EXPECT_EQ(cell.enemyThreat, cell.enemy.GetStrength());
        EXPECT_EQ(cell.ally.durability[0], 0.0f);
        EXPECT_EQ(cell.clearOfEnemies, 0) << "inside the disc: not clear of enemies";
    }
    EXPECT_EQ(map.GetWriteCell(16, 25).clearOfEnemies, 1) << "outside the disc";
    EXPECT_EQ(AIThreatMap::FallOff(1.0f, 0.0f), 0.0f) << "no reach: nothing beyond the point";
}

// The disc's rows: single-cell spans are skipped, edges are cut to the grid.
TEST(AIThreatMapTest, TheDiscKeepsToTheGrid)
{
    struct Case
    {
        int32_t column, row, cells;
        uint32_t columns, rows;
        int32_t cellsCovered;
    };
    const Case cases[] = {
        {5, 5, 1, 10, 10, 3},          // the centre row only: the rows at +-1 are single cells
        {5, 5, 2, 10, 10, 5 + 5 + 5},  // rows +-2 are single cells
        {0, 0, 2, 10, 10, 3 + 3},      // cut at the corner; row +2 is a single cell
        {5, 5, 500, 10, 10, 100},      // capped at 127 cells, cut to the whole grid
    };
    for (const Case& c : cases)
    {
        int32_t covered = 0;
        AIThreatMap::ForEachDiscSpan(c.column, c.row, c.cells, c.columns, c.rows,
                                     [&](int32_t, int32_t, int32_t count) { covered += count; });
        EXPECT_EQ(covered, c.cellsCovered) << c.column << "," << c.row << " n " << c.cells;
    }
}

// The host writes one quarter of the squads per update (id modulo 4 the phase) into the write
// grid; readers see them only after the fourth update's swap, and the new write grid is empty.
TEST_F(ThreatWorldTest, AQuarterUpdateThenTheSwap)
{
    SetTeam(kHost, 0);
    SetTeam(kOther, 1);
    AIPlayer& host = StartHost(kHost);
    AIThreatMap& map = *host.GetThreatMap();
    std::vector<Squad*> squads;
    for (uint32_t i = 0; i < 8; ++i)
    {
        squads.push_back(MakeSquad(kOther, CellCentre(2 + 3 * i, 5)));
    }
    host.GetSharedStatistics()->Update(true);
    for (Squad* squad : squads)
    {
        ASSERT_NE(StatsOf(host, *squad), nullptr);
        StatsOf(host, *squad)->GetKillCredit().durability[0] = 10.0f;
    }
    for (uint32_t phase = 0; phase < 4; ++phase)
    {
        ASSERT_EQ(map.GetPhase(), phase);
        map.Update(phase);
        for (uint32_t i = 0; i < squads.size(); ++i)
        {
            const bool written = squads[i]->GetID() % 4 <= phase;
            EXPECT_EQ(map.GetWriteCell(2 + 3 * i, 5).enemy.durability[0], written ? 10.0f : 0.0f)
                << "phase " << phase << " squad " << squads[i]->GetID();
            EXPECT_EQ(map.GetEnemyThreat(CellCentre(2 + 3 * i, 5)), 0.0f) << "not yet read";
        }
        map.AdvancePhase();
    }
    EXPECT_EQ(map.GetPhase(), 0u);
    for (uint32_t i = 0; i < squads.size(); ++i)
    {
        EXPECT_EQ(map.GetRatingCell(CellCentre(2 + 3 * i, 5)).enemy.durability[0], 10.0f);
        EXPECT_EQ(map.GetWriteCell(2 + 3 * i, 5).enemy.durability[0], 0.0f) << "reset";
    }
    EXPECT_TRUE(map.WasWriteGridReset());
}

// A host without a team sees every player on a team as its enemy; players without a team are
// left out.
TEST_F(ThreatWorldTest, SidesFollowTheTeams)
{
    struct Case
    {
        const char* what;
        int32_t hostTeam;
        int32_t otherTeam;
        int32_t side;  // -1: not written
    };
    const Case cases[] = {
        {"no team: enemy", AIThreatMap::kNoTeam, 0, AIThreatMap::SIDE_Enemy},
        {"no team: another team too", AIThreatMap::kNoTeam, 1, AIThreatMap::SIDE_Enemy},
        {"the host's team: ally", 0, 0, AIThreatMap::SIDE_Ally},
        {"another team: enemy", 0, 1, AIThreatMap::SIDE_Enemy},
        {"a player without a team: left out", 0, AIThreatMap::kNoTeam, -1},
    };
    Squad* squad = MakeSquad(kOther, CellCentre(10, 10));
    AIPlayer& host = StartHost(kHost);
    host.GetSharedStatistics()->Update(true);
    StatsOf(host, *squad)->GetKillCredit().durability[0] = 5.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetTeam(kHost, c.hostTeam);
        SetTeam(kOther, c.otherTeam);
        AIThreatMap map(&host, kWorldSize, kWorldSize, 3);
        map.Update(squad->GetID() % 4);
        const AIThreatMap::RatingCell& cell = map.GetWriteCell(10, 10);
        EXPECT_EQ(cell.ally.durability[0], c.side == AIThreatMap::SIDE_Ally ? 5.0f : 0.0f);
        EXPECT_EQ(cell.enemy.durability[0], c.side == AIThreatMap::SIDE_Enemy ? 5.0f : 0.0f);
    }
}

// A death of one of the host's units marks the cells around it and credits the killer's squad;
// after 25 s the mark stays while the killer stands within 15 units of where it killed.
TEST_F(ThreatWorldTest, ADeathMarkStaysUntilTheKillerMovesAway)
{
    SetTeam(kHost, 0);
    SetTeam(kOther, 1);
    Squad* victims = MakeSquad(kHost, CellCentre(8, 8));
    Squad* killers = MakeSquad(kOther, CellCentre(12, 8));
    AIPlayer& host = StartHost(kHost);
    host.GetSharedStatistics()->Update(true);
    AIThreatMap& map = *host.GetThreatMap();
    const uint32_t victim = victims->GetMemberIDs().front();
    const uint32_t killer = killers->GetMemberIDs().front();
    Entity* killerEntity = world.GetEntityFromID(killer);

    // Ignored: an unknown victim, the enemy's own loss.
    map.OnGameEvent(EntityKilledGameEvent(nullptr, 999999, killer, kOther, 1.0f));
    map.OnGameEvent(EntityKilledGameEvent(nullptr, killer, victim, kHost, 1.0f));
    EXPECT_TRUE(map.GetDeathRecords().empty());

    world.SetTick(0);
    map.OnGameEvent(EntityKilledGameEvent(nullptr, victim, killer, kOther, 1.0f));
    ASSERT_EQ(map.GetDeathRecords().size(), 1u);
    const Math::Vector3f near = CellCentre(10, 8);  // within the 25-unit disc
    EXPECT_EQ(map.GetDetailCell(near).recentDeaths[0], 1.0f);
    EXPECT_EQ(map.GetDetailCell(near).deathWeight, 1.0f);
    EXPECT_EQ(StatsOf(host, *killers)->GetKillCredit().rangedDamage[0], 1.0f);
    EXPECT_EQ(map.GetEnemyRating(near, true).rangedDamage[0], 1.0f) << "deaths count as damage";
    EXPECT_EQ(map.GetEnemyRating(near, false).rangedDamage[0], 0.0f);

    struct Step
    {
        uint32_t tick;
        float killerMoved;
        bool kept;
    };
    const Step steps[] = {
        {200, 30.0f, true},  // 20 s: too early whatever the killer did
        {260, 0.0f, true},   // 26 s, killer where it was
        {260, 14.0f, true},  // 14 units away
        {270, 15.5f, false},
    };
    const Math::Vector3f killedFrom = killerEntity->GetPosition();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.tick);
        world.SetTick(step.tick);
        killerEntity->SetPosition(killedFrom + Math::Vector3f{step.killerMoved, 0.0f, 0.0f});
        map.ExpireDeaths(AIThreatMap::GetGameSeconds());
        EXPECT_EQ(map.GetDeathRecords().size(), step.kept ? 1u : 0u);
        killerEntity->SetPosition(killedFrom);
    }
    EXPECT_EQ(map.GetDetailCell(near).recentDeaths[0], 0.0f);
    EXPECT_EQ(map.GetDetailCell(near).deathWeight, 0.0f);
    EXPECT_EQ(StatsOf(host, *killers)->GetKillCredit().rangedDamage[0], 0.0f) << "credit back";
}

// Only one danger zone at a time; it counts down once per update and then clears.
TEST_F(ThreatWorldTest, ASecondDangerZoneIsIgnored)
{
    AIPlayer& host = StartHost(kHost);
    AIThreatMap& map = *host.GetThreatMap();
    Target first;
    first.SetPosition(CellCentre(5, 5));
    Target second;
    second.SetPosition(CellCentre(20, 20));
    Target none;

    map.OnGameEvent(
        ProjectileGameEvent(GameEventSys::GE_ProjectileLanded, nullptr, 1, none, 3, 10.0f));
    map.OnGameEvent(
        ProjectileGameEvent(GameEventSys::GE_ProjectileLanded, nullptr, 1, first, 0, 10.0f));
    EXPECT_FALSE(map.IsDangerZoneActive()) << "no target, or no duration";

    map.OnGameEvent(
        ProjectileGameEvent(GameEventSys::GE_ProjectileLanded, nullptr, 1, first, 3, 10.0f));
    map.OnGameEvent(CustomUIGameEvent(nullptr, 5, 30, none, second, 50.0f));
    EXPECT_TRUE(map.IsInDangerZone(CellCentre(5, 5)));
    EXPECT_TRUE(map.IsInDangerZone(CellCentre(6, 5)));
    EXPECT_FALSE(map.IsInDangerZone(CellCentre(20, 20))) << "the second zone was ignored";
    for (int update = 0; update < 3; ++update)
    {
        EXPECT_TRUE(map.IsDangerZoneActive()) << update;
        map.Update(map.GetPhase());
        map.AdvancePhase();
    }
    EXPECT_FALSE(map.IsInDangerZone(CellCentre(5, 5)));
    EXPECT_EQ(map.GetDetailCell(CellCentre(5, 5)).inDangerZone, 0) << "cleared";

    // An artillery set-up lasts a tenth of its extra parameter (at least 5) in updates.
    map.OnGameEvent(CustomUIGameEvent(nullptr, 5, 30, none, second, 40.0f));
    for (int update = 0; update < 4; ++update)
    {
        EXPECT_TRUE(map.IsInDangerZone(CellCentre(20, 20))) << update;
        map.Update(map.GetPhase());
    }
    EXPECT_FALSE(map.IsDangerZoneActive());
    map.OnGameEvent(CustomUIGameEvent(nullptr, 3, 30, none, second, 40.0f));
    EXPECT_FALSE(map.IsDangerZoneActive()) << "another kind of action";
}

// Hits are counted per player of the match, beyond eight players too; a player made after the
// map has no entry and is ignored. Damage to the host's own units adds up.
TEST_F(ThreatWorldTest, HitsOfNinePlayersAndOneMadeLater)
{
    for (uint32_t id = kThird + 1; id < kHost + 9; ++id)
    {
        AddPlayer(id);
    }
    AIPlayer& host = StartHost(kHost);
    AIThreatMap& map = *host.GetThreatMap();
    ASSERT_EQ(map.GetPlayerHitsCount(), 9u);
    AddPlayer(kHost + 9);
    const auto firstEntity = [&](size_t index)
    { return static_cast<ModPlayer*>(world.GetPlayerAt(index))->GetEntities().front(); };
    const uint32_t target = firstEntity(0);
    world.SetTick(50);
    for (uint32_t index : {8u, 9u, 8u})
    {
        map.OnGameEvent(EntityAttackedGameEvent(GameEventSys::GE_EntityAttacked, nullptr,
                                                firstEntity(index), target, 2.5f));
    }
    ASSERT_NE(map.GetPlayerHits(8), nullptr);
    EXPECT_EQ(map.GetPlayerHits(8)->hits, 2.0f);
    EXPECT_EQ(map.GetPlayerHits(8)->lastHitTime, 5.0f);
    EXPECT_EQ(map.GetPlayerHits(0)->lastHitTime, -1.0f);
    EXPECT_EQ(map.GetPlayerHits(9), nullptr);
    EXPECT_EQ(map.GetTotalDamageReceived(), 7.5f);
}

// Military points write their target value for the host once, only when it changes; a weight of
// 0 writes nothing.
TEST_F(ThreatWorldTest, MilitaryPointsWriteTheirTargetValueOnce)
{
    SetTeam(kHost, 0);
    SetTeam(kOther, 1);
    Entity* barracks = Place("ebps\\barracks", kOther, CellCentre(10, 10));
    AIPlayer& host = StartHost(kHost);
    host.GetTargetChoice().importance[AIStatsMilitaryPoint::MPK_Spawner] = 0.0f;
    host.GetSharedStatistics()->Update(true);
    AIStatsMilitaryPoint* point =
        host.GetSharedStatistics()->FindPlayerStats(kOther)->GetMilitaryPoints().FindById(
            barracks->GetID());
    ASSERT_NE(point, nullptr);
    AIThreatMap& map = *host.GetThreatMap();
    map.ClearTargetValueChanged();
    const Math::Vector3f near = CellCentre(12, 10);
    const auto value = [&] { return map.GetDetailCell(near).enemyTargetValue; };

    map.Update(0);
    EXPECT_EQ(value(), 0.0f);
    EXPECT_EQ(point->GetWrittenTargetValue(host.GetRegistryIndex()), 0.0f);
    EXPECT_EQ(point->GetWrittenTeam(), 1u) << "the owner's team";

    host.GetTargetChoice().importance[AIStatsMilitaryPoint::MPK_Spawner] = 2.0f;
    map.ClearTargetValueChanged();
    map.Update(1);
    map.Update(2);
    EXPECT_EQ(value(), 2.0f) << "added once";
    EXPECT_TRUE(map.HasTargetValueChanged());
    EXPECT_EQ(map.GetDetailCell(near).allyTargetValue, 0.0f);
    EXPECT_EQ(map.GetCombinedImportance(near), 2.0f);

    barracks->ClearEntityFlag(Entity::EF_Alive);
    point->Update();
    EXPECT_TRUE(point->IsReleased());
    EXPECT_EQ(value(), 0.0f) << "taken out of the map";
    EXPECT_EQ(point->GetWrittenTeam(), AIThreatMap::kNoTeam);
}

// An entity made from a blueprint of another kind of group would stop the program at the first
// bag query; it is no military point, and the content log says so once.
TEST_F(ThreatWorldTest, AnEntityOfASquadBlueprintIsNoMilitaryPoint)
{
    const testsupport::ContentCapture content;
    Entity* odd = Place("sbps\\band", kOther, CellCentre(3, 3));
    ASSERT_EQ(odd->GetBlueprint()->GetType(), BGT_Squad);
    const Player* owner = world.GetPlayerFromID(kOther);
    EXPECT_FALSE(AIStatsMilitaryPoint::IsMilitaryPointOf(odd, owner));
    EXPECT_FALSE(AIStatsMilitaryPoint::IsMilitaryPointOf(odd, owner));
    size_t told = 0;
    for (const std::string& line : content.Lines())
    {
        told += line.find("no military point") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(told, 1u);
}

// The dice of every computer player are drawn anew every 600 ticks while the point is valid.
TEST_F(ThreatWorldTest, DiceAreRedrawnEvery600TicksWhileValid)
{
    AIPlayer& first = StartHost(kHost);
    AIPlayer& second = StartHost(kOther);
    Entity* barracks = Place("ebps\\barracks", kThird, CellCentre(3, 3));
    world.SetTick(0);
    AIStatsMilitaryPoint point(*barracks, world.GetPlayerFromID(kThird));
    EXPECT_EQ(point.GetDiceRoll(first.GetRegistryIndex()), 0.0f) << "no roll before 600 ticks";
    struct Step
    {
        uint32_t tick;
        bool valid;
        bool redrawn;
    };
    const Step steps[] = {
        {599, true, false}, {600, true, true},    {1199, true, false},
        {1200, true, true}, {1800, false, false},
    };
    float before[2] = {0.0f, 0.0f};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.tick);
        world.SetTick(step.tick);
        if (!step.valid)
        {
            barracks->ClearEntityFlag(Entity::EF_Alive);
        }
        point.Update();
        const float now[2] = {point.GetDiceRoll(first.GetRegistryIndex()),
                              point.GetDiceRoll(second.GetRegistryIndex())};
        EXPECT_EQ(point.GetLastRollTick() == step.tick, step.redrawn);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_GE(now[i], 0.0f);
            EXPECT_LE(now[i], 1.0f);
            if (!step.redrawn)
            {
                EXPECT_EQ(now[i], before[i]) << i;
            }
            before[i] = now[i];
        }
    }
    EXPECT_NE(point.GetDiceRoll(first.GetRegistryIndex()),
              point.GetDiceRoll(second.GetRegistryIndex()))
        << "each host's own generator";
    EXPECT_EQ(point.GetDiceRoll(AIStatsMilitaryPoint::kMaxAIPlayers), 0.0f);
}

// A station runs eight computer players; a ninth is refused with a trace and never thinks.
TEST_F(ThreatWorldTest, ANinthHostIsRefused)
{
    for (uint32_t id = kThird + 1; id < kHost + 9; ++id)
    {
        AddPlayer(id);
    }
    for (uint32_t id = kHost; id < kHost + 9; ++id)
    {
        StartHost(id);
    }
    EXPECT_EQ(AIPlayer::GetRegisteredHosts().size(), 8u);
    AIPlayer& ninth = *hosts.back();
    EXPECT_FALSE(ninth.IsEnabled());
    EXPECT_GE(ninth.GetRegistryIndex(), AIStatsMilitaryPoint::kMaxAIPlayers);
    EXPECT_EQ(ninth.GetSharedStatistics(), nullptr);
    ASSERT_FALSE(g_traces.empty());
    EXPECT_NE(g_traces.back().find("refused"), std::string::npos) << g_traces.back();
    for (size_t i = 0; i + 1 < hosts.size(); ++i)
    {
        EXPECT_TRUE(hosts[i]->IsEnabled()) << i;
    }
}

AIClassRating Fighter(float durability)
{
    AIClassRating rating = Durability(durability);
    rating.rangedDamage.fill(1.0f);
    return rating;
}

// The read grid of the map with an enemy of `durability` standing at each position.
void ShowEnemies(AIThreatMap& map, const std::vector<Math::Vector3f>& positions, float durability)
{
    for (const Math::Vector3f& position : positions)
    {
        AIThreatMap::Source source;
        source.position = position;
        source.side = AIThreatMap::SIDE_Enemy;
        source.rating = Fighter(durability);
        map.AddSource(source);
    }
    map.SwapGrids();
}

// The clump scan scores the enemies' military points and squads of cells at or above the
// minimum threat; a point without health scores nothing without importance, a squad still
// scores by the cell's target values and deaths; nothing is scanned for a host that cannot see.
TEST_F(ThreatWorldTest, TheClumpScanScoresEnemyPointsAndSquads)
{
    SetTeam(kHost, 0);
    SetTeam(kOther, 1);
    SetTeam(kThird, 0);
    const Math::Vector3f pointAt = CellCentre(10, 10);
    const Math::Vector3f squadAt = CellCentre(11, 10);
    Place("ebps\\barracks", kOther, pointAt);
    MakeSquad(kOther, squadAt);
    AIPlayer& host = StartHost(kHost);
    host.GetTargetChoice().importance[AIStatsMilitaryPoint::MPK_Spawner] = 2.0f;
    host.GetSharedStatistics()->Update(true);
    AIThreatMap& map = *host.GetThreatMap();
    map.Update(0);  // the barracks' target value around it
    ShowEnemies(map, {pointAt, squadAt}, 10.0f);
    const float value = map.GetCombinedThreat(pointAt);
    ASSERT_EQ(value, 10.0f);
    ASSERT_EQ(map.GetDetailCell(squadAt).enemyTargetValue, 2.0f);

    // The list: the enemy's points (its first soldier, the barracks, the squad's soldier),
    // then its squad. The first soldier's cell holds no threat.
    struct Case
    {
        const char* what;
        float threatWeighting, importanceWeighting, minThreat;
        std::vector<float> scores;
        const Math::Vector3f* best;  // null: left unwritten
    };
    const Case cases[] = {
        {"at the minimum", 1.0f, 1.0f, 10.0f, {12.0f, 12.0f, 12.0f}, &pointAt},
        {"just below it", 1.0f, 1.0f, std::nextafter(10.0f, 11.0f), {}, nullptr},
        {"no importance", 1.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 2.0f}, &squadAt},
        {"nothing positive", 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr},
    };
    const Math::Vector3f unwritten{-1.0f, -1.0f, -1.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AIPlayer::ClumpScanSettings settings;
        settings.threatWeighting = c.threatWeighting;
        settings.importanceWeighting = c.importanceWeighting;
        settings.minThreat = c.minThreat;
        AIClumpList clumps;
        Math::Vector3f best = unwritten;
        EXPECT_EQ(ScanThreatClumps(host, settings, &clumps, &best), !c.scores.empty());
        std::vector<float> scores;
        for (const AIPlayer::Clump& clump : clumps)
        {
            scores.push_back(clump.score);
        }
        EXPECT_EQ(scores, c.scores);
        EXPECT_EQ(best, c.best != nullptr ? *c.best : unwritten);
        EXPECT_EQ(ScanThreatClumps(host, settings, nullptr, &best), c.best != nullptr);
    }

    AIPlayer& blind = StartHost(kHost + 7);  // a host of no player of the world
    AIPlayer::ClumpScanSettings seen;
    AIClumpList clumps;
    EXPECT_FALSE(ScanThreatClumps(blind, seen, &clumps, nullptr));
    EXPECT_TRUE(clumps.empty());
}

// The longest time over the target's armour types; a type the squad cannot damage is never.
TEST(AITargetChoiceTest, KillTime)
{
    struct Case
    {
        const char* what;
        AIClassRating::Vector durability;
        AIClassRating::Vector damage;
        float time;
    };
    const Case cases[] = {
        {"no durability", {}, {1.0f}, 0.0f},
        {"one type", {10.0f}, {2.0f}, 5.0f},
        {"the longest", {10.0f, 30.0f}, {2.0f, 3.0f}, 10.0f},
        {"damage where nothing stands", {10.0f, 0.0f}, {2.0f, 9.0f}, 5.0f},
        {"a type without damage", {10.0f, 0.0f, 5.0f}, {2.0f, 9.0f, 0.0f}, kAIKillTimeNever},
    };
    for (const Case& c : cases)
    {
        AIClassRating squad;
        squad.rangedDamage = c.damage;
        AIClassRating target;
        target.durability = c.durability;
        EXPECT_EQ(GetAIKillTime(squad, target), c.time) << c.what;
    }
}

// The scripts' window on the threat map and the clumps.
TEST_F(ThreatWorldTest, ScriptThreatAndClumpFunctions)
{
    AIPlayer& host = StartHost(kHost);
    Velloc& state = *host.GetState();
    const auto error = [&](const std::string& text)
    { return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError(); };
    const auto eval = [&](const std::string& expression)
    {
        EXPECT_EQ(error("result = " + expression), "") << expression;
        double value = -1.0;
        EXPECT_TRUE(state.GetNumber("result", value)) << expression;
        return value;
    };
    ASSERT_EQ(error("ai = AIPlayer_GetLocal(" + std::to_string(kHost) + ")"), "");
    AIThreatMap& map = *host.GetThreatMap();
    ShowEnemies(map, {CellCentre(16, 16)}, 10.0f);
    struct Case
    {
        const char* expression;
        double value;
    };
    const Case cases[] = {
        {"AIPlayer_EnemyThreatAtPos(ai, {x = 4, y = 0, z = 4})", 10.0},
        {"AIPlayer_AllyThreatAtPos(ai, {x = 4, y = 0, z = 4})", 0.0},
        {"AIPlayer_SumThreatAtPos(ai, {x = 4, y = 0, z = 4})", 10.0},
        {"AIPlayer_TotalDamageReceived(ai)", 0.0},
        {"AIPlayer_IsFireConePosition(ai, {x = 4, y = 0, z = 4}) and 1 or 0", 0.0},
        {"AIPlayer_CanSee(ai, {x = 100, y = 0, z = 100}) and 1 or 0", 1.0},  // no fog of war
        {"AIPlayer_GetClumpPosition(ai, 0).x", -10000.0},
        {"AIPlayer_GetBestPosClumpIdx(ai, {x = 0, y = 0, z = 0}, 50)", -1.0},
        {"AIPlayer_GetBestArtilleryPosition(ai, {}) == nil and 1 or 0", 1.0},
        {"AIPlayer_GetBestArtilleryPosition(ai, {must_be_seen = false}) == nil and 1 or 0", 1.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(eval(c.expression), c.value) << c.expression;
    }
    EXPECT_EQ(map.GetRatingCell(CellCentre(16, 16)).combinedDirty, 0) << "worked out once";

    ASSERT_EQ(error("AIPlayer_SetClumpScanData(ai, {clump_scan_ticks = 7.9, threat_weighting = 3,"
                    " must_be_seen = false})"),
              "");
    const AIPlayer::ClumpScanSettings& settings = host.GetClumpScanSettings();
    EXPECT_EQ(settings.periodTurns, 7);
    EXPECT_EQ(settings.threatWeighting, 3.0f);
    EXPECT_EQ(settings.importanceWeighting, 1.0f) << "the functions' default";
    EXPECT_FALSE(settings.mustBeSeen);
    ASSERT_EQ(error("AIPlayer_SetClumpScanData(ai, {})"), "");
    EXPECT_EQ(settings.periodTurns, 7) << "kept without a period";
    EXPECT_NE(error("AIPlayer_SetClumpScanData(ai, {min_threat = 0/0})"), "") << "NaN refused";
}

// A bound variable whose closure lost its field is a script error, not the program's end.
TEST_F(ThreatWorldTest, ABrokenBoundVariableIsAScriptError)
{
    AIPlayer& host = StartHost(kHost);
    lua_State* lua = host.GetState()->GetState();
    lua_getfield(lua, LUA_REGISTRYINDEX, "AI.boundVariables");
    ASSERT_TRUE(lua_istable(lua, -1));
    lua_getfield(lua, -1, "misc_taskAP");
    ASSERT_TRUE(lua_istable(lua, -1));
    for (int slot : {1, 2})
    {
        lua_rawgeti(lua, -1, slot);
        lua_CFunction function = lua_tocfunction(lua, -1);
        lua_pop(lua, 1);
        ASSERT_NE(function, nullptr);
        lua_pushcfunction(lua, function);  // the same function without its field
        lua_rawseti(lua, -2, slot);
    }
    lua_pop(lua, 2);
    for (const char* text : {"x = misc_taskAP", "misc_taskAP = 3"})
    {
        EXPECT_FALSE(host.GetState()->RunString(text, false)) << text;
        EXPECT_NE(host.GetState()->GetLastError().find("Invalid LuaBinding Var stack"),
                  std::string::npos)
            << host.GetState()->GetLastError();
    }
    EXPECT_EQ(host.GetMisc().taskAP, 20.0f);
}

// Only in free-for-all matches is a victory point enabled through a nearby entity; elsewhere no
// point has an enabler and none needs one.
TEST_F(ThreatWorldTest, EnablersOnlyInFreeForAll)
{
    const Entity* flag = Place("ebps\\flag", Player::InvalidID, CellCentre(8, 8));
    const Entity* altar = Place("ebps\\altar", Player::InvalidID,
                                CellCentre(8, 8) + Math::Vector3f{6.0f, 0.0f, 0.0f});
    AIPlayer& host = StartHost(kHost);
    struct Case
    {
        int32_t gameType;
        const Entity* enabler;
    };
    for (const Case c : {Case{0x1, nullptr}, Case{0x80, altar}})
    {
        SCOPED_TRACE(c.gameType);
        ModSetup setup;
        setup.SetGameType(c.gameType);
        ModSetup::SetInstance(&setup);
        const AICapturePoint point(nullptr, *flag, &host, host.GetCommandProxy());
        EXPECT_EQ(point.GetEnabler(), c.enabler);
        EXPECT_EQ(point.GetEnablerAbility() != nullptr, c.enabler != nullptr);
        EXPECT_FALSE(point.NeedsEnabler()) << "capture untouched: enabled";
        EXPECT_EQ(point.GetEnablerCost().requisition, 0.0f);
        ModSetup::SetInstance(nullptr);
    }
}

TEST(AIThreatQueriesTest, TheBestClumpWithinARadius)
{
    AIClumpList clumps;
    clumps.push_back({5.0f, {0.0f, 0.0f, 0.0f}});
    clumps.push_back({7.0f, {10.0f, 0.0f, 0.0f}});
    clumps.push_back({7.0f, {0.0f, 0.0f, 10.0f}});
    clumps.push_back({9.0f, {30.0f, 0.0f, 0.0f}});
    struct Case
    {
        const char* what;
        Math::Vector3f at;
        float radius;
        int32_t best, nextBest;
    };
    const Case cases[] = {
        {"equal scores: the earlier", {0.0f, 0.0f, 0.0f}, 15.0f, 1, 1},
        {"at the best's position", {10.0f, 0.0f, 0.0f}, 15.0f, 1, 2},
        {"exactly at the radius: out", {0.0f, 0.0f, 0.0f}, 10.0f, 0, -1},
        {"a radius of 0", {0.0f, 0.0f, 0.0f}, 0.0f, -1, -1},
        {"all", {0.0f, 0.0f, 0.0f}, 100.0f, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindBestClump(clumps, c.at, c.radius), c.best);
        EXPECT_EQ(FindNextBestClump(clumps, c.at, c.radius), c.nextBest);
    }
    EXPECT_EQ(FindBestClump(AIClumpList{}, {}, 100.0f), -1);
    EXPECT_EQ(FindFowBestClump(nullptr, clumps, {}, 100.0f), -1);
}

// A cell threatens a strength when its enemies win against its allies and that strength; the
// safe-position predicate answers the opposite.
TEST(AIThreatQueriesTest, ACellThreatensAWeakStrengthOnly)
{
    AIThreatMap map(nullptr, kWorldSize, kWorldSize, 0);
    const Math::Vector3f at = CellCentre(4, 4);
    ShowEnemies(map, {at}, 10.0f);
    struct Case
    {
        float strength;
        bool threatening;
    };
    for (const Case c : {Case{0.0f, true}, Case{5.0f, true}, Case{40.0f, false}})
    {
        SCOPED_TRACE(c.strength);
        const AIClassRating rating = Fighter(c.strength);
        EXPECT_EQ(IsCellThreatening(map.GetRatingCell(at), rating), c.threatening);
        EXPECT_EQ(PosPred_Safe(map, rating)(at), !c.threatening);
        EXPECT_TRUE(PosPred_Safe(map, rating)(CellCentre(20, 20))) << "an empty cell";
    }
}

std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// On the sample match's world: a headquarters at half health weighs one and a half times; a
// target under an enemy fire cone with no set-up weapon near stays the target.
TEST(AIThreatMapMatchTest, HeadquartersHealthAndTheFireConeRedirect)
{
    testsupport::AISkirmish::Options options;
    testsupport::AISkirmish skirmish(SampleData(), options);
    ModWorld* world = skirmish.GetWorld();
    ASSERT_NE(world, nullptr);
    const Player* player = world->GetPlayerAt(0);
    Entity* hq = FindPlayerHQEntity(*world, *player);
    ASSERT_NE(hq, nullptr);
    HealthExt* health = QueryEntityExt0(hq);
    ASSERT_NE(health, nullptr);
    health->SetHealth(health->GetMaxHealth() * 0.5f);
    const AIStatsMilitaryPoint point(*hq, player);
    ASSERT_EQ(point.GetKind(), AIStatsMilitaryPoint::MPK_HQ);
    AITargetChoice weights;
    weights.importance[AIStatsMilitaryPoint::MPK_HQ] = 4.0f;
    EXPECT_EQ(point.GetTargetValue(weights), 6.0f);

    // Squads and entities other than structures are always worth attacking.
    const AIClassRating unarmed = Durability(10.0f);
    EXPECT_TRUE(IsEntityWorthAttacking(hq, unarmed)) << "no structure";
    EXPECT_FALSE(IsEntityWorthAttacking(nullptr, unarmed));
    const Squad* squad = world->GetSquadFromID(player->GetSquads().front());
    ASSERT_NE(squad, nullptr);
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    EXPECT_TRUE(IsTargetWorthAttacking(squadTarget, unarmed));
    EXPECT_EQ(GetAITargetKillTime(squadTarget, unarmed), kAIKillTimeNever);
    EXPECT_EQ(GetStrategicPointTeam(hq), AIThreatMap::kNoTeam) << "no strategic point";
    EXPECT_FALSE(IsStrategicPointContested(hq));

    const AIPlayer* host = AIPlayer::FindAIPlayer(static_cast<int32_t>(player->GetID()));
    ASSERT_NE(host, nullptr);
    AIThreatMap& map = *host->GetThreatMap();
    Target target;
    target.SetPosition(hq->GetPosition() + Math::Vector3f{60.0f, 0.0f, 60.0f});
    Target out;
    EXPECT_FALSE(RedirectToFireConeSource(*host, target, out));
    EXPECT_EQ(out, target) << "no fire cone";
    AIThreatMap::Source cone;
    cone.position = target.GetPosition();
    cone.reach = 20.0f;
    cone.discRadius = 20.0f;
    cone.side = AIThreatMap::SIDE_Enemy;
    cone.rating = Durability(1.0f);
    cone.hasCone = true;
    cone.setUp = true;
    cone.coneMin = -3.2f;
    cone.coneMax = 3.2f;
    map.AddSource(cone);
    map.SwapGrids();
    ASSERT_TRUE(map.IsEnemyFireCone(target.GetPosition()));
    EXPECT_FALSE(RedirectToFireConeSource(*host, target, out));
    EXPECT_EQ(out, target) << "no set-up weapon within 35";
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(RedirectToFireConeSource(*host, direction, out));
    EXPECT_EQ(out, direction);
}
}  // namespace
