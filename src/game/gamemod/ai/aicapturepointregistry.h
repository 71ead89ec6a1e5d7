#pragma once

// The computer player's capture points: an AI capture point for every live strategic point of
// the map, added by each refresh (never removed there) and dropped by the purge once its entity
// has gone and no task holds it; the refresh also counts the map's victory points. It also
// answers the scripts' economy questions through the host's command proxy, so that what issued
// but not yet executed commands will spend is already taken off.

#include <cstdint>

#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AIPlayer;
class CommandProxy;
class Entity;
class ModWorld;

class AICapturePointRegistry
{
public:
    // Empty, then one refresh over the world.
    AICapturePointRegistry(AIPlayer* host, CommandProxy* proxy, const ModWorld& world);
    AICapturePointRegistry(const AICapturePointRegistry&) = delete;
    AICapturePointRegistry& operator=(const AICapturePointRegistry&) = delete;

    // Adds a record for every live strategic point without one and recounts the victory points.
    void Refresh();
    // Drops the records of gone points that no task holds.
    void Purge() { m_points.Purge(); }

    AICapturePoint* FindByEntity(const Entity& entity) const;
    // Valid points of the capture type.
    uint32_t CountOfType(int32_t captureType) const;
    // Valid points of the capture type owned by a player of the host's game team (the neutral
    // points for a host without a player).
    uint32_t CountOwnedOfType(int32_t captureType) const;
    // Valid points of the capture type whose owner's game team is `team`; a point without an
    // owner (or without its extension) counts as AICapturePoint::kNeutralTeam.
    uint32_t CountOfTypeOwnedByTeam(int32_t captureType, uint32_t team) const;

    // The player's resources and population as the command proxy predicts them (zero without
    // a proxy), and its population cap (zero without a player).
    ResourceAmount GetCurrentResources() const;
    PopulationPair GetCurrentPopulation() const;
    PopulationPair GetMaxPopulation() const;
    AIManager<AICapturePoint>& GetPoints() { return m_points; }
    const AIManager<AICapturePoint>& GetPoints() const { return m_points; }
    uint32_t GetVictoryPointCount() const { return m_victoryPoints; }

private:
    AIPlayer* m_host;
    CommandProxy* m_proxy;
    const ModWorld& m_world;
    AIManager<AICapturePoint> m_points;
    uint32_t m_victoryPoints = 0;
};
