/*
 * Loads the engine settings, the locale name and the user settings into one object and publishes
 * it through g_instance as the last step of Initialize. Callers reach it through Instance, which
 * returns null outside that span. Shutdown saves the user settings before destroying the object,
 * while Discard destroys it without saving.
 */
#include "game/game/src/app/appconfig.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/platform/file.h"
#include "kits/steam/steamapps.h"

namespace
{
// In the order the program lists them.
constexpr const char* kSupportedLocales[] = {"english", "french",   "german", "russian",
                                             "spanish", "italian",  "czech",  "tchinese",
                                             "polish",  "hungarian"};

std::unique_ptr<AppConfig> g_instance;

// The supported spelling of a name, null when it is not supported.
const char* SupportedSpelling(const std::string& name)
{
    for (const char* locale : kSupportedLocales)
    {
        if (base::EqualsNoCase(name, locale))
        {
            // Returns the table's own spelling, not the caller's: "ENGLISH" comes back as
            // "english".
            return locale;
        }
    }
    return nullptr;
}
}  // namespace

bool AppConfig::Initialize()
{
    // Built in a local pointer, so a failed engine load destroys it and leaves g_instance
    // untouched.
    std::unique_ptr<AppConfig> config(new AppConfig());
    if (!config->m_engineConfig.Load(kEngineSettingsFile))
    {
        dbTracef("GAME -- Failed to load '%s'", kEngineSettingsFile);
        if (!config->m_engineConfig.GetLastError().empty())
        {
            dbTracef("GAME -- %s", config->m_engineConfig.GetLastError().c_str());
        }
        return false;
    }

    config->m_localeName = SettleLocale();
    if (config->m_localeName.empty())
    {
        dbFatalf("Unable to load locale file");
    }

    const std::string localPath = Plat::File::GetPathUserStorage() + kLocalSettingsFile;
    if (!config->m_localConfig.Load(localPath))
    {
        std::error_code error;
        if (std::filesystem::exists(localPath, error))
        {
            // Kept as it is: it is not overwritten at shut-down (the settings of this run
            // are then not saved), so the user can still mend it.
            dbTracef("GAME -- Unable to read '%s', its settings are not used: %s",
                     localPath.c_str(), config->m_localConfig.GetLastError().c_str());
        }
    }
    g_instance = std::move(config);
    return true;
}

bool AppConfig::Shutdown()
{
    if (g_instance == nullptr)
    {
        return false;
    }
    ConfigFile& local = g_instance->m_localConfig;
    bool saved = false;
    // With no path nothing is written and the result is false, but the configuration is still
    // destroyed below.
    if (!local.GetPath().empty())
    {
        std::error_code error;
        // The folder may not exist yet. An error here is not tested, because the result of Save
        // decides.
        std::filesystem::create_directories(std::filesystem::path(local.GetPath()).parent_path(),
                                            error);
        saved = local.Save();
    }
    if (!saved)
    {
        dbTracef("GAME -- The user settings were not saved");
    }
    g_instance.reset();
    return saved;
}

void AppConfig::Discard()
{
    g_instance.reset();
}

AppConfig* AppConfig::Instance()
{
    return g_instance.get();
}

std::string AppConfig::SettleLocale()
{
    ConfigFile localeFile;
    if (!localeFile.Load(kLocaleFile))
    {
        dbTracef("GAME -- Failed to load '%s'", kLocaleFile);
    }
    else
    {
        localeFile.SelectSection("locale");
        // One byte more than the longest name, for the terminating zero.
        char lang[kMaxLocaleLength + 1] = {};
        if (localeFile.GetString("lang", lang, sizeof(lang)) && lang[0] != '\0')
        {
            // Returned as written, without a check against the supported names; only the Steam
            // language below is checked.
            return lang;
        }
        dbTracef("GAME -- Unable to load 'lang' field from '%s'!", kLocaleFile);
    }
    if (ISteamApps* apps = SteamApps())
    {
        const char* language = apps->GetCurrentGameLanguage();
        // A null language becomes "", which matches no supported name and so falls through to the
        // default.
        if (const char* supported = SupportedSpelling(language != nullptr ? language : ""))
        {
            return supported;
        }
    }
    return kDefaultLocale;
}

bool AppConfig::IsSupportedLocale(const std::string& name)
{
    return SupportedSpelling(name) != nullptr;
}
