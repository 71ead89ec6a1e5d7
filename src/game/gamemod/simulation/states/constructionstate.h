#pragma once

// The third link of the squad construction chain: members at their work build. A member is
// claimed when the structure exists, is under construction, is owned or allied and buildable
// by it (StateConstruction::CanEntityBuild) and does not build itself; and the member stands on
// its construction spot (ground distance below 1) or, without a spot, within the build radius
// of the structure's footprint. Newcomers, and earlier members no longer in their entity
// construction state, get one CMD_BuildStructure naming the structure together.
//
// Sync token: section "ConstructionState": the base's, "Building ID" (or the comment "Building
// Invalid"), "Radius".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class Entity;

class ConstructionState : public SquadParallelState
{
public:
    ConstructionState();

    void SetStructure(const Entity* structure);
    // The structure while it exists, else null.
    Entity* GetStructure() const;
    void SetBuildRadius(float radius) { m_radius = radius; }
    float GetBuildRadius() const { return m_radius; }

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The base's record, then its own values.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    uint32_t m_structureID = 0;  // 0 for none
    float m_radius = 0.0f;
};
