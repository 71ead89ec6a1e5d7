#pragma once

// The one link of the squad capture chain: it takes members close enough to the strategic
// point, one at a time, and gives each newcomer the entity capture order (CMD_Capture).
//
// Claim test, all in order: the point exists with a controller and a StrategicPointExt; it has
// no capturers, or they are of the squad player's team; the member is capturing already, or
// nobody is (the group is empty) and no other member was taken in this pass, so one member
// captures at a time and a new one waits until the group has emptied; the
// member stands within the capture radius (squared distance at most the radius squared); the
// point's owner team is not the squad player's.
//
// Leaving the chain resets the "cover" animator state of the members it held and ends the
// squad's capture (SquadCaptureExt).
//
// Sync token: section "CaptureState": the base's, "EntID To Cap" (or the comment "Cap Ent
// Invalid" without a point), "Cap Rad Sqr".

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class Entity;
class Squad;

class CaptureState : public SquadParallelState
{
public:
    explicit CaptureState(const Squad& squad);

    void SetPoint(const Entity* point);
    // The point while it exists, else null.
    Entity* GetPoint() const;
    void SetCaptureRadiusSqr(float radiusSqr) { m_captureRadiusSqr = radiusSqr; }
    float GetCaptureRadiusSqr() const { return m_captureRadiusSqr; }

    // The claim test above; a member it takes fills the group of this pass.
    bool HasWorkFor(const Entity& member) const override;
    void Enter() override;
    void Update(const std::vector<Entity*>& members) override;
    void Exit() override;
    void GetSyncToken(CRCBlock& block) const override;
    // The groups, then the point's id and the radius squared.
    void SaveTo(WorldCommandWriteStream& stream) const override;
    void LoadFrom(WorldCommandReadStream& stream) override;

private:
    const Squad& m_squad;
    uint32_t m_pointID = 0;
    float m_captureRadiusSqr = 0.0f;
    // A member was taken in the processor's pass under way; cleared by the pass's Update.
    mutable bool m_claimedThisPass = false;
};
