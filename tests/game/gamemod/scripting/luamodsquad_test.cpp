// The squad and sim-world libraries on the sample blueprints: creation toward a point and at a
// point outside the world (clamped, on passable ground), the creation errors, health sums with
// a member gone, the active state, positions and distances, blueprints by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/luacommand.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "squadlibrarytest.h"
#include "support/sampleblueprints.h"

namespace
{
// Each script leaves its globals behind for the next check, and sbp and p come from the fixture.
// Three squads are made here, and the C++ part then walks the members of all of them, so the
// bounds hold for the ordinary squads as well as for the clamped one.
TEST_F(SquadLibraryTest, CreationTowardAPointAndOutsideTheWorld)
{
    // Run gives back an empty string when the script ends without an error, so a failed assert
    // shows its message in the test output; that is why the measured value is often the assert's
    // second argument. A size of 0 asks for the blueprint's own size, here 5, while 2 gives two
    // members. World_PosUnsafe passes (500, 0, -900) on as it is, where World_Pos would already
    // have clamped it.
    ASSERT_EQ(Run(R"(
        s = Squad_CreateAndSpawnToward(sbp, p, 0, World_Pos(10, 0, 10), World_Pos(10, 0, 40))
        assert(Squad_Count(s) == 5, Squad_Count(s))
        local at = Squad_GetPosition(s)
        assert(World_DistancePointToPoint(at, World_Pos(10, 0, 10)) < 8)
        assert(Squad_GetPlayerOwner(s).id == p.id)
        -- No state runs before the squad's first step.
        local ok, message = pcall(Squad_GetActiveCommand, s)
        assert(not ok and message:find('No Squad state Active'))
        assert(Squad_GetHealth(s) > 0 and Squad_GetHealth(s) == Squad_GetHealthMax(s))
        limited = Squad_CreateAndSpawn(sbp, p, 2, World_Pos(-10, 0, -10))
        assert(Squad_Count(limited) == 2)
        far = Squad_CreateAndSpawn(sbp, p, 0, World_PosUnsafe(500, 0, -900))
    )"),
              "");
    // The squad stands inside the world although it was asked for far outside it.
    for (Squad* squad : m_world->GetSquadsInIdOrder())
    {
        // The formation spreads members around the squad's point, so clamping that point alone
        // would not be enough: each member has to be within 64 of the origin on both axes.
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Math::Vector3f at = m_world->GetEntityFromID(id)->GetPosition();
            EXPECT_LE(std::abs(at.x), 64.0f);
            EXPECT_LE(std::abs(at.z), 64.0f);
        }
    }
    // Reading the last log line works because the far squad is the script's last call; a script
    // line added after it that logs something would break this check.
    EXPECT_NE(m_world->GetVesk()->GetLog().back().find("outside the world and clamped"),
              std::string::npos);
}

// Squad health is a sum over the members present at the time of the call, not a figure stored at
// creation. The script keeps the full sum in a global so that the second script can compare
// against it.
TEST_F(SquadLibraryTest, HealthSumsTheMembersThatAreLeft)
{
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) "
                  "full = Squad_GetHealthMax(s)"),
              "");
    // Squads come in id order, so the last one is the newest, the squad the script just made.
    const Squad* squad = m_world->GetSquadsInIdOrder().back();
    // The entity is removed from the world directly, without a squad call, and the squad has to
    // drop it by itself. With five equal members the maximum falls to 4/5 of the old sum: if a
    // member had 100, from 500 to 400. The 0.01 absorbs float rounding.
    m_world->DeleteEntity(squad->GetMemberIDs().front());
    EXPECT_EQ(Run("assert(Squad_Count(s) == 4) "
                  "assert(math.abs(Squad_GetHealthMax(s) - full * 4 / 5) < 0.01)"),
              "");
}

TEST_F(SquadLibraryTest, ErrorsAndWorldQueries)
{
    // The second player has to be dead before the table runs, because one entry creates a squad
    // for that player and expects the refusal.
    m_world->GetPlayerFromID(kSecond)->KillPlayer(0);
    // An entry pairs a script line with the text its error must hold, empty where the line must
    // run through. Entries share one script state, so their order matters: index 99 is refused
    // without setting a race, index 1 then sets it, and index 0 fails because a race is already
    // there. Four backslashes in the C++ literal are two in the Lua source and one in the
    // blueprint name. The squared distance is 3*3 + 4*4 + 0 = 25.
    RunCases({
        {"Squad_CreateAndSpawn(99999, p, 0, World_Pos(0, 0, 0))",
         "Squad blueprint with id 99999 not found"},
        {"Squad_CreateAndSpawn(sbp, World_GetPlayerAt(2), 0, World_Pos(0, 0, 0))",
         "Squad_Create cannot be called on a dead player."},
        {"World_GetPropertyBagGroupID('sbps\\\\nobody')",
         "World_GetPropertyBagGroupID: Invalid Property Bag Group (sbps\\nobody)."},
        {"World_DistanceSGroupToPoint(SGroup_Create('none'), World_Pos(0, 0, 0), true)",
         "World_DistanceSGroupToPoint cannot be called on empty group"},
        {"assert(not World_IsPropertyBagGroupValid('sbps\\\\nobody'))", ""},
        {"assert(World_GetPropertyBagGroupPathName(1, 100000) == nil)", ""},
        {"assert(World_GetPropertyBagGroupPathName(1, World_GetPropertyBagGroupCount(1) - 1))", ""},
        {"assert(World_DistanceSquaredPointToPoint(World_Pos(1, 2, 3), World_Pos(4, 6, 3)) == 25)",
         ""},
        {"local v = World_Pos(500, 1, -20) assert(v.x <= 64 and v.y == 1 and v.z == -20)", ""},
        {"assert(World_GetGameTime() == 0 and not World_IsGameOver())", ""},
        {"Setup_SetPlayerRace(p, 99)", "Setup_SetPlayerRace: no race at index 99"},
        {"Setup_SetPlayerRace(p, 1)", ""},
        {"Setup_SetPlayerRace(p, 0)", "Setting race twice in Setup_SetPlayerRace(1000)"},
        {"Setup_SetPlayerTeam(p, 7) Setup_SetPlayerOnlineLevel(p, 3)", ""},
        {"assert(Setup_GetVictoryPointTickerOption() == 500)", ""},
    });
    // Both creations in the table were refused, and a refusal must not leave a half-made squad in
    // the world.
    EXPECT_EQ(m_world->GetSquadCount(), 0u);
    const auto* player = dynamic_cast<const ModPlayer*>(m_world->GetPlayerFromID(kFirst));
    // The team, level and race set by the table's script lines are read back from the player and
    // the alliance, since the setup functions report nothing to the script themselves.
    EXPECT_EQ(m_world->GetAlliance().GetGameTeamID(kFirst), 7);
    EXPECT_EQ(player->GetOnlineLevel(), 3);
    EXPECT_NE(player->GetRaceID(), RaceBag::kNoRace);
}
}  // namespace

namespace
{
// The HUD overrides: hiding the decorator, then resetting it, gives the blueprint's
// "show_decorator" back; the minimap indicator follows its switch. The extension copies the
// blueprint's UI info and writes only its section into the sync token.
TEST_F(SquadLibraryTest, DecoratorAndMinimapOverrides)
{
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0))"), "");
    const Squad* squad = m_world->GetSquadsInIdOrder().back();
    // The extension is looked up once and the pointer kept; the script calls below work on the
    // same object, so their effect shows through it at once, without a step.
    SquadUIExt* ui = SquadUIExt::OfSquad(squad);
    ASSERT_NE(ui, nullptr);
    // Two values are watched in this test: whether the decorator is shown, which is the outcome,
    // and the override, which is the stored choice. Only the pair tells a reset from a switch that
    // simply forces the decorator on.
    EXPECT_TRUE(ui->IsDecoratorShown());
    EXPECT_EQ(Run("UI_EnableSquadDecorator(s, false)"), "");
    EXPECT_FALSE(ui->IsDecoratorShown());
    EXPECT_EQ(ui->GetDecoratorOverride(), SquadUIExt::kDecoratorHidden);
    EXPECT_EQ(Run("UI_ResetSquadDecorator(s)"), "");
    EXPECT_TRUE(ui->IsDecoratorShown());
    EXPECT_EQ(ui->GetDecoratorOverride(), SquadUIExt::kDecoratorByBlueprint);
    EXPECT_EQ(Run("UI_EnableSquadMinimapIndicator(s, false)"), "");
    EXPECT_FALSE(ui->IsMinimapIndicatorShown());
    // A value that is not one of the override states is refused with false, and the stored
    // override stays as the reset left it.
    EXPECT_FALSE(ui->SetDecoratorOverride(2));
    EXPECT_EQ(ui->GetDecoratorOverride(), SquadUIExt::kDecoratorByBlueprint);
    // The blueprint may carry no UI info, in which case the lookup gives null; the assert stops
    // the test before the pointer is used.
    const SquadUIExtInfo* info = GetSquadUIExtInfoOrNull(squad->GetBlueprint());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ui->GetUIInfo().iconName, info->ui.iconName);
}
}  // namespace

namespace
{
// The sim world's random numbers, terrain, offsets, players and concession: the cases the
// library's callers lean on, on a field standing flat at height 2.
TEST_F(SquadLibraryTest, SimWorldRandomTerrainAndConcession)
{
    // A grid of 129 samples spans 128 units, from -64 to 64, which is why the table expects a
    // width and length of 128.
    UseTerrain(corvanetest::MakeTerrain(129, 129, [](uint32_t, uint32_t) { return 2.0f; }));
    // The counter is read before the table so that the later checks measure only the draws made by
    // these script lines.
    const uint32_t drawsBefore = m_world->GetRandomDrawCount();
    // The first segment falls from 12 to -8 while x goes from -10 to 10, so it meets height 2
    // halfway, at x = 0. The second ends at height 3, never reaches the ground and gives the zero
    // vector. Facing +x, offset 2 at distance 5 leads to z = -5, and offset 0 leads forward: 60 +
    // 30 = 90 is clamped to the world's edge. (3, 0, 4) has length 5, hence 0.6 and 0.8.
    // 4294967295 is the largest 32-bit unsigned value and stands for no conceding slot.
    RunCases({
        // Equal ends take no draw, so the locked stream is never asked.
        {"assert(World_GetRand(3, 3) == 3)", ""},
        {"World_GetRand(5, 2)",
         "World_GetRand: Invalid parameters. min 5 must be less than or equal to max 2"},
        {"World_GetRand(1, 6)", "World_GetRand: the random stream is locked"},
        {"assert(World_GetWidth() == 128 and World_GetLength() == 128)", ""},
        {"assert(World_GetSurfaceHeight(3, -7) == 2)", ""},
        {"World_GetSurfaceHeight(0/0, 0)", "World_GetSurfaceHeight: x is not a finite number"},
        {"local v = World_Intersect(World_Pos(-10, 12, 0), World_Pos(10, -8, 0)) "
         "assert(math.abs(v.x) < 0.01 and math.abs(v.y - 2) < 0.01 and v.z == 0, v.x)",
         ""},
        {"local v = World_Intersect(World_Pos(-10, 12, 0), World_Pos(10, 3, 5)) "
         "assert(v.x == 0 and v.y == 0 and v.z == 0)",
         ""},
        {"World_Intersect(World_Pos(0, 1, 0), World_PosUnsafe(0, 1/0, 0))",
         "World_Intersect: the end is not a finite number"},
        {"local v = World_GetOffsetPosition(World_Pos(0, 1, 0), World_Pos(1, 0, 0), 2, 5) "
         "assert(math.abs(v.x) < 1e-5 and v.y == 1 and math.abs(v.z + 5) < 1e-5)",
         ""},
        {"local v = World_GetOffsetPosition(World_Pos(60, 0, 0), World_Pos(1, 0, 0), 0, 30) "
         "assert(v.x <= 64)",
         ""},
        {"local v = Vector_Normalize(World_Pos(3, 0, 4)) assert(v.x == 0.6 * 1 or "
         "math.abs(v.x - 0.6) < 1e-6) assert(math.abs(v.z - 0.8) < 1e-6)",
         ""},
        {"assert(World_GetPlayerCount() == 2 and World_GetPlayerIndex(World_GetPlayerAt(2)) == 2)",
         ""},
        {"assert(World_ConcessionWinningPlayerSlot() == 4294967295 and not "
         "World_HasTeamConceded())",
         ""},
        {"World_SetGameOver() World_SetGameOver() assert(World_IsGameOver())", ""},
    });
    // World_GetRand(1, 6) is refused before the stream is asked, so neither the count of draws nor
    // the count of draws tried under the lock may move.
    EXPECT_EQ(m_world->GetRandomDrawCount(), drawsBefore);
    EXPECT_EQ(m_world->GetLockedDrawCount(), 0u);

    // Unlocked, every value of the range comes up, one draw a call.
    m_world->UnLockRandom();
    // Both ends of the range can come up. With 300 draws over six values the chance that one is
    // missing is about 6 * (5/6)^300, far below anything a test run would meet, so the check does
    // not depend on the seed.
    EXPECT_EQ(Run("seen = {} for i = 1, 300 do local r = World_GetRand(1, 6) "
                  "assert(r >= 1 and r <= 6) seen[r] = true end "
                  "for r = 1, 6 do assert(seen[r], r) end"),
              "");
    // Exactly one draw a call matters to a simulation that must stay in step: a version that drew
    // again for an unsuitable value would shift every later random number.
    EXPECT_EQ(m_world->GetRandomDrawCount(), drawsBefore + 300);

    // Setting the slot is enough to change both queries, which reported no slot and no concession
    // in the table above.
    m_world->SetConcessionWinningPlayerSlot(1);
    EXPECT_EQ(Run("assert(World_ConcessionWinningPlayerSlot() == 1 and World_HasTeamConceded())"),
              "");
}

// Entities made by script: clamped into the world, looking toward the point (or along x when
// the point is the position), the environment form on the ground and spawned; refused numbers
// change nothing, and a destroyed entity's handle is an argument error.
// A heading set by script stands the entity on the terrain's tilt where it is.
TEST_F(SquadLibraryTest, ScriptHeadingsFollowTheTerrainsTilt)
{
    // The ground rises by 0.5 for each unit of x and is level along z.
    UseTerrain(corvanetest::MakeTerrain(
        129, 129, [](uint32_t column, uint32_t) { return 0.5f * static_cast<float>(column); }));
    // The entity first looks along +z, toward (5, 0, 9), and is then turned to -z, so the
    // transform read below can only come from the heading call.
    ASSERT_EQ(Run(R"(
        ebp = World_GetPropertyBagGroupID('ebps\\vendrake\\cinder_raider')
        e = Entity_Create(ebp, p, World_Pos(5, 0, 5), World_Pos(5, 0, 9))
        Entity_SetHeading(e, World_Pos(0, 0, -1))
    )"),
              "");
    const Entity& entity = *m_world->GetEntitiesInIdOrder().back();
    // The rows of the transform are the entity's axes: row 1 is up and row 2 is forward. On a
    // slope of 0.5 the ground's normal is (-0.5, 1, 0) divided by 1.118, so up has an x of about
    // -0.45 and passes the -0.3 limit. Facing -z runs level across the slope, so the tilt leaves
    // the forward axis at -1.
    const Math::Matrix43f transform = entity.GetTransform();
    EXPECT_LT(transform.m[1][0], -0.3f) << "up leans away from the rising ground";
    EXPECT_NEAR(transform.m[2][2], -1.0f, 1e-5f) << "still facing -z";
}

// The handles e, same and env are script globals that the later table uses again, and the entity
// list is checked by creation order: e, same, env.
TEST_F(SquadLibraryTest, EntityCreationPositionAndHeading)
{
    UseTerrain(corvanetest::MakeTerrain(129, 129, [](uint32_t, uint32_t) { return 2.0f; }));
    // x = 500 is clamped, but the height 7 is kept although the ground is at 2; only the
    // environment form drops its 50 to the ground. Looking from the edge toward x = 0 gives a
    // heading close to (-1, 0, 0). A heading of (0, 5, -2) loses its height and is brought to unit
    // length, which leaves (0, 0, -1).
    ASSERT_EQ(Run(R"(
        ebp = World_GetPropertyBagGroupID('ebps\\vendrake\\cinder_raider')
        e = Entity_Create(ebp, p, World_PosUnsafe(500, 7, 0), World_Pos(0, 7, 0))
        local at = Entity_GetPosition(e)
        assert(at.x <= 64 and at.y == 7, at.x)
        local h = Entity_GetHeading(e)
        assert(h.x < -0.99, h.x)
        assert(Entity_GetPlayerOwner(e).id == p.id and not World_OwnsEntity(e))
        same = Entity_Create(ebp, p, World_Pos(5, 0, 5), World_Pos(5, 0, 5))
        assert(Entity_GetHeading(same).x == 1)
        env = Entity_CreateENV(ebp, World_Pos(3, 50, 4), World_Pos(3, 0, 10))
        assert(Entity_GetPosition(env).y == 2 and World_OwnsEntity(env))
        Entity_SetHeading(same, World_Pos(0, 5, -2))
        local f = Entity_GetFacing(same)
        assert(f.x == 0 and f.y == 0 and f.z == -1)
        Entity_SetPosition(same, World_Pos(-3, 2, 9))
        assert(Entity_GetPosition(same).z == 9)
        assert(Entity_GetRadius(same) >= 0)
    )"),
              "");
    const std::vector<Entity*> entities = m_world->GetEntitiesInIdOrder();
    ASSERT_EQ(entities.size(), 3u);
    // Entity_Create only makes the entity and leaves the spawning to the script, while the
    // environment form spawns it as well and gives it no player, which counts as owned by the
    // world.
    EXPECT_FALSE(entities[0]->HasEntityFlag(Entity::EF_Spawned));
    EXPECT_TRUE(entities[2]->HasEntityFlag(Entity::EF_Spawned));
    EXPECT_EQ(entities[2]->GetOwnerID(), Player::InvalidID);

    // In Lua 0/0 is not a number and 1/0 is infinity; World_PosUnsafe carries them unchanged to
    // the function under test. For the destroyed entity only the function's name is expected,
    // since the point is that the handle is refused, and the entry after it shows that it stays
    // refused.
    RunCases({
        {"Entity_Create(99999, p, World_Pos(0, 0, 0), World_Pos(1, 0, 0))",
         "Blueprint with ID 99999 not found"},
        {"Entity_CreateENV(ebp, World_PosUnsafe(0/0, 0, 0), World_Pos(1, 0, 0))",
         "Entity_CreateENV: the position is not a finite number"},
        {"Entity_SetPosition(same, World_PosUnsafe(1, 1/0, 1))",
         "Entity_SetPosition: the position is not a finite number"},
        {"Entity_SetHeading(same, World_PosUnsafe(0/0, 0, 1))",
         "Entity_SetHeading: the heading is not a finite number"},
        {"Entity_Destroy(e) Entity_GetPosition(e)", "Entity_GetPosition"},
        {"Entity_SetPosition(e, World_Pos(0, 0, 0))", "Entity_SetPosition"},
    });
    // Three entities less the destroyed one leave two, so the refused creations added none. With e
    // gone, the entity called same is now the first in id order, and it still has the position and
    // heading from before the refused calls.
    EXPECT_EQ(m_world->GetEntityCount(), 2u);
    EXPECT_EQ(m_world->GetEntitiesInIdOrder()[0]->GetPosition().z, 9.0f);
    EXPECT_EQ(m_world->GetEntitiesInIdOrder()[0]->GetHeading().z, -1.0f);
}

// A squad's heading is its leader's; a new owner takes the squad and every member, a killed
// player none.
TEST_F(SquadLibraryTest, SquadHeadingAndOwner)
{
    // The squad is made looking toward -z, a direction that differs from the +x an entity takes by
    // default, so the heading must come from the creation point.
    ASSERT_EQ(Run("s = Squad_CreateAndSpawnToward(sbp, p, 0, World_Pos(0, 0, 0), "
                  "World_Pos(0, 0, -30)) "
                  "local h = Squad_GetHeading(s) assert(h.y == 0 and h.z < -0.9, h.z) "
                  "Squad_SetPlayerOwner(s, World_GetPlayerAt(2)) "
                  "assert(Squad_GetPlayerOwner(s).id == World_GetPlayerAt(2).id)"),
              "");
    const Squad* squad = m_world->GetSquadsInIdOrder().back();
    EXPECT_EQ(squad->GetOwnerID(), kSecond);
    // Ownership is held by the squad and by each member separately; a change that reached only the
    // squad would leave its soldiers with the first player.
    for (uint32_t id : squad->GetMemberIDs())
    {
        EXPECT_EQ(m_world->GetEntityFromID(id)->GetOwnerID(), kSecond);
    }
    // The first player is killed only after the squad has been given away, so the refusal concerns
    // a player who was accepted as its owner earlier. The owner must not change when the call
    // fails.
    m_world->GetPlayerFromID(kFirst)->KillPlayer(0);
    EXPECT_NE(Run("Squad_SetPlayerOwner(s, p)").find("the player is not in the match"),
              std::string::npos);
    EXPECT_EQ(squad->GetOwnerID(), kSecond);
}
}  // namespace

namespace
{

// The state and destination of a squad before and during a move, and turning: ordered (the
// members' own turn) and snapped (at once, along the leader's direction); a point on the
// leader itself turns nobody.
TEST_F(SquadOrdersTest, StateDestinationAndFacing)
{
    // Both squads start facing +z, so the later turns to the west and to -z are real turns. t is
    // made second and is therefore the last squad in id order; g holds only s, so the move order
    // leaves t where it is.
    ASSERT_EQ(Run("s = Squad_CreateAndSpawnToward(sbp, p, 0, World_Pos(0, 0, 0), "
                  "World_Pos(0, 0, 30)) "
                  "t = Squad_CreateAndSpawnToward(sbp, p, 0, World_Pos(-20, 0, 20), "
                  "World_Pos(-20, 0, 50)) "
                  "g = SGroup_Create('movers') SGroup_Add(g, s) "
                  "both = SGroup_Create('both') SGroup_Add(both, s) SGroup_Add(both, t)"),
              "");
    // No state runs before the first order.
    Step(2);
    // Asking for the active command without a state raises a script error, hence the pcall, while
    // asking for a missing destination returns the zero vector and logs a notice. A script must
    // therefore ask Squad_HasDestination first, as (0, 0, 0) is also a real place.
    EXPECT_EQ(Run("assert(not Squad_HasActiveCommand(s)) "
                  "assert(not pcall(Squad_GetActiveCommand, s)) "
                  "assert(not Squad_HasDestination(s) and not Squad_IsMoving(s)) "
                  "local d = Squad_GetDestination(s) assert(d.x == 0 and d.y == 0 and d.z == 0)"),
              "");
    EXPECT_NE(LastLog().find("Squad_GetDestination: the squad doesn't have a destination"),
              std::string::npos);

    ASSERT_EQ(Run("Command_SquadPos(p, g, SCMD_Move, World_Pos(30, 0, 0), false)"), "");
    // Five steps are enough for the order to become the active state and few enough that the squad
    // is still on its way to x = 30.
    Step(5);
    EXPECT_EQ(Run("assert(Squad_GetActiveCommand(s) == SQUADSTATEID_Move) "
                  "assert(Squad_HasDestination(s) and Squad_IsMoving(s)) "
                  "local d = Squad_GetDestination(s) "
                  "assert(math.abs(d.x - 30) < 0.01 and math.abs(d.z) < 0.01, d.x)"),
              "");

    // t faces west by its members' own turn.
    ASSERT_EQ(Run("Squad_FacePosition(t, World_Pos(-80, 0, 20))"), "");
    // The ordered turn is carried out by the members over several steps, so the heading is only
    // read after 40 of them. From (-20, 20) the point (-80, 20) lies due west.
    Step(40);
    const Squad* turned = m_world->GetSquadsInIdOrder().back();
    for (uint32_t id : turned->GetMemberIDs())
    {
        EXPECT_LT(m_world->GetEntityFromID(id)->GetHeading().x, -0.9f) << id;
    }

    // Snapped: every member of both squads turns at once, all along the leader's direction.
    ASSERT_EQ(Run("SGroup_SnapFacePosition(both, World_Pos(0, 0, -60))"), "");
    // No step follows the snap, so the headings must have changed within the call. One member of t
    // serves as the reference for all: from about (-20, 20) the point lies some (20, -80) away,
    // which gives a z of about -0.97.
    const Math::Vector3f snapped =
        m_world->GetEntityFromID(turned->GetMemberIDs().front())->GetHeading();
    EXPECT_LT(snapped.z, -0.9f);
    for (const Squad* squad : m_world->GetSquadsInIdOrder())
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            // The comparison is exact because one direction is handed to everyone. The two squads
            // stand at different places, so if members or squads each worked out their own
            // direction the x values would differ.
            EXPECT_EQ(m_world->GetEntityFromID(id)->GetHeading().x, snapped.x) << id;
            EXPECT_EQ(m_world->GetEntityFromID(id)->GetHeading().z, snapped.z) << id;
        }
    }
    // A point on the leader gives no direction, which is only noted in the log and lets the script
    // go on; a number that is not finite stops the script with an error.
    EXPECT_EQ(Run("SGroup_FacePosition(g, Squad_GetPosition(s))"), "");
    EXPECT_NE(LastLog().find("Squad told to face itself in SGroup_FacePosition."),
              std::string::npos);
    EXPECT_NE(Run("Squad_FacePosition(t, World_PosUnsafe(0/0, 0, 0))").find("not a finite number"),
              std::string::npos);
}

// Splitting and merging, health, invulnerability, killing, fire, courage and mood, as a table
// of script lines run in order on one squad of five.
TEST_F(SquadOrdersTest, CompositionHealthAndCombatBehaviour)
{
    // full is the squad's maximum health before any change, which the table compares against, and
    // the other player's squad exists to have a merge across owners refused.
    ASSERT_EQ(
        Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) "
            "full = Squad_GetHealthMax(s) "
            "other = Squad_CreateAndSpawn(sbp, World_GetPlayerAt(2), 0, World_Pos(30, 0, 0))"),
        "");
    // Later entries build on earlier ones. The split leaves 3 and 2, the merge restores 5 and ends
    // the part squad, so its id is invalid and its handle refused. Health 1.5 is refused and
    // changes nothing; 0.5 halves the sum. The cap of 0.25 then keeps health 0 from killing
    // anybody. Courage 2 counts as the full value, since 0.5 gives exactly half of it.
    RunCases({
        {"Squad_Split(s, 5)", "Cannot split off equal to or more than the size of the squad"},
        {"assert(Squad_Split(s, 0) == nil and Squad_Count(s) == 5)", ""},
        {"part = Squad_Split(s, 2) assert(Squad_Count(part) == 2 and Squad_Count(s) == 3)", ""},
        {"Squad_Merge(s, s)", "Cannot merge a squad to itself"},
        {"Squad_Merge(s, other)", "Cannot merge squads with different player owner"},
        {"partID = Squad_GetGameID(part) Squad_Merge(s, part) "
         "assert(Squad_Count(s) == 5 and not Squad_IsValid(partID))",
         ""},
        {"Squad_Count(part)", "Squad_Count"},
        {"Squad_SetHealth(s, 1.5)", "Invalid healthPercent.  healthPercent must be in range"},
        {"assert(Squad_GetHealth(s) == full)", ""},
        {"Squad_SetHealth(s, 0.5) assert(math.abs(Squad_GetHealth(s) - full / 2) < 0.01)", ""},
        {"Squad_SetInvulnerableMinCap(s, 0.25, 10) "
         "assert(Squad_GetInvulnerableMinCap(s) == 0.25)",
         ""},
        {"Squad_SetInvulnerableMinCap(s, 0.25, 0/0)",
         "Squad_SetInvulnerableMinCap: the duration is not a finite number"},
        {"Squad_SetHealth(s, 0) assert(Squad_GetHealth(s) > 0 and Squad_IsAnyConscious(s))", ""},
        {"Squad_CeaseFire(s) Squad_CeaseFire(s) Squad_ResumeFire(s)", ""},
        {"assert(not Squad_IsUnderAttack(s, 0) and not Squad_IsAttacking(s, 1000))", ""},
        {"Squad_IsUnderAttack(s, 1/0)", "Squad_IsUnderAttack: the duration is not a finite number"},
        {"Squad_SetCourage(s, 2) full_courage = Squad_GetCourage(s) assert(full_courage > 0)", ""},
        {"Squad_SetCourage(s, 0.5) assert(Squad_GetCourage(s) == full_courage / 2)", ""},
        {"Squad_SetMoodMode(s, 1) Squad_SetMoodMode(s, 3) Squad_SetMoodMode(s, -1)", ""},
        {"assert(Squad_SetMeleeLeashDistance(s, 12) and not Squad_IsSuppressed(s))", ""},
        {"Squad_SetIdleLeashDistance(s, 0/0)", "not a finite number"},
        {"Squad_ModifyEnergy(s, 0/0)", "Squad_ModifyEnergy: the change is not a finite number"},
        {"assert(Squad_GetEnergy(s) >= 0)", ""},
    });
    // The first squad in id order is s: it was made first, and merging the part back did not
    // replace it.
    const Squad* squad = m_world->GetSquadsInIdOrder().front();
    const auto* stance =
        dynamic_cast<const SquadCombatStanceExt*>(squad->GetController()->QI(SEXTID_CombatStance));
    ASSERT_NE(stance, nullptr);
    // Ceasing fire is counted, not switched: two calls to cease and one to resume leave 1, so the
    // squad is still holding its fire. Each cease needs its own resume.
    EXPECT_EQ(stance->GetCeaseFire(), 1);
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    ASSERT_NE(behaviour, nullptr);
    // The mood modes 3 and -1 raised no script error but were ignored, so the 1 set before them is
    // still in place.
    EXPECT_EQ(behaviour->GetMoodMode(), 1);
    EXPECT_EQ(behaviour->GetMeleeLeashDistance(), 12.0f);

    // Killing goes past the invulnerability cap that is still running: no step has passed since it
    // was set for 10 seconds, and the same cap held against a health of 0.
    ASSERT_EQ(Run("Squad_Kill(s)"), "");
    for (uint32_t id : squad->GetMemberIDs())
    {
        // The dead are looked up by id and still found, as killing clears the alive flag without
        // removing the entity from the world at once.
        EXPECT_FALSE(m_world->GetEntityFromID(id)->HasEntityFlag(Entity::EF_Alive)) << id;
    }
}

// A squad spawns again, ordered or forced onto one point; one without members is warned of.
TEST_F(SquadOrdersTest, SpawnAgainAndTeleport)
{
    // The squad leaves the field before each new spawn. The ordered spawn at x = 900 is clamped to
    // the edge and still uses a formation, so only a range from 30 to 64 is checked. The forced
    // one puts all five members, indices 0 to 4, on exactly (5, 6).
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) Squad_DeSpawn(s) "
                  "assert(Squad_Spawn(s, World_PosUnsafe(900, 0, 0))) "
                  "local at = Squad_GetPosition(s) assert(at.x <= 64 and at.x > 30, at.x) "
                  "Squad_DeSpawn(s) "
                  "assert(Squad_ForcedPositionSpawn(s, World_Pos(5, 0, 6))) "
                  "for i = 0, 4 do local e = Entity_GetPosition(Squad_EntityAt(s, i)) "
                  "assert(e.x == 5 and e.z == 6) end "
                  "assert(Squad_Teleport(s, World_Pos(-20, 0, -20)))"),
              "");
    Step(2);
    // The squad's own height is used in the target point, so the distance compares only the place
    // on the ground; 8 leaves room for the formation around it.
    EXPECT_EQ(Run("local at = Squad_GetPosition(s) "
                  "assert(World_DistancePointToPoint(at, World_Pos(-20, at.y, -20)) < 8, at.x)"),
              "");
    // The handle of the destroyed one-man squad still reaches Squad_Spawn, which answers false and
    // logs a warning. A script thus learns of the failure from the return value, not from an
    // error.
    ASSERT_EQ(Run("empty = Squad_Split(s, 1) Squad_Destroy(empty) "
                  "assert(not Squad_Spawn(empty, World_Pos(0, 0, 0)))"),
              "");
    EXPECT_NE(LastLog().find("Failed to run Squad_Spawn with invalid (empty) squad"),
              std::string::npos);
}
}  // namespace

namespace
{
// The entity library on a squad member, as a table of script lines run in order after the
// squad's first steps; the entity handles of a destroyed entity and of the world's own entity
// are refused.
TEST_F(SquadOrdersTest, EntityHealthSightBlueprintAndOwner)
{
    // The library has to be registered before the scripts below call its functions, and the assert
    // ends the test early if that fails.
    ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary("modentity"));
    // Each handle has its part in the table: e takes the damage, mate is seen and later changes
    // owner, env belongs to the world, and gone is made only to be destroyed.
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) "
                  "e = Squad_EntityAt(s, 0) mate = Squad_EntityAt(s, 1) "
                  "ebp = Entity_GetBlueprintID(e) "
                  "env = Entity_CreateENV(ebp, World_Pos(20, 0, 20), World_Pos(0, 0, 0)) "
                  "gone = Entity_Create(ebp, p, World_Pos(-20, 0, 20), World_Pos(0, 0, 0))"),
              "");
    // A squad runs no state before its first order, so a short move gives it one before the steps
    // are taken.
    ASSERT_EQ(Run("g = SGroup_Create('g') SGroup_Add(g, s) "
                  "Command_SquadPos(p, g, SCMD_Move, World_Pos(1, 0, 1), false)"),
              "");
    Step(3);
    // Entity_IsAlive and Entity_IsEBPBuilding return numbers, and 0 counts as true in Lua, so they
    // must be compared with 1 or 0 and not tested with not. The entries depend on their order:
    // mate changes owner only after the sight checks, and e is killed last. The variable's value
    // is checked for being finite before the missing extension is noticed, so 0/0 is an error
    // where 2.5 is silently dropped.
    RunCases({
        {"assert(Entity_GetHealth(e) > 0 and Entity_GetHealth(e) == Entity_GetHealthMax(e))", ""},
        {"assert(Entity_GetHealthPercentage(e) == 1 and Entity_IsAlive(e) == 1)", ""},
        {"Entity_SetHealth(e, 1.5)", "Invalid healthPercent"},
        {"Entity_SetHealth(e, 0.5) assert(Entity_GetHealthPercentage(e) == 0.5)", ""},
        {"Entity_SetInvulnerableMinCap(e, 0.25, 5) Entity_SetHealth(e, 0) "
         "assert(Entity_GetHealth(e) > 0 and Entity_GetInvulnerableMinCap(e) == 0.25)",
         ""},
        // The damage dealt by the health of 0 counts as an attack in this tick.
        {"assert(Entity_IsUnderAttack(e, 0) and not Entity_IsAttacking(e, 100))", ""},
        {"Entity_IsUnderAttack(e, 0/0)", "Entity_IsUnderAttack: the duration is not a finite"},
        {"assert(Entity_GetSightRadius(e) > 0 and Entity_CanSeeEntity(e, mate))", ""},
        {"assert(Entity_CanSeeSquad(e, s))", ""},
        {"Entity_CanSeeEntity(env, e)",
         "must have a player owner, it cannot be owned by the world"},
        {"assert(not Entity_IsOfType(e, 'nothing') and not Entity_IsBuilding(e))", ""},
        {"assert(Entity_IsPartOfSquad(e) and not Entity_IsPartOfSquad(env))", ""},
        {"assert(Squad_GetGameID(Entity_GetSquad(e)) == Squad_GetGameID(s))", ""},
        {"assert(Entity_IsEBPBuilding(99999) == 0 and Entity_IsEBPBuilding(-4) == 0)", ""},
        {"assert(not Entity_IsStrategicPoint(e) and not Entity_IsStrategicPointCapturedBy(e, p))",
         ""},
        {"Entity_InstantCaptureStrategicPoint(e, p)", ""},
        {"assert(not Entity_HasProductionQueue(e))", ""},
        {"Entity_GetProductionQueueItemType(e, 0)", "Entity does not have a production queue"},
        // The sample blueprints have no modifier_ext: an entity without it keeps no variables.
        {"Entity_SetSimVariable(e, 7, 2.5) assert(Entity_GetSimVariable(e, 7) == 0)", ""},
        {"Entity_SetSimVariable(e, 7, 0/0)", "Entity_SetSimVariable: the value is not a finite"},
        {"Entity_SetPlayerOwner(mate, World_GetPlayerAt(2)) "
         "assert(Entity_GetPlayerOwner(mate).id == World_GetPlayerAt(2).id)",
         ""},
        {"Entity_Destroy(gone) Entity_GetHealth(gone)", "Entity_GetHealth"},
        {"Entity_Kill(e)", ""},
    });
    // Capturing something that is not a strategic point only logs, so its entry expects no error.
    // The whole log is searched because the later entries may have logged after it.
    EXPECT_NE(std::find_if(m_world->GetVesk()->GetLog().begin(), m_world->GetVesk()->GetLog().end(),
                           [](const std::string& line)
                           {
                               return line.find(
                                          "Cannot continue "
                                          "Entity_InstantCaptureStrategicPoint() when "
                                          "entity is not a strategic point") != std::string::npos;
                           }),
              m_world->GetVesk()->GetLog().end());
    // The first member of the first squad is the entity the script calls e, taken there as index
    // 0.
    const uint32_t killedID = m_world->GetSquadsInIdOrder().front()->GetMemberIDs().front();
    EXPECT_FALSE(m_world->GetEntityFromID(killedID)->HasEntityFlag(Entity::EF_Alive));
    // A killed entity still answers through its handle and reports 0, unlike the destroyed one,
    // whose handle is refused.
    EXPECT_EQ(Run("assert(Entity_IsAlive(e) == 0)"), "");
}

// An attack counts for a window of 0 seconds only in its own tick.
TEST_F(SquadOrdersTest, EntityAttackWindow)
{
    ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary("modentity"));
    // An entity that was never attacked is not under attack even for a window of 1000 seconds, so
    // a missing attack time is not read as an attack at time 0. The cap of 0.5 lets the health of
    // 0 deal damage without killing.
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) "
                  "e = Squad_EntityAt(s, 0) assert(not Entity_IsUnderAttack(e, 1000)) "
                  "Entity_SetInvulnerableMinCap(e, 0.5, 100) Entity_SetHealth(e, 0) "
                  "assert(Entity_IsUnderAttack(e, 0))"),
              "");
    Step(1);
    // After one step the attack lies in the past: a window of 0.05 seconds no longer reaches back
    // to it, but one of 0.1 seconds does.
    EXPECT_EQ(Run("assert(not Entity_IsUnderAttack(e, 0) and not Entity_IsUnderAttack(e, 0.05)) "
                  "assert(Entity_IsUnderAttack(e, 0.1))"),
              "");
}
}  // namespace

namespace
{
// Blueprint sizes by id, unit types (without case), holds of a squad that sits in none, script
// variables, slot items, sight and attack targets.
TEST_F(SquadOrdersTest, BlueprintSizesHoldsAndVariables)
{
    // An unknown or negative blueprint id gives a size of 0, not an error, so scripts must test
    // for 0. 4294967295, the largest 32-bit unsigned value, means no item at that slot. The squad
    // sees itself, but not the enemy near (30, 30), about 42 units away. An upgrade id that does
    // not exist simply counts as not owned and not in progress.
    RunCases({
        {"s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0))", ""},
        {"assert(Squad_GetDefaultSizeFromSBP(sbp) == Squad_Count(s))", ""},
        {"assert(Squad_GetMaxLoadout(sbp) >= Squad_GetDefaultSizeFromSBP(sbp))", ""},
        {"assert(Squad_GetDefaultSizeFromSBP(99999) == 0 and Squad_GetMaxLoadout(-1) == 0)", ""},
        {"assert(Squad_HasEntityOfType(s, 'ASSAULT') and not Squad_HasEntityOfType(s, 'x'))", ""},
        {"assert(Squad_GetHoldEntity(s) == nil and Squad_GetHoldSquad(s) == nil)", ""},
        {"assert(not Squad_IsInHoldEntity(s) and not Squad_IsInHoldSquad(s))", ""},
        {"held = SGroup_Create('held') "
         "assert(not Squad_IsHoldingAny(s) and not Squad_GetSquadsHeld(s, held))",
         ""},
        // The sample squads have no squad_modifier_ext, which keeps the variables.
        {"Squad_SetSimVariable(s, 7, 2.5) assert(Squad_GetSimVariable(s, 7) == 0)", ""},
        {"Squad_SetSimVariable(s, 7, 0/0)", "Squad_SetSimVariable: the value is not a finite"},
        // Nor any squad_item_slot_ext: no slots, and the item is looked up first.
        {"assert(Squad_GetSlotItemCount(s) == 0 and Squad_GetSlotItemAt(s, 1) == 4294967295)", ""},
        {"Squad_GiveSlotItem(s, 99999)", "Squad_GiveSlotItem: invalid itemID (99999)"},
        {"other = Squad_CreateAndSpawn(sbp, World_GetPlayerAt(2), 0, World_Pos(30, 0, 30)) "
         "assert(Squad_CanSeeSquad(s, s) and Squad_CanSeeEntity(s, Squad_EntityAt(s, 0)))",
         ""},
        {"assert(not Squad_CanSeeSquad(s, other))", ""},
        {"assert(not Squad_HasUpgrade(s, 99999) and not Squad_HasUpgrade(s, -1))", ""},
        {"assert(not Squad_IsReinforcing(s) and not Squad_IsUpgrading(s, -1))", ""},
        {"assert(not Squad_IsEntityUpgrading(s, 99999))", ""},
        {"targets = SGroup_Create('targets') Squad_GetAttackTargets(s, targets) "
         "assert(SGroup_Count(targets) == 0)",
         ""},
    });
}
}  // namespace

namespace
{
// Terrain cover spots at fixed points, ranked by the caller's predicate.
class FixedCoverSpots final : public CoverSpotManager
{
public:
    // Reporting no object cover leaves the terrain spots below as the only possible answer, so the
    // expected position does not depend on what stands in the world.
    bool FindObjectCoverSpots(const Math::Vector2f&, float, const ComparePred&, size_t,
                              std::vector<CoverSpot>&) const override
    {
        return false;
    }
    // The points within the radius are collected first and then handed to the shared ranking with
    // the caller's predicate, so the real scoring runs here and only the places are fixed.
    bool FindTerrainCoverSpots(const Math::Vector2f& centre, float radius, const ComparePred& pred,
                               size_t count, std::vector<CoverSpot>& out) const override
    {
        std::vector<CoverSpot> near;
        for (const Math::Vector2f& at : {Math::Vector2f{15.0f, 0.0f}, Math::Vector2f{40.0f, 0.0f}})
        {
            const float dx = at.x - centre.x;
            const float dz = at.y - centre.y;
            // Squared lengths are compared, and a point exactly on the radius counts. With the
            // centre at x = 10 and a radius of 8, the point at 15 gives 25 <= 64 and stays, while
            // the one at 40 gives 900 and falls out.
            if (dx * dx + dz * dz <= radius * radius)
            {
                CoverSpot spot;
                spot.type = 1;
                spot.coverID = 1;  // "tp_light"
                // The two-dimensional point keeps the world's z in its y, which is why the script
                // finds z = 0 and takes its height from the terrain.
                spot.position = at;
                near.push_back(spot);
            }
        }
        RankCandidates(near, std::vector<uint32_t>(near.size(), 0), pred, count, out);
        // Success depends on what the ranking left in out, not on how many points were in range.
        return !out.empty();
    }
    void GatherTerrainCandidates(const Math::Vector2f& centre, float radius,
                                 std::vector<Candidate>& out) const override
    {
        std::vector<CoverSpot> near;
        // The search is reused with a predicate that accepts everything and a count of 2, the
        // number of fixed points, so no point in range is cut off. A third fixed point would need
        // a higher count.
        FindTerrainCoverSpots(centre, radius, EveryCandidate(), 2, near);
        for (const CoverSpot& spot : near)
        {
            Candidate candidate;
            candidate.spot = spot;
            // The index is taken before the candidate is appended, so it equals the candidate's
            // place in out, also when out already holds entries from before.
            candidate.index = static_cast<uint32_t>(out.size());
            out.push_back(candidate);
        }
    }

private:
    // Accepts each spot without writing a score and never calls one better than another, so
    // gathering states no preference and leaves the choice to a later ranking.
    struct EveryCandidate final : ComparePred
    {
        bool Score(const CoverSpot&, uint32_t, CoverSpotManager::Score&) const override
        {
            return true;
        }
        bool IsBetter(const CoverSpotManager::Score&, const CoverSpotManager::Score&) const override
        {
            return false;
        }
    };
};

// The cover tables read their rows by the cover type family.
class SquadCoverTest : public SquadOrdersTest
{
protected:
    // The flag is static and shared with the other suites on this fixture, so it is set for this
    // suite alone and cleared after it. If it stayed set, the test that expects the family tables
    // not to be loaded would fail.
    static void SetUpTestSuite() { s_withFamilies = true; }
    static void TearDownTestSuite() { s_withFamilies = false; }
};

// The cover search for a squad whose soldiers have a cover table: a spot within the radius on
// the ground; the position itself for soldiers without one, a radius of 0, a position outside
// the world (noticed) or a squad with nobody spawned (warned of).
TEST_F(SquadCoverTest, FindCoverAgainstFixedSpots)
{
    UseTerrain(corvanetest::MakeTerrain(129, 129, [](uint32_t, uint32_t) { return 2.0f; }));
    // The manager lives on the stack and is installed by pointer, so it has to be removed before
    // the test returns. That is why the results are kept in strings and checked only after the
    // removal: an assert in between could leave a dangling pointer behind.
    FixedCoverSpots spots;
    CoverSpotManager::Install(&spots);
    // The ember_line squad gets the spot at 15, put on the ground at height 2. The raiders have no
    // cover table and get the asked position back. A radius of 0 also returns the point unchanged,
    // with its height of 0 and not the terrain's 2. The position at x = 300 comes back unclamped,
    // and after despawning the answer is again x = 10.
    const std::string found =
        Run("local line = World_GetPropertyBagGroupID('sbps\\\\vendrake\\\\ember_line') "
            "s = Squad_CreateAndSpawn(line, p, 0, World_Pos(0, 0, 0)) "
            "local c = Squad_FindCover(s, World_Pos(10, 0, 0), 8) "
            "assert(c.x == 15 and c.y == 2 and c.z == 0, c.x) "
            "local raiders = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) "
            "c = Squad_FindCover(raiders, World_Pos(10, 0, 0), 8) assert(c.x == 10, 'no table') "
            "c = Squad_FindCover(s, World_Pos(10, 0, 0), 0) assert(c.x == 10 and c.y == 0) "
            "c = Squad_FindCoverCompareCurrent(s, World_PosUnsafe(300, 0, 0), 50, 150, true) "
            "assert(c.x == 300) "
            "Squad_DeSpawn(s) c = Squad_FindCover(s, World_Pos(10, 0, 0), 8) assert(c.x == 10)");
    // The squad has nobody spawned at this time, and the radius is still reported, so the numbers
    // are checked before the members are looked at.
    const std::string nan = Run("Squad_FindCover(s, World_Pos(10, 0, 0), 0/0)");
    CoverSpotManager::Install(nullptr);
    EXPECT_EQ(found, "");
    EXPECT_NE(nan.find("Squad_FindCover: the radius is not a finite number"), std::string::npos);
    const auto& log = m_world->GetVesk()->GetLog();
    // Searches the whole log, because the two warnings come from different calls and other lines
    // may follow either of them.
    const auto logged = [&](const char* text)
    {
        return std::any_of(log.begin(), log.end(),
                           [text](const std::string& line)
                           { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("Squad in Squad_FindCover* is outside world boundary! EBP:"));
    EXPECT_TRUE(logged("Squad_FindCover: no spawned entities!"));
}
}  // namespace

namespace
{
// Extension queries, the combat overrides of a group, posture suggestions and the family
// tables, with their edge cases.
TEST_F(SquadOrdersTest, ExtensionQueriesOverridesAndFamilies)
{
    Velloc& state = m_world->GetVesk()->GetState();
    ASSERT_TRUE(state.RegisterLibrary("modextensions"));
    ASSERT_TRUE(state.RegisterLibrary("familymanager"));
    // The type constants exist before the tables are loaded, so the argument itself is fine and
    // the error must come from the missing tables. This check has to stay ahead of the loading
    // below.
    EXPECT_NE(Run("FamilyManager_GetFamilyCount(TYP_Cover)")
                  .find("FamilyManager_GetFamilyCount: the family tables are not loaded"),
              std::string::npos);
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    // TYP_Count is the answer for an unknown family type and is itself out of range, so passing a
    // failed lookup on gives an error and not another type's data. An index without an extension
    // has no name, nil, and is neither enabled nor executing. Family names are found without
    // regard to case, shown by looking up the upper-case form. The chances 1.7 and -0.2 are
    // accepted although they lie outside 0 to 1.
    RunCases({
        {"s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) e = Squad_EntityAt(s, 0) "
         "g = SGroup_Create('g') SGroup_Add(g, s)",
         ""},
        {"assert(Entity_ExtensionEnabled(e, 0) and Entity_ExtensionName(e, 0) == 'HealthExt')", ""},
        {"assert(Entity_ExtensionName(e, 45) == nil and not Entity_ExtensionExecuting(e, 45))", ""},
        {"assert(Squad_ExtensionName(s, 6) == 'SquadCombatBehaviourExt')", ""},
        {"assert(not Squad_ExtensionEnabled(s, 20) and Squad_ExtensionName(s, 20) == nil)", ""},
        {"Entity_SuggestPosture(e, 3, 1) Squad_SuggestPosture(s, 1, 2) "
         "SGroup_ClearPostureSuggestion(g)",
         ""},
        {"Squad_SuggestPosture(s, 1, 0/0)", "Squad_SuggestPosture: the duration is not a finite"},
        {"SGroup_SetSpecialAttackChanceOverride(g, 1.7) SGroup_SetSyncKillChanceOverride(g, -0.2)",
         ""},
        {"SGroup_SetSyncKillIDOverride(g, 'sk_id_05')", ""},
        {"assert(FamilyManager_GetFamilyTypeIndex('no such family') == TYP_Count)", ""},
        {"FamilyManager_GetFamilyCount(TYP_Count)",
         "Asked for family type out of range in FamilyManager_GetFamilyCount"},
        {"FamilyManager_GetFamilyName(-1, 0)",
         "Asked for family type out of range in FamilyManager_GetFamilyName"},
        {"assert(FamilyManager_GetFamilyName(TYP_Cover, INVALID_FAMILYID) == "
         "'undefined_family_id')",
         ""},
        {"local name = FamilyManager_GetFamilyTypeName(TYP_Cover) "
         "assert(FamilyManager_GetFamilyTypeIndex(string.upper(name)) == TYP_Cover)",
         ""},
        {"assert(FamilyManager_GetFamilyIndex(TYP_Cover, 'no such cover') == INVALID_FAMILYID)",
         ""},
    });
    // The tables are shared by the whole process and must be gone before other tests run; what the
    // table set on the combat extensions does not need them any more.
    FamilyManager::Destroy();
    const Squad* squad = m_world->GetSquadsInIdOrder().back();
    // Gives null when an entity has no combat extension, so the loop below asserts on it before
    // reading any value.
    const auto combatOf = [&](uint32_t id)
    {
        return dynamic_cast<const CombatExt*>(
            m_world->GetEntityFromID(id)->GetController()->QI(EXTID_Combat));
    };
    for (uint32_t id : squad->GetMemberIDs())
    {
        ASSERT_NE(combatOf(id), nullptr);
        // The chance of 1.7 was brought down to 1, and the name sk_id_05 became the number 5. Both
        // are read on every member, since the group call has to pass them on to each soldier.
        EXPECT_EQ(combatOf(id)->GetSpecialAttackChanceOverride(), 1.0f);
        EXPECT_EQ(combatOf(id)->GetSyncKillIdOverride(), 5);
    }
    // An id that names no sync kill is logged and clears the overrides; clearing the chance
    // gives -1.
    ASSERT_EQ(Run("SGroup_SetSyncKillIDOverride(g, '') SGroup_ClearSpecialAttackChanceOverride(g)"),
              "");
    // It is logged once as a plain line and once as the script's fatal error.
    const std::deque<std::string>& log = m_world->GetVesk()->GetLog();
    // Guards the indexing below, which counts back from the end and would go below zero on a
    // shorter log.
    ASSERT_GE(log.size(), 2u);
    // Both of the last two lines must come from the sync kill call, so clearing the chance
    // afterwards may not log anything.
    for (size_t back = 1; back <= 2; ++back)
    {
        EXPECT_NE(log[log.size() - back].find(
                      "SGroup_SetSyncKillIDOverride: override  is not a valid override"),
                  std::string::npos);
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        // The two cleared states differ: 0 means no sync kill, while for the chance 0 would be a
        // real value, never, and so -1 marks it as not set.
        EXPECT_EQ(combatOf(id)->GetSyncKillIdOverride(), 0);
        EXPECT_EQ(combatOf(id)->GetSpecialAttackChanceOverride(), -1.0f);
    }
}
}  // namespace

namespace
{
// Scripted construction on ground that rises along x (0.5 per unit): each point is sent at the
// terrain's height under it (a building's facing point at the building's), with the scripted
// flag and the builder squad; a refused placement (outside the world, on the builder's own squad,
// on an enemy squad that a player without a fog-of-war map sees) is a warning and sends nothing.
TEST_F(SquadOrdersTest, ScriptedConstructionStandsOnTheTerrainAndChecksThePlacement)
{
    // Column 0 lies at x = -64, so the height at x is 0.5 * (x + 64).
    UseTerrain(corvanetest::MakeTerrain(
        129, 129, [](uint32_t column, uint32_t) { return 0.5f * static_cast<float>(column); }));
    // The maps are built from the terrain, so this has to come after the terrain is in place.
    m_world->Initialise();  // the pathfinding and can-build maps
    // Without a fog grid the players see everywhere, so that the enemy squad below is in sight.
    for (size_t i = 0; i < m_world->GetPlayerCount(); ++i)
    {
        static_cast<ModPlayer*>(m_world->GetPlayerAt(i))->GetFOW().DetachGrid();
    }
    struct Sent
    {
        uint32_t code;
        StructurePlacementData record;
    };
    std::vector<Sent> sent;
    // The observer sees the commands as the script sends them. Those that carry no structure
    // placement fail to unpack and are left out, so the count below covers placements only.
    LuaCommand::SetObserver(
        [&sent](const WorldCommand& command)
        {
            StructurePlacementData record;
            if (UnpackCustomData(command, record))
            {
                sent.push_back({command.GetCommandID(), record});
            }
        });
    // The first three orders are valid; the last three fail, in turn, for lying outside the world,
    // for the builder squad standing on the site and for the enemy squad, which is spawned just
    // before its order. The height of 100 in the first order must be replaced by the terrain's.
    const std::string ran = Run(R"(
        s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(-40, 0, -40))
        one = SGroup_Create('one') SGroup_Add(one, s)
        yard = World_GetPropertyBagGroupID('ebps\\vendrake\\drill_yard')
        Command_PlayerSquadConstructBuilding(p, one, yard, World_Pos(20, 100, 20),
                                             World_Pos(30, 100, 20), false)
        Command_PlayerSquadConstructFence(p, one, yard, World_Pos(0, 0, 30), World_Pos(20, 0, 30),
                                          false)
        Command_PlayerSquadConstructField(p, one, yard, World_Pos(-20, 0, 0), World_Pos(0, 0, 20),
                                          false)
        Command_PlayerSquadConstructBuilding(p, one, yard, World_PosUnsafe(2000, 0, 0),
                                             World_PosUnsafe(2010, 0, 0), false)
        Command_PlayerSquadConstructBuilding(p, one, yard, World_Pos(-40, 0, -40),
                                             World_Pos(-30, 0, -40), false)
        Squad_CreateAndSpawn(sbp, World_GetPlayerAt(2), 0, World_Pos(40, 0, -40))
        Command_PlayerSquadConstructBuilding(p, one, yard, World_Pos(40, 0, -40),
                                             World_Pos(50, 0, -40), false)
    )");
    // The observer holds a reference to a local list, so it is removed before the first assert
    // that could leave the test.
    LuaCommand::SetObserver(nullptr);
    ASSERT_EQ(ran, "");
    // This gives 0.5 * 84 = 42. The facing point at x = 30 has ground at 47, so finding 42 there
    // as well shows that it took the building's height.
    const float heightAt20 = 0.5f * (20.0f + 64.0f);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].code, 78u);
    EXPECT_FLOAT_EQ(sent[0].record.position.y, heightAt20);
    EXPECT_FLOAT_EQ(sent[0].record.heading.y, heightAt20) << "the facing point at the building's";
    EXPECT_EQ(sent[1].code, 89u);
    // A fence carries its end point in the heading field, and each end stands on its own ground:
    // 32 at x = 0 and 42 at x = 20.
    EXPECT_FLOAT_EQ(sent[1].record.position.y, 0.5f * 64.0f);
    EXPECT_FLOAT_EQ(sent[1].record.heading.y, heightAt20);
    EXPECT_EQ(sent[2].code, 90u);
    // The field begins at x = -20, 44 units from the low edge, so its ground is at 22.
    EXPECT_FLOAT_EQ(sent[2].record.position.y, 0.5f * 44.0f);
    for (const Sent& s : sent)
    {
        EXPECT_TRUE(s.record.flag);
        EXPECT_EQ(s.record.entity.Get(), nullptr);
        ASSERT_NE(s.record.squad.Get(), nullptr);
        // The builder was made first and is therefore the first squad, ahead of the enemy squad
        // made later in the script.
        EXPECT_EQ(s.record.squad.Get(), m_world->GetSquadsInIdOrder().front());
    }
    const auto& log = m_world->GetVesk()->GetLog();
    // Each refused order warns exactly once, and none of them stops the script, as the empty
    // result above shows.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line)
                            {
                                return line.find(
                                           "Command_PlayerSquadConstructBuilding() cannot "
                                           "build the structure at the location") !=
                                       std::string::npos;
                            }),
              3);
}

// The planned structures reach the interface's ghost sink only on the main thread, as calls the
// animator dispatch runs: one ghost for a building (at the building's position, upright), one
// per buildable copy of a fence; a refused placement offers none.
TEST_F(SquadOrdersTest, ScriptedConstructionOffersItsGhostsThroughTheDispatch)
{
    // Flat ground lets every ghost be checked against the same height of 2, whatever its place.
    UseTerrain(corvanetest::MakeTerrain(129, 129, [](uint32_t, uint32_t) { return 2.0f; }));
    m_world->Initialise();
    for (size_t i = 0; i < m_world->GetPlayerCount(); ++i)
    {
        static_cast<ModPlayer*>(m_world->GetPlayerAt(i))->GetFOW().DetachGrid();
    }
    struct Ghost
    {
        uint32_t player;
        uint32_t blueprint;
        std::string art;
        Math::Vector3f position;
    };
    std::vector<Ghost> ghosts;
    // The sink copies what it is given into the local list; row 3 of the transform is the
    // position.
    LuaCommand::SetPlannedStructureSink(
        [&ghosts](uint32_t player, uint32_t blueprint, const std::string& art,
                  const Math::Matrix43f& transform) {
            ghosts.push_back({player, blueprint, art, transform.Row(3)});
        });
    uint32_t fenceCopies = 0;
    // Counts the fence orders alone, to show that one command stands behind several ghost copies.
    LuaCommand::SetObserver([&fenceCopies](const WorldCommand& command)
                            { fenceCopies += command.GetCommandID() == 89u ? 1u : 0u; });
    // The dispatch is shared by the whole process, so calls queued earlier are dropped; otherwise
    // the flush below would run them too.
    AnimatorDispatch::Instance().Clear();
    const std::string ran = Run(R"(
        s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(-40, 0, -40))
        one = SGroup_Create('one') SGroup_Add(one, s)
        yard = World_GetPropertyBagGroupID('ebps\\vendrake\\drill_yard')
        Command_PlayerSquadConstructBuilding(p, one, yard, World_Pos(20, 100, 20),
                                             World_Pos(30, 100, 20), false)
        Command_PlayerSquadConstructBuilding(p, one, yard, World_PosUnsafe(2000, 0, 0),
                                             World_PosUnsafe(2010, 0, 0), false)
        Command_PlayerSquadConstructFence(p, one, yard, World_Pos(0, 0, 30), World_Pos(20, 0, 30),
                                          false)
    )");
    LuaCommand::SetObserver(nullptr);
    ASSERT_EQ(ran, "");
    ASSERT_EQ(fenceCopies, 1u);
    EXPECT_TRUE(ghosts.empty()) << "nothing reaches the interface inside the step";
    AnimatorRecordingSink sink;
    // Running the queued calls here plays the main thread's part. The sink is taken away only
    // afterwards, since the ghosts arrive during the flush.
    AnimatorDispatch::Instance().Flush(sink);
    LuaCommand::SetPlannedStructureSink(nullptr);
    ASSERT_GE(ghosts.size(), 2u) << "the building and at least one fence copy";
    const uint32_t yard =
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\vendrake\\drill_yard")->GetID();
    for (const Ghost& ghost : ghosts)
    {
        EXPECT_EQ(ghost.player, m_world->GetSquadsInIdOrder().front()->GetOwnerID());
        EXPECT_EQ(ghost.blueprint, yard);
        EXPECT_EQ(ghost.art, "art\\races\\vendrake\\structures\\drill_yard");
        EXPECT_FLOAT_EQ(ghost.position.y, 2.0f);
    }
    // Calls run in the order they were queued, so the building ordered first is the first ghost,
    // at its asked place in x and z.
    EXPECT_FLOAT_EQ(ghosts[0].position.x, 20.0f);
    EXPECT_FLOAT_EQ(ghosts[0].position.z, 20.0f);
    for (size_t i = 1; i < ghosts.size(); ++i)
    {
        // All remaining ghosts must belong to the fence along z = 30. A ghost of the refused
        // building would be at z = 0 and fail here; the tolerance of 1 allows for the shift onto
        // the grid.
        EXPECT_NEAR(ghosts[i].position.z, 30.0f, 1.0f) << "a fence copy, on the placement grid";
    }
}
}  // namespace
