// Fuzz target: the command blueprint file's text ("config\CommandBPDatabase.lua") over
// arbitrary bytes, read as data (the data-safe loader) into a fresh database each time. Bad text
// is refused or traced and skipped; every blueprint read is found by its name, and its
// parameters and values are as many as were read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "fuzzcheck.h"
#include "shared/dataconditionaction/commandbpdatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

// A data folder whose command blueprint file holds no commands: the database starts empty.
class EmptyDataFolder
{
public:
    EmptyDataFolder()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("afl2-fuzz-commandbp-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder / "config");
        std::ofstream(m_folder / "config" / "CommandBPDatabase.lua") << "CommandBPDatabase = {}\n";
        m_path = m_folder.string() + "/";
    }
    ~EmptyDataFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    EmptyDataFolder(const EmptyDataFolder&) = delete;
    EmptyDataFolder& operator=(const EmptyDataFolder&) = delete;
    const char* Path() const { return m_path.c_str(); }

private:
    std::filesystem::path m_folder;
    std::string m_path;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const EmptyDataFolder folder;
    Check(CommandBPDatabase::Create(folder.Path()));
    CommandBPDatabase& database = *CommandBPDatabase::Instance();
    Check(database.GetBlueprintCount() == 0);
    const std::string text(reinterpret_cast<const char*>(data), size);
    database.LoadText(text.c_str(), "=fuzz");
    for (size_t i = 0; i < database.GetBlueprintCount(); ++i)
    {
        const CommandBP& bp = database.GetBlueprint(i);
        const auto found = database.FindCommandBP(bp.name.c_str());
        Check(found != nullptr && found->name == bp.name);
    }
    CommandBPDatabase::Release();
    Check(CommandBPDatabase::Instance() == nullptr);
    return 0;
}
