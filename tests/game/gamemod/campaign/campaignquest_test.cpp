// Campaign quests and missions: the Lua value stream of a mission's script data (types, single
// precision, metatables, key order, refused tables and corrupt streams), the mission definition
// (intel texts, outro movies, players, rewards, forced loading tip), the name parsers, and the
// profile keys and binary records of a mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaignluavalue.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "support/contentcapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies the bytes out, since the streams in the helpers below are local and end with the call.
Bytes BytesOf(const fs::RamStream& stream)
{
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Little-endian fields of a hand-made value stream.
void PutInt(Bytes& out, int32_t value)
{
    uint8_t bytes[4];
    // Copies the integer in the machine's own byte order, which is little-endian on the platforms
    // the format is meant for.
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutFloat(Bytes& out, float value)
{
    // The float's bits are moved unchanged into an integer; a cast would convert the value
    // instead. 1.0f becomes 0x3F800000 and is written as 00 00 80 3F.
    int32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutInt(out, bits);
}

void PutString(Bytes& out, const std::string& text)
{
    // The length comes first and there is no closing zero: "n" takes five bytes, 01 00 00 00 6E.
    PutInt(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// ---------------------------------------------------------------------------------------------
// The Lua value stream

class LuaValueTest : public ::testing::Test
{
protected:
    LuaValueTest() : lua("values", true), L(lua.GetState()) {}

    // Runs `return <expression>` and leaves the value on the stack.
    void PushExpression(const std::string& expression)
    {
        const std::string chunk = "return " + expression;
        // ASSERT needs a function that returns void, which is why the value is left on the Lua
        // stack and not returned. A failure leaves only this helper, and the caller carries on.
        // The "=" in the chunk name makes Lua print "test" as it stands in error messages.
        ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test"), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }

    // Writes the expression's value; false when the writer refused it.
    bool Write(const std::string& expression, Bytes& out)
    {
        PushExpression(expression);
        fs::RamStream stream;
        // 64 is only the starting size. The deepest table written below needs far more, so the
        // stream has to grow.
        stream.Open(64);
        fs::ByteStreamAdapter adapter(stream);
        const int top = lua_gettop(L);
        const bool written = WriteLuaValue(L, adapter, -1);
        // The writer walks the table on the same Lua stack and must leave it at its old height,
        // also when it gives up halfway.
        EXPECT_EQ(lua_gettop(L), top);
        lua_pop(L, 1);
        // Filled after a refusal too, so the bytes mean something only when the result is true.
        out = BytesOf(stream);
        return written;
    }

    // Reads the bytes; the value becomes the global `back`.
    int ReadIntoBack(const Bytes& bytes)
    {
        fs::RamStream stream;
        stream.Attach(bytes.data(), bytes.size());
        fs::ByteStreamAdapter adapter(stream);
        const int top = lua_gettop(L);
        const int type = ReadLuaValue(L, adapter);
        // A successful read pushes exactly one value and a failed one pushes nothing, even if the
        // stream broke off deep inside nested tables.
        EXPECT_EQ(lua_gettop(L), type < 0 ? top : top + 1);
        // LUA_TNIL is 0 and a valid result, so the test is for a negative type. After a failure
        // `back` still holds the value of the read before.
        if (type >= 0)
        {
            lua_setglobal(L, "back");
        }
        return type;
    }

    bool Holds(const std::string& condition)
    {
        PushExpression(condition);
        // Follows Lua's own rule: nil and false fail, everything else holds, including 0.
        const bool holds = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return holds;
    }

    // Must stay above L, since members are set up in the order of their declaration and L is taken
    // from this object.
    Velloc lua;
    lua_State* L;
};

TEST_F(LuaValueTest, ValuesReadBackWithTheirTypesAndContents)
{
    struct Case
    {
        const char* value;
        int type;
        const char* check;  // over the value read back, `back`
        size_t errors;
    };
    // The last column counts messages. A function as a value costs one, while a function as a key
    // is left out without any. The table used twice is no loop, so it is written at both places.
    // In the last case next(back, 2) is nil because no key follows the array part.
    const Case cases[] = {
        {"nil", LUA_TNIL, "back == nil", 0},
        {"true", LUA_TBOOLEAN, "back == true", 0},
        {"'ash'", LUA_TSTRING, "back == 'ash'", 0},
        {"{10, 20, 'x', inner = {flag = false}}", LUA_TTABLE,
         "back[1] == 10 and back[2] == 20 and back[3] == 'x' and back.inner.flag == false", 0},
        {"setmetatable({a = 1}, {kind = 'marker'})", LUA_TTABLE,
         "back.a == 1 and getmetatable(back).kind == 'marker'", 0},
        {"{[{1}] = 'k'}", LUA_TTABLE, "next(back)[1] == 1 and select(2, next(back)) == 'k'", 0},
        {"(function() local s = {1} return {a = s, b = s} end)()", LUA_TTABLE,
         "back.a[1] == 1 and back.b[1] == 1", 0},
        // A function is written as its type alone and reads back as nil.
        {"{f = print, n = 1}", LUA_TTABLE, "back.f == nil and back.n == 1", 1},
        {"{7, 8, [print] = 1}", LUA_TTABLE,
         "back[1] == 7 and back[2] == 8 and next(back, 2) == nil", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        testsupport::ContentCapture content;
        Bytes bytes;
        ASSERT_TRUE(Write(c.value, bytes));
        // Checked before anything is read back, so the one message for the function value is known
        // to come from the writer.
        EXPECT_EQ(content.Count(), c.errors);
        EXPECT_EQ(ReadIntoBack(bytes), c.type);
        EXPECT_TRUE(Holds(c.check));
    }
}

TEST_F(LuaValueTest, NumbersKeepSinglePrecision)
{
    Bytes bytes;
    // The same number is used as a value and as a key, because both go through a 4-byte float.
    ASSERT_TRUE(Write("{0.1, [0.1] = 0.1}", bytes));
    ASSERT_EQ(ReadIntoBack(bytes), LUA_TTABLE);
    lua_getglobal(L, "back");
    lua_rawgeti(L, -1, 1);
    // 0.1 rounded to single precision and widened again is about 0.1000000015, which differs from
    // the double 0.1. Script data must not rely on getting its exact fractions back.
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(0.1f));
    EXPECT_NE(lua_tonumber(L, -1), 0.1);
    lua_pop(L, 1);
    // The key was rounded as well, so the entry is found under the widened float. A lookup with
    // 0.1 would miss it.
    lua_pushnumber(L, static_cast<double>(0.1f));
    lua_rawget(L, -2);
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(0.1f));
    lua_pop(L, 2);
}

TEST_F(LuaValueTest, AFunctionKeyIsLeftOutAndTheArrayLengthStays)
{
    Bytes only;
    ASSERT_TRUE(Write("{[print] = 1}", only));
    Bytes expected;
    // The whole stream is 13 bytes: the type, the array length, a nil type where the next key
    // would stand, which closes the entries, and one byte for the metatable.
    PutInt(expected, LUA_TTABLE);
    PutInt(expected, 0);  // array length
    PutInt(expected, LUA_TNIL);
    expected.push_back(0);  // no metatable
    EXPECT_EQ(only, expected);

    Bytes withArray;
    ASSERT_TRUE(Write("{7, 8, [print] = 1}", withArray));
    int32_t length = 0;
    // Offset 4 skips the type. The length stays 2, as it counts the array part and not the entries
    // written.
    std::memcpy(&length, withArray.data() + 4, 4);
    EXPECT_EQ(length, 2);
}

TEST_F(LuaValueTest, TheSameTableGivesTheSameBytesWhateverItsInsertionOrder)
{
    Bytes literal;
    Bytes built;
    // Both tables hold the same entries, but the second gets them in a mixed order. Lua promises
    // no order when a table is walked, so equal bytes need sorted keys: 1, 2 and 2.5 first, then
    // the other types.
    ASSERT_TRUE(Write("{'x', 'y', a = 1, b = 2, [true] = 1, [false] = 0, [2.5] = 'h'}", literal));
    ASSERT_TRUE(
        Write("(function() local t = {} t[true] = 1 t.b = 2 t[2.5] = 'h' t[2] = 'y' "
              "t.a = 1 t[false] = 0 t[1] = 'x' return t end)()",
              built));
    EXPECT_EQ(literal, built);
    // Numbers ascending come first: the key 1 follows the array length.
    Bytes start;
    PutInt(start, LUA_TTABLE);
    PutInt(start, 2);
    PutInt(start, LUA_TNUMBER);
    PutFloat(start, 1.0f);
    // std::equal reads as many bytes from the literal as `start` holds, 16 here, so the length is
    // checked first.
    ASSERT_GE(literal.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), literal.begin()));
}

TEST_F(LuaValueTest, TablesThatContainThemselvesOrNestTooDeepAreRefused)
{
    struct Case
    {
        const char* value;
        bool written;
    };
    // The loop may run through a value, a child's value, a key or the metatable, and the writer
    // has to follow all four. In the depth cases t is the first table and the loop adds one for
    // each i, so an end of 64 gives 64 tables.
    const Case cases[] = {
        {"(function() local t = {} t.self = t return t end)()", false},
        {"(function() local t = {a = {}} t.a.up = t return t end)()", false},
        {"(function() local t = {} t[t] = 1 return t end)()", false},
        {"(function() local t = {} setmetatable(t, t) return t end)()", false},
        // 64 tables nested are kept, 65 are not.
        {"(function() local t = {} local c = t for i = 2, 64 do c.n = {} c = c.n end return t "
         "end)()",
         true},
        {"(function() local t = {} local c = t for i = 2, 65 do c.n = {} c = c.n end return t "
         "end)()",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        testsupport::ContentCapture content;
        Bytes bytes;
        EXPECT_EQ(Write(c.value, bytes), c.written);
        // A refusal gives one message, even when it is found many levels down.
        EXPECT_EQ(content.Count(), c.written ? 0u : 1u);
        if (c.written)
        {
            // What the writer accepts at the limit the reader must accept too, or the data would
            // be lost on loading.
            EXPECT_EQ(ReadIntoBack(bytes), LUA_TTABLE);
        }
    }
}

TEST_F(LuaValueTest, CorruptStreamsAreRefusedAndPushNothing)
{
    // Wraps raw entries into a table that is complete in every other way, so a refusal can only be
    // due to the entry. A metatable byte of 1 promises another value, which the caller has to
    // append.
    const auto table = [](const Bytes& entries, uint8_t metatable = 0)
    {
        Bytes out;
        PutInt(out, LUA_TTABLE);
        PutInt(out, 0);
        out.insert(out.end(), entries.begin(), entries.end());
        PutInt(out, LUA_TNIL);
        out.push_back(metatable);
        return out;
    };
    // Lua's own type numbers end at 8, the thread.
    Bytes unknownType;
    PutInt(unknownType, 9);
    Bytes functionKey;
    // A function consists of its type alone, so the boolean that follows is the entry's value. The
    // entry is complete, and only its key is wrong.
    PutInt(functionKey, LUA_TFUNCTION);
    PutInt(functionKey, LUA_TBOOLEAN);
    functionKey.push_back(1);
    Bytes nanKey;
    PutInt(nanKey, LUA_TNUMBER);
    // Lua raises an error when NaN is used as a table index, so the reader has to notice the key
    // before it stores the entry.
    PutFloat(nanKey, std::numeric_limits<float>::quiet_NaN());
    PutInt(nanKey, LUA_TBOOLEAN);
    nanKey.push_back(1);
    Bytes negativeLength;
    PutInt(negativeLength, LUA_TTABLE);
    PutInt(negativeLength, -1);
    PutInt(negativeLength, LUA_TNIL);
    negativeLength.push_back(0);
    Bytes longString;
    PutInt(longString, LUA_TSTRING);
    // Claims 1000 characters and brings 10. The length has to be checked against what the stream
    // still holds.
    PutInt(longString, 1000);
    longString.insert(longString.end(), 10, 'a');
    Bytes numberMetatable = table({}, 1);
    // The byte before says that a metatable follows, but the value is a number, which cannot serve
    // as one.
    PutInt(numberMetatable, LUA_TNUMBER);
    PutFloat(numberMetatable, 1.0f);
    // Tables nested `levels` deep, each holding the next under "n"; complete but too deep.
    Bytes deep;
    // One level above the limit. The stream is otherwise whole, so only the depth can refuse it.
    const int levels = CampaignLuaValue::kMaxDepth + 1;
    for (int i = 0; i < levels; ++i)
    {
        PutInt(deep, LUA_TTABLE);
        PutInt(deep, 0);
        // The innermost table stays empty; each of the others has one entry whose value is the
        // next table.
        if (i + 1 < levels)
        {
            PutInt(deep, LUA_TSTRING);
            PutString(deep, "n");
        }
    }
    for (int i = 0; i < levels; ++i)
    {
        // Closes the tables from the inside out, each with the end of its entries and a zero for
        // no metatable.
        PutInt(deep, LUA_TNIL);
        deep.push_back(0);
    }

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"an unknown type", unknownType},
        {"a function as key", table(functionKey)},
        {"a NaN key", table(nanKey)},
        {"a negative array length", negativeLength},
        {"a string longer than the bytes", longString},
        {"a metatable byte of 2", table({}, 2)},
        {"a number as metatable", numberMetatable},
        {"65 nested tables", deep},
        {"nothing", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadIntoBack(c.bytes), -1);
    }

    // Every cut of a good stream is refused as well.
    Bytes good;
    // Mixes an array, a string, a nested table and a metatable, so that the cuts fall inside every
    // kind of field.
    ASSERT_TRUE(Write("setmetatable({1, 'two', t = {x = true}}, {m = 2})", good));
    // Runs from no bytes at all to one byte short of the end. The last cuts fall in the metatable,
    // after all entries were read, and must be refused like the others.
    for (size_t size = 0; size < good.size(); ++size)
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(ReadIntoBack(Bytes(good.begin(), good.begin() + size)), -1);
    }
    // The uncut stream reads, so it was the cutting that refused the rest.
    EXPECT_EQ(ReadIntoBack(good), LUA_TTABLE);
}

// ---------------------------------------------------------------------------------------------
// Names

TEST(MissionNamesTest, KindsAndGameModesIgnoreLetterCase)
{
    struct KindCase
    {
        const char* name;
        int32_t kind;
    };
    // The whole name has to match: "bonus_round" begins with a known kind but gives -1, as does an
    // empty name.
    const KindCase kinds[] = {{"scripted", Mission_Scripted},
                              {"Assassinate", Mission_Assassinate},
                              {"defend", Mission_Defend},
                              {"BONUS", Mission_Bonus},
                              {"bonus_round", -1},
                              {"", -1}};
    for (const KindCase& c : kinds)
    {
        EXPECT_EQ(ParseMissionKind(c.name), c.kind) << c.name;
    }
    // Uses the same struct, with the game mode's number in `kind`. The known modes count from 1,
    // and an unknown name gives kUnknownGameMode.
    const KindCase modes[] = {{"1_vs_1", 1},
                              {"2_VS_2", 2},
                              {"3_vs_3", 3},
                              {"BASTION_3P", 4},
                              {"solo_ffa", 5},
                              {"Team_FFA", 6},
                              {"4_vs_4", kUnknownGameMode}};
    for (const KindCase& c : modes)
    {
        EXPECT_EQ(ParseGameModeName(c.name), c.kind) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Mission definitions, from files of a temporary data folder

class MissionDefinitionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each line is a text's number, a tab and the text. 999 is left out on purpose: the tests
        // use it as the key that has no text.
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(
            loc::StringTableSource::Compile("100\tAsh Fields\n"
                                            "101\tHold the ford.\n"
                                            "102\tIntel one\n"
                                            "103\tIntel two\n"
                                            "104\tIntel three\n"
                                            "105\tScout the ridge\n"
                                            "106\tBriefing one\n"
                                            "107\tBriefing two\n"
                                            "108\tWarlord\n",
                                            bytes, &error))
            << error;
        // Registered under a name, which TearDown uses to take the table out again, so the next
        // test starts without these texts.
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, kStrings, &error)) << error;
        ASSERT_TRUE(folder.IsMounted());
    }
    void TearDown() override { Localizer::ResUnload(kStrings); }

    // A mission "m1" whose table holds `fields`.
    std::unique_ptr<CampaignMission> Load(const std::string& fields,
                                          int32_t kind = Mission_Scripted)
    {
        // The table must carry the file's name, because the mission takes its id from the path and
        // looks for a global of that name.
        folder.Write("campaign/test/missions/m1.lua", "m1 = { " + fields + " }\n");
        // This Lua state ends with the function, so the returned mission can hold only what it
        // copied out of it.
        Velloc state("", false);
        const char* path = "data:campaign/test/missions/m1.lua";
        // An EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(LoadCampaignDataFile(state, path));
        auto mission = std::make_unique<CampaignMission>(path, kind);
        mission->LoadDefinition(state);
        return mission;
    }

    static constexpr const char* kStrings = "mission test strings";
    testsupport::CampaignDataFolder folder;
};

std::string Narrow(const LocString& text)
{
    return Localizer::LocString2String(text);
}

TEST_F(MissionDefinitionTest, TheQuestPartReadsNamesBriefingsObjectivesAndRewards)
{
    const auto mission = Load(
        "name = 100, days_till_expiry = 3, briefing_text_array = {106, 999, 107}, "
        "quest_images = {'img/a', 'img/b'}, primary_objectives = {101, 999, 105}, "
        "mission_briefing = { { video_file_path = 'v1.bik', audio_file_paths = {'a1', 'a2'} }, "
        "{ video_file_path = 'v2.bik' } }, rewards = { experience = 250 }, "
        "target_completion_seconds = 600");
    EXPECT_STREQ(mission->GetId(), "m1");
    EXPECT_EQ(Narrow(mission->GetName()), "Ash Fields");
    EXPECT_EQ(mission->GetDaysTillExpiry(), 3);
    // The unknown key 999 is passed over, so the two texts are joined by one blank line and not by
    // two.
    EXPECT_EQ(Narrow(mission->GetBriefing()), "Briefing one\n\nBriefing two");
    ASSERT_EQ(mission->GetQuestImages().size(), 2u);
    EXPECT_STREQ(mission->GetQuestImages()[1].data(), "img/b");
    ASSERT_EQ(mission->GetPrimaryObjectiveCount(), 2);
    // Index 1 is text 105: the unknown key between the two objectives takes no index. One past the
    // last gives null.
    EXPECT_EQ(Narrow(*mission->GetPrimaryObjective(1)), "Scout the ridge");
    EXPECT_EQ(mission->GetPrimaryObjective(2), nullptr);
    ASSERT_EQ(mission->GetMissionBriefingCount(), 2);
    EXPECT_STREQ(mission->GetMissionBriefing(0)->videoFilePath.data(), "v1.bik");
    ASSERT_EQ(mission->GetMissionBriefing(0)->audioFilePaths.size(), 2u);
    EXPECT_STREQ(mission->GetMissionBriefing(0)->audioFilePaths[1].data(), "a2");
    EXPECT_TRUE(mission->GetMissionBriefing(1)->audioFilePaths.empty());
    EXPECT_EQ(mission->GetRewardExperience(), 250);
    EXPECT_EQ(mission->GetTargetCompletionSeconds(), 600);
}

TEST_F(MissionDefinitionTest, AFileWithoutTheMissionsTableLeavesTheDefaults)
{
    folder.Write("campaign/test/missions/m2.lua", "other = { name = 100 }\n");
    Velloc state("", false);
    ASSERT_TRUE(LoadCampaignDataFile(state, "data:campaign/test/missions/m2.lua"));
    CampaignMission mission("data:campaign/test/missions/m2.lua", Mission_Scripted);
    // Starts after the file has been loaded, so only messages of LoadDefinition are counted.
    testsupport::ContentCapture content;
    mission.LoadDefinition(state);
    EXPECT_TRUE(mission.GetName().IsEmpty());
    EXPECT_EQ(mission.GetPlanetBlipId(), -1);
    // Not even the note about the missing target seconds appears, which other missions without
    // that field get: with no table, nothing is read at all.
    EXPECT_EQ(content.Count(), 0u);
}

TEST_F(MissionDefinitionTest, IntelTextsStopAtTheFirstMissingOrUnknownKey)
{
    struct Case
    {
        const char* fields;
        const char* intel[3];
        size_t errors;
    };
    // The numbered texts are read in turn until one fails. A gap at 2 hides text 3, and an unknown
    // key at 1 hides everything. The two bonus keys fill the first two places instead, at the cost
    // of two messages.
    const Case cases[] = {
        {"intel_text_1 = 102, intel_text_3 = 104", {"Intel one", "", ""}, 0},
        {"intel_text_1 = 102, intel_text_2 = 103, intel_text_3 = 104",
         {"Intel one", "Intel two", "Intel three"},
         0},
        {"intel_text_1 = 999, intel_text_2 = 103", {"", "", ""}, 0},
        {"intel_bonus_victory_text = 103, intel_bonus_loss_text = 104",
         {"Intel two", "Intel three", ""},
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fields);
        testsupport::ContentCapture content;
        // The target seconds are given so that the note about their absence does not add to the
        // count.
        const auto mission = Load(std::string(c.fields) + ", target_completion_seconds = 1");
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Narrow(mission->GetIntelText(i)), c.intel[i]) << i;
        }
        EXPECT_EQ(content.Count(), c.errors);
    }
}

TEST_F(MissionDefinitionTest, OutroMoviesFollowTheirThresholds)
{
    const auto mission = Load(
        "outro_animatic_file_path = { { threshold = 0, movie = 'low' }, "
        "{ threshold = 50, movie = 'mid' }, { threshold = 100, movie = 'high' } }");
    struct Case
    {
        int32_t value;
        const char* movie;
    };
    // The movie with the highest threshold not above the value is chosen: 75 gives the one for 50,
    // and 50 itself already does. A value below all thresholds, such as -5, falls back to the
    // first.
    const Case cases[] = {{75, "mid"}, {150, "high"}, {-5, "low"}, {0, "low"}, {50, "mid"}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(mission->GetOutroAnimatic(c.value), c.movie) << c.value;
    }
    // A plain string in place of the list serves for every value, however low.
    EXPECT_STREQ(Load("outro_animatic_file_path = 'only'")->GetOutroAnimatic(-100), "only");
    EXPECT_EQ(Load("")->GetOutroAnimatic(0), nullptr);
}

TEST_F(MissionDefinitionTest, NonHumanTeamsNumberTheEnemiesInOrder)
{
    testsupport::ContentCapture content;
    // Four teams in this order: allied, neutral, and two that are neither. The first of those two
    // has two players, the second of whom lacks both name and chapter key.
    const auto mission = Load(
        "non_human_teams = { "
        "{ allied = true, players = { { name = 108, race = 'ordovars', chapter_key_name = 'a' } } "
        "},"
        "{ neutral = true, players = { { name = 108, race = 'wild', chapter_key_name = 'n' } } },"
        "{ players = { { name = 108, race = 'vendrake', chapter_key_name = 'e1' }, "
        "              { race = 'vendrake' } } },"
        "{ players = { { name = 108, race = 'nethrax', chapter_key_name = 'e2' } } } }");
    const std::vector<MissionPlayerEntry>& players = mission->GetNonHumanPlayers();
    ASSERT_EQ(players.size(), 5u);
    // An allied team is 0 and a neutral one 10000. The rest count up from 1 by team and not by
    // player, so both players of the third team get 1. The incomplete player is still listed.
    const int32_t teams[] = {0, 10000, 1, 1, 2};
    for (size_t i = 0; i < players.size(); ++i)
    {
        EXPECT_EQ(players[i].team, teams[i]) << i;
    }
    // The enemy is the first player whose team is neither allied nor neutral, here the third
    // entry. With allies only, as in the last check, there is none.
    ASSERT_NE(mission->GetEnemyPlayer(), nullptr);
    EXPECT_STREQ(mission->GetEnemyPlayer()->chapterKeyName.data(), "e1");
    EXPECT_EQ(Narrow(mission->GetEnemyPlayer()->name), "Warlord");
    // The fourth player lacks a name (a note), a chapter key (an error); the missing target
    // seconds are a note.
    EXPECT_EQ(content.Count("Missing name in non_human_players entry"), 1u);
    EXPECT_EQ(content.Count("ERROR [4] m1: Missing chapter_key_name in non_human_players entry"),
              1u);
    EXPECT_EQ(content.Count("Missing target_completion_time_seconds"), 1u);
    EXPECT_EQ(Load("non_human_teams = { { allied = true, players = { { race = 'x' } } } }")
                  ->GetEnemyPlayer(),
              nullptr);
}

TEST_F(MissionDefinitionTest, ScriptDataIsKeptOnlyWhenItCanBeWrittenWhole)
{
    // A different Lua state from the one the mission was read in, which ended inside Load. The
    // data has to be kept in a form that any state can take.
    Velloc lua("reader", true);
    const auto mission =
        Load("vesk_data = { boss = 'ebps/boss', waves = { 3, 5 } }", Mission_Assassinate);
    ASSERT_TRUE(mission->HasVeskData());
    EXPECT_STREQ(mission->GetBossPath(), "ebps/boss");
    ASSERT_TRUE(mission->PushVeskData(lua.GetState()));
    // Pops the pushed table and gives it a name the check below can use.
    lua_setglobal(lua.GetState(), "data");
    ASSERT_TRUE(lua.RunString("ok = data.boss == 'ebps/boss' and data.waves[2] == 5"));
    bool ok = false;
    EXPECT_TRUE(lua.GetBoolean("ok", ok) && ok);

    // The boss is read for assassinations only.
    EXPECT_STREQ(Load("vesk_data = { boss = 'ebps/boss' }")->GetBossPath(), "");

    testsupport::ContentCapture content;
    // Written by hand and not through Load, because the loop needs a second statement after the
    // table is made.
    folder.Write("campaign/test/missions/m1.lua",
                 "m1 = { vesk_data = {} } m1.vesk_data.me = m1.vesk_data\n");
    Velloc state("", false);
    ASSERT_TRUE(LoadCampaignDataFile(state, "data:campaign/test/missions/m1.lua"));
    CampaignMission looped("data:campaign/test/missions/m1.lua", Mission_Scripted);
    looped.LoadDefinition(state);
    // Data that cannot be written whole is dropped whole; the mission itself still loads.
    EXPECT_FALSE(looped.HasVeskData());
    EXPECT_FALSE(looped.PushVeskData(lua.GetState()));
    // A refused push leaves nothing on the reader's stack, which is 0 because the table from
    // before was popped when it was named.
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
    EXPECT_EQ(content.Count("contains itself"), 1u);
}

TEST_F(MissionDefinitionTest, PathsTypesAndTheForcedLoadingTip)
{
    testsupport::ContentCapture content;
    // Several values test a rule: the empty unloading path, four icons where three fit, a tip
    // title given as a text number and a tip text given as plain words.
    const auto mission = Load(
        "loading_screen_file_path = 'load.tga', unloading_screen_file_path = '', "
        "vesk_override_path = 'alt.scar', map_override_path = 'maps/alt', planet_blip_id = 4, "
        "mission_ui_type = 'Optional_Defend', ignore_in_star_score_calc = true, "
        "forced_loading_tip = { icon = { 'i1', 'i2', 'i3', 'i4' }, title = 100, "
        "text = 'Stay low' }, "
        "comments_array = { { tooltip = 7, speech_data = { { 'Vael', 101 } } }, { tooltip = 8 } }");
    EXPECT_STREQ(mission->GetLoadingScreenPath(), "load.tga");
    // An empty path reads as null, so callers have one test for "no screen".
    EXPECT_EQ(mission->GetUnloadingScreenPath(), nullptr);
    EXPECT_STREQ(mission->GetVeskOverridePath(), "alt.scar");
    EXPECT_STREQ(mission->GetMapOverridePath(), "maps/alt");
    EXPECT_EQ(mission->GetPlanetBlipId(), 4);
    EXPECT_EQ(mission->GetUIType(), CampaignMission::UI_OptionalDefend);
    EXPECT_TRUE(mission->IgnoreInStarScore());
    const MissionLoadingTip* tip = mission->GetForcedLoadingTip();
    ASSERT_NE(tip, nullptr);
    // The fourth icon is dropped and reported once, and the tip is kept.
    EXPECT_EQ(tip->icons.size(), 3u);
    EXPECT_EQ(Narrow(tip->title), "Ash Fields");
    EXPECT_EQ(Narrow(tip->text), "Stay low");
    EXPECT_EQ(content.Count("too many icons! Currently room for 3"), 1u);
    ASSERT_EQ(mission->GetCommentCount(), 2);
    EXPECT_EQ(mission->GetComment(0)->GetLineTextId(0), 101);
    CampaignComment found;
    // Searches by serial number and not by index, and copies the comment out. A serial that no
    // comment has gives false.
    ASSERT_TRUE(mission->FindComment(mission->GetComment(1)->GetSerial(), found));
    EXPECT_EQ(found.GetTooltip(), 8);
    EXPECT_FALSE(mission->FindComment(found.GetSerial() + 1000, found));
    EXPECT_EQ(mission->GetComment(2), nullptr);

    // A name that is not known gives UI_Unknown, while leaving the field out derives the type from
    // the mission's kind, scripted here.
    EXPECT_EQ(Load("mission_ui_type = 'sideways'")->GetUIType(), CampaignMission::UI_Unknown);
    EXPECT_EQ(Load("")->GetUIType(), CampaignMission::UI_Scripted);
    EXPECT_EQ(Load("")->GetForcedLoadingTip(), nullptr);
}

TEST_F(MissionDefinitionTest, StringListsAreAppendedEntryByEntry)
{
    folder.Write("campaign/test/lists.lua", "badges = { 'a', 2, 'c' }\n");
    Velloc state("", false);
    ASSERT_TRUE(LoadCampaignDataFile(state, "data:campaign/test/lists.lua"));
    std::vector<CampaignText> list(1);
    SetCampaignText(list[0], "kept");
    ASSERT_TRUE(ReadStringListTable("badges", list, state));
    // One entry from before and three from the file. The number 2 is no string, but it still adds
    // an empty entry, so the later entries keep their places.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[0].data(), "kept");
    EXPECT_STREQ(list[1].data(), "a");
    EXPECT_STREQ(list[2].data(), "");
    EXPECT_STREQ(list[3].data(), "c");
    // A missing table gives false and leaves the list as it was.
    EXPECT_FALSE(ReadStringListTable("missing", list, state));
    EXPECT_EQ(list.size(), 4u);
}

// Rewards name blueprints of the sample data.
class MissionRewardTest : public MissionDefinitionTest
{
protected:
    // Built after the base fixture's folder and destroyed before it, as a member of the derived
    // class. Each test checks IsLoaded itself, since the SetUp it inherits does not know this
    // member.
    testsupport::SampleCampaignData sample;
};

TEST_F(MissionRewardTest, RewardsCountWhatIsSetAndUnknownWargearIsAnError)
{
    ASSERT_TRUE(sample.IsLoaded());
    struct Case
    {
        const char* rewards;
        int32_t count;
        size_t errors;
    };
    // Category, global ability and wargear count one each when they resolve, and category names
    // ignore letter case. Unknown wargear gives an error and counts nothing. The guaranteed reward
    // is not part of the count: in the fourth case only the walker category is.
    const Case cases[] = {
        {"armybuilder_category = 'infantry'", 1, 0},
        {"armybuilder_category = 'TANK', armybuilder_global_ability = 'global', "
         "armybuilder_wargear = 'wargear\\\\wargear\\\\ember_blade'",
         3, 0},
        {"armybuilder_wargear = 'wargear\\\\wargear\\\\no_such_blade'", 0, 1},
        // No wargear key: nothing is looked up, whatever the keys before it named.
        {"guaranteed_mission_reward = { wargear = 'wargear\\\\wargear\\\\no_such_blade' }, "
         "armybuilder_category = 'walker'",
         1, 0},
        {"armybuilder_category = 'cavalry'", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rewards);
        testsupport::ContentCapture content;
        const auto mission =
            Load(std::string("target_completion_seconds = 1, rewards = { ") + c.rewards + " }");
        EXPECT_EQ(mission->GetRewardCount(), c.count);
        // Counts just the messages that name this key, so others do not disturb the check.
        EXPECT_EQ(content.Count("armybuilder_wargear"), c.errors);
    }
}

TEST_F(MissionRewardTest, TheGuaranteedRewardFallsBackInOrder)
{
    ASSERT_TRUE(sample.IsLoaded());
    const auto mission = Load(
        "rewards = { guaranteed_mission_reward = { armybuilder = 'infantry', "
        "global_upgrade = 'wargear\\\\wargear\\\\slate_pauldron', "
        "wargear = 'wargear\\\\wargear\\\\ember_blade' } }");
    // The order is category, global upgrade, wargear. "warden" has a squad for infantry and gets
    // it, while "nobody" has none and falls through to the upgrade. With neither given, the
    // wargear is left.
    ASSERT_NE(mission->GetGuaranteedReward("warden"), nullptr);
    EXPECT_EQ(mission->GetGuaranteedReward("warden")->GetFilename(), "sbps\\vendrake\\ember_line");
    ASSERT_NE(mission->GetGuaranteedReward("nobody"), nullptr);
    EXPECT_EQ(mission->GetGuaranteedReward("nobody")->GetFilename(),
              "wargear\\wargear\\slate_pauldron");
    const auto wargearOnly = Load(
        "rewards = { guaranteed_mission_reward = { wargear = 'wargear\\\\wargear\\\\ember_blade' } "
        "}");
    ASSERT_NE(wargearOnly->GetGuaranteedReward("warden"), nullptr);
    EXPECT_EQ(wargearOnly->GetGuaranteedReward("warden")->GetFilename(),
              "wargear\\wargear\\ember_blade");
    // Once the campaign owns the category's only reward, the global upgrade comes next.
    CampaignManager::Create();
    auto campaign = std::make_unique<CampaignState>(nullptr, nullptr, true);
    // Asked while the manager has no campaign, so this is still the category's squad. Owning it is
    // what makes the next call pass over the category.
    campaign->AddPlayerUpgrade(mission->GetGuaranteedReward("warden"));
    CampaignManager::Instance()->SetCurrentState(std::move(campaign));
    const PropertyBagGroup* next = mission->GetGuaranteedReward("warden");
    // Removed before the ASSERT below, which may leave the test early and would otherwise leave
    // the manager and its campaign to the tests that follow. The pointer in `next` belongs to the
    // blueprint data and not to the campaign.
    CampaignManager::Destroy();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetFilename(), "wargear\\wargear\\slate_pauldron");

    // 8 and -1 lie outside the categories and must give null without indexing anything. Category 0
    // has no reward to give for "warden".
    EXPECT_EQ(GetNextArmyCategoryReward("warden", 8), nullptr);
    EXPECT_EQ(GetNextArmyCategoryReward("warden", -1), nullptr);
    EXPECT_EQ(GetNextArmyCategoryReward("warden", 0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Profile keys and binary records

void SetProgress(CampaignMission& mission)
{
    // Gives each counter a different value, none of them 0, so that a field left out or exchanged
    // with another changes the record. Complete and failed are both set, as they are separate
    // flags.
    mission.SetCurrentDayCount(4);
    mission.SetFailCount(2);
    mission.SetDeployCount(3);
    mission.SetPopulatedByCheat(true);
    mission.SetComplete(321);
    mission.SetFailed(true);
    mission.SetKillCount(17);
    mission.SetPotentialEnemyCount(40);
}

// The record holds a mission's progress, so the tests compare these bytes in place of calling
// every getter.
Bytes WriteRecord(const CampaignQuest& quest)
{
    fs::RamStream stream;
    stream.Open(64);
    fs::ByteStreamAdapter adapter(stream);
    quest.WriteBinary(adapter);
    return BytesOf(stream);
}

// Reads one record. consumedAll tells whether the reader stopped exactly at the end; if it did
// not, data stored behind the record would be read from the wrong place.
bool ReadRecord(CampaignQuest& quest, const Bytes& bytes, bool* consumedAll = nullptr)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::ByteStreamAdapter adapter(stream);
    const bool read = quest.ReadBinary(adapter);
    if (consumedAll != nullptr)
    {
        *consumedAll = stream.Tell() == stream.Length();
    }
    return read;
}

TEST(MissionRecordTest, ProfileKeysAndTheBinaryRecordRoundTrip)
{
    CampaignMission original("missions/m1.lua", Mission_Defend);
    SetProgress(original);

    Velloc profile("", false);
    // The keys are written at the top level of the profile's Lua state, where GetString finds
    // "id".
    original.SaveProfile(profile);
    std::string id;
    EXPECT_TRUE(profile.GetString("id", id));
    EXPECT_EQ(id, "m1");
    CampaignMission fromProfile("missions/m1.lua", Mission_Defend);
    fromProfile.LoadProfile(profile);
    // Compares all progress at once: a key that is saved but not loaded, or loaded into the wrong
    // field, gives different bytes.
    EXPECT_EQ(WriteRecord(fromProfile), WriteRecord(original));

    const Bytes bytes = WriteRecord(original);
    CampaignMission copy("missions/m1.lua", Mission_Defend);
    bool consumedAll = false;
    ASSERT_TRUE(ReadRecord(copy, bytes, &consumedAll));
    EXPECT_TRUE(consumedAll);
    EXPECT_EQ(WriteRecord(copy), bytes);
    EXPECT_TRUE(copy.IsComplete());
    EXPECT_EQ(copy.GetCompletionSeconds(), 321);
}

TEST(MissionRecordTest, OlderRecordsAreRead)
{
    // A version 1 mission part ends after the cheat flag: the other values stay.
    Bytes v1;
    // Version of the quest part. The 1 two fields on is the version of the mission part, since
    // each part carries its own. The record is 21 bytes, five integers and the flag.
    PutInt(v1, 3);
    PutInt(v1, 6);  // day count
    PutInt(v1, 1);
    PutInt(v1, 2);  // fails
    PutInt(v1, 5);  // deploys
    v1.push_back(1);
    CampaignMission mission("m1.lua", Mission_Scripted);
    // Set before reading, so that it shows whether an old record resets the values it does not
    // carry.
    mission.SetComplete(99);
    mission.SetKillCount(8);
    bool consumedAll = false;
    ASSERT_TRUE(ReadRecord(mission, v1, &consumedAll));
    EXPECT_TRUE(consumedAll);
    EXPECT_EQ(mission.GetCurrentDayCount(), 6);
    EXPECT_EQ(mission.GetFailCount(), 2);
    EXPECT_EQ(mission.GetDeployCount(), 5);
    EXPECT_TRUE(mission.IsPopulatedByCheat());
    EXPECT_TRUE(mission.IsComplete());
    EXPECT_EQ(mission.GetCompletionSeconds(), 99);
    EXPECT_EQ(mission.GetKillCount(), 8);

    // A version 2 quest part carries two values and a list of texts that are dropped.
    Bytes v2;
    PutInt(v2, 2);
    // The day count is the only value kept. 11 and 12 are read past, and the 2 after them is the
    // number of texts.
    PutInt(v2, 9);
    PutInt(v2, 11);
    PutInt(v2, 12);
    PutInt(v2, 2);
    PutString(v2, "first");
    // Longer than the other text by far, to show that a dropped text is skipped by its stated
    // length, whatever that is.
    PutString(v2, std::string(300, 'x'));
    CampaignQuest quest("q.lua");
    ASSERT_TRUE(ReadRecord(quest, v2, &consumedAll));
    EXPECT_TRUE(consumedAll);
    EXPECT_EQ(quest.GetCurrentDayCount(), 9);
}

TEST(MissionRecordTest, TruncatedAndGarbageRecordsLeaveTheMissionUnchanged)
{
    CampaignMission source("m1.lua", Mission_Scripted);
    SetProgress(source);
    const Bytes good = WriteRecord(source);

    Bytes questVersion4 = good;
    // Low byte of the quest version, which the reader knows up to 3.
    questVersion4[0] = 4;
    Bytes missionVersion3 = good;
    // Byte 8 is where the mission version starts, after the quest version in bytes 0 to 3 and the
    // day count in bytes 4 to 7.
    missionVersion3[8] = 3;
    Bytes hugeDroppedList;
    PutInt(hugeDroppedList, 1);
    PutInt(hugeDroppedList, 1);
    PutInt(hugeDroppedList, 0);
    PutInt(hugeDroppedList, 0);
    // Claims a hundred million texts with nothing behind it, so the reader has to stop for lack of
    // bytes and must not reserve room by this number.
    PutInt(hugeDroppedList, 100000000);
    Bytes negativeDroppedList = hugeDroppedList;
    // The count fills bytes 16 to 19, as 00 E1 F5 05. Setting the first and last to FF gives
    // 0xFFF5E1FF, which is -663041 as a signed number.
    negativeDroppedList[16] = 0xFF;
    negativeDroppedList[19] = 0xFF;

    std::vector<Bytes> bad = {questVersion4, missionVersion3, hugeDroppedList, negativeDroppedList};
    // Adds every shorter piece of the good record, from empty to one byte missing.
    for (size_t size = 0; size < good.size(); ++size)
    {
        bad.emplace_back(good.begin(), good.begin() + size);
    }
    for (size_t i = 0; i < bad.size(); ++i)
    {
        SCOPED_TRACE(i);
        CampaignMission target("m1.lua", Mission_Scripted);
        // Makes the target differ from a fresh mission, so that resetting it to defaults would be
        // noticed too.
        target.SetDeployCount(1);
        const Bytes before = WriteRecord(target);
        EXPECT_FALSE(ReadRecord(target, bad[i]));
        // A value stored before the fault was found would show up here, so the reader has to have
        // the whole record before it changes the mission.
        EXPECT_EQ(WriteRecord(target), before);
    }
}
}  // namespace
