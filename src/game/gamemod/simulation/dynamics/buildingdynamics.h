#pragma once

// A building's dynamics: it never moves, is seated on the terrain when it is made and tells the
// pathfinder when its footprint enters the maps, when its construction is complete and when it
// leaves. The world whose pathfinding maps it enters or leaves answers through the building hooks
// it installs while it does so; without them (and without a pathfinder) nothing is told.
// Simulation thread.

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
    // Null removes them; the hooks they replace are returned.
    static IHooks* InstallHooks(IHooks* hooks);

    // The world whose maps hold the buildings, told when a building's impassability changed (a
    // structure's becomes final as it is built) so that it stamps the footprint again.
    class IImpassListener
    {
    public:
        virtual ~IImpassListener() = default;
        virtual void OnBuildingImpassChanged(Entity& entity) = 0;
    };
    // Null removes it; the listener it replaces is returned.
    static IImpassListener* SetImpassListener(IImpassListener* listener);
    static IImpassListener* GetImpassListener();
    // Tells the listener, when there is one and the entity has building dynamics.
    static void NotifyImpassChanged(Entity& entity);

    // Seats the building: its height from the terrain with `snapToTerrain`, its tilt the
    // terrain's normal there with `orientToTerrain`.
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
