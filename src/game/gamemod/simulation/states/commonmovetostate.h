#pragma once

// The first link of many squad chains in generic form: it decides, member by member, whether
// the member still has to move towards a target (a position, an entity or a squad). The owning
// squad state configures it before the chain is entered; subclasses add their own claim checks
// before the base claim test and issue the moves.
//
// Base claim test (ClaimsEntity), the first answer that applies:
//   1. no target (none or invalid), no entity, or an entity without controller: no;
//   2. no moving extension, or its capability is not 0: no;
//   3. reissue set: yes;
//   4. the entity's current state is the move state: yes;
//   5. it was in the previous group (it was here and no longer moves): no;
//   6. its move state (asked by id even when not current) has another target: yes;
//   7. that move's destination differs from the target's position in x, y or z, or its approach
//      distance from the inner radius (exact comparisons, unordered counts as different): yes;
//   8. otherwise how that move ended: exit requested yes; reached, cannot path, no target and
//      invalid (also while it runs) no.
//
// Sync token: section "CommonMoveToState": the base's, section "Target" with the target's
// token, "Reissue", "Inner Rad", "Outer Rad", "Outer Rad Sqr", "Move Type".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/target/target.h"

class CommonMoveToState : public SquadParallelState
{
public:
    CommonMoveToState();

    void SetTarget(const Target& target) { m_target = target; }
    void SetReissue(bool reissue) { m_reissue = reissue; }
    // Keeps the whole part of r; a negative or not finite r counts as 0.
    void SetInnerRadius(float r);
    // Inner radius as SetInnerRadius; outer radius r exactly and its square.
    void SetRadii(float r);

    const Target& GetTarget() const { return m_target; }
    bool GetReissue() const { return m_reissue; }
    float GetInnerRadius() const { return m_innerRadius; }
    float GetOuterRadius() const { return m_outerRadius; }
    float GetOuterRadiusSqr() const { return m_outerRadiusSqr; }
    uint32_t GetMoveType() const { return m_moveType; }

    // The base claim test for the member towards the target.
    bool ClaimsEntity(const Entity& member, const Target& target) const;
    bool HasWorkFor(const Entity& member) const override;
    void GetSyncToken(CRCBlock& block) const override;

protected:
    // One entity move for the group to the target, queued for the step.
    void OrderMove(const std::vector<uint32_t>& entityIDs, const Target& target,
                   float approachDistance) const;

private:
    Target m_target;
    bool m_reissue = true;
    float m_innerRadius = 0.0f;
    float m_outerRadius = 0.0f;
    float m_outerRadiusSqr = 0.0f;
    uint32_t m_moveType;
};

// The whole part of r as a float, r held at 0 from below (and for a value not finite) and at
// the largest 32-bit whole number from above.
float TruncateRadius(float r);
