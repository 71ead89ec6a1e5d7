#include "game/gamemod/mod/modmanager.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/util/configfile.h"

namespace
{
std::unique_ptr<ModManager> g_manager;

// A required key of the section, cut to `maxLength` characters.
bool ReadKey(const ConfigFile& file, const char* key, size_t maxLength, std::string& out)
{
    if (!file.GetString(key, out) || out.empty())
    {
        return false;
    }
    out.resize(std::min(out.size(), maxLength));
    return true;
}
}  // namespace

ModManager* ModManager::Instance()
{
    return g_manager.get();
}

void ModManager::Create(std::string_view locale)
{
    g_manager = std::make_unique<ModManager>(locale);
}

void ModManager::Destroy()
{
    if (g_manager != nullptr)
    {
        g_manager->ShutdownCurrentMod();
        g_manager.reset();
    }
}

const std::vector<ModInfo>& ModManager::GetMods()
{
    if (!m_listed)
    {
        m_listed = true;
        ReadModuleFiles();
    }
    return m_mods;
}

const ModInfo* ModManager::FindMod(std::string_view name)
{
    for (const ModInfo& mod : GetMods())
    {
        if (base::EqualsNoCase(mod.name, name))
        {
            return &mod;
        }
    }
    return nullptr;
}

bool ModManager::StartMod(const ModInfo& mod)
{
    const std::vector<ModInfo>& mods = GetMods();
    const auto found = std::find_if(mods.begin(), mods.end(),
                                    [&mod](const ModInfo& m) { return m.path == mod.path; });
    if (found == mods.end())
    {
        return false;
    }
    ShutdownCurrentMod();
    m_current = static_cast<int>(found - mods.begin());
    dbTracef("MOD -- Started mod '%s' (%s)", found->name.c_str(), found->version.c_str());
    return true;
}

void ModManager::ShutdownCurrentMod()
{
    if (m_current >= 0)
    {
        dbTracef("MOD -- Shut down mod '%s'", m_mods[static_cast<size_t>(m_current)].name.c_str());
        m_current = -1;
    }
}

const ModInfo* ModManager::GetCurrentMod() const
{
    return m_current >= 0 ? &m_mods[static_cast<size_t>(m_current)] : nullptr;
}

void ModManager::ReadModuleFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error))
    {
        const std::string name = entry.path().filename().string();
        const std::string lower = base::ToLowerAscii(name);
        if (entry.is_regular_file(error) &&
            lower.size() > std::char_traits<char>::length(kModuleExtension) &&
            lower.ends_with(kModuleExtension))
        {
            files.push_back(name);
        }
    }
    // Directory order is the file system's: sort for the same list everywhere.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
    {
        ConfigFile module;
        ModInfo mod;
        mod.path = file;
        const bool read = module.Load(file) && module.SelectSection("global") &&
                          ReadKey(module, "UIName", kMaxTextLength, mod.uiName) &&
                          ReadKey(module, "Name", kMaxNameLength, mod.name) &&
                          ReadKey(module, "Description", kMaxTextLength, mod.description) &&
                          ReadKey(module, "ModVersion", kMaxVersionLength, mod.version);
        if (!read)
        {
            dbTracef("MOD -- Module file '%s' is not a valid module, left out", file.c_str());
            continue;
        }
        m_mods.push_back(std::move(mod));
    }
}
