// Fuzz target: the blueprint database's load of the whole sample mod with the input as its
// tuning blueprint (text form), which the other blueprints read in their checks against each
// other. Whatever the tuning file holds, the load answers (an error listed for a tuning file that
// does not read or lacks a table) and never stops the program.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

namespace
{
// A folder of this process that stands over the sample's blueprints (its tuning file hides the
// sample's), removed when the process ends.
struct TuningFolder
{
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("afl2-fuzz-tuning-" + std::to_string(getpid()));

    TuningFolder()
    {
        std::filesystem::create_directories(root / "Simulation/Attrib/Tuning");
        fs::FilePath::AddAlias("Attrib", "fuzz-tuning", root.string(), 200);
        fs::FilePath::AddAlias("Attrib", "fuzz-sample", AFL2_SAMPLE_DATA, 100);
        GameBlueprints::RegisterGameBagKinds();
        ModifierManager::Create();
        GameBlueprints::SetUpDatabase(PropertyBagGroupManager::Create());
    }
    ~TuningFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TuningFolder(const TuningFolder&) = delete;
    TuningFolder& operator=(const TuningFolder&) = delete;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TuningFolder folder;
    const std::filesystem::path tuning = folder.root / "Simulation/Attrib/Tuning/tuning.attr";
    {
        std::ofstream out(tuning, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    PropertyBagGroupManager::Instance()->LoadAll();
    return 0;
}
