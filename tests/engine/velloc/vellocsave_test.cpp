/*
 * Checks that a state's globals survive being saved as Lua text or as chunks and loaded into
 * another state. The round trips save the copy again and compare both texts, which works because
 * keys are written in a fixed order. Other tests show that a refused save leaves the output text
 * alone and a refused load leaves the target's globals alone. A fixture with call-counting
 * functions then shows what loaded data can reach and how script mode differs.
 */
#include "engine/velloc/vellocsave.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace
{
// Sample data for the round trips, picked for keys and values that are hard to write back: an
// empty key, a reserved word, non-ASCII names, fractional, negative and boolean keys, the smallest
// positive double and both infinities. The text is unescaped twice: four backslashes here are two
// in the Lua source and one in the string, and \\0 becomes a zero byte inside it.
const char* const kNestedTables =
    "profile = {\n"
    "  name = 'Ütgård \"the\" \\\\ \\n\\r\\t\\0 end',\n"
    "  ['größe'] = 1.5, ['日本'] = -3, [''] = 'empty key',\n"
    "  ['with space'] = true, ['end'] = false,\n"
    "  list = { 10, 20, { deep = { deeper = { 'x' } } } },\n"
    "  [2.5] = 'fraction key', [-7] = 'negative key', [true] = 'flag key',\n"
    "  numbers = { big = 1e300, tiny = 5e-324, pi = 3.141592653589793, inf = 1/0, ninf = -1/0 },\n"
    "  skipped = print,\n"
    "}\n"
    "count = 3\n"
    "_G['not an identifier'] = 'quoted global'\n";

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
// one. A failed save is reported here, and the caller goes on with the text as it is.
std::string SavedText(Velloc& state)
{
    std::string text;
    EXPECT_TRUE(VellocSave::SaveLuaText(state, text)) << state.GetLastError();
    return text;
}

std::filesystem::path MakeTempFolder(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        (std::string("afl2_vellocsave_") + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(VellocSave, TextIsWrittenInAFixedKeyOrder)
{
    Velloc state("order");
    // Keys go in unsorted, b before a and z before 2. In the text, globals are sorted by name, and
    // inside a table number keys come before string keys.
    ASSERT_TRUE(VellocSave::LoadLuaText(
        state, "b = { z = 1, [2] = 'two', a = true, [1] = {} } a = 0", "order"));
    EXPECT_EQ(SavedText(state),
              "a = 0\n"
              "b = {\n"
              "\t[1] = {},\n"
              "\t[2] = \"two\",\n"
              "\ta = true,\n"
              "\tz = 1,\n"
              "}\n");
}

TEST(VellocSave, NestedTablesRoundTripThroughText)
{
    Velloc original("original", true);  // its libraries are not saved
    ASSERT_TRUE(VellocSave::LoadLuaText(original, kNestedTables, "nested"))
        << original.GetLastError();
    const std::string text = SavedText(original);
    // Library tables and functions must leave no trace. "_G =" is searched with its equals sign
    // because "_G[" does occur in the text, as checked below.
    for (const char* absent : {"string", "_G =", "_VERSION", "skipped", "coroutine"})
    {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
    EXPECT_NE(text.find("[\"größe\"] = 1.5"), std::string::npos) << text;
    // A global whose name is not an identifier cannot stand on the left of a plain assignment, so
    // it is written as an index into _G.
    EXPECT_NE(text.find("_G[\"not an identifier\"] = \"quoted global\""), std::string::npos);

    Velloc copy("copy");
    ASSERT_TRUE(VellocSave::LoadLuaText(copy, text, "saved")) << copy.GetLastError();
    // Saving the copy must give the same text again, so nothing is lost or reordered in the first
    // pass.
    EXPECT_EQ(SavedText(copy), text);
    // Comparing the texts alone would miss a value that is written wrongly both times, so the copy
    // is also checked against literals. pi and 5e-324 compare equal only if enough digits were
    // written.
    ASSERT_TRUE(copy.RunString(
        "assert(profile.name == 'Ütgård \"the\" \\\\ \\n\\r\\t\\0 end')"
        "assert(profile['größe'] == 1.5 and profile['日本'] == -3)"
        "assert(profile.list[3].deep.deeper[1] == 'x' and profile[true] == 'flag key')"
        "assert(profile.numbers.tiny == 5e-324 and profile.numbers.ninf == -1/0)"
        "assert(profile.numbers.pi == 3.141592653589793 and profile['end'] == false)"))
        << copy.GetLastError();
}

TEST(VellocSave, GlobalsAndTablesRoundTripThroughChunks)
{
    Velloc original("original");
    ASSERT_TRUE(VellocSave::LoadLuaText(original, kNestedTables, "nested"));
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        fs::Chunky writer(stream);
        ASSERT_TRUE(VellocSave::SaveGlobals(original, writer));
        // The table has to stay entered while SaveTable runs, because its index refers to the
        // pushed table; it is popped afterwards.
        ASSERT_TRUE(original.PushTable("profile"));
        ASSERT_TRUE(VellocSave::SaveTable(original, original.GetCurrentTableIndex(), writer));
        original.PopTable();
    }
    // Reading starts from the beginning and must follow the order of writing: the globals first,
    // then the single table.
    ASSERT_TRUE(stream.Seek(0));
    fs::Chunky reader(stream);
    Velloc copy("copy");
    ASSERT_TRUE(VellocSave::LoadGlobals(copy, reader)) << copy.GetLastError();
    EXPECT_EQ(SavedText(copy), SavedText(original));
    ASSERT_TRUE(VellocSave::LoadTable(copy, reader)) << copy.GetLastError();
    // LoadTable leaves the new table on top of the Lua stack; lua_setglobal names it and takes it
    // off.
    lua_setglobal(copy.GetState(), "again");
    // "again" has the same content as profile but is a table of its own.
    EXPECT_TRUE(copy.RunString("assert(again.list[3].deep.deeper[1] == 'x' and again ~= profile)"));
}

TEST(VellocSave, TablesThatCannotBeSavedAreRefused)
{
    Velloc state("cycle");
    // t.inner.back leads to t again, so writing it out would never end.
    ASSERT_TRUE(state.RunString("t = {} t.inner = { back = t }"));
    std::string text = "unchanged";
    EXPECT_FALSE(VellocSave::SaveLuaText(state, text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_NE(state.GetLastError().find("contains itself"), std::string::npos);

    // t = nil removes the cycle first, so that the second refusal can only come from the depth of
    // the chain of 100 tables.
    ASSERT_TRUE(
        state.RunString("t = nil deep = {} local d = deep "
                        "for i = 1, 100 do d.next = {} d = d.next end"));
    EXPECT_FALSE(VellocSave::SaveLuaText(state, text));
    EXPECT_NE(state.GetLastError().find("nested too deeply"), std::string::npos);
}

TEST(VellocSave, TruncatedOrGarbageChunksChangeNothing)
{
    Velloc original("original");
    ASSERT_TRUE(VellocSave::LoadLuaText(original, "t = { a = 'text', b = { 1, 2, true } }", "t"));
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        fs::Chunky writer(stream);
        ASSERT_TRUE(VellocSave::SaveGlobals(original, writer));
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.Length());

    // Loads the bytes into a new state and tells whether that worked. After a refusal t must not
    // exist and the sentinel must still be there, so a load that fails halfway may not leave a
    // part of its globals behind.
    auto loads = [](const std::vector<uint8_t>& input)
    {
        fs::RamStream in;
        in.Attach(input.data(), input.size());
        Velloc state("target");
        state.SetNumber("sentinel", 1);
        bool loaded = false;
        try
        {
            fs::Chunky reader(in);
            loaded = VellocSave::LoadGlobals(state, reader);
        }
        catch (const fs::ByteStream::Exception&)
        {
            loaded = false;  // the container header itself was refused
        }
        if (!loaded)
        {
            EXPECT_EQ(state.GetType("t"), LUA_TNIL);
            EXPECT_EQ(state.GetType("sentinel"), LUA_TNUMBER);
        }
        return loaded;
    };
    EXPECT_TRUE(loads(bytes));
    // Tries every proper prefix, from no bytes up to one byte short of the whole; none of them may
    // load.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        EXPECT_FALSE(loads(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size))) << size;
    }
    // Every single-byte change of the payload either still loads or is refused cleanly.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::vector<uint8_t> changed = bytes;
        // Flipping all eight bits guarantees that the byte really changes, whatever it was.
        changed[i] ^= 0xFF;
        // The result is ignored, since a changed letter in a string can still load. The checks
        // inside the lambda cover the refused cases.
        loads(changed);
    }
}

// A state that has dangerous functions, as a script state might: each records its use.
class HostileData : public ::testing::Test
{
protected:
    // Replaces the named functions with p, which adds one to the global probe and runs nothing
    // else. A call that gets through therefore shows up as a count and has no other effect.
    void SetUp() override
    {
        ASSERT_TRUE(state.RunString(
            "probe = 0 local function p() probe = probe + 1 return {} end "
            "os = { execute = p } io = { open = p, popen = p } debug = { getinfo = p } "
            "package = { loadlib = p } require = p dofile = p loadfile = p module = p"));
    }

    // Starts from -1, so that a probe that cannot be read is not mistaken for a count of 0.
    double Probe()
    {
        double probe = -1;
        state.GetNumber("probe", probe);
        return probe;
    }

    Velloc state{"hostile", true};
};

TEST_F(HostileData, DataFilesReachNothingDangerous)
{
    // The entries try direct names, the way through _G and the environment functions, code loaded
    // at run time, metatables, coroutines and a binary chunk. The last four use up time or memory
    // instead.
    const char* const attacks[] = {
        "os.execute('rm -rf /')",
        "io.open('/etc/passwd')",
        "io.popen('sh')",
        "require('socket')",
        "dofile('/etc/passwd')",
        "loadfile('/etc/passwd')",
        "debug.getinfo(1)",
        "package.loadlib('x', 'y')",
        "module('m')",
        "_G.os.execute('x')",
        "rawget(_G, 'os').execute('x')",
        "getfenv(0).os.execute('x')",
        "setfenv(1, {})",
        "loadstring('os.execute(1)')()",
        "load(function() return nil end)",
        "setmetatable(_G, nil)",
        "getmetatable(_G).__index = nil",
        "newproxy(true)",
        "coroutine.wrap(function() os.execute('x') end)()",
        "\033Lua\x51\x00\x01\x04\x08\x04\x08\x00",
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "local s = 'x' for i = 1, 40 do s = s .. s end",
        "local t = {} for i = 1, 1e9 do t[i] = i end",
    };
    for (const char* attack : attacks)
    {
        EXPECT_FALSE(VellocSave::LoadLuaText(state, attack, "=attack")) << attack;
        EXPECT_FALSE(state.GetLastError().empty()) << attack;
        // The state is shared by all entries and the counter is not reset, so a single call would
        // also show in every check after it.
        EXPECT_EQ(Probe(), 0) << attack;
        // The limits end with the load.
        EXPECT_EQ(state.GetInstructionLimit(), 0u);
        // Both limits read 0 again, so whatever bounds the load does not carry over to scripts run
        // later in this state.
        EXPECT_EQ(state.GetMemoryLimit(), 0u);
    }
    // These two loads are repeated for their messages, since the loop only checks that some
    // message is there.
    VellocSave::LoadLuaText(state, "\033Lua", "=binary");
    EXPECT_NE(state.GetLastError().find("precompiled chunks are not accepted"), std::string::npos);
    VellocSave::LoadLuaText(state, "while true do end", "=loop");
    EXPECT_NE(state.GetLastError().find("instruction limit exceeded"), std::string::npos);
    state.DoGarbageCollectionNow(true);
}

TEST_F(HostileData, DataStillWritesGlobalsAndScriptsKeepTheirLibraries)
{
    // Plain assignment and assignment through _G both reach the state's real globals, with other =
    // 5 + 1 = 6. Harmless library functions such as string.upper and math.floor can be called from
    // data.
    ASSERT_TRUE(VellocSave::LoadLuaText(
        state,
        "value = 5 _G.other = value + 1 copy = string.upper('a') t = { x = math.floor(2.5) }",
        "=data"))
        << state.GetLastError();
    EXPECT_TRUE(state.RunString("assert(value == 5 and other == 6 and copy == 'A' and t.x == 2)"));
    // In script mode the same text does reach the state's own os.execute. That is the counting
    // function here, so the probe goes from 0 to 1.
    EXPECT_TRUE(
        VellocSave::LoadLuaText(state, "os.execute('x')", "=script", VellocSave::Mode::Script));
    EXPECT_EQ(Probe(), 1);
}

TEST(VellocSave, FilesAreSavedWholeAndLoadedBack)
{
    const auto folder = MakeTempFolder("files");
    const std::string path = (folder / "playercfg.lua").string();
    Velloc profile("profile");
    ASSERT_TRUE(profile.PushTable("live", true));
    profile.SetString("name", "Größe");
    profile.SetNumber("level", 12);
    profile.PopTable();
    ASSERT_TRUE(VellocSave::SaveLua(profile, path.c_str())) << profile.GetLastError();
    // No file with the .tmp ending may remain beside the saved one.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    Velloc loaded("loaded");
    ASSERT_TRUE(VellocSave::LoadLua(loaded, path.c_str())) << loaded.GetLastError();
    EXPECT_TRUE(loaded.RunString("assert(live.name == 'Größe' and live.level == 12)"));
    // A missing file is reported through the return value and GetLastError, and the globals loaded
    // before stay in place.
    EXPECT_FALSE(VellocSave::LoadLua(loaded, (folder / "missing.lua").string().c_str()));
    EXPECT_NE(loaded.GetLastError().find("cannot open"), std::string::npos);

    // The table is never closed, so the chunk fails to compile and live keeps its level of 12 from
    // the earlier load.
    std::ofstream(folder / "broken.lua") << "live = {";
    EXPECT_FALSE(VellocSave::LoadLua(loaded, (folder / "broken.lua").string().c_str()));
    EXPECT_TRUE(loaded.RunString("assert(live.level == 12)"));  // nothing changed
    std::filesystem::remove_all(folder);
}
}  // namespace
