// The UI runtime's costs, each beside a reference measured in the same run.
//
// Loading: a HUD-sized description (400 rectangles, 40 texts and 20 pictures in 20 panels,
// generated here) and the test card, when present, read and converted by LoadUIDescription,
// beside luaL_loadbuffer and lua_pcall of the same text in a fresh bare Lua state (no
// libraries). "BM_LoadUI/<name>" and "BM_LoadBareLua/<name>" give the microseconds per load;
// after the run the ratio is printed (goal: at most 3).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include "kits/gfx/uidesc/uidescription.h"
#include "ratioreporter.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Loading descriptions

constexpr int kPanels = 20;
constexpr int kRectsPerPanel = 20;
constexpr int kTextsPerPanel = 2;

// 20 panels, each with 20 rectangles, 2 texts and a picture, with the names and functions a
// HUD declares.
const std::string& HudText()
{
    static const std::string text = []
    {
        std::string out = "stage = { width = 1920, height = 1080, rate = 30 }\nclips = {\n";
        std::string names = "names = {\n";
        std::string functions = "functions = {\n";
        for (int p = 0; p < kPanels; ++p)
        {
            const std::string panel = "panel" + std::to_string(p);
            out += "  { name = '" + panel + "', x = " + std::to_string(20 + 90 * p) +
                   ", y = 900, w = 88, h = 160, children = {\n";
            for (int r = 0; r < kRectsPerPanel; ++r)
            {
                out += "    { name = 'r" + std::to_string(r) +
                       "', kind = 'rect', x = " + std::to_string(4 * r) +
                       ", y = " + std::to_string(6 * r) + ", w = 40, h = 6, fill = 0xFF20" +
                       std::to_string(10 + r) + "40, hit = " + (r == 0 ? "true" : "false") +
                       " },\n";
            }
            for (int t = 0; t < kTextsPerPanel; ++t)
            {
                out += "    { name = 't" + std::to_string(t) +
                       "', kind = 'text', x = 2, y = " + std::to_string(120 + 18 * t) +
                       ", w = 84, h = 16, text = { size = 12, align = 'center', color = "
                       "0xFFFFFFFF, initial = 'Label " +
                       std::to_string(t) + "' } },\n";
            }
            out += "    { name = 'icon', kind = 'image', image = 'icons/" + panel +
                   "', w = 32, h = 32, alpha = 0.9 },\n  },\n"
                   "  frames = 10, labels = { open = 1, closed = 10 },\n"
                   "  keyframes = { { frame = 1, alpha = 0 }, { frame = 10, alpha = 1, tween = "
                   "true } },\n"
                   "  actions = { [10] = { { op = 'stop' } } } },\n";
            names += "  " + panel + " = '/" + panel + "',\n";
            functions += "  Receive_Set" + panel + " = { { op = 'setText', target = '/" + panel +
                         "/t0', text = '$1' }, { op = 'setVisible', target = '/" + panel +
                         "/icon', visible = '$2' } },\n";
        }
        return out + "}\n" + names + "}\n" + functions + "}\n";
    }();
    return text;
}

std::string TestCardText()
{
    std::string text;
    if (std::FILE* file = std::fopen(AFL2_SAMPLE_DATA "/ui/movies/test_card.uid", "rb"))
    {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        {
            text.append(buffer, read);
        }
        std::fclose(file);
    }
    return text;
}

std::string TextFor(int which)
{
    return which == 0 ? HudText() : TestCardText();
}

const char* NameFor(int which)
{
    return which == 0 ? "hud.uid" : "test_card.uid";
}

void BM_LoadUI(benchmark::State& state)
{
    const std::string text = TextFor(static_cast<int>(state.range(0)));
    if (text.empty())
    {
        state.SkipWithError("no test card");
        return;
    }
    size_t clips = 0;
    for (auto _ : state)
    {
        GFxMovieData data;
        std::string error;
        if (!LoadUIDescription(text, NameFor(static_cast<int>(state.range(0))), data, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        clips = data.clips.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["clips"] = static_cast<double>(clips);
}
BENCHMARK(BM_LoadUI)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadBareLua(benchmark::State& state)
{
    const std::string text = TextFor(static_cast<int>(state.range(0)));
    if (text.empty())
    {
        state.SkipWithError("no test card");
        return;
    }
    for (auto _ : state)
    {
        lua_State* lua = luaL_newstate();
        if (luaL_loadbuffer(lua, text.data(), text.size(), "description") != 0 ||
            lua_pcall(lua, 0, 0, 0) != 0)
        {
            state.SkipWithError("the description did not run");
            lua_close(lua);
            break;
        }
        lua_close(lua);
    }
}
BENCHMARK(BM_LoadBareLua)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PrintLoadRatios(const RatioReporter& reporter)
{
    for (int which = 0; which < 2; ++which)
    {
        const std::string arg = "/" + std::to_string(which);
        if (reporter.Time("BM_LoadUI" + arg) <= 0.0)
        {
            std::printf("ui load %s: not measured\n", NameFor(which));
            continue;
        }
        std::printf("ui load %s: %.1f us read and converted, %.1f us bare Lua; ", NameFor(which),
                    reporter.Time("BM_LoadUI" + arg), reporter.Time("BM_LoadBareLua" + arg));
        reporter.PrintRatio("ratio", "the reader", "BM_LoadUI" + arg, "bare Lua",
                            "BM_LoadBareLua" + arg, 3.0);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintLoadRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
