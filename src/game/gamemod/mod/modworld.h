#pragma once

// The game's world: the movement world with the game's world-level members (alliances, team
// resources) and the core's hooks: the cheat gate, the relationship query, each step, game
// over and the sync token. One per match; ModWorld::Instance is set once construction has
// succeeded and cleared by the destructor. Simulation thread.

#include <cstdint>
#include <memory>

#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modteamresources.h"
#include "game/gamemod/mod/simworld.h"

class CorvaneInterface;
class ModPlayer;

class ModWorld : public SimWorld
{
public:
    // Game-type bits of the match set-up.
    static constexpr int32_t kCampaignGameTypes = 0xA;
    static constexpr int32_t kCompetitiveGameTypes = 0x550;
    static constexpr int32_t kPathfindingSizeMax = 7;

    // Seeds the random stream from the match set-up's seed (0 without a set-up).
    ModWorld();
    ~ModWorld() override;

    static ModWorld* Instance();

    // The game's player for the id; null for an id the world does not accept.
    std::unique_ptr<ModPlayer> CreateModPlayer(uint32_t playerId) const;

    // Members
    ModAlliance& GetAlliance() { return m_alliance; }
    const ModAlliance& GetAlliance() const { return m_alliance; }
    ModTeamResources& GetTeamResources() { return m_teamResources; }
    const ModTeamResources& GetTeamResources() const { return m_teamResources; }
    // The scenario's markers, from its marker file.
    MarkerManager& GetMarkerManager() { return m_markers; }
    const MarkerManager& GetMarkerManager() const { return m_markers; }

    // The odd footprint size in cells, 1 to 7, of an entity of that radius (a negative radius
    // counts as 0).
    static int32_t ComputePathfindingSize(float radius);

    // Cheats: allowed unless the game type is a competitive multiplayer one.
    bool AreCheatCommandsAllowable() const;
    // The cheat gate, then the core.
    void DoCommand(const WorldCommand& command) override;

    // WorldBase
    // kind 0: are they enemies; kind 1: are they allies; false for a null player or other kinds.
    bool QueryRelationship(const Player* a, const Player* b, int32_t kind) const;
    int32_t QueryRelationship(const Player& a, const Player& b) const override;
    // Start hook: the alliance's game teams from the set-up.
    bool OnSimulatePre(bool newGame) override;
    void OnSimulate() override;
    void OnGameOver() override;
    void GetSyncToken(CRCBlock& block) const override;

    // How often the game-over hook ran (the fog reveal arrives with the fog of war).
    int32_t GetGameOverCount() const { return m_gameOverCount; }
    bool IsMapRevealed() const { return m_mapRevealed; }

private:
    static int32_t GetGameType();

    ModAlliance m_alliance;
    ModTeamResources m_teamResources;
    MarkerManager m_markers;
    int32_t m_gameOverCount = 0;
    bool m_mapRevealed = false;
};

// A new game world for the game's factories (may be null); ModWorld::Instance and g_World
// point to it from now on.
std::unique_ptr<ModWorld> CreateModWorld(CorvaneInterface* corvane);
