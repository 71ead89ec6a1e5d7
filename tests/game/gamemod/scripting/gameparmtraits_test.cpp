// The Lua forms of the game's own handle and value types: the computer player's objects by slot
// and generation (a handle kept after its object went is refused), modifiers by identity, and
// resource amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/lualocalizer.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Objects of the computer player's types are only ever named, never used, here.
alignas(8) char g_objects[4];
// Three different bytes of one buffer give three distinct non-null addresses. Identity is what the
// handle tables are tested on, so the pointers must differ and must not be dereferenced.
AISquad* const kSquadA = reinterpret_cast<AISquad*>(&g_objects[0]);
AISquad* const kSquadB = reinterpret_cast<AISquad*>(&g_objects[1]);
AIPlayer* const kPlayer = reinterpret_cast<AIPlayer*>(&g_objects[2]);

// What GetSquad and GetPlayer hand to Lua. These are globals that outlive a test, so a test sets
// them before its script calls the getter.
AISquad* g_squad = nullptr;
AIPlayer* g_player = nullptr;
// The last amount that reached EchoAmount as a C++ value, which lets a test check what the
// conversion from Lua kept and what it dropped.
ResourceAmount g_amount;

AISquad* GetSquad()
{
    return g_squad;
}
// Takes a squad through both conversions, from Lua to C++ and back, so a script can compare the
// handle it passed with the one it gets.
AISquad* EchoSquad(AISquad* squad)
{
    return squad;
}
AIPlayer* GetPlayer()
{
    return g_player;
}
// The four values differ and none is zero, so a swapped or lost field shows up in the comparison.
ResourceAmount MakeAmount()
{
    ResourceAmount amount;
    amount.requisition = 1.0f;
    amount.power = 2.0f;
    amount.popcap = 3.0f;
    amount.grakka = 4.0f;
    return amount;
}
ResourceAmount EchoAmount(ResourceAmount amount)
{
    g_amount = amount;
    return amount;
}

class GameTraitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The binding objects are kept for the life of the fixture. m_bindings is declared after
        // m_state, so it is destroyed first, while the state still exists; keep that order.
        m_bindings = {LuaBinding::Bind(m_state, "GetSquad", &GetSquad),
                      LuaBinding::Bind(m_state, "EchoSquad", &EchoSquad),
                      LuaBinding::Bind(m_state, "GetPlayer", &GetPlayer),
                      LuaBinding::Bind(m_state, "EchoAmount", &EchoAmount),
                      LuaBinding::Bind(m_state, "MakeAmount", &MakeAmount)};
    }
    void TearDown() override
    {
        // The handle tables are singletons that outlive the fixture, so a squad or player left in
        // them would carry over into the next test. Release is also called here for objects the
        // test never pushed or has already released.
        VeskHandleTable<AISquad>::Instance().Release(kSquadA);
        VeskHandleTable<AISquad>::Instance().Release(kSquadB);
        VeskHandleTable<AIPlayer>::Instance().Release(kPlayer);
    }
    // Runs a script and returns an empty string on success or the Lua error otherwise. Comparing
    // with "" therefore prints the message when a script fails unexpectedly.
    std::string Error(const char* text)
    {
        return m_state.RunString(text, false) ? std::string() : m_state.GetLastError();
    }

    Velloc m_state{"GameTraits", true};
    std::vector<LuaBinding::Obj> m_bindings;
};

TEST_F(GameTraitsTest, NilIsItsOwnErrorAndOtherValuesTheArgumentError)
{
    EXPECT_NE(Error("EchoSquad(nil)").find("AISquad* cannot be nil!"), std::string::npos);
    struct Case
    {
        const char* value;
        const char* received;
    };
    // The table {1, 0} has the shape of a handle, slot first and generation second, but no squad
    // was pushed in this test. It must be refused like any other table, so the shape alone is not
    // enough.
    const Case cases[] = {{"1", "number"}, {"{}", "table"}, {"{1, 0}", "table"}, {"'x'", "string"}};
    for (const Case& c : cases)
    {
        // For the value {} this builds EchoSquad({}) and expects "(type expected=AISquad*,
        // received=table)" within the error.
        const std::string text = std::string("EchoSquad(") + c.value + ")";
        EXPECT_NE(Error(text.c_str())
                      .find(std::string("(type expected=AISquad*, received=") + c.received + ")"),
                  std::string::npos)
            << c.value;
    }
}

TEST_F(GameTraitsTest, AHandleKeptAfterItsObjectWentIsRefused)
{
    g_squad = kSquadA;
    // kept is a Lua global, so it survives into the later RunString calls of this test. The echo
    // must come back with the same slot, which shows that the handle resolves while its object is
    // registered.
    ASSERT_EQ(Error("kept = GetSquad() assert(EchoSquad(kept)[1] == kept[1])"), "");
    // Frees the slot on the C++ side only; the Lua table in kept still holds the old slot and
    // generation.
    VeskHandleTable<AISquad>::Instance().Release(kSquadA);
    // The slot is reused by another object with a new generation: the old handle finds nothing.
    g_squad = kSquadB;
    // Both halves matter: the equal slot proves it was reused, so the refusal of kept below can
    // come only from the differing generation.
    ASSERT_EQ(Error("fresh = GetSquad() assert(fresh[1] == kept[1] and fresh[2] ~= kept[2])"), "");
    EXPECT_NE(Error("EchoSquad(kept)").find("type expected=AISquad*"), std::string::npos);
    EXPECT_EQ(Error("EchoSquad(fresh)"), "");
    // A forged generation finds nothing either; the null handle is null.
    EXPECT_NE(Error("local f = GetSquad() f[2] = f[2] + 1 EchoSquad(f)"), "");
    // A null squad reaches Lua as a handle with slot 0, not as nil. Passed back, it becomes null
    // again and is pushed as slot 0 once more, whereas a literal nil argument is an error.
    g_squad = nullptr;
    EXPECT_EQ(Error("assert(EchoSquad(GetSquad())[1] == 0)"), "");
}

TEST_F(GameTraitsTest, ANullComputerPlayerIsNeverPushed)
{
    g_player = nullptr;
    // Unlike a squad, a null AIPlayer* has no null handle: pushing the function's result raises
    // the error, so a script never receives it.
    EXPECT_NE(Error("GetPlayer()").find("Cannot push null AIPlayer*"), std::string::npos);
    g_player = kPlayer;
    EXPECT_EQ(Error("assert(type(GetPlayer()) == 'table')"), "");
}

TEST_F(GameTraitsTest, ResourceAmountsNeedAllThreeFields)
{
    // From the game: every field but the population.
    ASSERT_EQ(Error("made = MakeAmount() EchoAmount(made)"), "");
    // MakeAmount set popcap to 3, yet it arrives as 0 after the trip through Lua, while the other
    // three fields keep 1, 2 and 4.
    EXPECT_EQ(g_amount.requisition, 1.0f);
    EXPECT_EQ(g_amount.power, 2.0f);
    EXPECT_EQ(g_amount.popcap, 0.0f);
    EXPECT_EQ(g_amount.grakka, 4.0f);
    struct Case
    {
        const char* text;
    };
    // The first case has all three fields as numbers and is still refused, so a hand-written table
    // does not count as an amount. The next two start from a real amount and spoil one field, by
    // removing it or by giving it a table.
    const Case refused[] = {{"EchoAmount({requisition = 1, power = 2, grakka = 4})"},
                            {"local a = MakeAmount() a.grakka = nil EchoAmount(a)"},
                            {"local a = MakeAmount() a.power = {} EchoAmount(a)"},
                            {"EchoAmount(nil)"}};
    for (const Case& c : refused)
    {
        EXPECT_NE(Error(c.text).find("type expected=ResourceAmount"), std::string::npos) << c.text;
    }
    // A numeric string is a number to Lua.
    EXPECT_EQ(Error("local a = MakeAmount() a.power = '7' EchoAmount(a)"), "");
    // The string '7' was converted on the way in, so C++ sees the number 7.
    EXPECT_EQ(g_amount.power, 7.0f);
}
}  // namespace

namespace
{
// The resource-amount library computes on amounts without their fields.
TEST(ResourceAmountLibrary, ComputesComponentByComponent)
{
    ScriptingLibraries::Register();
    {
        // The inner block destroys the state before ScriptingLibraries::Unregister runs below.
        Velloc state("Amounts", true);
        ASSERT_TRUE(state.RegisterLibrary("modobject"));
        // With made at 5, 2 and 1, less becomes -5, -2 and -1 with population 0, which is what
        // index 2 reads. Clamping less leaves a sum of 0, and multiplying made by -1 gives -(5 + 2
        // + 1) = -8. Has fails once grakka needs 2 and only 1 is there. A NaN need does not make
        // it fail, since a comparison with NaN is false.
        EXPECT_TRUE(state.RunString(R"(
            local z = ResourceAmount_Zero()
            assert(ResourceAmount_Sum(z) == 0)
            local made = ResourceAmount_Add(z, z)
            made.requisition = 5 made.power = 2 made.grakka = 1
            local less = ResourceAmount_Subtract(z, made)
            assert(ResourceAmount_Get(less, 0) == -5 and ResourceAmount_Get(less, 2) == 0)
            assert(ResourceAmount_Sum(ResourceAmount_ClampToZero(less)) == 0)
            assert(ResourceAmount_Sum(ResourceAmount_Mult(made, -1)) == -8)
            assert(ResourceAmount_Has(made, made))
            local more = ResourceAmount_Add(made, z) more.grakka = 2
            assert(not ResourceAmount_Has(made, more))
            local nan = ResourceAmount_Add(made, z) nan.power = 0/0
            assert(ResourceAmount_Has(made, nan))
        )",
                                    false))
            << state.GetLastError();
        // The four components have indices 0 to 3, so 4 is the first one past the end; -1 checks
        // the lower bound.
        EXPECT_FALSE(state.RunString("ResourceAmount_Get(ResourceAmount_Zero(), 4)", false));
        EXPECT_NE(state.GetLastError().find("invalid resource index 4"), std::string::npos);
        EXPECT_FALSE(state.RunString("ResourceAmount_Get(ResourceAmount_Zero(), -1)", false));
    }
    ScriptingLibraries::Unregister();
}
}  // namespace

namespace
{
// The localisation library over a small string table.
class LocalizerLibraryTest : public ::testing::Test
{
protected:
    // Compiles a small table, one "id, tab, text" per line, and loads it under the name that
    // TearDown uses to unload it. Texts 1254 and 1272 have the shapes of a time with and without
    // hours.
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile(
            "1254\t%1%:%2%:%3%\n1272\t%1%:%2%\n500\t%1% meets %2% at %3%\n", bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "scripttexts", &error)) << error;
        ScriptingLibraries::Register();
        ASSERT_TRUE(m_state.RegisterLibrary("localizer"));
    }
    // m_state is a member and still exists here, so its library is taken out explicitly before the
    // libraries are unregistered and the texts unloaded.
    void TearDown() override
    {
        m_state.DeRegisterLibrary("localizer");
        ScriptingLibraries::Unregister();
        Localizer::ResUnload("scripttexts");
    }
    // Evaluates a Lua expression by assigning it to the global result and reading that back as a
    // string. EXPECT is used because ASSERT cannot return from a function that returns a value.
    std::string Text(const char* expression)
    {
        const std::string text = std::string("result = ") + expression;
        EXPECT_TRUE(m_state.RunString(text.c_str(), false)) << m_state.GetLastError();
        std::string result;
        m_state.GetString("result", result);
        return result;
    }

    Velloc m_state{"Texts", true};
};

TEST_F(LocalizerLibraryTest, TimesTextsAndMarks)
{
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5. With the second argument false there is no hours
    // part, so the hour is folded into the minutes: 60 + 2 = 62.
    EXPECT_EQ(Text("Loc_FormatTime(3725, true, true)"), "01:02:05");
    EXPECT_EQ(Text("Loc_FormatTime(3725, false, false)"), "62:05");
    EXPECT_EQ(Text("Loc_FormatTime(59, false, true)"), "00:59");
    EXPECT_EQ(Text("LOC('abc')"), "LOC: abc");
    EXPECT_EQ(Text("Loc_Empty()"), "");
    // The number 1272 is taken as a text id, and its text is inserted as it stands, with its own
    // placeholders left unfilled.
    EXPECT_EQ(Text("Loc_FormatText3(500, 'a', 'b', 1272)"), "a meets b at %1%:%2%");
    EXPECT_EQ(Text("Loc_ToAnsi(1272)"), "%1%:%2%");
    // Text 500 has three placeholders, so two arguments are a script error. An id missing from the
    // table, tested below, does not stop the script.
    EXPECT_FALSE(m_state.RunString("Loc_FormatText2(500, 'a', 'b')", false));
    EXPECT_NE(m_state.GetLastError().find("Error formatting text (not enough args) '500' - 'a' - "
                                          "'b'"),
              std::string::npos)
        << m_state.GetLastError();
    // A text the table lacks: logged, and the script goes on with the empty text.
    std::vector<std::string> trace;
    // The handler holds a reference to trace, so it must be removed before trace goes out of
    // scope.
    const auto handler = dbTrace::AddHandler([&](const char* line) { trace.emplace_back(line); });
    EXPECT_EQ(Text("Loc_FormatText2(999, 'a', 'b')"), "");
    dbTrace::RemoveHandler(handler);
    // Searches all captured lines, so other trace output does not disturb the check.
    EXPECT_NE(std::find_if(trace.begin(), trace.end(),
                           [](const std::string& line) {
                               return line.find("Error formatting text '999' - 'a' - 'b'") !=
                                      std::string::npos;
                           }),
              trace.end());
}

// The answer depends on the machine's locale, so the scenario's library has no such function
// (the application's library has it, from the local locale).
TEST_F(LocalizerLibraryTest, TolvikVisibilityIsNoScenarioFunction)
{
    EXPECT_EQ(m_state.GetType("Loc_TolvikShouldBeVisible"), LUA_TNIL);
    // Case is ignored but the whole name must match: "gErMaN" is hidden while "englishx" is
    // visible. An empty or unlisted locale counts as visible.
    const std::pair<const char*, bool> cases[] = {
        {"english", false}, {"RUSSIAN", false}, {"French", false}, {"spanish", false},
        {"gErMaN", false},  {"polish", true},   {"", true},        {"englishx", true},
    };
    for (const auto& [locale, visible] : cases)
    {
        EXPECT_EQ(LuaLocalizer::TolvikShouldBeVisible(locale), visible) << locale;
    }
}
}  // namespace
