#include "game/gamemod/mod/winconditions.h"

#include <charconv>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modsetup.h"

namespace WinConditions
{
namespace
{
constexpr std::string_view kExtension = ".vesk";
constexpr size_t kMaxDisplayName = 127;
constexpr size_t kTextsMemoryLimit = 1u << 20;
constexpr uint64_t kTextsInstructionLimit = 100'000;

// The "display_name" of the script's texts file; the name itself when there is none.
std::u16string ReadDisplayName(const std::string& scriptPath, const std::string& name)
{
    const std::string texts =
        scriptPath.substr(0, scriptPath.size() - kExtension.size()) + "_local.lua";
    std::u16string display = base::Utf8ToUtf16(name);
    if (fs::FilePath::GetFileType(texts) != fs::FileTypeFile)
    {
        return display;
    }
    Velloc state("WinConditionTexts");
    state.SetMemoryLimit(kTextsMemoryLimit);
    state.SetInstructionLimit(kTextsInstructionLimit);
    std::u16string read;
    if (state.RunFile(texts.c_str(), false) && state.GetString("display_name", read) &&
        !read.empty())
    {
        display = read.substr(0, kMaxDisplayName);
    }
    else if (!state.GetLastError().empty())
    {
        dbTracef("MOD -- Win condition texts '%s' failed: %s", texts.c_str(),
                 state.GetLastError().c_str());
    }
    return display;
}
}  // namespace

uint32_t IdForName(std::string_view name)
{
    const std::string lower = base::ToLowerAscii(name);
    return CRC32Update(0, lower.data(), lower.size());
}

std::vector<Script> Scan(const char* folder)
{
    std::vector<Script> scripts;
    const fs::FilePath::FileSet files =
        fs::FilePath::FindFiles(std::string(folder) + "*" + std::string(kExtension), false);
    for (const std::string& path : files.GetFullPaths())
    {
        const size_t slash = path.find_last_of("/\\:");
        const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (file.size() <= kExtension.size() ||
            !base::EqualsNoCase(file.substr(file.size() - kExtension.size()), kExtension))
        {
            continue;
        }
        Script script;
        script.name = base::ToLowerAscii(file.substr(0, file.size() - kExtension.size()));
        if (Find(scripts, script.name) != nullptr)
        {
            continue;
        }
        script.id = IdForName(script.name);
        script.path = path;
        script.displayName = ReadDisplayName(path, script.name);
        scripts.push_back(std::move(script));
    }
    return scripts;
}

void AddToSetup(ModSetup& setup, const std::vector<Script>& scripts)
{
    for (const Script& script : scripts)
    {
        setup.AddWinCondition(ModWinCondition{script.id, script.name, script.displayName});
    }
}

const Script* Find(const std::vector<Script>& scripts, std::string_view nameOrId)
{
    for (const Script& script : scripts)
    {
        if (base::EqualsNoCase(script.name, nameOrId))
        {
            return &script;
        }
    }
    uint32_t id = 0;
    const char* end = nameOrId.data() + nameOrId.size();
    const auto [rest, error] = std::from_chars(nameOrId.data(), end, id);
    if (error != std::errc() || rest != end || nameOrId.empty())
    {
        return nullptr;
    }
    for (const Script& script : scripts)
    {
        if (script.id == id)
        {
            return &script;
        }
    }
    return nullptr;
}
}  // namespace WinConditions
