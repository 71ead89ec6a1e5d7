/*
 * Builds and checks the paths of a scenario's scripts and runs those scripts in its scripting
 * state. A path arrives as an option value or as a full scenario path, and both ways pass through
 * IsSafeRelativePath before a path is returned. SplitScriptPath then gives the base to which
 * LoadScenarioScript adds its extensions. Nothing is kept between calls, so the order of
 * registering, loading and removing is the caller's to keep.
 */
#include "game/game/src/gameobj/scenarioscriptsetup.h"

#include <array>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modlualibraries.h"
#include "game/gamemod/mod/vesk.h"

namespace ScenarioScriptSetup
{
namespace
{
constexpr std::array<const char*, 4> kListA = {"game_setup", "localizer", "campaign_vesk",
                                               "bastion_vesk"};
constexpr std::array<const char*, 7> kListB = {"game_vesk",    "game_misc", "GameNIS",       "game",
                                               "luacameralib", "Sound",     "GameEngineVesk"};

bool Fits(const std::string& path)
{
    return path.size() <= kMaxPathLength;
}

bool Exists(const std::string& path)
{
    return fs::FilePath::GetFileType(path) == fs::FileTypeFile;
}
}  // namespace

void RegisterScenarioLibraries(Velloc& state)
{
    ModLuaLibraries::RegisterSet(state, kListA);
}

void RegisterScenarioStepLibraries(Velloc& state)
{
    ModLuaLibraries::RegisterSet(state, kListB);
}

void UnregisterScenarioLibraries(Velloc& state)
{
    // The sets come off in reverse order: the step libraries first, then those registered before
    // them.
    ModLuaLibraries::DeRegisterSet(state, kListB);
    ModLuaLibraries::DeRegisterSet(state, kListA);
}

bool IsSafeRelativePath(std::string_view path)
{
    if (path.empty() || path.size() > kMaxPathLength)
    {
        return false;
    }
    size_t start = 0;
    // The bound includes path.size() so that a trailing separator is caught: for "a\" the second
    // pass starts at 2, finds an empty name and refuses the path. For "a\b" start becomes 4 and
    // the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
        {
            end = path.size();
        }
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(":*?\"<>|") != std::string_view::npos)
        {
            return false;
        }
        for (const char c : name)
        {
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> ScriptPathFromOption(std::string_view value)
{
    if (!IsSafeRelativePath(value))
    {
        return std::nullopt;
    }
    std::string path = std::string(kMapsFolder) + std::string(value);
    // The value passed the limit on its own, but the prefix adds 10 characters, so a value of 250
    // or more fails here.
    if (!Fits(path))
    {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> ScriptPathFromScenario(std::string_view path)
{
    for (const std::string_view prefix :
         {std::string_view(kMapsFolder), std::string_view(kPerformanceTestMapsFolder)})
    {
        // A path that is only the prefix names no script and is passed over like a foreign one.
        if (path.size() <= prefix.size() ||
            !base::EqualsNoCase(path.substr(0, prefix.size()), prefix))
        {
            continue;
        }
        const std::string_view rest = path.substr(prefix.size());
        if (!IsSafeRelativePath(rest) || path.size() > kMaxPathLength)
        {
            return std::nullopt;
        }
        // The prefix is returned in its own spelling and the rest as given: "data:maps\Foo\a"
        // becomes "DATA:Maps\Foo\a".
        return std::string(prefix) + std::string(rest);
    }
    return std::nullopt;
}

void SplitScriptPath(const std::string& path, std::string& base, std::string& folder)
{
    std::string alias;
    std::string directory;
    std::string name;
    std::string extension;
    fs::FilePath::SplitPath(path, &alias, &directory, &name, &extension);
    folder = alias + directory;
    base = folder + name;
}

bool LoadScenarioScript(Vesk& vesk, const std::string& base, const std::string& folder)
{
    static_cast<void>(folder);
    bool ok = true;
    const std::string script = base + "." + kScriptExtension;
    if (Fits(script) && Exists(script))
    {
        dbTracef("GAME -- Scenario script '%s'", script.c_str());
        ok = vesk.LoadScript(script, true) && ok;
    }
    const std::string events = base + "." + kEventExtension;
    if (Fits(events) && Exists(events))
    {
        dbTracef("GAME -- Scenario events '%s'", events.c_str());
        // The call stands left of the &&, so the events load even after the script failed, while
        // ok keeps the earlier failure.
        ok = vesk.LoadScript(events, true) && ok;
    }
    return ok;
}

bool LoadScenarioIdScript(Vesk& vesk, const std::string& path)
{
    // The suffix goes onto the path as it stands, so an extension still on it would end up inside
    // the file name.
    const std::string script = path + "_ID." + kScriptExtension;
    if (!Fits(script) || !Exists(script))
    {
        return true;
    }
    dbTracef("GAME -- Scenario id script '%s'", script.c_str());
    return vesk.LoadScript(script, true);
}
}  // namespace ScenarioScriptSetup
