#include "game/game/src/app/appswitches.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "engine/base/asciicase.h"
#include "engine/debug/fatal.h"
#include "engine/platform/options.h"

namespace
{
using T = AppSwitchType;

constexpr const char* kApplication = "application object";
constexpr const char* kStartup = "start-up steps";
constexpr const char* kGraphics = "graphics device start";
constexpr const char* kAudio = "audio set-up";
constexpr const char* kSession = "game session";
constexpr const char* kMatchLoad = "match loading";

// Every switch of the program, in the order of the program's own list.
constexpr AppSwitch kSwitches[] = {
    {"dev", T::kFlag,
     "application object, start-up steps, diagnostic logs, developer console; main menu, "
     "achievements, in-game UI"},
    {"sync_high", T::kFlag, "application object, match description"},
    {"randSeed", T::kInteger, "match description"},
    {"logs", T::kPath, "user folders"},
    {"configtest", T::kFlag, "user folders, graphics device start"},
    {"filelog", T::kFlag, "diagnostic logs"},
    {"loc_stamp", T::kFlag, kStartup},
    {"modname", T::kText, kStartup},
    {"multithreading", T::kFlag, kStartup},
    {"nomultithreading", T::kFlag, kStartup},
    {"multithreadloading", T::kFlag, kApplication},
    {"loadtiming", T::kFlag, "application object, match loading"},
    {"loadtiming_mt", T::kFlag, kApplication},
    {"debugwindow", T::kFlag, kStartup},
    {"window", T::kFlag, kGraphics},
    {"takefocus", T::kFlag, kGraphics},
    {"norender", T::kFlag, "application object, graphics device start"},
    {"AutoConfig", T::kFlag, "graphics device start, audio set-up"},
    {"disablepagefilecheck", T::kFlag, kStartup},
    {"nosound", T::kFlag, "audio set-up; speech, voice chat"},
    {"noReverb", T::kFlag, kAudio},
    {"noStreamContainers", T::kFlag, kAudio},
    {"containerDebug", T::kFlag, kAudio},
    {"forceactive", T::kFlag, kApplication},
    {"Init", T::kPath, kApplication},
    {"smoketest", T::kFlag, "application object, match loading"},
    {"perftest", T::kFlag, "application object, match loading"},
    {"exec", T::kPath, "game session, match loading"},
    {"gameendexec", T::kPath, kSession},
    {"init", T::kFlag, kMatchLoad},
    {"fescript", T::kFlag, kMatchLoad},
    {"silentbugreport", T::kFlag, kSession},
    {"veskWarnings", T::kFlag, kSession},
    {"vesk", T::kPath, "scripting library"},
    {"rulesdebug", T::kFlag, "scripting library"},
    {"no_sim_multithreading", T::kFlag, kSession},
    {"testRegion", T::kText, kApplication},
    {"3d_planet_test", T::kFlag, "front-end framework"},
    {"demo", T::kFlag, "front-end menus"},
    {"disable_mp_button", T::kFlag, "front-end menus"},
    {"nochatlobby", T::kFlag, "front-end menus and War Room"},
    {"force_populate_ai", T::kFlag, "front-end menus"},
    {"flashdebug", T::kFlag, "Flash UI layer"},
    {"disable32bitcheck", T::kFlag, "front-end framework"},
    {"show_steam_ids", T::kFlag, "front-end menus, Steam services"},
    {"trainer", T::kFlag, "War Room"},
    {"nomovies", T::kFlag, "survival-mode front end"},
    {"+connect_lobby", T::kText, "Steam services"},
    {"novoice", T::kFlag, "Steam services"},
    {"trace_steam_packets", T::kFlag, "Steam services"},
    {"trace_automatch_scoring", T::kFlag, "match-making, Steam services, survival mode"},
    {"recover", T::kText, "survival mode"},
    {"statsdump", T::kFlag, "game-mod world"},
    {"LogBuildingCRC", T::kFlag, "game-mod world"},
    {"force_path_regen", T::kFlag, "game-mod world"},
    {"noprecache", T::kFlag, "game-mod world, match loading"},
    {"TimePathfinding", T::kFlag, "pathfinding"},
    {"sectorcheck", T::kFlag, "pathfinding"},
    {"pf_invalidate_test", T::kFlag, "pathfinding"},
    {"nodebrief", T::kFlag, "in-game UI"},
    {"wreckvault", T::kFlag, "in-game UI"},
    {"show_damage_kickers", T::kFlag, "in-game UI"},
    {"show_weapon_fire", T::kFlag, "in-game UI"},
    {"speech", T::kFlag, "speech"},
    {"nospeech", T::kFlag, "speech"},
    {"nospeechcache", T::kFlag, "speech"},
    {"speechseed", T::kInteger, "speech"},
    {"nolod", T::kFlag, "visuals"},
    {"noreflections", T::kFlag, "visuals"},
    {"nowateroptimizations", T::kFlag, "visuals"},
    {"noShadowNormalBias", T::kFlag, "visuals"},
    {"shadowSize", T::kInteger, "visuals"},
    {"noterrainspecular", T::kFlag, "terrain"},
    {"nodisplacement", T::kFlag, "effects"},
    {"FXnear", T::kInteger, "effects"},
    {"FXfar", T::kInteger, "effects"},
    {"FXRenderLimit", T::kInteger, "effects"},
    {"FXObjectLimit", T::kInteger, "effects"},
    {"fxloadimmediate", T::kFlag, "effects"},
    {"show_havok_errors", T::kFlag, "physics"},
    {"-nosessionthread", T::kFlag, "network core"},
    {"-transportlog", T::kFlag, "network core"},
    // Our own: the front end quits the program after this many frames (headless runs).
    {"frontendframes", T::kInteger, kApplication},
    // Our own: a UI script (a Data-mode list of steps) that drives the movies as a player.
    {"uiscript", T::kPath, kApplication},
    // Our own: the match's presentation on the headless devices, with the Lua file it runs.
    {"presentation", T::kPath, "application object, match start"},
    // Our own: the render back end, "gl" for OpenGL through EGL (off screen); else the null
    // device.
    {"render", T::kText, kGraphics},
    // Our own: the online service to log in to (ADDRESS:PORT) and the user's name there.
    {"onlineservice", T::kText, "application object, Steam services"},
    {"onlineuser", T::kText, "application object, Steam services"},
    // Our own: a wave file the Steam client captures as the player's voice, in a loop.
    {"voicesource", T::kPath, "Steam services"},
};

void RequireListed(const char* name)
{
    if (name == nullptr || AppSwitches::Find(name) == nullptr)
    {
        dbFatalf("APP -- The switch '%s' is read but not in the switch table",
                 name != nullptr ? name : "(null)");
    }
}
}  // namespace

std::span<const AppSwitch> AppSwitches::GetTable()
{
    return kSwitches;
}

const AppSwitch* AppSwitches::Find(std::string_view name)
{
    for (const AppSwitch& row : kSwitches)
    {
        if (name == row.name)
        {
            return &row;
        }
    }
    for (const AppSwitch& row : kSwitches)
    {
        if (base::EqualsNoCase(name, row.name))
        {
            return &row;
        }
    }
    return nullptr;
}

bool AppSwitches::Exist(const char* name)
{
    RequireListed(name);
    return Plat::Options::Exist(name);
}

const char* AppSwitches::Get(const char* name)
{
    RequireListed(name);
    return Plat::Options::Get(name);
}

bool AppSwitches::GetInt(const char* name, int32_t& out)
{
    const char* value = Get(name);
    if (value == nullptr || *value == '\0')
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(value, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < std::numeric_limits<int32_t>::min() ||
        parsed > std::numeric_limits<int32_t>::max())
    {
        return false;
    }
    out = static_cast<int32_t>(parsed);
    return true;
}
