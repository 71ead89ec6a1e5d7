#include "game/gamemod/mod/raceblueprintloader.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
bool ReadText(const Velloc& state, const char* key, std::string& out)
{
    if (state.GetType(key) != LUA_TSTRING || !state.GetString(key, out))
    {
        return false;
    }
    out.resize(std::min(out.size(), RaceBlueprintLoader::kMaxTextLength));
    return true;
}

// "hero_list": its entries 1, 2... in order, each a table with a "name".
void ReadHeroes(Velloc& state, RaceBlueprint& race)
{
    if (!state.PushTable("hero_list"))
    {
        return;
    }
    for (int i = 1; i <= static_cast<int>(RaceBlueprintLoader::kMaxHeroes) && state.PushTable(i);
         ++i)
    {
        std::string name;
        ReadText(state, "name", name);
        race.heroes.push_back(name);
        state.PopTable();
    }
    state.PopTable();
}

// False (traced) when the file holds no usable race bag.
bool ReadRace(const std::string& path, RaceBlueprint& race)
{
    Velloc state("race blueprint");
    state.SetOnAlert([](const char*) {}, false);
    if (!VellocSave::LoadLua(state, path.c_str()) || !state.PushTable("race_bag"))
    {
        dbTracef("MOD -- Race blueprint '%s' has no race_bag: %s", path.c_str(),
                 state.GetLastError().c_str());
        return false;
    }
    double id = -1.0;
    if (!state.GetNumber("race_id", id) || !std::isfinite(id) || id < 0.0 ||
        id >= static_cast<double>(ModSetup::kUnknownRace) || id != std::floor(id))
    {
        dbTracef("MOD -- Race blueprint '%s' has no race_id from 0 to 254", path.c_str());
        return false;
    }
    race.raceId = static_cast<uint8_t>(id);
    if (state.PushTable("race_path"))
    {
        ReadText(state, "path_name", race.alternativeName);
        state.PopTable();
    }
    ReadHeroes(state, race);
    state.PopTable();
    return true;
}
}  // namespace

size_t RaceBlueprintLoader::LoadRaces(ModSetup& setup, const std::string& folder)
{
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(folder + "*.lua", false);
    size_t added = 0;
    for (const std::string& path : files.GetFullPaths())
    {
        RaceBlueprint race;
        std::string name;
        fs::FilePath::SplitPath(path, nullptr, nullptr, &name, nullptr);
        race.name = name.substr(0, kMaxRaceNameLength);
        if (!ReadRace(path, race))
        {
            continue;
        }
        if (setup.GetRaceIndex(race.raceId) >= 0)
        {
            dbTracef("MOD -- Race blueprint '%s' repeats race id %u; left out", path.c_str(),
                     static_cast<unsigned>(race.raceId));
            continue;
        }
        setup.AddRace(race);
        ++added;
    }
    dbTracef("MOD -- %zu race blueprints loaded", added);
    return added;
}
