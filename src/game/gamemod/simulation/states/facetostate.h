#pragma once

// Squad parallel sub-state: turns entities towards a position. An entity has work while it is
// still in its move state or while its heading is more than the threshold (5 degrees) off the
// direction to the position. Without keep-facing an entity that has finished facing is left
// alone until the next Enter; with it, an entity is turned again whenever it drifts off. Every
// tick the assigned entities that are neither waiting on a posture decision nor already in the
// face step towards the position get one CMD_Face together.
//
// Sync token: the section "FaceToState": the base's token, "Facing Angle Threshold",
// "Facing Pos".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/math/vector.h"

class FaceToState : public SquadParallelState
{
public:
    static constexpr float kDefaultThreshold = 0.08726646f;  // 5 degrees

    FaceToState();

    // The position to face.
    void SetFacePosition(const Math::Vector3f& position) { m_facingPos = position; }
    const Math::Vector3f& GetFacePosition() const { return m_facingPos; }
    void SetFacingAngleThreshold(float radians) { m_facingAngleThreshold = radians; }
    void SetKeepFacing(bool keep) { m_keepFacing = keep; }
    // The entities that finished facing since the last Enter (ascending ids).
    const std::vector<uint32_t>& GetFacedEntities() const { return m_facedEntities; }

    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    bool IsFaced(uint32_t id) const;

    Math::Vector3f m_facingPos{0.0f, 0.0f, 0.0f};
    float m_facingAngleThreshold = kDefaultThreshold;
    bool m_keepFacing = false;
    std::vector<uint32_t> m_facedEntities;  // ascending
};

// Both directions are non-zero on the ground plane and the angle between them there exceeds
// the threshold (radians).
bool IsTurnedAwayFrom(const Math::Vector3f& heading, const Math::Vector3f& direction,
                      float threshold);
