#pragma once

// The Lua library "SimDebugLib" (LuaDebugSimLib): the simulation's debug functions for the
// developer console and debug scripts, bound into the global Lua state only with the developer
// flag. Families:
// - switches of debug displays, flipped by their functions and kept for the displays that read
//   them; "Weapon_AllWeaponAttackGround" also asks, through the match's command path as a
//   player's order, for the match-wide cheat switch that lets every weapon take a position
//   target (PCMD_CheatAllWeaponsAttackGround with the new value);
// - overlays painted over the terrain (precise map, sector connectivity, cover map, grid, grid
//   lines, fog of war, impassability of the debug pass type, can-build and can-shoot maps);
//   those that read the simulation's maps, and the files below, are made between two steps
//   (the session's simulation channel), never while a step runs;
// - stored values (the debug pass type, listed cells and sectors, flags, radius, ids);
// - the computer player under study: "AI_SetDebugPlayer" names it by its player, and
//   "AI_TestPathfinding" times its path planner's searches between two steps (they touch only
//   that host's own search state, whose orders travel the command path as ever);
// - files in the log folder: "SectorStats.txt", "EntitiesInWorld.csv" and impass pictures, each
//   written whole to a temporary file renamed over the old one; a script names a file, never a
//   folder;
// - functions that change the match. Killing what is on screen goes through the in-game UI's
//   command proxy, one order per entity, so every machine and the replay apply it. The stress
//   orders, the plan test, the can-shoot test (which deletes every entity) and the knock-back of
//   the entity under the cursor act on the world directly, between two steps: they run only in a
//   single-player match that is neither recorded nor a replay, and anywhere else raise a Lua error
//   naming the function.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/velloc/lualibrary.h"

class CommandIssueProxy;
class Entity;
class ModPlayer;

class LuaDebugSimLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "SimDebugLib";
    static constexpr const char* kSectorStatsLog = "SectorStats";
    static constexpr const char* kEntitiesLog = "EntitiesInWorld";
    static constexpr float kDefaultCoverSpotRadius = 40.0f;

    LuaDebugSimLib();
    ~LuaDebugSimLib() override;
    static LuaDebugSimLib& Instance();

    bool Register(Velloc& state) override;
    // `developer` overrides the application's "dev" flag (tests).
    bool RegisterWith(Velloc& state, bool developer);

    // The library's own switch of "Weapon_AllWeaponAttackGround"; a new match starts it off.
    bool IsAllWeaponAttackGroundOn() const { return m_allWeaponAttackGround; }
    // A display switch by its function's name; false for a name that has none.
    bool IsSwitchOn(const std::string& name) const;
    uint32_t GetDebugPassType() const { return m_debugPassType; }
    const std::vector<std::pair<int32_t, int32_t>>& GetShownCells() const { return m_shownCells; }
    const std::vector<int32_t>& GetShownSectors() const { return m_shownSectors; }
    // The player id of the computer player under study (set between two steps); kNoDebugAIPlayer
    // for none. The host itself is looked up again whenever it is used, so one that ended
    // meanwhile is never reached.
    static constexpr int32_t kNoDebugAIPlayer = -1;
    int32_t GetDebugAIPlayerId() const { return m_debugAIPlayerId; }

    // Whether the running match may be changed outside its command stream: a single-player
    // match that is neither recorded nor a replay.
    static bool IsUnsynchronisedMatch();
    // One kill order per entity that is spawned, alive and conscious, through the proxy; the
    // number sent.
    static int32_t KillEntities(const std::vector<const Entity*>& entities,
                                CommandIssueProxy& proxy);
    // The debug overlay as a PNG picture; false when it is empty or the write failed.
    static bool WriteDebugGridPNG(const std::string& diskPath);

    // One switch of the toggle family (public for the binding only).
    struct DebugSwitch
    {
        const char* name;
        bool on;
        void Flip() { on = !on; }
    };

private:
    void ResetState();
    void BindSwitches(Velloc& state);

    // Switches with an effect beside their own value
    void AllWeaponAttackGround();
    void CoverSpotRender();
    // Overlays
    void DrawPreciseMap(bool on);
    void DrawSectorConnectivity(bool on);
    void DrawCoverMap(bool on);
    void DrawGrid(int size);
    void DrawGridLines(int size);
    void DrawFogOfWar();
    void DrawImpass(bool second);
    void DrawImpassSolid(bool second);
    void DrawCanBuild();
    void DrawCanShoot();
    void DumpImpassImage(const char* file, bool second);
    // Pass type, cells and sectors
    void SetDebugPassType(unsigned type);
    void IncDebugPassType();
    void SetDrawSectorNumbers(bool on) { m_sectorNumbers = on; }
    void SetDrawConnectivity(bool on) { m_connectivity = on; }
    void CalcSectorStats();
    void ShowCell(int x, int y);
    void ShowPreciseCell(int x, int y);
    void ClearCells() { m_shownCells.clear(); }
    void ClearSectors() { m_shownSectors.clear(); }
    void ShowSector(int id) { m_shownSectors.push_back(id); }
    // Stored values
    void SetPaintedImpassOnTop(bool on) { m_paintedImpassOnTop = on; }
    void SetDebugUI(bool on) { m_debugUI = on; }
    void SetSpeechDrawCodes(bool on) { m_speechDrawCodes = on; }
    bool GetSpeechDrawCodes() { return m_speechDrawCodes; }
    void SetThreatMap(bool on) { m_threatMap = on; }
    bool GetThreatMap() { return m_threatMap; }
    void SetRenderClumps(bool on) { m_renderClumps = on; }
    bool GetRenderClumps() { return m_renderClumps; }
    void SetRenderThreatHistory(bool on) { m_renderThreatHistory = on; }
    bool GetRenderThreatHistory() { return m_renderThreatHistory; }
    void SetCoverSpotRadius(float radius) { m_coverSpotRadius = radius; }
    void SetDebugEntity(unsigned id) { m_debugEntityId = id; }
    void TestPings(int first, int second) { m_pingTest = {first, second}; }
    // In-game UI
    float GetUIScale();
    void SetUIScale(float scale);
    bool GetMiniMapRotates();
    void SetMiniMapRotates(bool rotates);
    void DebugCoverPreview(bool on);
    // The computer player
    void SetDebugAIPlayer(ModPlayer* player);
    void TestAIPathfinding();
    // The match
    void Armageddon();
    void TestPlanOnTarget();
    void TestCanShootMap();
    void KnockBackMouseOverEntity();
    void TestPathfinding(int x, int y);
    void KillAllEntitiesOnScreen();
    void LogEntities();
    void DoNothing() {}

    std::vector<DebugSwitch> m_switches;
    bool m_allWeaponAttackGround = false;
    bool m_coverSpotRender = false;
    uint32_t m_debugPassType = 0;
    std::vector<std::pair<int32_t, int32_t>> m_shownCells;
    std::vector<int32_t> m_shownSectors;
    bool m_sectorNumbers = false;
    bool m_connectivity = false;
    bool m_paintedImpassOnTop = false;
    bool m_debugUI = false;
    bool m_speechDrawCodes = false;
    bool m_threatMap = false;
    bool m_renderClumps = false;
    bool m_renderThreatHistory = false;
    float m_coverSpotRadius = kDefaultCoverSpotRadius;
    uint32_t m_debugEntityId = 0;
    std::pair<int32_t, int32_t> m_pingTest{0, 0};
    std::atomic<int32_t> m_debugAIPlayerId{kNoDebugAIPlayer};
};
