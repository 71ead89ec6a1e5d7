// Fuzz target: the stream readers of the saved wargear references, BastionWargearSlot and
// WargearItemRef, over fuzzed bytes, against a small database holding one wargear blueprint.
// A reader either throws the stream's exception or leaves a slot holding wargear or nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/propertybags/bastionwargearslot.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearitemref.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
template <class Ref>
void ReadAll(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Open(size);
    stream.Write(data, size);
    stream.Seek(0);
    fs::ByteStreamAdapter adapter(stream);
    for (int i = 0; i < 8; ++i)
    {
        Ref ref;
        try
        {
            ref.Load(adapter);
        }
        catch (const fs::ByteStream::Exception&)
        {
            return;
        }
        const PropertyBagGroup* group = nullptr;
        if constexpr (requires { ref.m_PBG; })
        {
            group = ref.m_PBG;
        }
        else
        {
            group = ref.group;
        }
        if (group != nullptr && group->GetType() != Wargear::kGroupType)
        {
            std::abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = []
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "afl2_fuzz_wargearslot";
        std::filesystem::create_directories(folder / "Simulation/Attrib/wargear/wargear");
        std::filesystem::create_directories(folder / "Simulation/Attrib/Tuning");
        std::ofstream(folder / "Simulation/Attrib/wargear/wargear/charm.attr")
            << "attrib 1\nwargear = {}\n";
        std::ofstream(folder / "Simulation/Attrib/Tuning/tuning.attr") << "attrib 1\n";
        fs::FilePath::AddAlias("Attrib", "fuzz", folder.string(), 0);
        GameBlueprints::RegisterGameBagKinds();
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager);
        manager.LoadAll();  // the tuning file lacks its tables; its group still exists
        return true;
    }();
    (void)ready;
    ReadAll<BastionWargearSlot>(data, size);
    ReadAll<WargearItemRef>(data, size);
    return 0;
}
