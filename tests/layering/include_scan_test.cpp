// Dependencies point one way: game -> shared -> engine and kits -> base, and the online
// service -> kits and engine. This test scans the sources for quoted includes that point
// against that direction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct LayerRule
{
    const char* folder;                  // under src/
    std::vector<const char*> forbidden;  // include prefixes the folder must not use
    std::vector<const char*> allowed;    // exceptions to `forbidden`, besides the folder itself
};

// What the simulation and the game-mod world never reach: presentation (visuals, scenes,
// cinematics, effects, render resources, physics of visuals), the interface and the
// application shell. Presentation reads them through the hand-off and their const queries.
const std::vector<const char*> kPresentationAndShell = {
    "game/simvis/",       "game/viz/",
    "game/nis/",          "game/gamemodui/",
    "game/scaleform/",    "game/gameengine/ui/",
    "game/game/src/app/", "game/game/src/frontend/",
    "shared/fx/",         "shared/renderanim/",
    "shared/havok/",      "shared/font/",
    "shared/fontproxy/",  "shared/userinterfaceproxies/",
    "kits/movie/",        "kits/gfx/"};
// The two libraries of the shell below it, which the game-mod world's start-up uses.
const std::vector<const char*> kShellLibraries = {"game/game/src/app/initlist/",
                                                  "game/game/src/app/gameinfo/"};

// The simulation's modules (docs/design/simulation-layout.md). Blueprint data is the bottom:
// the bags, the prerequisites, the modifiers and the action framework need each other and
// the shared id tables, nothing else of the simulation.
const std::vector<const char*> kBlueprintLayer = {
    "game/gamemod/simulation/propertybags/",  "game/gamemod/simulation/prerequisites/",
    "game/gamemod/simulation/modifiers/",     "game/gamemod/simulation/actions/core/",
    "game/gamemod/simulation/extensionids.h", "game/gamemod/simulation/modcommandids.h"};
// The event bus and the command records stand on blueprint data alone.
const std::vector<const char*> kOnBlueprintData = {"game/gamemod/simulation/propertybags/",
                                                   "game/gamemod/simulation/extensionids.h",
                                                   "game/gamemod/simulation/modcommandids.h"};
// The renderer and what draws through it: the simulation core and the simulation never reach
// them (presentation reads the simulation, never the other way round).
const std::vector<const char*> kRendering = {
    "engine/prismel/", "shared/renderanim/", "shared/userinterfaceproxies/",
    "shared/font/",    "shared/fontproxy/",  "kits/movie/"};
// The simulation reaches nothing else of the game-mod world (the mod, its scripting, the AI)
// besides the presentation and the shell, and nothing of the renderer.
const std::vector<const char*> kAboveSimulation = []
{
    std::vector<const char*> prefixes = kPresentationAndShell;
    prefixes.push_back("game/gamemod/");
    prefixes.push_back("engine/prismel/");
    return prefixes;
}();
// The blueprint data, what stands on it, and the questions and interfaces the rest shares
// (queries, player, upgrades): what the player and upgrade modules, the animator hand-off and
// the path finder may include.
const std::vector<const char*> kSharedQuestions = {
    "game/gamemod/simulation/propertybags/",   "game/gamemod/simulation/prerequisites/",
    "game/gamemod/simulation/modifiers/",      "game/gamemod/simulation/actions/core/",
    "game/gamemod/simulation/events/",         "game/gamemod/simulation/customdata/",
    "game/gamemod/simulation/queries/",        "game/gamemod/simulation/player/",
    "game/gamemod/simulation/upgrades/",       "game/gamemod/simulation/extensionids.h",
    "game/gamemod/simulation/modcommandids.h", "game/gamemod/simulation/syncvectors.h"};
const std::vector<const char*> kPathfindingMayInclude = []
{
    std::vector<const char*> prefixes = kSharedQuestions;
    prefixes.push_back("game/gamemod/simulation/dynamics/");
    return prefixes;
}();

// The terrain's simulation part: its heights, collision, deformation and save chunk, and the
// core's views of it. Presentation reads the ground through the height mirror and TerrainVis.
const std::vector<const char*> kTerrainSimulation = {
    "game/dirt/terrain.h",
    "game/dirt/heightmanager.h",
    "game/dirt/heightfield.h",
    "game/dirt/heightcollision.h",
    "game/dirt/heightmapcollision.h",
    "game/dirt/deformation.h",
    "game/dirt/terrainsavechunk.h",
    "engine/corvane/collision/simterrain.h",
    "engine/corvane/collision/collisionsystem.h",
    "engine/corvane/collision/terraindeformmanager.h",
    "engine/corvane/collision/simterraindeformationinterface.h"};

// The game-mod world reaches those two shell libraries and, of the cinematics, only the trigger
// schedule it owns and fires in its step (with the cinematic's remain records it hands over).
const std::vector<const char*> kModWorldAllowed = []
{
    std::vector<const char*> allowed = kShellLibraries;
    allowed.insert(allowed.end(), {"game/nis/simtriggerschedule.h", "game/nis/simtriggertarget.h",
                                   "game/nis/cinematic.h"});
    return allowed;
}();

const std::vector<LayerRule> kRules = {
    {"engine/base", {"engine/", "kits/", "shared/", "game/"}, {}},
    {"engine", {"kits/", "shared/", "game/"}, {}},
    {"kits", {"shared/", "game/"}, {}},
    // The online service is a program of its own beside the game: it shares only the engine's
    // base and the kits' protocol with it.
    {"services", {"shared/", "game/"}, {}},
    // The movie kit is presentation: it decodes pictures and reads nothing of the simulation.
    {"kits/movie", {"engine/corvane/"}, {}},
    // The UI kit is presentation too, and draws only through the renderer and glyph source
    // the game installs: it reaches neither the simulation nor the renderer, fonts or files.
    {"kits/gfx", {"shared/", "game/", "engine/corvane/", "engine/prismel/"}, {}},
    {"shared", {"game/"}, {}},
    // The math library sits below the simulation core, the renderer, the audio library, the
    // script host, the utility library and the file system.
    {"engine/math",
     {"engine/corvane/", "engine/prismel/", "engine/murmel/", "engine/velloc/", "engine/util/",
      "engine/filesystem/"},
     {}},
    // Inside the game: the match description and the initialisation lists are libraries of
    // their own below the application shell and the game session; the session reaches only
    // those two of the shell.
    {"game/game/src/app/gameinfo", {"game/game/src/"}, {}},
    {"game/game/src/app/initlist", {"game/game/src/"}, {}},
    {"game/game/src/gameobj",
     {"game/game/src/app/", "game/game/src/frontend/"},
     {"game/game/src/app/gameinfo/", "game/game/src/app/initlist/"}},
    // Inside the simulation core: the blueprint stand-in needs nothing of the core, and the
    // collision and terrain queries know entities but no controllers, states or commands.
    {"engine/corvane", kRendering, {}},
    {"engine/corvane/propertysystem", {"engine/corvane/"}, {}},
    {"engine/corvane/collision",
     {"engine/corvane/controller/", "engine/corvane/state/", "engine/corvane/command/"},
     {}},
    // The sync-token writers and the resource warehouse of the utility library stand apart.
    {"engine/util/crc", {"engine/util/resource/"}, {}},
    {"engine/util/resource", {"engine/util/crc/"}, {}},
    // Nothing of the game-mod world reaches the visual side: the simulation tells it
    // everything through the animator hand-off.
    {"game/gamemod", {"game/viz/", "game/simvis/", "engine/prismel/"}, {}},
    // The cinematics (model, player, executors) reach camera, screen and sound through
    // interfaces the glue implements: nothing of the visual side or of the audio library.
    {"game/nis",
     {"game/viz/", "game/simvis/", "engine/prismel/", "engine/murmel/", "shared/renderanim/",
      "shared/fx/"},
     {}},
    {"game/gamemod/simulation", kAboveSimulation, kShellLibraries},
    {"game/gamemod/mod", kPresentationAndShell, kModWorldAllowed},
    {"game/gamemod/simulation/propertybags", {"game/gamemod/simulation/"}, kBlueprintLayer},
    {"game/gamemod/simulation/prerequisites", {"game/gamemod/simulation/"}, kBlueprintLayer},
    {"game/gamemod/simulation/modifiers", {"game/gamemod/simulation/"}, kBlueprintLayer},
    {"game/gamemod/simulation/actions/core", {"game/gamemod/simulation/"}, kBlueprintLayer},
    {"game/gamemod/simulation/events", {"game/gamemod/simulation/"}, kOnBlueprintData},
    {"game/gamemod/simulation/customdata", {"game/gamemod/simulation/"}, kOnBlueprintData},
    {"game/gamemod/simulation/player", {"game/gamemod/simulation/"}, kSharedQuestions},
    {"game/gamemod/simulation/upgrades", {"game/gamemod/simulation/"}, kSharedQuestions},
    {"game/gamemod/simulation/animator", {"game/gamemod/simulation/"}, kSharedQuestions},
    {"game/gamemod/simulation/simbase/pathfinding",
     {"game/gamemod/simulation/"},
     kPathfindingMayInclude},
    // Modules that still include others of the cycle, checked against those above them that
    // they no longer reach: each reads what it needs through a record or helper of queries.
    {"game/gamemod/simulation/queries",
     {"game/gamemod/simulation/controllers/", "game/gamemod/simulation/states/"},
     {}},
    {"game/gamemod/simulation/formation",
     {"game/gamemod/simulation/controllers/", "game/gamemod/simulation/states/"},
     {}},
    {"game/gamemod/simulation/dynamics", {"game/gamemod/simulation/weapon/"}, {}},
    {"game/gamemod/simulation/combat", {"game/gamemod/simulation/hold/"}, {}},
    {"game/gamemod/simulation/weapon", {"game/gamemod/simulation/wargear/"}, {}},
    {"game/gamemod/simulation/projectile",
     {"game/gamemod/simulation/extensions/", "game/gamemod/simulation/weapon/"},
     {}},
    // Presentation asks the ground of the height mirror, never of the simulation's terrain.
    {"game/viz", kTerrainSimulation, {}},
    {"game/simvis", kTerrainSimulation, {}},
    {"shared/fx", kTerrainSimulation, {}},
    {"shared/havok", kTerrainSimulation, {}},
    {"game/gameengine/ui", kTerrainSimulation, {}},
};

const LayerRule* FindRule(const std::string& folder)
{
    for (const LayerRule& rule : kRules)
    {
        if (folder == rule.folder)
        {
            return &rule;
        }
    }
    return nullptr;
}

struct Violation
{
    std::string file;
    int line;
    std::string include;
};

bool IsSourceFile(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".inl";
}

// Finds every quoted include in `root`/`rule.folder` that starts with a forbidden prefix.
// A more specific rule (engine/base) is checked on its own folder only; the general rule of
// its parent applies to it too.
std::vector<Violation> ScanLayer(const fs::path& root, const LayerRule& rule)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*\"([^\"]+)\")");
    std::vector<Violation> found;
    const fs::path folder = root / rule.folder;
    if (!fs::exists(folder))
    {
        return found;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file() || !IsSourceFile(entry.path()))
        {
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        int lineNo = 0;
        while (std::getline(in, text))
        {
            ++lineNo;
            std::smatch match;
            if (!std::regex_search(text, match, kInclude))
            {
                continue;
            }
            const std::string target = match[1].str();
            const std::string ownPrefix = std::string(rule.folder) + "/";
            const bool ownLayer = target.rfind(ownPrefix, 0) == 0;
            bool allowed = ownLayer;
            for (const char* prefix : rule.allowed)
            {
                allowed = allowed || target.rfind(prefix, 0) == 0;
            }
            for (const char* prefix : rule.forbidden)
            {
                if (target.rfind(prefix, 0) == 0 && !allowed)
                {
                    found.push_back({entry.path().string(), lineNo, target});
                }
            }
        }
    }
    return found;
}

std::string Describe(const std::vector<Violation>& violations)
{
    std::string text;
    for (const auto& v : violations)
    {
        text += v.file + ":" + std::to_string(v.line) + " includes \"" + v.include + "\"\n";
    }
    return text;
}

// The simulation's terrain library shares its folder with the library that draws the ground:
// its own sources, named in the folder's CMake list, and the headers of the folder they reach
// (transitively) must include nothing of the renderer.
const std::vector<const char*> kRendererOnly = {"engine/prismel/", "shared/renderanim/"};

// The .cpp files of a library's SOURCES in a CMake list (up to its DEPS).
std::vector<std::string> LibrarySources(const fs::path& cmakeList, const std::string& library)
{
    std::ifstream in(cmakeList);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> sources;
    const size_t start = text.find("afl2_library(" + library + "\n");
    if (start == std::string::npos)
    {
        return sources;
    }
    const size_t end = text.find("DEPS", start);
    static const std::regex kSource(R"(([A-Za-z0-9_]+\.cpp))");
    const std::string list = text.substr(start, end == std::string::npos ? end : end - start);
    for (std::sregex_iterator it(list.begin(), list.end(), kSource), last; it != last; ++it)
    {
        sources.push_back((*it)[1].str());
    }
    return sources;
}

// Quoted includes of the files (in `root`/`folder`) and of the folder's headers they reach
// that start with a forbidden prefix.
std::vector<Violation> ScanFilesAndTheirHeaders(const fs::path& root, const std::string& folder,
                                                std::vector<std::string> files,
                                                const std::vector<const char*>& forbidden)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*\"([^\"]+)\")");
    std::vector<Violation> found;
    std::vector<std::string> seen;
    while (!files.empty())
    {
        const std::string name = files.back();
        files.pop_back();
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
        {
            continue;
        }
        seen.push_back(name);
        std::ifstream in(root / folder / name);
        std::string text;
        int lineNo = 0;
        while (std::getline(in, text))
        {
            ++lineNo;
            std::smatch match;
            if (!std::regex_search(text, match, kInclude))
            {
                continue;
            }
            const std::string target = match[1].str();
            for (const char* prefix : forbidden)
            {
                if (target.rfind(prefix, 0) == 0)
                {
                    found.push_back({(root / folder / name).string(), lineNo, target});
                }
            }
            if (target.rfind(folder + "/", 0) == 0)
            {
                files.push_back(target.substr(folder.size() + 1));
            }
        }
    }
    return found;
}

// Bullet's headers belong to the physics layer (shared/havok) alone: the rest of the program
// sees the layer's own interfaces. Finds the angle includes of Bullet outside it.
std::vector<Violation> ScanForBulletHeaders(const fs::path& root)
{
    static const std::regex kBulletInclude(
        R"(^\s*#\s*include\s*<((LinearMath|BulletCollision|BulletDynamics|BulletSoftBody|)"
        R"(BulletInverseDynamics|Bullet3[A-Za-z]*)/[^>]+|bt[A-Za-z]*Common\.h)>)");
    const fs::path allowed = root / "shared" / "havok";
    std::vector<Violation> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file() || !IsSourceFile(entry.path()))
        {
            continue;
        }
        const auto [end, unused] =
            std::mismatch(allowed.begin(), allowed.end(), entry.path().begin(), entry.path().end());
        if (end == allowed.end())
        {
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line)
        {
            std::smatch match;
            if (std::regex_search(text, match, kBulletInclude))
            {
                found.push_back({entry.path().string(), line, match[1].str()});
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Violation& a, const Violation& b) { return a.file < b.file; });
    return found;
}

fs::path SourceRoot()
{
    const char* dir = std::getenv("AFL2_SOURCE_DIR");
    return fs::path(dir != nullptr ? dir : ".") / "src";
}
}  // namespace

TEST(Layering, SourcesIncludeOnlyDownward)
{
    const fs::path root = SourceRoot();
    ASSERT_TRUE(fs::exists(root / "engine")) << "source tree not found at " << root;
    for (const auto& rule : kRules)
    {
        const auto violations = ScanLayer(root, rule);
        EXPECT_TRUE(violations.empty()) << "layer " << rule.folder << ":\n" << Describe(violations);
    }
}

// The scanner must itself catch an engine file that reaches into the game, and must accept
// includes within the layer and downward.
TEST(Layering, ScannerFlagsUpwardIncludes)
{
    const fs::path root =
        fs::temp_directory_path() / ("afl2_layering_" + std::to_string(::getpid()));
    fs::create_directories(root / "engine/debug");
    fs::create_directories(root / "engine/base");
    std::ofstream(root / "engine/debug/bad.cpp")
        << "#include \"engine/base/utf.h\"\n"
        << "  #  include \"game/game/src/app/gameapp.h\"\n";
    std::ofstream(root / "engine/base/ok.h") << "#include \"engine/base/endian.h\"\n";
    std::ofstream(root / "engine/base/up.h") << "#include \"engine/debug/trace.h\"\n";

    const auto engine = ScanLayer(root, kRules[1]);
    ASSERT_EQ(engine.size(), 1u) << Describe(engine);
    EXPECT_EQ(engine[0].include, "game/game/src/app/gameapp.h");
    EXPECT_EQ(engine[0].line, 2);

    const auto base = ScanLayer(root, kRules[0]);
    ASSERT_EQ(base.size(), 1u) << Describe(base);
    EXPECT_EQ(base[0].include, "engine/debug/trace.h");

    // A rule's exceptions let a folder reach the named libraries of a layer it may not use.
    fs::create_directories(root / "game/game/src/gameobj/sync");
    std::ofstream(root / "game/game/src/gameobj/sync/s.cpp")
        << "#include \"game/game/src/app/gameinfo/gameinfo.h\"\n"
        << "#include \"game/game/src/gameobj/replay/replayfile.h\"\n"
        << "#include \"game/game/src/app/gameapp.h\"\n";
    const LayerRule* session = FindRule("game/game/src/gameobj");
    ASSERT_NE(session, nullptr);
    const auto game = ScanLayer(root, *session);
    ASSERT_EQ(game.size(), 1u) << Describe(game);
    EXPECT_EQ(game[0].include, "game/game/src/app/gameapp.h");
    fs::remove_all(root);
}

// The simulation's rules reject an include of presentation and one against the direction of
// its modules, and accept the includes the direction allows: one deliberately wrong include
// per case, in a tree of its own.
TEST(Layering, ScannerFlagsSimulationIncludesAgainstTheDirection)
{
    struct Case
    {
        const char* rule;
        const char* file;
        const char* include;
        bool flagged;
    };
    const Case cases[] = {
        {"game/gamemod/simulation", "game/gamemod/simulation/weapon/w.cpp",
         "game/simvis/visbehaviour.h", true},
        {"game/gamemod/simulation", "game/gamemod/simulation/states/s.cpp",
         "game/gamemodui/modui.h", true},
        {"game/gamemod/mod", "game/gamemod/mod/m.cpp", "game/game/src/app/gameapp.h", true},
        {"game/gamemod", "game/gamemod/scripting/l.cpp", "game/viz/vizmanager.h", true},
        {"game/gamemod", "game/gamemod/ai/a.cpp", "engine/prismel/renderdevice.h", true},
        {"game/gamemod", "game/gamemod/mod/m3.cpp", "game/simvis/animatorvisual.h", true},
        {"game/gamemod", "game/gamemod/ai/a2.cpp", "game/gamemod/mod/modworld.h", false},
        {"game/gamemod/mod", "game/gamemod/mod/m2.cpp",
         "game/game/src/app/initlist/initlistmanager.h", false},
        {"game/gamemod/simulation/propertybags", "game/gamemod/simulation/propertybags/p.cpp",
         "game/gamemod/simulation/extensions/combatext.h", true},
        {"game/gamemod/simulation/propertybags", "game/gamemod/simulation/propertybags/p2.cpp",
         "game/gamemod/simulation/prerequisites/prerequisite.h", false},
        {"game/gamemod/simulation/actions/core", "game/gamemod/simulation/actions/core/a.cpp",
         "game/gamemod/simulation/actions/damageaction.h", true},
        {"game/gamemod/simulation/actions/core", "game/gamemod/simulation/actions/core/a2.cpp",
         "game/gamemod/simulation/extensionids.h", false},
        {"game/gamemod/simulation/events", "game/gamemod/simulation/events/e.cpp",
         "game/gamemod/simulation/states/modstate.h", true},
        {"game/gamemod/simulation/events", "game/gamemod/simulation/events/e2.cpp",
         "game/gamemod/simulation/propertybags/resourceamount.h", false},
        {"game/gamemod/simulation", "game/gamemod/simulation/actions/functional/f.cpp",
         "game/gamemod/mod/targetactionareafunctor.h", true},
        {"game/gamemod/simulation/animator", "game/gamemod/simulation/animator/a.cpp",
         "game/gamemod/simulation/extensions/wargearext.h", true},
        {"game/gamemod/simulation/animator", "game/gamemod/simulation/animator/a2.cpp",
         "game/gamemod/simulation/queries/queryhelpers.h", false},
        {"game/gamemod/simulation/simbase/pathfinding",
         "game/gamemod/simulation/simbase/pathfinding/p.cpp",
         "game/gamemod/simulation/weapon/weaponservices.h", true},
        {"game/gamemod/simulation/simbase/pathfinding",
         "game/gamemod/simulation/simbase/pathfinding/p2.cpp",
         "game/gamemod/simulation/dynamics/grounddynamicsutils.h", false},
        {"game/gamemod/simulation/combat", "game/gamemod/simulation/combat/c.cpp",
         "game/gamemod/simulation/hold/holdqueries.h", true},
        {"game/gamemod/simulation/queries", "game/gamemod/simulation/queries/q.cpp",
         "game/gamemod/simulation/controllers/modsquadcontroller.h", true},
        {"game/gameengine/ui", "game/gameengine/ui/u.cpp", "game/dirt/terrain.h", true},
        {"shared/fx", "shared/fx/f.cpp", "engine/corvane/collision/collisionsystem.h", true},
        {"game/viz", "game/viz/v.cpp", "game/dirt/deformation.h", true},
        {"game/gameengine/ui", "game/gameengine/ui/u2.cpp", "game/dirt/heightmirror.h", false},
        {"game/simvis", "game/simvis/s.cpp", "game/dirt/terrainvis.h", false},
        {"engine/corvane", "engine/corvane/entity/e.cpp", "engine/prismel/device.h", true},
        {"engine/corvane", "engine/corvane/e2.h", "shared/renderanim/image.h", true},
        {"engine/corvane", "engine/corvane/e3.cpp", "shared/userinterfaceproxies/renderproxy.h",
         true},
        {"engine/corvane", "engine/corvane/e4.cpp", "engine/math/vector.h", false},
        {"game/gamemod/simulation", "game/gamemod/simulation/states/s2.cpp",
         "engine/prismel/texture.h", true},
        {"game/gamemod/simulation", "game/gamemod/simulation/s3.cpp",
         "shared/renderanim/renderanim.h", true},
        {"game/gamemod/simulation", "game/gamemod/simulation/s4.cpp",
         "shared/userinterfaceproxies/renderproxy.h", true},
        {"engine/corvane", "engine/corvane/e5.cpp", "shared/font/fontdb.h", true},
        {"game/gamemod/simulation", "game/gamemod/simulation/s5.cpp",
         "shared/fontproxy/fonttypeface.h", true},
        {"game/gamemod/simulation", "game/gamemod/simulation/s6.cpp", "kits/movie/moviekit.h",
         true},
        {"engine/corvane", "engine/corvane/e6.cpp", "kits/movie/testpattern.h", true},
        {"kits/movie", "kits/movie/m.cpp", "engine/corvane/simmanager.h", true},
        {"kits/movie", "kits/movie/m2.cpp", "kits/movie/moviekit.h", false},
        {"game/gamemod/simulation", "game/gamemod/simulation/s7.cpp", "kits/gfx/gfx.h", true},
        {"kits/gfx", "kits/gfx/g.cpp", "shared/fontproxy/fonttypeface.h", true},
        {"kits/gfx", "kits/gfx/g2.cpp", "engine/prismel/device.h", true},
        {"kits/gfx", "kits/gfx/runtime/r.cpp", "game/scaleform/sfmovie.h", true},
        {"kits/gfx", "kits/gfx/g3.cpp", "engine/velloc/vellocsave.h", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        const fs::path root =
            fs::temp_directory_path() / ("afl2_layering_sim_" + std::to_string(::getpid()));
        fs::create_directories((root / c.file).parent_path());
        std::ofstream(root / c.file) << "#include \"" << c.include << "\"\n";
        const LayerRule* rule = FindRule(c.rule);
        ASSERT_NE(rule, nullptr);
        const auto found = ScanLayer(root, *rule);
        fs::remove_all(root);
        if (c.flagged)
        {
            ASSERT_EQ(found.size(), 1u) << Describe(found);
            EXPECT_EQ(found[0].include, c.include);
        }
        else
        {
            EXPECT_TRUE(found.empty()) << Describe(found);
        }
    }
}

// The terrain's simulation library draws nothing: none of its sources, nor the headers of its
// folder they include, reach the renderer (the drawing library beside it does).
TEST(Layering, TheTerrainSimulationReachesNoRenderer)
{
    const fs::path root = SourceRoot();
    const std::vector<std::string> sources =
        LibrarySources(root / "game/dirt/CMakeLists.txt", "game_dirt");
    ASSERT_GT(sources.size(), 10u) << "no source list of game_dirt in " << root;
    ASSERT_EQ(std::count(sources.begin(), sources.end(), "terrain.cpp"), 1);
    const auto violations = ScanFilesAndTheirHeaders(root, "game/dirt", sources, kRendererOnly);
    EXPECT_TRUE(violations.empty()) << Describe(violations);
}

// The scanner follows the folder's headers from the listed sources only: a header two steps
// away that includes the renderer is caught, a drawing source of the other library is not.
TEST(Layering, ScannerFollowsTheTerrainsHeaders)
{
    const fs::path root =
        fs::temp_directory_path() / ("afl2_layering_dirt_" + std::to_string(::getpid()));
    fs::create_directories(root / "game/dirt");
    std::ofstream(root / "game/dirt/CMakeLists.txt")
        << "afl2_library(game_dirt\n  SOURCES\n    a.cpp\n    b.cpp\n  DEPS\n    engine_math\n)\n"
        << "afl2_library(game_dirt_render\n  SOURCES\n    draw.cpp\n  DEPS\n    game_dirt\n)\n";
    std::ofstream(root / "game/dirt/a.cpp") << "#include \"game/dirt/a.h\"\n";
    std::ofstream(root / "game/dirt/b.cpp") << "#include \"engine/math/vector.h\"\n";
    std::ofstream(root / "game/dirt/a.h") << "#include \"game/dirt/c.h\"\n";
    std::ofstream(root / "game/dirt/c.h") << "#include \"game/dirt/a.h\"\n"
                                          << "#include \"shared/renderanim/lightmanager.h\"\n";
    std::ofstream(root / "game/dirt/draw.cpp") << "#include \"engine/prismel/device.h\"\n";
    const std::vector<std::string> sources =
        LibrarySources(root / "game/dirt/CMakeLists.txt", "game_dirt");
    EXPECT_EQ(sources, (std::vector<std::string>{"a.cpp", "b.cpp"}));
    const auto found = ScanFilesAndTheirHeaders(root, "game/dirt", sources, kRendererOnly);
    fs::remove_all(root);
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].include, "shared/renderanim/lightmanager.h");
    EXPECT_EQ(found[0].line, 2);
}

TEST(Layering, OnlyThePhysicsLayerIncludesBullet)
{
    const fs::path root = SourceRoot();
    ASSERT_TRUE(fs::exists(root / "shared" / "havok")) << "source tree not found at " << root;
    const auto violations = ScanForBulletHeaders(root);
    EXPECT_TRUE(violations.empty()) << Describe(violations);
}

// The Bullet scan catches its headers outside the physics layer and lets the layer have them.
TEST(Layering, ScannerFlagsBulletOutsideThePhysicsLayer)
{
    const fs::path root =
        fs::temp_directory_path() / ("afl2_layering_bullet_" + std::to_string(::getpid()));
    fs::create_directories(root / "shared/havok/inner");
    fs::create_directories(root / "game/simvis");
    std::ofstream(root / "shared/havok/world.cpp") << "#include <btBulletDynamicsCommon.h>\n";
    std::ofstream(root / "shared/havok/inner/shape.h")
        << "#include <BulletCollision/CollisionShapes/btBoxShape.h>\n";
    std::ofstream(root / "game/simvis/bad.cpp")
        << "#include <vector>\n#include <LinearMath/btVector3.h>\n";
    std::ofstream(root / "game/simvis/worse.h") << "  #  include <btBulletCollisionCommon.h>\n";
    const auto found = ScanForBulletHeaders(root);
    fs::remove_all(root);
    ASSERT_EQ(found.size(), 2u) << Describe(found);
    EXPECT_EQ(found[0].include, "LinearMath/btVector3.h");
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[1].include, "btBulletCollisionCommon.h");
}
