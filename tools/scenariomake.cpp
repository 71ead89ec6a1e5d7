// scenariomake: writes a scenario file from its header values file (docs/formats/scenario.md).
//
//   scenariomake dataFolder mapPath
//
// dataFolder is mounted as "Data:"; mapPath is the scenario below it without extension
// ("Maps/PvP/ember_crossing"). Reads mapPath.info and writes mapPath.scenario: the scenario
// description and an empty world folder. Exit code 0 on success, 1 when the header values do
// not read or the file cannot be written, 2 for bad arguments.

#include <cstdio>
#include <exception>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/gameengine/worldmanager.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: scenariomake dataFolder mapPath\n");
        return 2;
    }
    if (!fs::FilePath::AddAlias("Data", "scenariomake", argv[1], 0))
    {
        std::fprintf(stderr, "scenariomake: cannot mount '%s'\n", argv[1]);
        return 2;
    }
    std::string path = std::string("Data:") + argv[2];
    fs::FilePath::Normalize(path);
    ScenarioInfo scenario;
    scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
    scenario.SetPath(base::ToLowerAscii(path));
    if (!scenario.ReadHeaderInfo())
    {
        std::fprintf(stderr, "scenariomake: no readable HeaderInfo in '%s.info'\n", path.c_str());
        return 1;
    }
    try
    {
        fs::ByteStreamProxy stream =
            fs::FilePath::OpenStream(path + ".scenario", fs::ByteStream::ModeWrite);
        if (!stream)
        {
            std::fprintf(stderr, "scenariomake: cannot write '%s.scenario'\n", path.c_str());
            return 1;
        }
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioHeader(chunky, scenario);
        chunky.WriteFolderChunk("SCEN", WorldManager::kWorldVersion);
        chunky.PopChunk();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "scenariomake: %s\n", error.what());
        return 1;
    }
    std::printf("scenariomake: wrote %s.scenario\n", path.c_str());
    return 0;
}
