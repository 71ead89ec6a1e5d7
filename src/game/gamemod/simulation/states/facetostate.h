#pragma once

// Squad parallel sub-state: turns the members towards a point. The movement subsystem's
// facing arrives behind this interface; until then each newcomer gets one entity CMD_Face
// towards the point, and a member is held until it has been ordered and its facing (a move
// state) has ended.
//
// Sync token: the base's, then "FacePos x", "FacePos y", "FacePos z", "UseFacePos",
// "FacedCount", "Faced".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/math/vector.h"

class FaceToState : public SquadParallelState
{
public:
    FaceToState();

    // The point to face; forgets who was ordered.
    void SetFacePosition(const Math::Vector3f& position);
    const Math::Vector3f& GetFacePosition() const { return m_facePosition; }
    bool HasFacePosition() const { return m_hasFacePosition; }

    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    void GetSyncToken(CRCBlock& block) const override;

private:
    bool WasOrdered(uint32_t id) const;

    Math::Vector3f m_facePosition{0.0f, 0.0f, 0.0f};
    bool m_hasFacePosition = false;
    std::vector<uint32_t> m_faced;  // ascending
};
