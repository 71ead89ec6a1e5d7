// The group and marker libraries: names (empty or too long is a script error), duplicates,
// members that left the world, indices, iteration, and markers by name and type.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/scriptinglibraries.h"

namespace
{
// Runs short Lua snippets in the state of a real world and checks the text they leave behind: an
// empty string for success, or the script error. The base fixture gives each test three spawned
// entities and one marker, and Error executes a snippet. The derived fixture despawns one entity,
// wraps members in squads and adds Lua helpers that record the order of callbacks, which Text
// turns into a comparable string. Lua globals stay alive between snippets of one test, so later
// snippets lean on names set by earlier ones, and their order matters.
class GroupMarkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The setup instance and the game interface are in place before the world is created, and
        // the script libraries are registered before the state is asked for three of them by name
        // at the end.
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        // The later marker at x 500 relies on this size to lie outside the world, and a position
        // clamped back into it has x below 128.
        m_world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(Player::Base_PlayerID)));
        for (int i = 0; i < 3; ++i)
        {
            // The entities stand at x 0, 2 and 4 with z 0; the group position checks compute their
            // averages from these values.
            const Math::Vector3f position{2.0f * static_cast<float>(i), 0.0f, 0.0f};
            Entity* entity = m_world->CreateEntity(nullptr, Player::Base_PlayerID, position);
            ASSERT_TRUE(m_world->SpawnEntity(*entity, position));
        }
        MarkerObj marker;
        marker.id = 7;
        marker.name = "gate";
        marker.type = "spawn";
        marker.position = Math::Vector3f{10.0f, 0.0f, 20.0f};
        // The radius makes a 3-4-5 triangle: from (10, 20) the point (13, 24) is exactly 5 away.
        // The proximity type keeps its default, which scripts see as PT_Circle.
        marker.proximityRadius = 5.0f;
        ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(marker));
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name : {"modworld", "simgroup", "simmarker"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
    }
    // Undoes SetUp in reverse, with the world going first while the interface and setup still
    // exist. The instance pointer is cleared last because it refers to a member of this fixture,
    // which is about to be destroyed.
    void TearDown() override
    {
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    // Returns an empty string when the text ran, otherwise the state's last error. A Lua assert
    // that fails inside the text comes back the same way, so comparing with "" checks every assert
    // of a snippet at once.
    std::string Error(const char* text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        return state.RunString(text, false) ? std::string() : state.GetLastError();
    }

    // Declared first, so it is constructed before the setup and the world and destroyed after
    // them; the scope therefore covers everything the fixture does.
    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(GroupMarkerTest, GroupNamesMustBeGivenAndBounded)
{
    // The pair brackets the limit: 255 characters is still accepted and 256 is the first length
    // refused.
    const std::string tooLong = "EGroup_Create('" + std::string(256, 'n') + "')";
    const std::string longest = "EGroup_Create('" + std::string(255, 'n') + "')";
    struct Case
    {
        std::string text;
        const char* error;  // "" when it runs
    };
    // An empty name is an error for every function listed, but an unknown name is not:
    // EGroup_FromName raises an error for it, while SGroup_Exists simply answers false.
    const Case cases[] = {
        {"EGroup_Create('')", "EGroup_Create: Invalid group name"},
        {"SGroup_Create('')", "SGroup_Create: Invalid group name"},
        {tooLong, "EGroup_Create: Invalid group name"},
        {longest, ""},
        {"EGroup_FromName('')", "EGroup_FromName: Invalid group name"},
        {"EGroup_FromName('none')", "EGroup_FromName: EGroup with name none does not exist"},
        {"SGroup_Exists('')", "SGroup_Exists: Invalid group name"},
        {"assert(not SGroup_Exists('none'))", ""},
    };
    for (const Case& c : cases)
    {
        const std::string error = Error(c.text.c_str());
        if (*c.error == 0)
        {
            EXPECT_EQ(error, "") << c.text;
        }
        else
        {
            // Matched as a substring, so text that the state puts around the message, such as a
            // chunk position, does not matter.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
}

TEST_F(GroupMarkerTest, MembersThatLeftTheWorldDropOut)
{
    // Entity 0 is added twice and the count must still be 3, so a group holds a member once. Both
    // g and second are left global on purpose, because the snippets below go on using them.
    ASSERT_EQ(Error(R"(
        g = EGroup_Create('army')
        for i = 0, World_GetNumEntities() - 1 do EGroup_Add(g, World_GetEntity(i)) end
        EGroup_Add(g, World_GetEntity(0))
        assert(EGroup_Count(g) == 3)
        second = EGroup_GetSpawnedEntityAt(g, 2)
    )"),
              "");
    // A name already in use is no script error. The call succeeds, adds exactly one line to the
    // log and gives a second group, which the comparison of g with again further down shows to be
    // a different one.
    const size_t before = m_world->GetVesk()->GetLog().size();
    ASSERT_EQ(Error("again = EGroup_Create('army')"), "");
    EXPECT_EQ(m_world->GetVesk()->GetLog().size(), before + 1);
    EXPECT_NE(m_world->GetVesk()->GetLog().back().find("already exists"), std::string::npos);
    // The entity is deleted from the world and not removed from the group by hand. The group has
    // to notice by itself: its count falls from 3 to 2 and the former second member moves to index
    // 1.
    m_world->DeleteEntity(m_world->GetEntitiesInIdOrder()[0]->GetID());
    // The callback answers true at n 1, so the iteration stops there with one member left, and
    // visited stays 1. Callbacks that give nil throughout make the whole call false. With two
    // groups named army, the lookup by name still finds the first.
    EXPECT_EQ(Error(R"(
        assert(EGroup_Count(g) == 2)
        assert(EGroup_GetSpawnedEntityAt(g, 1).id == second.id)
        local visited = 0
        assert(EGroup_ForEach(g, function(group, n, e) visited = n return n == 1 end))
        assert(visited == 1)
        assert(not EGroup_ForEach(g, function() return nil end))
        assert(EGroup_Compare(g, g) and not EGroup_Compare(g, again))
        assert(EGroup_GetName(g) == 'army' and EGroup_FromName('army').id == g.id)
    )"),
              "");
    // Indices start at 1 and two members are left, so 0 and 3 are the nearest values outside the
    // range on either side.
    EXPECT_NE(
        Error("EGroup_GetSpawnedEntityAt(g, 0)").find("Invalid Spawned EntityGroupObs index 0"),
        std::string::npos);
    EXPECT_NE(Error("EGroup_GetSpawnedEntityAt(g, 3)").find("index 3"), std::string::npos);
    // A destroyed group's handle is refused.
    ASSERT_EQ(Error("EGroup_Destroy(g)"), "");
    // The Lua variable g still holds a value after the destroy, but it no longer resolves to a
    // group, so the argument check fails before anything is counted.
    EXPECT_NE(Error("EGroup_Count(g)").find("type expected=EGroup*"), std::string::npos);
    // The entity group in again was not destroyed; it is refused because a squad group function
    // does not accept an entity group's handle.
    EXPECT_NE(Error("SGroup_Count(again)").find("type expected=SGroup*"), std::string::npos);
}

TEST_F(GroupMarkerTest, MarkersByNameAndType)
{
    // An empty type matches a marker of any type. For the circle, (13, 24) gives 9 + 16 = 25,
    // equal to 5 squared, and is inside; (13, 25) gives 9 + 25 = 34 and is outside. Height counts
    // too, since the same spot at y 100 is refused.
    EXPECT_EQ(Error(R"(
        local m = Marker_FromName('gate', 'spawn')
        assert(Marker_FromName('gate', '').id == m.id)
        assert(Marker_GetName(m) == 'gate' and Marker_GetType(m) == 'spawn')
        assert(Marker_GetProximityType(m) == PT_Circle and Marker_GetProximityRadius(m) == 5)
        assert(Marker_GetPosition(m).z == 20)
        assert(Marker_InProximity(m, {x = 13, y = 0, z = 24}))
        assert(not Marker_InProximity(m, {x = 13, y = 0, z = 25}))
        assert(not Marker_InProximity(m, {x = 13, y = 100, z = 24}))
        assert(not Marker_Exists('gate', 'exit'))
    )"),
              "");
    // The name exists but not with this type. Marker_Exists answers false for that pair, while
    // Marker_FromName raises an error that quotes both parts.
    EXPECT_NE(Error("Marker_FromName('gate', 'exit')")
                  .find("Marker type exit, with name gate does not exist"),
              std::string::npos);
    // A name of 256 characters and a type of 64 are both refused. The type is tried with a valid
    // name, so its length alone causes the error, although the message speaks of the name.
    const std::string longName = "Marker_Exists('" + std::string(256, 'm') + "', '')";
    const std::string longType = "Marker_Exists('gate', '" + std::string(64, 't') + "')";
    for (const std::string& text : {std::string("Marker_Exists('', '')"), longName, longType})
    {
        EXPECT_NE(Error(text.c_str()).find("Invalid marker name"), std::string::npos) << text;
    }
}

// Entities 1 and 3 spawned, 2 despawned; squad A with entity 1, squad B with entity 2.
class GroupListsTest : public GroupMarkerTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first because it creates the world, the three entities and the
        // libraries used below.
        GroupMarkerTest::SetUp();
        const auto entities = m_world->GetEntitiesInIdOrder();
        // Despawning keeps the entity in the world, unlike deleting it, so it remains a group
        // member and moves to the despawned list.
        ASSERT_TRUE(m_world->DespawnEntity(*entities[1]));
        // With a single member each, a squad counts as spawned or despawned exactly as its one
        // entity does.
        m_world->CreateSquad(nullptr, Player::Base_PlayerID)->AddEntity(*entities[0]);
        m_world->CreateSquad(nullptr, Player::Base_PlayerID)->AddEntity(*entities[1]);
        // Recorder appends to seen before it reads the answer, so the first call returns
        // answers[1]. A list shorter than the number of calls gives nil for the rest, which is how
        // the cases express a callback without an answer.
        ASSERT_EQ(Error(R"(
            e1, e2, e3 = World_GetEntity(0), World_GetEntity(1), World_GetEntity(2)
            g = EGroup_Create('all')
            EGroup_Add(g, e1) EGroup_Add(g, e2) EGroup_Add(g, e3)
            empty = EGroup_Create('empty')
            -- f(answers) records "n:entity id" and answers the next value of the list
            function Recorder(answers)
                local r = {seen = {}}
                r.f = function(group, n, member)
                    r.seen[#r.seen + 1] = n .. ':' .. member.id
                    return answers[#r.seen]
                end
                return r
            end
            function Seen(r) return table.concat(r.seen, ' ') end
        )"),
                  "");
    }
    // Evaluates an expression through the global result and returns its text. A script error is
    // returned with a prefix instead, so it can never pass for an expected value and the caller
    // can still search it. Expressions should produce a string, as those below do with .. or
    // tostring.
    std::string Text(const std::string& expression)
    {
        const std::string error = Error(("result = " + expression).c_str());
        if (!error.empty())
        {
            return "error: " + error;
        }
        std::string value;
        m_world->GetVesk()->GetState().GetString("result", value);
        return value;
    }
};

TEST_F(GroupListsTest, IterationsVisitTheListsInTheirOrder)
{
    struct Case
    {
        const char* expression;  // gives a text
        const char* expected;
    };
    // The first row reads as 3 members, 2 spawned and 1 despawned. Numbers returned by a callback
    // count as well: 1 is taken as true and 0 as false, although plain Lua treats 0 as true.
    // Asking for all over an empty group, or with both lists switched off, gives false, whereas
    // the strategic point query with its flag set gives true for an empty group.
    const Case cases[] = {
        {"EGroup_Count(g) .. EGroup_CountSpawned(g) .. EGroup_CountDeSpawned(g)", "321"},
        {"EGroup_GetDeSpawnedEntityAt(g, 1).id .. EGroup_GetSpawnedEntityAt(g, 2).id", "23"},
        // Despawned first, each list numbered from 1; stops at the first true.
        {"(function() local r = Recorder({}) EGroup_ForEachEx(g, r.f, true, true) "
         "return Seen(r) end)()",
         "1:2 1:1 2:3"},
        {"(function() local r = Recorder({false, true}) "
         "return tostring(EGroup_ForEachEx(g, r.f, true, true)) .. ' ' .. Seen(r) end)()",
         "true 1:2 1:1"},
        {"(function() local r = Recorder({}) EGroup_ForEach(g, r.f) return Seen(r) end)()",
         "1:1 2:3"},
        // All or any: entities spawned first; the answer stays when a call gives nil.
        {"(function() local r = Recorder({true, nil, true}) "
         "return tostring(EGroup_ForEachAllOrAnyEx(g, true, r.f, true, true)) .. ' ' .. "
         "Seen(r) end)()",
         "true 1:1 2:3 1:2"},
        {"(function() local r = Recorder({false, 1}) "
         "return tostring(EGroup_ForEachAllOrAny(g, false, r.f)) .. ' ' .. Seen(r) end)()",
         "true 1:1 2:3"},
        {"(function() local r = Recorder({true, 0}) "
         "return tostring(EGroup_ForEachAllOrAny(g, true, r.f)) .. ' ' .. Seen(r) end)()",
         "false 1:1 2:3"},
        {"tostring(EGroup_ForEachAllOrAny(empty, true, function() return true end))", "false"},
        {"tostring(EGroup_ForEachAllOrAnyEx(g, true, function() return true end, false, false))",
         "false"},
        // A callback that fails counts as no answer; the iteration goes on.
        {"tostring(EGroup_ForEachAllOrAny(g, false, function(g, n) if n == 1 then error('x') "
         "end return true end))",
         "true"},
        {"tostring(EGroup_ContainsSecuredStrategicPoint(empty, true)) .. "
         "tostring(EGroup_ContainsStrategicPointWithAddons(empty, false)) .. "
         "tostring(EGroup_ContainsSecuredStrategicPoint(g, false))",
         "truefalsefalse"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.expression), c.expected) << c.expression;
    }
    // Entity 2 is the only despawned member, so index 2 is the first one past the end.
    EXPECT_NE(Text("EGroup_GetDeSpawnedEntityAt(g, 2)")
                  .find("EGroup_GetDeSpawnedEntityAt: Invalid DeSpawned EntityGroupObs index 2"),
              std::string::npos);
}

TEST_F(GroupListsTest, SquadGroupsAndSetOperations)
{
    // The squads reach the script as the converters push them.
    lua_State* L = m_world->GetVesk()->GetState().GetState();
    // Squad 0 holds the spawned entity 1 and squad 1 the despawned entity 2, following the order
    // in which the fixture created them.
    const auto squads = m_world->GetSquadsInIdOrder();
    // Push leaves the value on the Lua stack and lua_setglobal pops it again, so the stack is
    // balanced after each pair.
    LuaBinding::ParmTraits<Squad*>::Push(squads[0], L);
    lua_setglobal(L, "sa");
    LuaBinding::ParmTraits<Squad*>::Push(squads[1], L);
    lua_setglobal(L, "sb");
    ASSERT_EQ(Error(R"(
        a = SGroup_Create('a') SGroup_Add(a, sa) SGroup_Add(a, sb)
        b = SGroup_Create('b') SGroup_Add(b, sb)
        none = SGroup_Create('none')
    )"),
              "");
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // The order of the rows matters, because the set operations change b and the containment rows
    // need it to hold sb alone. There b grows from 1 to 2 squads, then drops to 0 against the
    // empty group, and a keeps its 2, giving 202. The position of a is x 0, from the spawned squad
    // only; counting the other one at x 2 would move it.
    const Case cases[] = {
        // A squad is spawned while a member is; squads visit the despawned ones first.
        {"SGroup_CountSpawned(a) .. SGroup_CountDeSpawned(a)", "11"},
        {"(function() local r = Recorder({true, true}) "
         "return tostring(SGroup_ForEachAllOrAnyEx(a, true, r.f, true, true)) .. ' ' .. "
         "Seen(r) end)()",
         "true 1:"
         "2 1:1"},
        {"tostring(SGroup_ContainsSquad(a, sb.id)) .. tostring(SGroup_ContainsSquad(b, sa.id)) .. "
         "tostring(SGroup_ContainsSquad(a, 999))",
         "truefalsefalse"},
        {"tostring(SGroup_ContainsSGroup(a, b, true)) .. tostring(SGroup_ContainsSGroup(b, a, "
         "true)) .. tostring(SGroup_ContainsSGroup(b, a, false)) .. "
         "tostring(SGroup_ContainsSGroup(a, none, true)) .. "
         "tostring(SGroup_ContainsSGroup(a, none, false))",
         "truefalsetruetruefalse"},
        // Set operations: b gains a's squads, then keeps only those of none.
        {"(function() SGroup_AddGroup(b, a) local n = SGroup_Count(b) SGroup_Intersection(b, none) "
         "return n .. SGroup_Count(b) .. SGroup_Count(a) end)()",
         "202"},
        {"(function() local p = SGroup_GetPosition(a) return p.x .. ',' .. p.z end)()", "0,0"},
        {"(function() local p = EGroup_GetPosition(g) return p.x .. ',' .. p.z end)()", "2,0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.expression), c.expected) << c.expression;
    }
    // A group of despawned members only has no position: a warning and (0, 0, 0).
    const size_t before = m_world->GetVesk()->GetLog().size();
    // The group b was emptied by the set operation row. The position is asked for twice, once with
    // no member and once with the despawned squad added, so two warnings are logged; both
    // situations are reported as an empty group.
    EXPECT_EQ(Text("(function() local p = SGroup_GetPosition(b) SGroup_Add(b, sb) "
                   "p = SGroup_GetPosition(b) return p.x .. ',' .. p.y .. ',' .. p.z end)()"),
              "0,0,0");
    ASSERT_EQ(m_world->GetVesk()->GetLog().size(), before + 2);
    EXPECT_NE(m_world->GetVesk()->GetLog().back().find(
                  "SGroup_GetPosition: Warning! - Getting position of empty SquadGroupObs b."),
              std::string::npos)
        << m_world->GetVesk()->GetLog().back();
}

TEST_F(GroupMarkerTest, MarkerAttributesRectanglesAndRandomPositions)
{
    MarkerObj strip;
    strip.id = 8;
    strip.name = "strip";
    strip.type = "area";
    strip.position = {100.0f, 5.0f, 0.0f};
    // Width and length act as half extents along the marker's own axes. Axis X points along world
    // z, so the strip reaches 30 either way in z; axis Z points along negative x, so it reaches 1
    // either way in x. The area is x 99 to 101 and z -30 to 30.
    strip.proximityType = MarkerObj::kProximityRectangle;
    strip.width = 30.0f;
    strip.length = 1.0f;
    strip.axisX = {0.0f, 0.0f, 1.0f};
    strip.axisZ = {-1.0f, 0.0f, 0.0f};
    // One attribute of each kind, so that reading it with the function for the other kind can be
    // tested.
    strip.attributes = {{"label", "the strip", 0.0f, MarkerObj::Attr::kText},
                        {"wave", "", 4.0f, MarkerObj::Attr::kNumber}};
    ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(strip));
    // The manager accepts a marker beyond the play area; only using its position later has
    // consequences.
    MarkerObj outside;
    outside.id = 9;
    outside.name = "outside";
    outside.position = {500.0f, 0.0f, 0.0f};
    ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(outside));
    // Random positions draw from the world's stream, which must be unlocked for that. The count is
    // taken first so that the draws can be checked exactly.
    m_world->UnLockRandom();
    const uint32_t draws = m_world->GetRandomDrawCount();
    // The radius argument of 99 has no effect on the rectangle, whose points stay within its own
    // extents and keep the marker's height of 5. For the circle the bound is 3 squared, with a
    // little room for float rounding.
    EXPECT_EQ(Error(R"(
        local s, gate = Marker_FromName('strip', 'area'), Marker_FromName('gate', '')
        assert(Marker_GetStringAttribute(s, 'label') == 'the strip')
        assert(Marker_GetNumberAttribute(s, 'wave') == 4)
        assert(Marker_DoesNumberAttributeExist(s, 'wave') and not Marker_DoesNumberAttributeExist(s, 'label'))
        assert(Marker_DoesStringAttributeExist(s, 'label') and not Marker_DoesStringAttributeExist(s, 'none'))
        local area = Marker_GetRectangleArea(s)
        assert(area.x == 30 and area.y == 0 and area.z == 1)
        local zero = Marker_GetRectangleArea(gate)
        assert(zero.x == 0 and zero.z == 0)
        assert(Marker_GetDirection(s).x == -1)
        -- The rectangle ignores height; its first axis runs along z.
        assert(Marker_InProximity(s, {x = 99, y = -50, z = 29}))
        assert(not Marker_InProximity(s, {x = 98.9, y = 5, z = 0}))
        assert(not Marker_InProximity(s, {x = 100, y = 5, z = 30.5}))
        -- A circle: exactly at the radius is in.
        assert(Marker_InProximity(gate, {x = 13, y = 0, z = 24}))
        -- Radius 0 on a circle: the marker's position, two draws all the same.
        local p = Marker_GetRandomPositionInternal(gate, 0)
        assert(p.x == 10 and p.y == 0 and p.z == 20)
        for i = 1, 20 do
            local q = Marker_GetRandomPositionInternal(gate, 3)
            assert((q.x - 10)^2 + (q.z - 20)^2 <= 9.0001, 'circle')
            local r = Marker_GetRandomPositionInternal(s, 99)
            assert(math.abs(r.x - 100) <= 1 and math.abs(r.z) <= 30 and r.y == 5, 'rectangle')
        end
    )"),
              "");
    // Each position costs two draws: 2 for the radius 0 call, then 20 rounds of one circle and one
    // rectangle, 20 * 4 = 80. A radius of 0 must not skip its draws, or the stream would advance
    // differently depending on the argument.
    EXPECT_EQ(m_world->GetRandomDrawCount(), draws + 82);
    struct Case
    {
        const char* text;
        const char* error;
    };
    // An attribute of the wrong kind and a missing attribute give different errors. Reading the
    // position of the outside marker is an error as well, while drawing a random position there
    // only clamps it.
    const Case cases[] = {
        {"Marker_GetNumberAttribute(Marker_FromName('strip', ''), 'label')",
         "Invalid attribute type for marker strip of type area"},
        {"Marker_GetStringAttribute(Marker_FromName('strip', ''), 'none')",
         "Marker attribute with name none does not exist in marker type area"},
        {"Marker_GetPosition(Marker_FromName('outside', ''))",
         "Marker referenced has position outside of the world"},
    };
    // On a mismatch the script is run a second time to print its error; that is harmless here
    // because the scripts only read.
    for (const Case& c : cases)
    {
        EXPECT_NE(Error(c.text).find(c.error), std::string::npos)
            << c.text << ": " << Error(c.text);
    }
    // A position drawn outside the world is clamped and logged.
    EXPECT_EQ(Error("local p = Marker_GetRandomPositionInternal(Marker_FromName('outside', ''), 0) "
                    "assert(p.x < 128)"),
              "");
    EXPECT_NE(m_world->GetVesk()->GetLog().back().find("was clamped"), std::string::npos);
    // With the stream locked (outside a step) the draw is a script error, not a stop.
    m_world->LockRandom();
    EXPECT_NE(Error("Marker_GetRandomPositionInternal(Marker_FromName('gate', ''), 1)")
                  .find("the random stream is locked"),
              std::string::npos);
}
}  // namespace
