// scenariomake: builds a map's scenario file and marker file from its header values and its
// layout (docs/formats/scenario.md, docs/formats/scenariolayout.md).
//
//   scenariomake dataFolder mapPath [outFolder]
//
// dataFolder is mounted as "Data:" and its blueprints (Simulation/Attrib) are loaded; mapPath
// is the scenario below it without extension ("Maps/PvP/ember_crossing"). Reads mapPath.info
// and mapPath.layout.lua and writes mapPath.scenario and mapPath.scenariomarker, below
// outFolder when given (the file name of mapPath kept). Exit code 0 on success, 1 when the
// input does not read or a file cannot be written, 2 for bad arguments.

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "scenariobuilder.h"

namespace
{
// The data folder's blueprint database; false (traced on stderr) when it has load errors.
bool LoadBlueprints()
{
    if (!GameBlueprints::RegisterGameBagKinds())
    {
        std::fprintf(stderr, "scenariomake: the blueprint kinds do not register\n");
        return false;
    }
    GameActions::RegisterEffectActionCreators();  // as the mod's start-up does
    ModifierManager::Create();  // the squad bags share modifiers through it, as in the game
    // The type families name the cover types the layout paints, as in the game.
    if (!FamilyManager::Create(GameBlueprints::kBasePath))
    {
        std::fprintf(stderr, "scenariomake: the type families do not read\n");
        return false;
    }
    PropertyBagGroupManager& database = PropertyBagGroupManager::Create();
    GameBlueprints::SetUpDatabase(database);
    if (!database.LoadAll())
    {
        for (const std::string& line : database.GetLoadErrors())
        {
            std::fprintf(stderr, "scenariomake: %s\n", line.c_str());
        }
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: scenariomake dataFolder mapPath [outFolder]\n");
        return 2;
    }
    if (!fs::FilePath::AddAlias("Data", "scenariomake", argv[1], 0) ||
        !fs::FilePath::AddAlias("Attrib", "scenariomake", argv[1], 0))
    {
        std::fprintf(stderr, "scenariomake: cannot mount '%s'\n", argv[1]);
        return 2;
    }
    std::string path = std::string("Data:") + argv[2];
    fs::FilePath::Normalize(path);
    std::string out;
    if (argc == 4)
    {
        if (!fs::FilePath::AddAlias("Out", "scenariomake", argv[3], 0))
        {
            std::fprintf(stderr, "scenariomake: cannot mount '%s'\n", argv[3]);
            return 2;
        }
        out = "Out:" + std::filesystem::path(argv[2]).filename().string();
    }
    if (!LoadBlueprints())
    {
        return 1;
    }
    const BlueprintAccessImpl access;
    BlueprintAccess::SetInstance(&access);
    std::string error;
    const bool built = ScenarioBuilder::Build(path, out, error);
    BlueprintAccess::SetInstance(nullptr);
    if (!built)
    {
        std::fprintf(stderr, "scenariomake: %s\n", error.c_str());
        return 1;
    }
    std::printf("scenariomake: wrote %s.scenario and %s.scenariomarker\n",
                (out.empty() ? path : out).c_str(), (out.empty() ? path : out).c_str());
    return 0;
}
