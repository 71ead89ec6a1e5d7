#pragma once

// The application's five phase lists and the registration of their steps:
//   "GlobalInit"       loaded by the application's Init, unloaded by its Shutdown
//   "LoadDevicesInit"  loaded by Run, unloaded by ShutdownDevices
//   "ModLoadInit"      loaded and unloaded with the game mod
//   "FrontEndInit"     loaded when the front end starts, unloaded when it shuts
//   "ProfileInit"      loaded while a player profile is current (no steps)
// Every step weighs 1. "Load Scheduler" and "Resource Tags" load and unload nothing.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/util/filepathlogger.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "game/gameengine/ui/inputhandlerstack.h"

class AppProfileObserver;
class ContentManager;

class AppInitLists
{
public:
    enum Phase : int
    {
        kGlobalInit = 0,
        kLoadDevicesInit,
        kModLoadInit,
        kFrontEndInit,
        kProfileInit,
    };
    static constexpr int kPhaseCount = 5;

    // What the steps are given by the application; every part may be missing (the step then
    // does without it).
    struct Context
    {
        // Read when a step loads.
        const bool* developerMode = nullptr;
        std::unique_ptr<FilePathLogger>* fileLogger = nullptr;
        const char* applicationGuid = nullptr;
        AppProfileObserver* profileObserver = nullptr;
        ContentManager* contentManager = nullptr;
        const std::string* locale = nullptr;
        // The application's input handler ("UI System").
        InputHandlerStack::Handler inputHandler;
        // "Statgraph" and "Profile Reset".
        InitList::BoolDelegate statGraphLoad;
        InitList::VoidDelegate statGraphUnload;
        InitList::VoidDelegate profileReset;
        // The folder of the current scenario ("Sound").
        std::function<std::string()> scenarioFolder;
    };

    // One row of the registration table.
    struct Step
    {
        Phase phase;
        const char* name;
        // Null: a step that loads and unloads nothing.
        std::unique_ptr<InitList::Entry> (*make)(const Context& context);
    };
    static constexpr float kStepWeight = 1.0f;

    AppInitLists();
    AppInitLists(const AppInitLists&) = delete;
    AppInitLists& operator=(const AppInitLists&) = delete;

    // Registers every step of the table, in the table's order.
    void RegisterSteps(const Context& context);

    InitList::Manager& Get(Phase phase) { return *m_lists[phase]; }
    // True while any list is part-way through loading.
    bool IsAnyLoading() const;

    static std::span<const Step> GetStepTable();

private:
    std::unique_ptr<InitList::Manager> m_lists[kPhaseCount];
};
