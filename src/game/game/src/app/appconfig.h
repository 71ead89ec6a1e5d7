#pragma once

// The application configuration: the engine settings file "Lumenar.ini" of the installation,
// the user settings file "Settings/Local.ini" under the user storage folder, and the locale
// name. One global instance, created by Initialize and destroyed by Shutdown; main thread.

#include <string>

#include "engine/util/configfile.h"

class AppConfig
{
public:
    static constexpr const char* kEngineSettingsFile = "Lumenar.ini";
    static constexpr const char* kLocalSettingsFile = "Settings/Local.ini";
    static constexpr const char* kLocaleFile = "Locale.ini";
    static constexpr const char* kDefaultLocale = "english";
    static constexpr size_t kMaxLocaleLength = 63;

    // Loads the engine settings file (false, traced, nothing published when it does not
    // load), settles the locale, loads the user settings file (a missing one is empty) and
    // publishes the configuration. No locale at all is a fatal stop.
    static bool Initialize();
    // Saves the user settings file (a temporary file renamed over the old one) to the path it
    // came from, then destroys the configuration. False when the save failed.
    static bool Shutdown();
    // Destroys the configuration without saving (a start-up that did not complete).
    static void Discard();
    // Null before Initialize and after Shutdown.
    static AppConfig* Instance();

    // Locale: "Locale.ini" section "locale" key "lang"; else the Steam client's game language
    // when it is a supported one; else "english". The supported names compare without case.
    static std::string SettleLocale();
    static bool IsSupportedLocale(const std::string& name);

    ConfigFile& GetEngineConfig() { return m_engineConfig; }
    ConfigFile& GetLocalConfig() { return m_localConfig; }
    const std::string& GetLocaleName() const { return m_localeName; }

private:
    AppConfig() = default;

    ConfigFile m_engineConfig;
    ConfigFile m_localConfig;
    std::string m_localeName;
};
