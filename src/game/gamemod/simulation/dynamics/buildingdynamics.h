#pragma once

// A building's dynamics: it never moves, is seated on the terrain when it is made and tells the
// pathfinder when its footprint enters the maps, when its construction is complete and when it
// leaves. The pathfinder answers through the building hooks it installs; without them (and
// without a pathfinder) nothing is told. Simulation thread.

#include <cstdint>

#include "engine/corvane/entity/entitydynamics.h"
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"

class BuildingDynamics : public EntityDynamics
{
public:
    // What the pathfinder does with buildings.
    class IHooks
    {
    public:
        virtual ~IHooks() = default;
        // The maps were just loaded with the buildings in them: entering adds nothing.
        virtual bool SkipNextPreStep() const = 0;
        virtual bool ArePathfindingUpdatesEnabled() const = 0;
        virtual void OnAddBuildingImpass(const Entity& entity) = 0;
        virtual void OnBuildingConstructed(const Entity& entity) = 0;
        virtual void OnBuildingRemoved(const Entity& entity) = 0;
    };
    // Null removes them.
    static void InstallHooks(IHooks* hooks);

    // Seats the building: its height from the terrain with `snapToTerrain`. The entity keeps
    // no tilt (Entity::SetTransform lays it flat), so `orientToTerrain` changes nothing of it.
    BuildingDynamics(Entity& entity, bool snapToTerrain, bool orientToTerrain);

    int32_t GetDynamicsType() const override { return DT_Building; }
    void RequestMove(const Target&) override {}
    void ResetMovement() override {}
    void OnAddWorld() override;
    void OnRemWorld() override;
    void OnConstructed() override;
    int32_t GetMoveResult() const override { return MR_Arrived; }
    void Simulate() override {}
    bool NeedsSimulate() const override { return false; }
    void AddPathfinding() override {}
    void RemPathfinding() override {}
    Math::OBB2f GetOBB() const override;
    void GetSyncToken(CRCBlock& block) const override;

    bool IsConstructed() const { return m_constructed; }

private:
    bool m_constructed = false;
};
