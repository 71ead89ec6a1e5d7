// The entity library on the sample blueprints: unconsciousness reset and switched by script,
// strategic points made neutral and reverted, resource rates, object cover, forced
// construction, cover values, holds, the animator hand-off, crush, kill credit and the charge
// order with its path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/scripting/luacommand.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/attributionext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "squadlibrarytest.h"

namespace
{
// Drives the entity script functions on units, points and buildings made from the sample
// blueprints, then checks the outcome both from Lua and on the C++ objects. A test usually creates
// its actors in one script, steps the simulation where an effect needs time, and runs a table of
// further scripts that build on the same Lua globals. Global turns such a name into the C++ entity
// so that extensions can be inspected directly. The derived fixture repeats this with the family
// tables loaded, for the tests on cover and holds.
class EntityLibraryTest : public SquadOrdersTest
{
protected:
    void SetUp() override
    {
        // The base setup must run first, because the library is registered in the script state of
        // the world it creates.
        SquadOrdersTest::SetUp();
        ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary("modentity"));
    }
    // A table of scripts: each runs, or fails with a text that holds `error`.
    struct Case
    {
        const char* text;
        const char* error;  // "" when it runs
    };
    // Runs the scripts in the order given, and a failing one does not stop the rest. Rows may
    // therefore depend on the globals and world changes of the rows before them, and moving a row
    // can change what it tests.
    void RunCases(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
        {
            const std::string error = Run(c.text);
            if (*c.error == 0)
            {
                EXPECT_EQ(error, "") << c.text;
            }
            else
            {
                EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
            }
        }
    }
    // Searches the whole log and not just its last line, so a text logged earlier in the same test
    // is found too.
    bool LogHolds(const std::string& text) const
    {
        const auto& log = m_world->GetVesk()->GetLog();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line)
                           { return line.find(text) != std::string::npos; });
    }
    // Fetches the entity by way of its id: the script stores the id in the global entity_id, which
    // each call overwrites, and the world looks it up. The result is null when no entity has that
    // id any more. The trip through a double loses nothing, since a double holds every 32-bit id
    // exactly.
    Entity* Global(const char* name)
    {
        const std::string script = std::string("entity_id = Entity_GetGameID(") + name + ")";
        EXPECT_EQ(Run(script), "");
        double id = 0.0;
        EXPECT_TRUE(m_world->GetVesk()->GetState().GetNumber("entity_id", id));
        return m_world->GetEntityFromID(static_cast<uint32_t>(id));
    }
    // Writes a float with 17 significant digits, enough to read back exactly the same double. The
    // scripts compare with ==, so a shorter form could fail on rounding alone.
    static std::string Number(float value)
    {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
        return text;
    }
};

// An unconscious unit is conscious again once a script resets it, and its unconscious state
// ends at its next update; with the switch off it dies instead. The squad forms do the same
// for every member.
TEST_F(EntityLibraryTest, UnconsciousnessResetAndSwitch)
{
    // With the switch on, Entity_Kill makes the warden unconscious at once instead of killing it,
    // and a squad whose members are all down counts as unconscious.
    ASSERT_EQ(Run("warden = Squad_CreateAndSpawn("
                  "World_GetPropertyBagGroupID('sbps\\\\vendrake\\\\ford_warden'), p, 0, "
                  "World_Pos(0, 0, 0)) "
                  "w = Squad_EntityAt(warden, 0) "
                  "assert(Entity_GetUnconsciousEnabled(w)) Entity_Kill(w) "
                  "assert(Entity_IsUnconscious(w) and Squad_IsUnconcious(warden))"),
              "");
    // The steps let the unit enter its unconscious state; the next script then finds 16 as its
    // active command.
    Step(3);
    EXPECT_EQ(Run("assert(Entity_GetActiveCommand(w) == 16)"), "");
    // The reset clears the condition immediately, but the active command changes only with the
    // update, which is why the check for a command other than 16 waits until after the next steps.
    EXPECT_EQ(Run("Entity_ResetUnconscious(w) assert(not Entity_IsUnconscious(w))"), "");
    Step(3);
    // The id is taken while the unit certainly exists. After the kill below, the entity may be
    // gone and the script name would no longer lead to it.
    const uint32_t warden = Global("w")->GetID();
    // The warden is killed again with the switch off, so this time it must not become unconscious.
    // The second squad goes the other way: its blueprint starts with the switch off, the squad
    // call turns it on for the members, and after the kill nobody is conscious until the reset.
    RunCases({
        {"assert(Entity_GetActiveCommand(w) ~= 16 and Entity_IsAlive(w) == 1)", ""},
        {"Entity_SetUnconsciousEnabled(w, false) assert(not Entity_GetUnconsciousEnabled(w))", ""},
        {"Entity_Kill(w) assert(not Entity_IsUnconscious(w))", ""},
        {"s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(20, 0, 0)) "
         "assert(not Entity_GetUnconsciousEnabled(Squad_EntityAt(s, 0))) "
         "Squad_SetUnconsciousEnabled(s, true) Squad_Kill(s) "
         "assert(Squad_IsUnconcious(s) and not Squad_IsAnyConscious(s))",
         ""},
        {"Squad_ResetUnconscious(s) assert(not Squad_IsUnconcious(s) and Squad_IsAnyConscious(s))",
         ""},
    });
    Step(3);
    // Either outcome proves the death: the entity has already been removed from the world, or it
    // is still there without its alive flag.
    const Entity* dead = m_world->GetEntityFromID(warden);
    EXPECT_TRUE(dead == nullptr || !dead->HasEntityFlag(Entity::EF_Alive)) << "died, not fainted";
    EXPECT_EQ(Run("assert(Entity_IsAlive(Squad_EntityAt(s, 0)) == 1)"), "");
}

// Points: neutral at once, or cooling down with the owner's team remembered; resource rates
// scaled for the owner's team; object cover by blueprint id; construction forced to its end.
TEST_F(EntityLibraryTest, PointsResourcesObjCoverAndConstruction)
{
    // The yard is only created here, not spawned, because a later row needs a building that has
    // not been placed yet.
    ASSERT_EQ(
        Run("pt = Entity_CreateENV(World_GetPropertyBagGroupID('ebps\\\\neutral\\\\"
            "strategic_point'), World_Pos(20, 0, 20), World_Pos(20, 0, 30)) "
            "s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) e = Squad_EntityAt(s, 0) "
            "wall = World_GetPropertyBagGroupID('ebps\\\\neutral\\\\ash_wall') "
            "yard = Entity_Create(World_GetPropertyBagGroupID('ebps\\\\vendrake\\\\"
            "drill_yard'), p, World_Pos(-30, 0, -30), World_Pos(-30, 0, 0))"),
        "");
    Entity* point = Global("pt");
    ASSERT_NE(point, nullptr);
    const ResourceExtInfo* resources = QueryResourceExtInfo(*point->GetBlueprint());
    ASSERT_NE(resources, nullptr);
    // The rate of resource 0 while nobody owns the point, used as the reference before capture.
    const float unowned = resources->GetTeamRate(0, ResourceExtInfo::kNoOwner);
    // Scaled by the multiplier for the size of the owner's game team.
    const float owned =
        resources->GetTeamRate(0, static_cast<uint32_t>(m_world->GetAlliance().CountPlayersInTeam(
                                      m_world->GetAlliance().GetGameTeamID(kFirst))));
    // If both rates were equal, the check after the capture could not tell whether the owner's
    // multiplier had been applied.
    EXPECT_NE(owned, unowned);
    // The texts built with Number are temporaries, and Case keeps only their pointers. They live
    // until the end of this whole call, which is long enough for RunCases; storing the cases in a
    // variable first would leave the pointers dangling.
    RunCases({
        {("assert(Entity_GetResourceRate(pt, 0) == " + Number(unowned) + ")").c_str(), ""},
        {"Entity_GetResourceRate(pt, 4)", "Invalid resourceType"},
        {"Entity_GetResourceRate(pt, -1)", "Invalid resourceType"},
        {"assert(Entity_GetResourceRate(e, 0) == 0)", ""},
        {"Entity_InstantCaptureStrategicPoint(pt, p) assert(Entity_IsStrategicPointCapturedBy(pt, "
         "p))",
         ""},
        {("assert(Entity_GetResourceRate(pt, 0) == " + Number(owned) + ")").c_str(), ""},
        {"Entity_SetStrategicPointNeutral(pt) assert(not Entity_IsStrategicPointCapturedBy(pt, p))",
         ""},
    });
    // Making the point neutral takes effect without a step: no owner, no progress and the
    // uncaptured state.
    const StrategicPointExt* ext = GetEntityStrategicPointExt(point);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->GetCaptureState(), StrategicPointExt::CS_Uncaptured);
    EXPECT_EQ(point->GetOwnerID(), Player::InvalidID);
    EXPECT_EQ(ext->GetCaptureProgress(), 0.0f);
    // The point was just made neutral, so it is captured again first. Reverting also drops the
    // owner at once, but the point cools down: the capturing team is remembered and some progress
    // is left.
    ASSERT_EQ(
        Run("Entity_InstantCaptureStrategicPoint(pt, p) Entity_RevertStrategicPointToNeutral(pt)"),
        "");
    EXPECT_EQ(ext->GetCaptureState(), StrategicPointExt::CS_CoolingDown);
    EXPECT_EQ(point->GetOwnerID(), Player::InvalidID);
    EXPECT_EQ(ext->GetTeamCapping(), m_world->GetAlliance().GetGameTeamID(kFirst));
    EXPECT_GT(ext->GetCaptureProgress(), 0.0f);

    Entity* yard = Global("yard");
    ConstructionExt* construction = GetEntityConstructionExt(*yard);
    ASSERT_NE(construction, nullptr);
    // Construction is begun by hand so that there is unfinished work for the forced completion to
    // end.
    construction->BeginConstruction();
    // The two calls on an ordinary unit run without a script error and only write to the log,
    // which is checked after the table. For the yard, forcing leaves the progress at 0 while it is
    // unplaced, and the spawn then brings it to 1, so those rows must keep their order. Unknown or
    // negative blueprint ids answer false instead of failing.
    RunCases({
        {"Entity_SetStrategicPointNeutral(e) Entity_RevertStrategicPointToNeutral(e)", ""},
        {"assert(Entity_IsEBPObjCover(wall) and not "
         "Entity_IsEBPObjCover(Entity_GetBlueprintID(pt)))",
         ""},
        {"assert(not Entity_IsEBPObjCover(99999) and not Entity_IsEBPObjCover(-1))", ""},
        // Not spawned yet: it completes when it is placed.
        {"Entity_ForceConstruct(yard) assert(Entity_GetBuildingProgress(yard) == 0)", ""},
        {"Entity_Spawn(yard) assert(Entity_GetBuildingProgress(yard) == 1)", ""},
        {"Entity_ForceConstruct(e)", ""},
        {"assert(not Entity_HasUpgrade(e, 99999) and not Entity_HasUpgrade(e, -1))", ""},
    });
    EXPECT_FALSE(construction->HasConstructionLeft());
    EXPECT_TRUE(
        LogHolds("Cannot continue Entity_SetStrategicPointNeutral() when entity is not a "
                 "strategic point"));
    EXPECT_TRUE(
        LogHolds("Cannot continue Entity_RevertStrategicPointToNeutral() when entity is "
                 "not a strategic point"));
}

// Cover values follow the cover type under the entity; nothing is known without cover queries.
class FixedCoverType final : public CoverQueries
{
public:
    // One fixed answer for every entity and position, so the cover value under test depends on
    // neither the map nor where the unit stands.
    explicit FixedCoverType(int32_t type) : m_type(type) {}
    int32_t GetEntityCoverType(const Entity&) const override { return m_type; }
    int32_t GetCoverTypeAt(const Math::Vector2f&) const override { return m_type; }

private:
    int32_t m_type;
};

// The blueprints loaded with the family tables, which give the cover and hold types their
// indices.
class EntityFamiliesTest : public EntityLibraryTest
{
protected:
    // The flag is static and shared with the base fixture, so it is set here, before the setup of
    // the first test in this suite runs.
    static void SetUpTestSuite() { s_withFamilies = true; }
    // Cleared again, because other suites in the same process that use the base fixture would
    // otherwise see the flag as well.
    static void TearDownTestSuite() { s_withFamilies = false; }
};

TEST_F(EntityFamiliesTest, CoverValueByTheCoverTypeUnderTheEntity)
{
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(World_GetPropertyBagGroupID("
                  "'sbps\\\\vendrake\\\\ember_line'), p, 0, World_Pos(0, 0, 0)) "
                  "e = Squad_EntityAt(s, 0)"),
              "");
    const CoverExtInfo* info = QueryCoverExtInfo(*Global("e")->GetBlueprint());
    ASSERT_NE(info, nullptr);
    // Entry 2 is read below, so the table needs at least three entries.
    ASSERT_GT(info->entries.size(), 2u);
    // Remembered so that the test can put back whatever was installed, which may be nothing.
    const CoverQueries* before = CoverQueries::Installed();
    const FixedCoverType heavy(2);
    // The number of entries is the first index past the end of the table: with 5 entries the valid
    // types are 0 to 4, and 5 must give the value 0 instead of a read beyond it.
    const FixedCoverType outside(static_cast<int32_t>(info->entries.size()));
    // Install receives a pointer to a local object, so the earlier queries have to be restored
    // before this function ends. The two results are stored and compared only after that.
    CoverQueries::Install(&heavy);
    const std::string atHeavy =
        Run("assert(Entity_GetCoverValue(e) == " + Number(info->entries[2].safetyValue) + ")");
    CoverQueries::Install(&outside);
    const std::string atUnknown = Run("assert(Entity_GetCoverValue(e) == 0)");
    CoverQueries::Install(before);
    EXPECT_EQ(atHeavy, "");
    EXPECT_EQ(atUnknown, "");
    EXPECT_EQ(Run("assert(Entity_GetCoverValue(Squad_EntityAt(Squad_CreateAndSpawn(sbp, p, 0, "
                  "World_Pos(9, 0, 9)), 0)) == 0)"),
              "")
        << "no cover_ext";
}

// A line squad walks into the field bunker: the hold then holds it, hands it to a group and
// takes it no more.
TEST_F(EntityFamiliesTest, HoldsOfAnEntity)
{
    // The bunker is spawned at the origin and the squad starts 10 units away at (-8, -6), so it
    // has to walk there. The load order works on groups, which is why both the squad and the
    // bunker are put into one.
    ASSERT_EQ(
        Run("bunker = Entity_Create(World_GetPropertyBagGroupID("
            "'ebps\\\\vendrake\\\\ember_bunker'), p, World_Pos(0, 0, 0), World_Pos(0, 0, 10)) "
            "s = Squad_CreateAndSpawn(World_GetPropertyBagGroupID("
            "'sbps\\\\vendrake\\\\ember_line'), p, 2, World_Pos(-8, 0, -6)) "
            "held = SGroup_Create('held') g = SGroup_Create('g') SGroup_Add(g, s) "
            "holds = EGroup_Create('holds') EGroup_Add(holds, bunker) Entity_Spawn(bunker)"),
        "");
    Step(1);
    // The state before loading: nothing is held and the bunker would take the squad, while one of
    // the squad's own members cannot act as a hold. The load order comes last because it ends this
    // state.
    RunCases({
        {"assert(not Entity_IsHoldingAny(bunker))", ""},
        {"assert(not Entity_GetSquadsHeld(bunker, held))", ""},
        {"assert(Entity_GetNumCombatSlots(bunker) == 0)", ""},
        {"assert(Entity_CanLoadSquad(bunker, s))", ""},
        {"assert(not Entity_CanLoadSquad(Squad_EntityAt(s, 0), s))", ""},
        {"Command_SquadEntity(p, g, SCMD_Load, holds, false)", ""},
    });
    // Enough steps for the squad to cover the distance and enter; the checks below need the
    // loading to be complete.
    Step(220);
    // Entity_GetSquadsHeld answers true and puts the held squad into the group, which was empty
    // before. The bunker then refuses a squad it already holds.
    EXPECT_EQ(Run("assert(Entity_IsHoldingAny(bunker)) "
                  "assert(Entity_GetSquadsHeld(bunker, held) and SGroup_Count(held) == 1) "
                  "assert(not Entity_CanLoadSquad(bunker, s))"),
              "");
}

// The animator functions reach the presentation hand-off only; kill credit and crush.
TEST_F(EntityLibraryTest, AnimatorCreditAndCrush)
{
    // The dispatcher is a single shared instance, so anything queued before this point is dropped
    // and the flush below delivers only what this test sends.
    AnimatorDispatch::Instance().Clear();
    ASSERT_EQ(
        Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) "
            "e = Squad_EntityAt(s, 0) mate = Squad_EntityAt(s, 1) "
            "Entity_SetAnimatorEvent(e, 'wave') Entity_SetAnimatorAction(e, 'glow') "
            "Entity_SetAnimatorActionParameter(e, 'stance', 'low') "
            "Entity_SetAnimatorState(e, 'upper', 'aim') Entity_SetAnimatorVariable(e, 'speed', 2)"),
        "");
    AnimatorRecordingSink sink;
    // The script calls have only queued their requests; the sink receives them here.
    AnimatorDispatch::Instance().Flush(sink);
    const uint32_t id = Global("e")->GetID();
    std::vector<std::string> described = sink.Describe();
    // Each expected text starts with a space, so after the id is put in front, entity 5 cannot
    // match a line of entity 52. Only the beginning of a line is compared, which leaves room for
    // more details after it.
    for (const char* expected : {" event wave", " action glow@0/1", " parameter stance=low",
                                 " state upper:aim@0", " variable speed=2"})
    {
        const std::string line = std::to_string(id) + expected;
        EXPECT_TRUE(std::any_of(described.begin(), described.end(),
                                [&](const std::string& text) { return text.rfind(line, 0) == 0; }))
            << line;
    }
    // In Lua 0/0 is not a number, and it is refused before it can reach the animator. Crush modes
    // -1 and 4 are errors on any unit, whereas a valid mode on a unit without the extension only
    // answers false.
    RunCases({
        {"Entity_SetAnimatorVariable(e, 'speed', 0/0)", "the value is not a finite number"},
        {"Entity_SetAttributee(e, mate) Entity_SetAttributeKills(e, true)", ""},
        {"Entity_SetCrushMode(e, 4)", "Invalid crushMode"},
        {"Entity_SetCrushMode(e, -1)", "Invalid crushMode"},
        // The sample units have no crush_ext.
        {"assert(not Entity_SetCrushMode(e, 1) and not Entity_ResetCrushMode(e))", ""},
        {"assert(not Entity_SetCrushInfantry(e, true) and not Entity_ResetCrushInfantry(e))", ""},
    });
    // The credit set by the script is read from the extension itself. The cast gives null if the
    // unit does not have it, which the next check catches.
    const auto* credit =
        dynamic_cast<const AttributionExt*>(Global("e")->GetController()->QI(EXTID_Attribution));
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->GetAttributee(), Global("mate"));
    // The script named only the entity mate; the credited player follows from it.
    EXPECT_EQ(credit->GetAttributedPlayerID(), kFirst);
    EXPECT_TRUE(credit->GetAttributeKills());
}

// A hit by another player's unit counts for that player only, within its window.
TEST_F(EntityLibraryTest, UnderAttackByAPlayer)
{
    // The last assert is the baseline: before any hit the answer is false, even with a window of
    // 100.
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(World_GetPropertyBagGroupID("
                  "'sbps\\\\ordovar\\\\slate_breakers'), p, 0, World_Pos(0, 0, 0)) "
                  "e = Squad_EntityAt(s, 0) "
                  "foe = Squad_EntityAt(Squad_CreateAndSpawn(sbp, World_GetPlayerAt(2), 0, "
                  "World_Pos(30, 0, 30)), 0) "
                  "assert(not Entity_IsUnderAttackByPlayer(e, World_GetPlayerAt(2), 100))"),
              "");
    // The damage is applied directly with foe as its source, so the test needs no weapon, aim or
    // line of fire.
    ScriptEntity::HealthOf(*Global("e"))->ApplyDamage(1.0f, 0, Global("foe"), nullptr);
    // After these steps the hit is older than 0.2 but younger than 1, so the same hit lies inside
    // one window and outside the other.
    Step(5);
    // The unit's own player never hit it, so even a window of 100 answers false for that player.
    // In Lua 1/0 is infinity, and as a window it is an error.
    RunCases({
        {"assert(Entity_IsUnderAttackByPlayer(e, World_GetPlayerAt(2), 1))", ""},
        {"assert(not Entity_IsUnderAttackByPlayer(e, World_GetPlayerAt(2), 0.2))", ""},
        {"assert(not Entity_IsUnderAttackByPlayer(e, p, 100))", ""},
        {"Entity_IsUnderAttackByPlayer(e, p, 1/0)", "not a finite"},
    });
}

// The charge: a patrol (66) of the entity's squad along a path of two points (kinds 1 and 3)
// from the entity to the target; none to its own spot; an entity of no squad is an error.
TEST_F(EntityLibraryTest, ChargePosition)
{
    std::vector<std::unique_ptr<WorldCommand>> seen;
    // The observer gets a reference to each command, so it keeps a copy that can be examined after
    // the scripts have finished.
    LuaCommand::SetObserver([&seen](const WorldCommand& command)
                            { seen.push_back(std::make_unique<WorldCommand>(command)); });
    // The first charge goes 10 units along x and issues an order. The second target differs by
    // 0.0001 in x and by 5 in height; height does not count, so this is the entity's own spot and
    // no order follows. The unit env belongs to no squad, and the last row only prepares foe for
    // the check after the table.
    RunCases({
        {"s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) e = Squad_EntityAt(s, 0) "
         "env = Entity_CreateENV(Entity_GetBlueprintID(e), World_Pos(20, 0, 20), "
         "World_Pos(0, 0, 0)) "
         "local at = Entity_GetPosition(e) "
         "Entity_ChargePosition(e, World_Pos(at.x + 10, 0, at.z)) "
         "Entity_ChargePosition(e, World_Pos(at.x + 0.0001, 5, at.z))",
         ""},
        {"Entity_ChargePosition(env, World_Pos(0, 0, 0))",
         "Invalid - Null entity in Entity_ChargePosition."},
        {"Entity_ChargePosition(e, World_PosUnsafe(0/0, 0, 0))", "the target is not a finite"},
        {"foe = Squad_EntityAt(Squad_CreateAndSpawn(sbp, World_GetPlayerAt(2), 0, "
         "World_Pos(30, 0, 30)), 0)",
         ""},
    });
    // A player out of the match gives no orders, not even through its units.
    m_world->GetPlayerFromID(kSecond)->KillPlayer(0);
    EXPECT_NE(Run("Entity_ChargePosition(foe, World_Pos(0, 0, 0))")
                  .find("Entity_ChargePosition: the owner is not in the match"),
              std::string::npos);
    // The observer refers to the local list, so it is removed before the first ASSERT below, which
    // could leave the function early and let the observer outlive that list.
    LuaCommand::SetObserver(nullptr);
    // Of the five charge calls above, only the one with a real distance may produce a command; the
    // error cases must fail before sending anything.
    ASSERT_EQ(seen.size(), 1u);
    const WorldCommand& charge = *seen.front();
    EXPECT_EQ(charge.GetCommandID(), static_cast<uint32_t>(SCMD_Patrol));
    EXPECT_EQ(charge.GetCustomDataType(), 31);
    SimPathData path;
    // The path travels as packed data inside the command and has to be unpacked before its points
    // can be compared.
    ASSERT_TRUE(UnpackCustomData(charge, path));
    ASSERT_EQ(path.points.size(), 2u);
    // No step has run since the order, so the entity still stands where the path was built from.
    const Math::Vector3f at = Global("e")->GetPosition();
    EXPECT_EQ(path.currentPoint, 0u);
    EXPECT_EQ(path.points[0].flags, 1u);
    EXPECT_EQ(path.points[1].flags, 3u);
    EXPECT_EQ(path.points[0].position.x, at.x);
    EXPECT_EQ(path.points[1].position.x, at.x + 10.0f);
    // The direction is the offset to the target scaled to length one: (10, 0) divided by 10 gives
    // (1, 0).
    EXPECT_EQ(path.points[1].direction.x, 1.0f);
    EXPECT_EQ(path.points[1].direction.y, 0.0f);
}
}  // namespace
