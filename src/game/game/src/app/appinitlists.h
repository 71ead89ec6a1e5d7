#pragma once

// The application's five phase lists and the registration of their steps:
//   "GlobalInit"       loaded by the application's Init, unloaded by its Shutdown
//   "LoadDevicesInit"  loaded by Run, unloaded by ShutdownDevices
//   "ModLoadInit"      loaded and unloaded with the game mod
//   "FrontEndInit"     loaded when the front end starts, unloaded when it shuts
//   "ProfileInit"      loaded while a player profile is current (no steps)
// Every step weighs 1. A step whose service the program does not have yet loads and unloads
// nothing.

#include <memory>
#include <span>

#include "engine/util/filepathlogger.h"
#include "game/game/src/app/initlistmanager.h"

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

    // What the steps are given: the application's developer flag (read when a step loads)
    // and its file-logger slot.
    struct Context
    {
        const bool* developerMode = nullptr;
        std::unique_ptr<FilePathLogger>* fileLogger = nullptr;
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
