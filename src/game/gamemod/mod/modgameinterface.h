#pragma once

// The game-mod interface holder: one per match, linking the simulation to the session and the
// presentation. Creating it creates the match's game event system; destroying it destroys
// both. The session fills its pointers while it loads the match and clears them when it
// stops. None of the pointers is owned; the cinematics' simulation side, the terrain actor
// queue and the interface's mirror of the world are. Main thread (the session's load and stop).

#include <memory>

class CommandInterface;
class CorvaneInterface;
class GameEngineDCAInterface;
class GameEventSys;
class ModNISInterface;
class ModWorld;
class Player;
class SimTerrain;
class TaskInterface;
class TerrainActorQueue;
class TerrainMaterialInterface;
class UIWorldInterface;
class WallSplineManager;
class WaypointManager;

class ModGameInterface
{
public:
    ModGameInterface();
    ~ModGameInterface();
    ModGameInterface(const ModGameInterface&) = delete;
    ModGameInterface& operator=(const ModGameInterface&) = delete;

    // The process-wide holder; null outside a match.
    static ModGameInterface* Instance();
    // The process-wide game world; null when none exists.
    static ModWorld* GetWorld();

    // The local player; attaching also makes it the interface mirror's local player when the
    // mirror has none yet.
    void AttachLocalPlayer(Player* player);
    void DetachLocalPlayer() { m_localPlayer = nullptr; }
    Player* GetLocalPlayer() const { return m_localPlayer; }

    // The engine interface the holder was made for (may be null).
    CorvaneInterface* GetEngineInterface() const { return m_engine; }
    void SetEngineInterface(CorvaneInterface* engine) { m_engine = engine; }

    // The terrain the engine world was given; weapon hit effects read its water. Recorded by
    // the engine world's SetTerrain, cleared when it goes.
    void SetTerrain(const SimTerrain* terrain) { m_terrain = terrain; }
    const SimTerrain* GetTerrain() const { return m_terrain; }
    // Its ground materials by cell (null: none handed over).
    void SetTerrainMaterials(const TerrainMaterialInterface* materials)
    {
        m_terrainMaterials = materials;
    }
    const TerrainMaterialInterface* GetTerrainMaterials() const { return m_terrainMaterials; }

    // The engine world's wall splines and waypoints, handed over by the session at game start.
    void SetWallSplineManager(WallSplineManager* manager) { m_wallSplines = manager; }
    WallSplineManager* GetWallSplineManager() const { return m_wallSplines; }
    void SetWaypointManager(WaypointManager* manager) { m_waypoints = manager; }
    WaypointManager* GetWaypointManager() const { return m_waypoints; }

    // The engine layer's data-condition-action interface, set and cleared by the session.
    void SetDCAInterface(GameEngineDCAInterface* dca) { m_dca = dca; }
    GameEngineDCAInterface* GetDCAInterface() const { return m_dca; }

    // The session's task queue: simulation code posts work to run outside the step.
    void SetTaskInterface(TaskInterface* tasks) { m_tasks = tasks; }
    TaskInterface* GetTaskInterface() const { return m_tasks; }

    // The command proxy through which the local machine issues commands to the synchronised
    // stream (the in-game interface's; a test double in tests).
    void SetCommandInterface(CommandInterface* commands) { m_commands = commands; }
    CommandInterface* GetCommandInterface() const { return m_commands; }

    // The terrain actor queue, made and deleted with the holder.
    TerrainActorQueue& GetTerrainActorQueue() const { return *m_terrainActors; }

    // The simulation side of the in-game cinematics, made first and deleted with the holder.
    ModNISInterface& GetNISInterface() const { return *m_nis; }

    // The interface's mirror of the world (UIWorldInterface::Create's): null until made, made once
    // (again only after it was destroyed), deleted with the holder.
    UIWorldInterface* CreateUIWorld();
    void DestroyUIWorld();
    UIWorldInterface* GetUIWorld() const { return m_uiWorld.get(); }

private:
    std::unique_ptr<ModNISInterface> m_nis;
    std::unique_ptr<TerrainActorQueue> m_terrainActors;
    std::unique_ptr<UIWorldInterface> m_uiWorld;
    Player* m_localPlayer = nullptr;
    CorvaneInterface* m_engine = nullptr;
    const SimTerrain* m_terrain = nullptr;
    const TerrainMaterialInterface* m_terrainMaterials = nullptr;
    WallSplineManager* m_wallSplines = nullptr;
    WaypointManager* m_waypoints = nullptr;
    GameEngineDCAInterface* m_dca = nullptr;
    TaskInterface* m_tasks = nullptr;
    CommandInterface* m_commands = nullptr;
};

// Creates the holder for the engine interface (may be null) and the game event system and
// installs both (replacing a previous pair); DestroyModGameInterface removes and deletes them.
// Nothing when none exists.
ModGameInterface& CreateModGameInterface(CorvaneInterface* engine = nullptr);
void DestroyModGameInterface();
