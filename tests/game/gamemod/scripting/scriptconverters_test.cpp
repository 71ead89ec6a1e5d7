// The Lua forms of players, entities, squads and vectors: round trips, what is refused (and
// with which argument error), handles of objects that are gone, and the binder's checks.
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/corvane/world.h"
#include "engine/velloc/velloc.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr uint32_t kPlayerID = Player::Base_PlayerID;

// Keeps one world and one Lua state per test. The Echo functions return the argument they were
// given, so a single call from Lua converts a value in both directions. The Get functions are
// bound to the fixture itself and hand a script its first handle.
class ConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The player is added first because the entity and the squad are created under its ID, and
        // GetPlayer later looks it up by the same ID.
        ASSERT_TRUE(m_world.AddPlayer(std::make_unique<Player>(kPlayerID)));
        m_entity = m_world.CreateEntity(nullptr, kPlayerID, Math::Vector3f{1.0f, 2.0f, 3.0f});
        m_squad = m_world.CreateSquad(nullptr, kPlayerID);
        ASSERT_NE(m_entity, nullptr);
        ASSERT_NE(m_squad, nullptr);
        m_bindings = {
            LuaBinding::Bind(m_state, "EchoEntity", &EchoEntity),
            LuaBinding::Bind(m_state, "EchoSquad", &EchoSquad),
            LuaBinding::Bind(m_state, "EchoPlayer", &EchoPlayer),
            LuaBinding::Bind(m_state, "EchoVector", &EchoVector),
            LuaBinding::Bind(m_state, "Three", &Three),
            LuaBinding::Bind(m_state, "Unsigned", &Unsigned),
            LuaBinding::Bind(m_state, "Int", &Int),
            LuaBinding::Bind(m_state, "Bool", &Bool),
            LuaBinding::Bind(m_state, "Unbalanced", &Unbalanced),
            LuaBinding::Bind(m_state, "GetEntity", this, &ConverterTest::GetEntity),
            LuaBinding::Bind(m_state, "GetSquad", this, &ConverterTest::GetSquad),
            LuaBinding::Bind(m_state, "GetPlayer", this, &ConverterTest::GetPlayer),
        };
    }

    static Entity* EchoEntity(Entity* entity) { return entity; }
    static Squad* EchoSquad(Squad* squad) { return squad; }
    static const Player* EchoPlayer(const Player* player) { return player; }
    static Math::Vector3f EchoVector(Math::Vector3f v) { return v; }
    // Three parameters of different types, so the error shows which position was refused. It
    // returns nothing, which Lua sees as zero results.
    static void Three(int, Entity*, float) {}
    static unsigned Unsigned(unsigned value) { return value; }
    static int Int(int value) { return value; }
    static bool Bool(bool value) { return value; }
    // Pushes a nil yet reports no results through its return value, so the call must end in the
    // binder's stack check rather than succeed.
    static int Unbalanced(LuaBinding::StackVar var)
    {
        lua_pushnil(var.state);
        return 0;
    }
    // Reads the member at each call, so a test that sets m_entity to null makes the same bound
    // function return nil.
    Entity* GetEntity() { return m_entity; }
    Squad* GetSquad() { return m_squad; }
    Player* GetPlayer() { return m_world.GetPlayerFromID(kPlayerID); }

    // The error text of a failing chunk ("" when it ran).
    std::string Error(const char* text)
    {
        if (m_state.RunString(text, false))
        {
            return "";
        }
        return m_state.GetLastError();
    }
    bool Runs(const char* text) { return m_state.RunString(text, false); }

    World m_world;
    Entity* m_entity = nullptr;
    Squad* m_squad = nullptr;
    Velloc m_state{"Converters", true};
    // Declared after m_state, so the binding objects are destroyed while the state they were made
    // with still exists.
    std::vector<LuaBinding::Obj> m_bindings;
};

TEST_F(ConverterTest, EveryTypeRoundTrips)
{
    // The chunk leaves ok, vector, again and marked as globals, since its locals are gone by the
    // time the C++ side reads the results. Passing v back in shows that a vector made by the
    // binder is accepted as well as a plain table.
    ASSERT_TRUE(Runs(R"(
        local e = GetEntity()
        local s = GetSquad()
        local p = GetPlayer()
        ok = EchoEntity(e).id == e.id and EchoSquad(s).id == s.id and EchoPlayer(p).id == p.id
        local v = EchoVector({x = 1.5, y = -2, z = 3})
        vector = v.x .. "," .. v.y .. "," .. v.z
        again = EchoVector(v).z
        marked = getmetatable(e) .. getmetatable(v)
    )"));
    bool ok = false;
    ASSERT_TRUE(m_state.GetBoolean("ok", ok));
    EXPECT_TRUE(ok);
    std::string text;
    ASSERT_TRUE(m_state.GetString("vector", text));
    EXPECT_EQ(text, "1.5,-2,3");
    double again = 0.0;
    ASSERT_TRUE(m_state.GetNumber("again", again));
    EXPECT_EQ(again, 3.0);
    // The metatable itself is never handed out, and the mark cannot be changed.
    ASSERT_TRUE(m_state.GetString("marked", text));
    // Lua's getmetatable gives the __metatable field when one is set, so the script joins two
    // strings here. That same field makes setmetatable raise an error.
    EXPECT_EQ(text, "EntityVector3f");
    EXPECT_NE(Error("setmetatable(GetEntity(), nil)"), "");
}

TEST_F(ConverterTest, WhatIsNoEntityIsTheArgumentError)
{
    struct Case
    {
        const char* value;
        const char* received;
    };
    // The received text is only the Lua type name, so a forged handle reads "table" just like a
    // plain one. The last three rows start from a real entity handle and overwrite its id, which
    // shows that the mark alone is not enough: the id must also be a valid number that names an
    // existing entity.
    const Case cases[] = {
        {"nil", "nil"},
        {"42", "number"},
        {"{id = 1}", "table"},    // a plain table
        {"GetSquad()", "table"},  // another metatype
        {"(function() local e = GetEntity() e.id = 99999 return e end)()", "table"},  // forged
        {"(function() local e = GetEntity() e.id = -1 return e end)()", "table"},
        {"(function() local e = GetEntity() e.id = 'x' return e end)()", "table"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("EchoEntity(") + c.value + ")";
        // The second Error call sits in the failure message, so the chunk runs again only when the
        // expectation fails.
        EXPECT_NE(Error(text.c_str())
                      .find(std::string("Invalid parameter 1 (type expected=Entity*, "
                                        "received=") +
                            c.received + ") in function EchoEntity"),
                  std::string::npos)
            << c.value << ": " << Error(text.c_str());
    }
    // A vector is a table of three numbers, plain or marked; never another type's table.
    EXPECT_NE(Error("EchoVector({x = 1, y = 2})"), "");
    EXPECT_NE(Error("EchoVector(GetEntity())"), "");
    EXPECT_NE(Error("EchoVector({x = 1, y = 2, z = 'a'})"), "");
}

TEST_F(ConverterTest, AHandleOfAnObjectThatIsGoneIsRefused)
{
    // Globals carry the handles over to the later chunks.
    ASSERT_TRUE(Runs("kept = GetEntity() keptSquad = GetSquad()"));
    ASSERT_TRUE(m_world.DeleteEntity(m_entity->GetID()));
    // The pointer dangles once the entity is deleted, so it is cleared before any script can call
    // GetEntity again.
    m_entity = nullptr;
    EXPECT_NE(Error("EchoEntity(kept)").find("type expected=Entity*"), std::string::npos);
    // A null result is nil.
    ASSERT_TRUE(Runs("gone = GetEntity() == nil"));
    bool gone = false;
    ASSERT_TRUE(m_state.GetBoolean("gone", gone));
    EXPECT_TRUE(gone);
}

TEST_F(ConverterTest, NumbersBooleansAndTheFirstBadArgument)
{
    struct Case
    {
        const char* text;
        // The word EXPECTED stands for any error at all, for a case whose wording is not pinned
        // down.
        const char* error;  // "" when the call runs
    };
    // 2.5 and -1 are Lua numbers, so they are refused for their value and not their type. Bool
    // follows C++ for numbers: 0 gives false, though Lua itself treats 0 as true. 4294967295 is
    // the largest 32-bit unsigned value and must come back exact. Three('x', 1, 'y') is wrong in
    // all three places but names parameter 1, as checking stops at the first bad one.
    const Case cases[] = {
        {"Int(2.5)", "type expected=int, received=number"},
        {"Unsigned(-1)", "type expected=unsigned int, received=number"},
        {"Bool(nil)", "type expected=bool, received=nil"},
        {"assert(Bool(0) == false and Bool(1) == true)", ""},
        {"assert(Unsigned(4294967295) == 4294967295)", ""},
        {"Three('x', 1, 'y')", "Invalid parameter 1 (type expected=int, received=string)"},
        {"Three(1, 1, 'y')", "Invalid parameter 2 (type expected=Entity*, received=number)"},
        {"assert(select('#', Three(1, GetEntity(), 2)) == 0)", ""},
        {"Unbalanced(1)", "Invalid Stack"},
        {"Int(1, 2)", "EXPECTED"},
    };
    for (const Case& c : cases)
    {
        const std::string error = Error(c.text);
        if (std::string(c.error).empty())
        {
            EXPECT_EQ(error, "") << c.text;
        }
        else if (std::string(c.error) == "EXPECTED")
        {
            EXPECT_NE(error, "") << c.text;
        }
        else
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
}

TEST(VeskMetaType, MarksAreKeptPerStateAndTypesAreChecked)
{
    Velloc state("Marks");
    lua_State* L = state.GetState();
    lua_newtable(L);
    EXPECT_FALSE(vesk_ismetatype(L, -1, VESKTYPE_ENTITY));
    EXPECT_TRUE(vesk_setmetatype(L, -1, VESKTYPE_ENTITY));
    EXPECT_TRUE(vesk_ismetatype(L, -1, VESKTYPE_ENTITY));
    EXPECT_FALSE(vesk_ismetatype(L, -1, VESKTYPE_SQUAD));
    // Zero and VESKTYPE_COUNT lie just outside the usable types, so both are refused although the
    // value is a table.
    EXPECT_FALSE(vesk_setmetatype(L, -1, 0));
    EXPECT_FALSE(vesk_setmetatype(L, -1, VESKTYPE_COUNT));
    // The number now lies on top of the table, so index -1 means a value that is no table and
    // cannot be marked.
    lua_pushnumber(L, 1);
    EXPECT_FALSE(vesk_setmetatype(L, -1, VESKTYPE_ENTITY));
    // Empties the stack so that the final count covers only the handle pushed below.
    lua_settop(L, 0);
    unsigned id = 0;
    // The largest 32-bit id checks that nothing is lost or turned negative on the way through a
    // Lua number.
    vesk_pushhandle(L, VESKTYPE_PLAYER, 4294967295u);
    EXPECT_TRUE(vesk_gethandleid(L, -1, VESKTYPE_PLAYER, id));
    EXPECT_EQ(id, 4294967295u);
    EXPECT_FALSE(vesk_gethandleid(L, -1, VESKTYPE_ENTITY, id));
    // Both reads, the accepted and the refused one, must leave the stack as they found it, with
    // just the handle on it.
    EXPECT_EQ(lua_gettop(L), 1);
}
}  // namespace
