#pragma once

// The front end: the menus the application shows between matches. The application creates
// it through a factory when the front end starts, starts it with a reason, updates and draws
// it every front-end frame, and shuts it down when it leaves for a game or quits. Main thread.

#include <cstdint>
#include <memory>

class ScenarioInfo;

// Why the front end starts.
enum FrontEndStartReason : int32_t
{
    FESTART_First = 1,
    FESTART_AfterGameStop = 2,
    FESTART_Restart = 3,
    FESTART_AppRestartSize = 5,    // application restart of kind 1
    FESTART_AppRestartDevice = 6,  // kind 2
    FESTART_AppRestartOther = 7,   // kind 3
    FESTART_AfterStopToHub = 9,
    FESTART_AfterStopToPerfTest = 10,
    FESTART_GameLoad = 11,  // with the scenario to load
};

// Why the front end shuts down.
enum FrontEndShutdownReason : int32_t
{
    FESHUTDOWN_Quit = 0,
    FESHUTDOWN_ToGame = 1,
};

class FrontEnd
{
public:
    virtual ~FrontEnd() = default;

    // `scenario`: the scenario to load for FESTART_GameLoad, else null. False when the front
    // end cannot start.
    virtual bool Start(int32_t reason, const ScenarioInfo* scenario) = 0;
    virtual void Shutdown(int32_t reason) = 0;

    // Per front-end frame: the update (before the movies advance) with whether the frame is
    // drawn, the second update (after), and the drawing.
    virtual void Update(bool render, float seconds) = 0;
    virtual void UpdateSecond(float seconds) = 0;
    virtual void Render() = 0;

    // The user asks to quit the program.
    virtual void Quit() = 0;
    // False while the front end refuses to let the program quit.
    virtual bool CanQuit() = 0;
    // True while the front end's start work still runs (on its loader thread).
    virtual bool IsStarting() const { return false; }
    // Loads the graphics of the front end's screens.
    virtual void Precache() {}
    // The match the front end started has shut down (its replay, if recorded, is complete).
    virtual void OnMatchEnded() {}
};

class FrontEndFactory
{
public:
    virtual ~FrontEndFactory() = default;
    virtual std::unique_ptr<FrontEnd> Create() = 0;
};
