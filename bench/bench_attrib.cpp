// Loading blueprint trees: 5,000 generated groups read from the text form, from the binary form
// and, for comparison, run as Lua 5.1 table constructors through the Debian Lua (the same
// tables: the text form's syntax without its header line), all in one run. Both forms are also
// read as the blueprint database reads them, with the tree's content checksum: the text's
// computed after the parse, the binary's checked during the read. After the runs the ratios
// are printed: goals are binary at least 3 times faster than text, and text not slower than
// Lua.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"
#include "ratioreporter.h"

namespace
{
constexpr int kGroups = 5000;

// One blueprint of a typical size: a few bags of numbers, strings, flags and lists.
std::string MakeBody(int index)
{
    const std::string n = std::to_string(index);
    return "unit_bag = {\n"
           "\thealth = { hitpoints = " +
           n +
           ".5, armour = 12, regen = 0.25, invulnerable = false },\n"
           "\tname = \"unit_" +
           n + "\", icon = \"icons\\\\unit_" + n +
           "\",\n"
           "\tcost = { requisition = 120, power = 30, popcap = 2, grakka = 0 },\n"
           "\tweapons = { \"weapons\\\\weapon\\\\rifle\", \"weapons\\\\weapon\\\\knife\" },\n"
           "\tspeed = { walk = 3.5, run = 5.25, turn = 180 },\n"
           "\tflags = { true, false, true, true },\n"
           "}\n"
           "squad_bag = {\n"
           "\tloadout = { { count = 4, unit = \"ebps\\\\unit_" +
           n +
           "\" }, { count = 1, unit = \"ebps\\\\leader\" } },\n"
           "\treinforce = { time = 12, cost = 40 },\n"
           "}\n";
}

struct Corpus
{
    std::vector<std::string> texts;
    std::vector<std::string> lua;
    std::vector<std::vector<uint8_t>> binaries;
    size_t bytes = 0;

    Corpus()
    {
        for (int i = 0; i < kGroups; ++i)
        {
            const std::string body = MakeBody(i);
            texts.push_back("attrib 1\n" + body);
            lua.push_back(body);
            AttributeTree tree;
            AttrReadError error;
            AttrText::Parse(texts.back(), tree, error);
            binaries.push_back(AttrBinary::Write(tree, "group"));
            bytes += texts.back().size();
        }
    }
};

const Corpus& GetCorpus()
{
    static const Corpus corpus;
    return corpus;
}

void BM_LoadText(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    for (auto _ : state)
    {
        for (const std::string& text : corpus.texts)
        {
            AttributeTree tree;
            AttrReadError error;
            benchmark::DoNotOptimize(AttrText::Parse(text, tree, error));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);

void BM_LoadBinary(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& bytes : corpus.binaries)
        {
            AttributeTree tree;
            AttrReadError error;
            benchmark::DoNotOptimize(AttrBinary::Read(bytes, tree, error));
        }
    }
}
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond);

// As the blueprint database reads a file: the tree and its content checksum.
void BM_LoadTextWithChecksum(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    for (auto _ : state)
    {
        for (const std::string& text : corpus.texts)
        {
            AttributeTree tree;
            AttrReadError error;
            uint32_t checksum = 0;
            const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                                 text.size());
            benchmark::DoNotOptimize(
                AttrBinary::ReadFormWithChecksum(false, bytes, tree, checksum, error));
            benchmark::DoNotOptimize(checksum);
        }
    }
}
BENCHMARK(BM_LoadTextWithChecksum)->Unit(benchmark::kMillisecond);

void BM_LoadBinaryWithChecksum(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& bytes : corpus.binaries)
        {
            AttributeTree tree;
            AttrReadError error;
            uint32_t checksum = 0;
            benchmark::DoNotOptimize(
                AttrBinary::ReadFormWithChecksum(true, bytes, tree, checksum, error));
            benchmark::DoNotOptimize(checksum);
        }
    }
}
BENCHMARK(BM_LoadBinaryWithChecksum)->Unit(benchmark::kMillisecond);

// Each group compiled and run as a chunk in a fresh table environment of one Lua state.
void BM_LoadLua(benchmark::State& state)
{
    const Corpus& corpus = GetCorpus();
    lua_State* lua = luaL_newstate();
    for (auto _ : state)
    {
        for (const std::string& chunk : corpus.lua)
        {
            if (luaL_loadbuffer(lua, chunk.data(), chunk.size(), "group") != 0)
            {
                state.SkipWithError("a Lua chunk did not compile");
                break;
            }
            lua_newtable(lua);
            lua_setfenv(lua, -2);
            benchmark::DoNotOptimize(lua_pcall(lua, 0, 0, 0));
        }
        lua_gc(lua, LUA_GCCOLLECT, 0);
    }
    lua_close(lua);
}
BENCHMARK(BM_LoadLua)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    const double text = reporter.Time("BM_LoadText");
    const double binary = reporter.Time("BM_LoadBinary");
    const double lua = reporter.Time("BM_LoadLua");
    const double textLoaded = reporter.Time("BM_LoadTextWithChecksum");
    const double binaryLoaded = reporter.Time("BM_LoadBinaryWithChecksum");
    if (text <= 0.0 || binary <= 0.0 || lua <= 0.0 || textLoaded <= 0.0 || binaryLoaded <= 0.0)
    {
        return;
    }
    std::printf(
        "attrib: %d groups: reading, binary is %.2f times as fast as text (goal >= 3); "
        "with the content checksum, as the database reads, %.2f times; "
        "text is %.2f times as fast as Lua 5.1 (goal >= 1)\n",
        kGroups, text / binary, textLoaded / binaryLoaded, lua / text);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
