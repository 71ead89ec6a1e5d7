#pragma once

// The camera Lua library "luacameralib": lets scenario and mission scripts steer the gameplay
// camera (focus on a point, squad or entity, reset, read and change tuning values, debug aids,
// clamping to a marker's area) and show or rebuild the camera height mesh. Changes are queued
// as tasks (channel 1, the debug display on channel 0) and run later on the thread that
// updates the camera; reading a tuning value answers at once. A task that finds no active
// gameplay camera does nothing. One object for the process, joined to the Lua library
// registry; a match installs it into the global Lua state when it starts.

#include <cstdint>
#include <memory>

#include "engine/velloc/lualibrary.h"
#include "shared/assist/taskinterface.h"

class CameraGameplay;
class CameraHeightMesh;
class SimTerrain;

class LuaCameraLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "luacameralib";

    static LuaCameraLib& Instance();

    LuaCameraLib();
    ~LuaCameraLib() override;

    bool Register(Velloc& state) override;
    bool Unregister(Velloc& state) override;

    // Where tasks go: null uses the match's task interface (ModGameInterface), and without
    // one a task runs at once.
    static void SetTaskInterface(TaskInterface* tasks);
    static void Queue(std::unique_ptr<TaskInterface::Task> task);

    // The world's camera height mesh and the terrain it is built from (null: none), for
    // showing and rebuilding it.
    static void SetCameraMesh(CameraHeightMesh* mesh, const SimTerrain* terrain);
    static bool IsCameraMeshShown();
    static bool IsCameraMeshInFront();

    // The first active controller of the camera manager when it is the gameplay camera.
    static CameraGameplay* FindActiveGameplayCamera();
};
