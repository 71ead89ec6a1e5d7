#pragma once

// What the simulation controller needs of the game session that owns it (the session
// implements it). Every call comes from the thread that runs the simulation step, with the
// controller's mutex held.

#include <cstdint>
#include <string>
#include <vector>

#include "game/game/src/gameobj/sync/synchronizationinterface.h"

class GameInfo;

class SimulationSession
{
public:
    virtual ~SimulationSession() = default;

    // The match description: its game type and its slots (player ids, kinds, station
    // addresses), from which the controller decides who may command which player. In a
    // replay, the recorded match's description.
    virtual const GameInfo& GetGameInfo() const = 0;

    // A recorded non-simulation event of a replay, due before this frame.
    virtual void ExecuteRecordedCommand(const RecordedCommandEntry& entry) = 0;
    // Divergences found by the strategy, in the order found.
    virtual void OnSyncErrors(const std::vector<SyncErrorRecord>& errors) = 0;
    // A station left; its players leave the simulation at `frame`.
    virtual void SchedulePeerForDestruction(uint64_t station, uint32_t frame) = 0;
    // The replay has no further frame.
    virtual void OnReplayEnded() = 0;

    // The name of a world command code for traces.
    virtual std::string GetWorldCommandName(uint32_t commandId) const = 0;
};
