// Fuzz target: the saved rules of a scenario. The input is read as a "GERS" folder (the
// game-event rules) and as a "VRUL" chunk (the timed rules); each reader either refuses it with
// fs::Chunky::Exception or keeps what it read, and the rules found again by name after the
// load are only ever functions of the state (no text of the input runs).

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/luagameeventrulesystem.h"
#include "game/gamemod/mod/vesk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

template <class Read>
void ReadAll(const uint8_t* data, size_t size, Read read)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return;
    }
    try
    {
        fs::Chunky chunky(stream);
        read(chunky);
    }
    catch (const std::exception&)
    {
        // refused: fine
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World world;
    Vesk vesk(world);
    // The names a restore may find: one function, one value that is none.
    Check(vesk.GetState().RunString("function F() end G = 1", false));
    {
        LuaGameEventRuleSystem rules;
        rules.Init(nullptr, &vesk.GetState(), &vesk);
        ReadAll(data, size, [&rules](fs::Chunky& chunky) { rules.LoadRules(chunky); });
        rules.RestoreRulesAfterLoad();
        for (const auto& rule : rules.GetRules())
        {
            Check(rule.name == "F" && rule.hasFunction);
            Check(rule.name.size() <= 255);
        }
        rules.PurgeKilledRules();
        rules.Shutdown();
    }
    ReadAll(data, size, [&vesk](fs::Chunky& chunky) { vesk.LoadRules(chunky); });
    vesk.RestoreRulesAfterLoad();
    for (const auto& rule : vesk.GetRules())
    {
        Check(rule.name == "F");
    }
    vesk.Update();
    return 0;
}
