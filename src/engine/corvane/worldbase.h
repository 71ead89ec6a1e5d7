#pragma once

// The hooks through which the game world takes part in the core's steps. Every hook does
// nothing by default (CommandIsADuplicate answers false, OnSimulatePre true); the game world
// overrides what it needs.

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
