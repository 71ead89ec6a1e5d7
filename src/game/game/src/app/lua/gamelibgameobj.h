#pragma once

// The Lua library "gameobj_game" (LLGameObj_Game): match queries for the developer console
// (game type, map, local player, player list) and the scripting system's rule profiler;
// with the developer flag also script reloading, the simulation controls and the saving of
// the running match ("savegame", between two steps) and squad orders given through the match's
// command path ("selectsquads", "ordersquads"). Installed into
// the global Lua state while a match runs.

#include <string>

#include "engine/velloc/lualibrary.h"

class GameInfo;

class LLGameObj_Game : public LuaLibrary
{
public:
    static constexpr const char* kName = "gameobj_game";

    LLGameObj_Game();
    ~LLGameObj_Game() override;
    static LLGameObj_Game& Instance();

    bool Register(Velloc& state) override;
    // `developer` overrides the application's "dev" flag (tests).
    bool RegisterWith(Velloc& state, bool developer);
    bool Unregister(Velloc& state) override;

    // The description the queries read: the application's, or the one installed (tests;
    // null returns to the application's).
    static void SetGameInfo(const GameInfo* gameInfo);
    // The description the queries read (null without one).
    static const GameInfo* GetInfo();

    // The slot kind as "listplayers" writes it.
    static const char* KindText(int32_t kind);
    // The world id of the slot's player when it plays on this machine, else 0.
    static uint32_t OrderingPlayer(int32_t slot);

private:
    // Rule profiler (the scripting system has none in this build: it never runs)
    void RulesProfilerEnable(bool on);
    void RulesProfilerActivate(bool on);
    bool RulesProfilerIsActive();
    void RulesProfilerScroll(int amount);
    // Match queries
    int GetLocalPlayer();
    void ListPlayers();
    int GetGameType();
    bool IsMultiPlayerGametype();
    const char* GetMapName();
    uint32_t GetSimFrame();
    // Developer
    void VeskReload();
    void VeskDoFile(const char* path);
    void VeskDoString(const char* text);
    void SetSimFrameCap(float cap);
    void SetSimPause();
    void SetMultithreading(bool on);
    void SimulateLoad(float value);
    // Queues the save of the running match on the simulation channel of the session's task
    // queue, so the world is written between two steps.
    void SaveGame(const char* path);
    // Squad orders through the match's command path, as a player gives them, for a slot (0
    // based) that holds a player of this machine, each scheduled for a simulation frame:
    // "selectsquads" makes the player's squads in the world then the slot's selection;
    // "ordersquads" gives the selection's squads that still stand one SCMD_Stop, SCMD_Move or
    // SCMD_AttackMove to (x, z). "pumpsquadorders" (called once per application frame) has
    // what is due handed over at the next frame boundary, in the order scheduled, so an order
    // for frame F is always sent with the sync command of frame F, whatever the timing.
    void SelectSquads(int slot, int frame);
    void OrderSquads(int slot, int code, float x, float z, int frame);
    void PumpSquadOrders();

    std::string m_mapName;
};
