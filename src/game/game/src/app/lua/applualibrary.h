#pragma once

// The application's Lua library "app": restart and quit, time, cursor, command-line queries,
// build identity, log counters, the locale's Loc_TolvikShouldBeVisible and the developer
// toggles of the application object. Made once per process by the "App Lua" start-up step and
// installed into the global Lua state.
// Its developer part (fixed frame rate, file-log comments, profile series, the "render" and
// "norenderwithupdate_toggle" raw functions) is bound only in a session started with "dev".

#include <cstdint>
#include <memory>
#include <string>

#include "engine/velloc/lualibrary.h"

class StatGraphFileSink;

class AppLuaLibrary : public LuaLibrary
{
public:
    static constexpr const char* kName = "app";
    static constexpr const char* kBuildNumber = "6123";
    static constexpr const char* kBuildType = "RTM";

    // The profile-series record of app_startprofileseries / app_stopprofileseries.
    struct ProfileSeries
    {
        int32_t state = 0;  // 1 started, 2 stopped
        int32_t count = 0;
        std::string name;
    };

    // Makes the library unless it exists.
    static void CreateOnce();
    static AppLuaLibrary* Instance();

    AppLuaLibrary();
    ~AppLuaLibrary() override;

    // `developer` overrides the application's "dev" flag (tests; no application).
    bool Register(Velloc& state) override;
    bool RegisterWith(Velloc& state, bool developer);
    bool Unregister(Velloc& state) override;

    const ProfileSeries& GetProfileSeries() const { return m_series; }

private:
    // Functions bound always
    void Restart();
    void Quit();
    float CurrentTime();
    bool IsGameAlive();
    void CursorShow();
    void CursorHide();
    int StatGraphSave(bool on);
    void NoEffect();
    void ToggleMusicStats();
    void ToggleVUMeterStats();
    void Crash(const char* text);
    // "Loc_TolvikShouldBeVisible": from the local locale (never bound in a scenario state).
    bool TolvikShouldBeVisible();
    unsigned ErrorCount();
    unsigned MissingCount();
    bool CmdLineExist(const char* name);
    const char* CmdLineString(const char* name);
    const char* GetBuildNumber();
    const char* GetBuildType();
    void ToggleLocStrings();
    void TogglePerfRecorderDebug();
    void ResetRenderFrameCount();
    unsigned GetRenderFrameCount();
    void NetworkShow();
    const char* NetworkSessionName();
    bool NetworkIsHost();
    // Developer functions
    void FixedFrameRate(float rate);
    void AddFileLoggerComment(const char* text);
    void StartProfileSeries(const char* name);
    void StopProfileSeries();

    ProfileSeries m_series;
    std::unique_ptr<StatGraphFileSink> m_fileSink;
    bool m_fileSinkRegistered = false;
};
