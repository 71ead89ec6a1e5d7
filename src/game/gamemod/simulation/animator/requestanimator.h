#pragma once

// An animator that turns every call into one AnimatorRequest and hands it to Take: the common
// front of the hand-off queue and of the recording sink.

#include <cstdint>
#include <string_view>

#include "game/gamemod/simulation/animator/actoranimator.h"

struct AnimatorRequest;

class RequestAnimator : public ActorAnimator
{
public:
    void VisualCreate(uint32_t id, std::string_view name, const Math::Matrix43f& transform,
                      bool persist, const Math::Vector3f& halfExtents) override;
    void VisualClone(uint32_t id, uint32_t sourceID) override;
    void VisualDestroy(uint32_t id) override;
    void VisualOrphan(uint32_t id) override;
    void SetEntityAnimatorInfo(uint32_t id, int32_t animatorID) override;
    void SetEntityID(uint32_t id, uint32_t entityID) override;
    void PreFirstSimulate(uint32_t id, float stepTime) override;
    void SetVisibility(uint32_t id, bool hidden, uint32_t seenMask) override;
    void SetMaterialID(uint32_t id, dca::Key material) override;
    void SetTransform(uint32_t id, const Math::Matrix43f& transform, bool interpolate,
                      float duration) override;
    void SetPersist(uint32_t id, bool persist) override;
    void SetTargetTransform(uint32_t id, dca::Key name, const Math::Matrix43f& transform) override;
    void SetTargetVisual(uint32_t id, dca::Key name, uint32_t targetID) override;
    void DestroyVisualsInSphere(const Math::Vector3f& centre, float radius) override;
    void CreateTerrainDeformation(uint32_t deformationID, std::string_view name,
                                  const Math::Vector3f& from, const Math::Vector3f& to, float value,
                                  dca::Key key, int32_t flags) override;
    void RemoveTerrainDeformation(uint32_t deformationID) override;
    void SetTerrainDeformationOption(uint8_t option) override;
    void SetTerrainDeformationValue(uint32_t firstWord, uint32_t secondWord, float value) override;

    void SetVariable(uint32_t entityID, std::string_view name, float value,
                     bool interpolate) override;
    void SetTextVariable(uint32_t entityID, std::string_view name, std::string_view value) override;
    void FireEvent(uint32_t entityID, std::string_view name) override;
    void SetState(uint32_t entityID, dca::Key stateMachine, dca::Key state,
                  float delaySeconds) override;
    void StartAction(uint32_t entityID, std::string_view action, int32_t persist,
                     float delaySeconds, int32_t third, int32_t fourth) override;
    void SetActorVariable(uint32_t entityID, std::string_view name,
                          uint32_t actorEntityID) override;
    void SetTransformVariable(uint32_t entityID, std::string_view name,
                              const Math::Matrix43f& transform) override;
    void StartActionAt(uint32_t entityID, dca::Key action, const Math::Matrix43f& transform,
                       float delaySeconds, int32_t flag) override;
    void StartHandledAction(uint32_t entityID, uint32_t handle, dca::Key allyAction,
                            dca::Key enemyAction, uint32_t ownerID, int32_t persist,
                            float delaySeconds, float parameter,
                            const Math::Matrix43f* transform) override;
    void SetViewerTextVariable(uint32_t entityID, std::string_view name, uint32_t ownerID,
                               std::string_view allyText, std::string_view enemyText,
                               std::string_view neutralText) override;
    void SetViewerVariable(uint32_t entityID, std::string_view name, uint32_t ownerID,
                           float allyValue, float otherValue) override;
    void StopHandledAction(uint32_t entityID, uint32_t handle) override;
    void SetActionParameter(uint32_t entityID, dca::Key parameter, dca::Key value) override;
    void SetTeamColour(uint32_t entityID, std::string_view chapterName) override;
    void SetWargearAttachments(uint32_t entityID, uint32_t ownerID, std::string_view wargear,
                               std::string_view squadBlueprint, bool attach) override;

protected:
    // Takes the request over; what it leaves in `request` (the request itself when it was
    // copied, storage of an older request, or nothing) is the caller's to reuse or drop.
    virtual void Take(AnimatorRequest&& request) = 0;

private:
    // Takes `request` with its name and text set in storage the thread keeps between calls.
    // Requests are issued every step, some under names too long for a string's own buffer,
    // and the hand-off copies them, leaving the caller's storage alone; so once warm issuing
    // one takes no heap memory.
    void TakeWithThreadStorage(AnimatorRequest&& request, std::string_view name,
                               std::string_view text);
};
