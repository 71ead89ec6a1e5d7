#pragma once

// The second link of the squad construction chain: turns each member toward its work. A member
// is claimed when it can turn (a MovingExt of capability 0 or 1), may work on the structure
// (StateConstruction::CanEntityBuild), and its heading is more than the tolerance (5 degrees)
// off the wanted direction: its construction spot's direction when it holds a spot whose
// direction is not zero, else the direction from the member to the structure. Each newcomer
// gets its own CMD_Face toward its position plus the spot's direction, or toward the
// structure.
//
// Sync token: section "ConstructionFaceToState": the base's, the target's token, "Tolerance".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class ConstructionFaceToState : public SquadParallelState
{
public:
    static constexpr float kDefaultTolerance = 0.08726646f;  // 5 degrees

    ConstructionFaceToState();

    void SetTarget(const Target& target) { m_target = target; }
    const Target& GetTarget() const { return m_target; }
    void SetTolerance(float radians) { m_tolerance = radians; }

    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    // The base's record, then its own values.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    Entity* GetStructure() const;
    // The point the member should face.
    Math::Vector3f FacePointOf(const Entity& member, const Entity& structure) const;

    Target m_target;
    float m_tolerance = kDefaultTolerance;
};
