#pragma once

// The world of one match. g_World points to the world made last while it exists.
//
// One step (Simulate), in this order:
//   1. check and restore the thread's floating-point state (traced when it had changed);
//   2. (later stages: players, squads, entities in id order);
//   3. the game world's step, WorldBase::OnSimulate;
//   4. the tick grows by one: after the step of frame F the tick is F;
//   5. a game over set and not yet reported: WorldBase::OnGameOver, once per match.
// The caller (the game's simulation controller) unlocks the random stream and switches on
// control-flow logging around the frame's commands and the step.
//
// One step at a time, on one thread; the world has no lock of its own.

#include <cstdint>

#include "engine/corvane/playermanager.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/worldbase.h"
#include "engine/corvane/worldcommandmanager.h"

class CRCBlock;

class World : public WorldBase, public WorldCommandManager, public SimManager, public PlayerManager
{
public:
    World();
    ~World() override;

    // Steps
    virtual void Simulate();
    // The start phase, once when the match starts: OnSimulatePre, OnSimulatePrePostEntities,
    // OnSimulatePreEnd; answers what OnSimulatePre answered.
    bool SimulatePre(bool newGame);
    // The end phase, once when the match stops.
    void SimulatePost(bool gameEnded);
    // True before the first step of a new game.
    bool IsNewGame() const { return GetTick() == 0; }

    // Executes the command at once: each receiver in order is resolved and handed the command;
    // receivers the world does not know are skipped. The caller keeps the command.
    virtual void DoCommand(const WorldCommand& command);

    // WorldCommandManager: players now; squads and entities come with their managers.
    WorldCommandReceiver* GetReceiverFromID(uint32_t type, uint32_t id) override;

    // The section "World": the SimManager section, the PlayerManager section (later: squads,
    // entities). A game world that overrides it calls it first.
    virtual void GetSyncToken(CRCBlock& block) const;

protected:
    // PlayerManager
    void OnPlayerAdded(Player& player) override;
    void OnPlayerRemoved(Player& player) override;

private:
    bool m_gameOverReported = false;
};

extern World* g_World;
