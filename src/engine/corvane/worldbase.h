#pragma once

// The hooks through which the game world takes part in the core's steps. Every hook does
// nothing by default (CommandIsADuplicate answers false, OnSimulatePre true); the game world
// overrides what it needs.

#include <cstdint>

class Entity;
class Player;
class WorldCommand;

class WorldBase
{
public:
    WorldBase() = default;
    virtual ~WorldBase();
    WorldBase(const WorldBase&) = delete;
    WorldBase& operator=(const WorldBase&) = delete;

    // Players
    virtual void OnAddPlayer(Player& player);
    virtual void OnRmvPlayer(Player& player);

    // Entities
    // After the entity has its owner, position and controller, before SE_CreationFinished.
    virtual void OnAddEntity(Entity& entity);
    // When a deleted entity is finally taken out (after its despawn), before it is freed.
    virtual void OnRemoveEntity(Entity& entity);
    // Before the entity passes from one owner to another (SE_OwnerChanging already sent).
    virtual void OnEntityOwnerChanging(Entity& entity, uint32_t oldOwnerID, uint32_t newOwnerID);
    // After it passed (its owner id is the new one; SE_OwnerChanged not sent yet).
    virtual void OnEntityOwnerChanged(Entity& entity, uint32_t oldOwnerID, uint32_t newOwnerID);
    // After a saved game put the entity back.
    virtual void OnRestoreEntity(Entity& entity);
    // Whether the player sees the entity; true by default.
    virtual bool IsEntityVisible(const Entity& entity, const Player& player) const;
    // The relationship of two players: by default a player is its own ally and everyone
    // else's enemy.
    enum Relationship : int32_t
    {
        REL_Enemy = 0,
        REL_Ally = 1,
        REL_Neither = 2,
    };
    virtual int32_t QueryRelationship(const Player& a, const Player& b) const;
    // The collision attributes a new entity gets; the entity's own (1) by default.
    virtual uint32_t GetCollisionAttributes(const Entity& entity) const;
    // After an entity was spawned: the game enters it into its pathfinding maps.
    virtual void CheckPathfinding(Entity& entity);
    // Takes the entity out of the game's pathfinding maps (a death that frees the ground it
    // held); nothing by default.
    virtual void RemoveFromPathfinding(Entity& entity);
    // Whether the entity stands in the game's pathfinding maps; false by default.
    virtual bool IsInPathfinding(const Entity& entity) const;

    // Teardown (World::DestroyWorld), in this order: OnPreDestroyWorld, OnPreDestroyAllEntities,
    // squads and entities destroyed, OnDestroyWorld.
    virtual void OnPreDestroyWorld();
    virtual void OnPreDestroyAllEntities();
    virtual void OnDestroyWorld();

    // Queued commands: true when `newCommand` supersedes the not yet sent `queued`, which is
    // then cancelled. Called on the thread that issues commands while a step may run
    // elsewhere: decide from the two commands alone, without reading the world. The core
    // cannot tell which orders replace earlier ones and which add to them, so by default no
    // command is a duplicate.
    virtual bool CommandIsADuplicate(const WorldCommand& newCommand, const WorldCommand& queued);

    // Game over, reported once at the end of the step in which it was set.
    virtual void OnGameOver();

    // Start phase (World::SimulatePre), in this order; the answer of OnSimulatePre is the
    // phase's answer.
    virtual bool OnSimulatePre(bool newGame);
    virtual void OnSimulatePrePostEntities();
    virtual void OnSimulatePreEnd(bool newGame);
    // Each step, after the core's own work and before the tick advances.
    virtual void OnSimulate();
    // End phase (World::SimulatePost).
    virtual void OnSimulatePost(bool gameEnded);
};
