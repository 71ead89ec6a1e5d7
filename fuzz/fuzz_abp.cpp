// Fuzz target: an animator blueprint (".ABP") over arbitrary bytes: the text through the
// data-safe loader, then the same bytes as a file of an aliased folder that AnimatorBlueprint
// loads and post-loads. Bad text is refused or logged as content; nothing else may happen.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "fuzzcheck.h"
#include "game/simvis/animatorblueprint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr const char* kAlias = "FUZZABP";
constexpr const char* kBlueprint = "FUZZABP:input.abp";

// A folder of its own, mounted as the alias, holding the input as "input.abp".
class AbpFolder
{
public:
    AbpFolder()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("afl2-fuzz-abp-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        fuzzsupport::Check(fs::FilePath::AddAlias(kAlias, "fuzz", m_folder.string(), 0));
    }
    ~AbpFolder()
    {
        fs::FilePath::RemoveAlias(kAlias, "fuzz");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    AbpFolder(const AbpFolder&) = delete;
    AbpFolder& operator=(const AbpFolder&) = delete;

    void Write(const uint8_t* data, size_t size) const
    {
        std::ofstream out(m_folder / "input.abp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path m_folder;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const AbpFolder folder;
    {
        Velloc state("fuzz");
        VellocSave::LoadLuaText(state, std::string_view(reinterpret_cast<const char*>(data), size),
                                "=fuzz");
    }
    folder.Write(data, size);
    AnimatorBlueprint blueprint;
    if (blueprint.Load(kBlueprint))
    {
        blueprint.PostLoad();
        fuzzsupport::Check(blueprint.GetModelCount() >= blueprint.GetModels().size());
    }
    ForgetFolderDefaults();
    return 0;
}
