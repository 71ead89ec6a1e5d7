#pragma once

// The simulation's debug focus: the one entity a developer tagged for closer inspection
// (debug displays and debug scripts read it). Kept by id, so an entity that is gone is simply
// not found; it is debugging state only, never saved, checksummed or read by the simulation.

#include <cstdint>

class Entity;

class SimDebug
{
public:
    // Null clears the tag.
    static void TagDebugEntity(const Entity* entity);
    static bool HasDebugEntity() { return s_tagged; }
    static uint32_t GetDebugEntityID() { return s_debugEntityID; }
    // The tagged entity in the current world; null when none is tagged or it is gone.
    static const Entity* GetDebugEntity();

private:
    static inline bool s_tagged = false;
    static inline uint32_t s_debugEntityID = 0;
};
