#pragma once

// The world of one match. g_World points to the world made last while it exists.
//
// One step (Simulate), in this order:
//   1. check and restore the thread's floating-point state (traced when it had changed);
//   2. players, then squads, then entities, each in ascending id (the controllers' Step:
//      dynamics, ModEvent_DynamicsComplete, execution event, state processing); then the
//      orders handed to the world's step list meanwhile (QueueStepCommand), in append order;
//      then the deletions requested meanwhile, in ascending id;
//   3. the game world's step, WorldBase::OnSimulate (its deletions likewise after it);
//   4. the tick grows by one: after the step of frame F the tick is F;
//   5. a game over set and not yet reported: WorldBase::OnGameOver, once per match.
// The caller (the game's simulation controller) unlocks the random stream and switches on
// control-flow logging around the frame's commands and the step.
//
// One step at a time, on one thread; the world has no lock of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/collision/cameraheightmesh.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/entity/entitymanager.h"
#include "engine/corvane/playermanager.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/squad/squadmanager.h"
#include "engine/corvane/worldbase.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandmanager.h"

class CorvaneInterface;
class CRCBlock;

class World : public WorldBase,
              public WorldCommandManager,
              public SimManager,
              public PlayerManager,
              public EntityManager,
              public SquadManager
{
public:
    World();
    ~World() override;

    // The game's factories (not owned; null keeps the core's defaults).
    void SetCorvaneInterface(CorvaneInterface* corvane);

    // Steps
    virtual void Simulate();
    // The start phase, once when the match starts: OnSimulatePre, OnSimulatePrePostEntities,
    // OnSimulatePreEnd; answers what OnSimulatePre answered.
    bool SimulatePre(bool newGame);
    // The end phase, once when the match stops.
    void SimulatePost(bool gameEnded);
    // True before the first step of a new game.
    bool IsNewGame() const { return GetTick() == 0; }
    // Set while a saved game is read.
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }

    // Executes the command at once: each receiver in order is resolved and handed the command;
    // receivers the world does not know are skipped. A queued command (PT_Queued) for an
    // entity or squad that still has a current command waits in that receiver's queue; an
    // immediate one drops what was queued. The caller keeps the command. Objects deleted by
    // the command are freed when it returns.
    virtual void DoCommand(const WorldCommand& command);
    // Orders made inside the step (a squad ordering its members, a state handing out a move) that
    // need not run at once: kept in a list that DoCommand drains in append order right after the
    // controllers' pass of the step, orders appended while draining included. They run alike on
    // every machine and never pass CommandInterface. At most kMaxStepCommands run per step; the
    // rest wait for the next step (traced).
    static constexpr size_t kMaxStepCommands = 4096;
    void QueueStepCommand(const WorldCommand& command);
    size_t GetStepCommandCount() const { return m_stepCommands.size() - m_stepCommandsRun; }
    // True while an order with that id for the receiver waits in the step list.
    bool IsStepCommandPending(const WorldCommandReceiver& receiver, uint32_t commandID) const;
    // The first order for the receiver waiting in the step list, null when none; valid until
    // the list changes.
    const WorldCommand* FindStepCommand(const WorldCommandReceiver& receiver) const;

    // WorldCommandManager: players, squads (their controllers), entities (their controllers).
    WorldCommandReceiver* GetReceiverFromID(uint32_t type, uint32_t id) override;

    // Terrain and collision
    CollisionSystem& GetCollisionSystem() { return m_collision; }
    const CollisionSystem& GetCollisionSystem() const { return m_collision; }
    // The world's terrain (not owned; it outlives the world's use of it): every terrain query
    // of the collision system asks it, the play area becomes its play width and length and
    // the camera height mesh is built over its extent. Null: flat ground at 0 over a play
    // area of kNoTerrainPlaySize square and an empty camera mesh. The world never calls the
    // terrain's Update (presentation work).
    static constexpr float kNoTerrainPlaySize = 1.0f;
    virtual void SetTerrain(SimTerrain* terrain);
    SimTerrain* GetTerrain() { return m_terrain; }
    const SimTerrain* GetTerrain() const { return m_terrain; }
    // The smoothed height field the gameplay camera glides over: presentation reads it, a
    // script may rebuild it; the simulation never reads it.
    const CameraHeightMesh& GetCameraHeightMesh() const { return m_cameraMesh; }
    CameraHeightMesh& GetCameraHeightMeshForRebuild() { return m_cameraMesh; }
    float GetPlayableWidth() const { return m_collision.GetPlayAreaWidth(); }
    float GetPlayableLength() const { return m_collision.GetPlayAreaLength(); }

    // The players' entity lists follow what they own: an entity made for a player joins its
    // list; one taken out of the world leaves its owner's list; one passing to another owner
    // leaves the old list and joins the new one when it was listed or had no owner (a body
    // whose death was announced stays off every list). The teardown empties the lists first.
    void OnAddEntity(Entity& entity) override;
    void OnRemoveEntity(Entity& entity) override;
    void OnEntityOwnerChanging(Entity& entity, uint32_t oldOwnerID, uint32_t newOwnerID) override;
    void OnEntityOwnerChanged(Entity& entity, uint32_t oldOwnerID, uint32_t newOwnerID) override;
    void OnPreDestroyAllEntities() override;
    // While a saved game gives its entities back to their owners, the lists are left alone:
    // each player's load puts its own list back as saved.
    void SetRestoringOwners(bool restoring) { m_restoringOwners = restoring; }

    // The squad passes to the new owner (Player::InvalidID: none): it leaves the old owner's
    // squad list, takes the new owner id and joins the new owner's list. Its members keep
    // their owners (callers pass them with ChangeEntityOwner).
    void ChangeSquadOwner(Squad& squad, uint32_t newOwnerID);

    // The game's teardown: OnPreDestroyWorld, OnPreDestroyAllEntities, every squad and entity
    // destroyed, OnDestroyWorld. The destructor destroys what is left without the hooks.
    void DestroyWorld();

    // The section "World": the SimManager section, the PlayerManager section, the squads in
    // ascending id, the entities in ascending id. A game world that overrides it calls it first.
    virtual void GetSyncToken(CRCBlock& block) const;
    // What the game keeps on top of the core, for a match's summary: lines "topic: ..." joined
    // by newlines; empty here.
    virtual std::string DescribeMatchState() const { return {}; }
    // Once the game is over: its frame, its game time and how it ended ("" before, or when the
    // game says nothing).
    virtual std::string DescribeGameOver() const { return {}; }

protected:
    // PlayerManager
    void OnPlayerAdded(Player& player) override;
    void OnPlayerRemoved(Player& player) override;
    // SquadManager: a squad made for a player joins its list; a deleted one leaves it.
    void OnSquadCreated(Squad& squad) override;
    void OnSquadDeleting(Squad& squad) override;

private:
    void RunStepCommands();
    // The first order for the receiver in the step list, of that id when one is given.
    const WorldCommand* FindStepCommand(const WorldCommandReceiver& receiver,
                                        const uint32_t* commandID) const;

    // Deletions wait while one is open; the outermost frees them.
    void BeginDeferral();
    void EndDeferral();
    // Every player's entity and squad lists emptied before everything goes.
    void ClearPlayersLists();

    SimTerrain* m_terrain = nullptr;
    CollisionSystem m_collision;
    CameraHeightMesh m_cameraMesh;
    std::vector<WorldCommand> m_stepCommands;
    size_t m_stepCommandsRun = 0;  // while draining: the orders before this have run
    bool m_gameOverReported = false;
    bool m_loading = false;
    bool m_restoringOwners = false;
    uint32_t m_ownerChangeListed = 0;  // the entity passing on was on its old owner's list
};

extern World* g_World;
