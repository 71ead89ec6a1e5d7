// Fuzz target: a scenario file's precache section (PRCH with its world data folder, the visual
// chunk and the blueprint names) over arbitrary bytes, with a blueprint database and a visual
// manager present. A refused section must leave the precache list empty; an accepted one may
// hold only groups of the database, each once.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/gameengine/precachelist.h"
#include "game/gameengine/worldmanager.h"
#include "game/viz/vizmanager.h"

namespace
{
using fuzzsupport::Check;

// A database of two squad blueprints in a temporary folder, removed at exit; the seeds name
// both, so that found and unknown names are both read.
class Database
{
public:
    Database()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "afl2-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        m_folder = pattern;
        std::filesystem::create_directories(m_folder / "SBPs");
        for (const char* name : {"rifleman", "tank"})
        {
            std::ofstream(m_folder / "SBPs" / (std::string(name) + ".attr"))
                << "attrib 1\nother = {}\n";
        }
        Check(fs::FilePath::AddAlias("FuzzData", "fuzz", m_folder.string(), 0));
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        manager.SetBasePath("FuzzData:");
        manager.AddTypeMapping("SBPs\\", 1);
        Check(manager.LoadAll());
        Viz::Manager::Initialize();
    }
    ~Database()
    {
        Viz::Manager::Shutdown();
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("FuzzData");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Database database;
    fs::RamStream stream;
    Check(stream.Attach(data, size));
    try
    {
        fs::Chunky chunky(stream);
        WorldManager::ReadPrecache(chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        Check(PrecacheList::GetPrecacheBlueprints().empty());
        return 0;
    }
    const auto& groups = PrecacheList::GetPrecacheBlueprints();
    Check(groups.size() <= 2);
    Check(std::set<const PropertyBagGroup*>(groups.begin(), groups.end()).size() == groups.size());
    for (const PropertyBagGroup* group : groups)
    {
        Check(group != nullptr);
    }
    PrecacheList::ClearPrecacheBlueprints();
    return 0;
}
