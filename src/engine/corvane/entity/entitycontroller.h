#pragma once

// The controller of one entity: its extensions and states (ControllerBase) and its movement
// dynamics, owned for the entity's life and deleted before the rest of the controller.
//
// Its part of the step: the dynamics when NeedsSimulate (the game's controller then tells its
// observers, ModEvent_DynamicsComplete), the execution event, then state processing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/entity/entitydynamics.h"

class Entity;

class EntityController : public ControllerBase
{
public:
    EntityController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics);
    ~EntityController() override;

    Entity& GetEntity() const { return m_entity; }
    // Null for an entity that does not move.
    EntityDynamics* GetDynamics() const { return m_dynamics.get(); }

    // WorldCommandReceiver
    Type GetType() const override { return RT_Entity; }
    uint32_t GetID() const override;

    // Dynamics hooks
    // One dynamics step; nothing without a dynamics.
    virtual void Simulate();
    // True only with a dynamics that needs stepping.
    virtual bool NeedsSimulate() const;
    // After a saved game was read and the entity stands in the world again: the dynamics take
    // back the movement saved with the controller.
    virtual void Restore();
    // Entering the pathfinding maps: the dynamics' ResetMovement, then its OnAddWorld.
    virtual void OnAddToPathfinding();
    // Leaving them: the dynamics' OnRemWorld.
    virtual void OnRemoveFromPathfinding();

    // The section "EntityController": the shared entries, then, at the high sync-checking
    // level only, a section "EntityDynamics" with the dynamics' entries.
    void GetSyncToken(CRCBlock& block) const override;

    // The controller's chunks, then (when the dynamics have movement to keep) a data chunk
    // "DYNS": the dynamics type and the dynamics' record, which Restore hands back.
    bool Save(fs::Chunky& chunky) const override;
    bool Load(fs::Chunky& chunky) override;

protected:
    void PreStep() override;

private:
    Entity& m_entity;
    std::unique_ptr<EntityDynamics> m_dynamics;
    int32_t m_loadedDynamicsType = -1;  // -1: no loaded record waits for Restore
    std::vector<uint8_t> m_loadedDynamics;
};
