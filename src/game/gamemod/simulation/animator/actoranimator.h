#pragma once

// The receiving end of the presentation hand-off: what an entity's visual is told (its life,
// transform, visibility, variables, events, states and actions). Each call names the visual by
// its handle id: the entity id, or for a visual of no entity an id with
// AnimatorDispatch::kPresentationIDBit set. Simulation code never calls a sink itself: it issues
// through AnimatorDispatch, whose queue the game session drains into the installed sink at its
// frame boundary. The default sink drops every request; the visual layer and the tests install
// their own.

#include <cstdint>
#include <string_view>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"

class ActorAnimator
{
public:
    virtual ~ActorAnimator() = default;

    // The visual's life. Create makes it from the art name at the transform (persist: saved
    // with the world; halfExtents: the entity's bounds); Clone makes it as a copy of the
    // visual of `sourceID`; Destroy removes it; Orphan lets it go on by itself (it is no
    // longer saved). Nothing names the id after its Destroy or Orphan.
    virtual void VisualCreate(uint32_t id, std::string_view name, const Math::Matrix43f& transform,
                              bool persist, const Math::Vector3f& halfExtents);
    virtual void VisualClone(uint32_t id, uint32_t sourceID);
    virtual void VisualDestroy(uint32_t id);
    virtual void VisualOrphan(uint32_t id);
    // The number of the animator that drives the visual.
    virtual void SetEntityAnimatorInfo(uint32_t id, int32_t animatorID);
    // The entity the visual shows (for picking and the UI).
    virtual void SetEntityID(uint32_t id, uint32_t entityID);
    // Before the first step: the length of a simulation step in seconds.
    virtual void PreFirstSimulate(uint32_t id, float stepTime);
    // Hidden by the simulation (or a script); seenMask: bit i set when player i of the world's
    // player list sees the entity. The visual side shows it to its local player when that
    // player's bit is set and it is not hidden.
    virtual void SetVisibility(uint32_t id, bool hidden, uint32_t seenMask);
    // The hit material key (INVALID: none); only the first one is kept.
    virtual void SetMaterialID(uint32_t id, dca::Key material);
    // The simulation's transform of the step; interpolate: blend to it over `duration` steps.
    virtual void SetTransform(uint32_t id, const Math::Matrix43f& transform, bool interpolate,
                              float duration);
    // Whether the visual is saved with the world.
    virtual void SetPersist(uint32_t id, bool persist);
    // A named target of the visual: a transform, or the visual of `targetID`.
    virtual void SetTargetTransform(uint32_t id, dca::Key name, const Math::Matrix43f& transform);
    virtual void SetTargetVisual(uint32_t id, dca::Key name, uint32_t targetID);

    // Main-thread work of no visual; the presentation hands each to the game session's
    // main-thread queue. The visual-only visuals in the sphere die.
    virtual void DestroyVisualsInSphere(const Math::Vector3f& centre, float radius);
    // A terrain deformation named by the simulation's id (its own counter): made from the
    // name, the two points, the value and the key with the AnimatorRequest::kDeformation*
    // flags, removed, the terrain's option byte, and a value for the world's receiver.
    virtual void CreateTerrainDeformation(uint32_t deformationID, std::string_view name,
                                          const Math::Vector3f& from, const Math::Vector3f& to,
                                          float value, dca::Key key, int32_t flags);
    virtual void RemoveTerrainDeformation(uint32_t deformationID);
    virtual void SetTerrainDeformationOption(uint8_t option);
    virtual void SetTerrainDeformationValue(uint32_t firstWord, uint32_t secondWord, float value);

    // interpolate: the visual blends to the value over the step instead of jumping.
    virtual void SetVariable(uint32_t entityID, std::string_view name, float value,
                             bool interpolate);
    virtual void SetTextVariable(uint32_t entityID, std::string_view name, std::string_view value);
    virtual void FireEvent(uint32_t entityID, std::string_view name);
    // Puts the state machine (the state name) in the state (its value key) after
    // `delaySeconds`.
    virtual void SetState(uint32_t entityID, dca::Key stateMachine, dca::Key state,
                          float delaySeconds);

    // Starts the named animator action; the persist flag, the delay in seconds and the two
    // further arguments are passed on as given.
    virtual void StartAction(uint32_t entityID, std::string_view action, int32_t persist,
                             float delaySeconds, int32_t third, int32_t fourth);
    // A variable that names another entity's actor (0: none).
    virtual void SetActorVariable(uint32_t entityID, std::string_view name, uint32_t actorEntityID);
    // A variable that holds a transform.
    virtual void SetTransformVariable(uint32_t entityID, std::string_view name,
                                      const Math::Matrix43f& transform);
    // Tries to start the action at the transform (in the actor's frame) after the delay.
    virtual void StartActionAt(uint32_t entityID, dca::Key action, const Math::Matrix43f& transform,
                               float delaySeconds, int32_t flag);
    // Starts the animator action the simulation numbered `handle` (per entity). The viewer
    // shows `allyAction` when its local player is an ally of `ownerID`, else `enemyAction`
    // (AnimatorViewerKey); the two are the same for most actions. `parameter` is passed to the
    // action; a transform (null: none) places it.
    virtual void StartHandledAction(uint32_t entityID, uint32_t handle, dca::Key allyAction,
                                    dca::Key enemyAction, uint32_t ownerID, int32_t persist,
                                    float delaySeconds, float parameter,
                                    const Math::Matrix43f* transform);
    // A variable whose value depends on who watches: the viewer sets `allyText` (`allyValue`)
    // when its local player is an ally of `ownerID`, `enemyText` for an enemy and `neutralText`
    // otherwise (`otherValue` for both); AnimatorViewerKey decides.
    virtual void SetViewerTextVariable(uint32_t entityID, std::string_view name, uint32_t ownerID,
                                       std::string_view allyText, std::string_view enemyText,
                                       std::string_view neutralText);
    virtual void SetViewerVariable(uint32_t entityID, std::string_view name, uint32_t ownerID,
                                   float allyValue, float otherValue);
    // Stops the action started under `handle`.
    virtual void StopHandledAction(uint32_t entityID, uint32_t handle);
    // Sets a parameter of the actor's animator actions to a value (both keys).
    virtual void SetActionParameter(uint32_t entityID, dca::Key parameter, dca::Key value);
    // Shows the entity in the colour scheme (chapter) of that name over its player's; the
    // receiving side looks the name up (an unknown one gives the first default scheme).
    virtual void SetTeamColour(uint32_t entityID, std::string_view chapterName);
    // Shows (or takes off) the render models of a worn wargear (its blueprint name) for a
    // squad of that blueprint (empty: none) of the player `ownerID`. The receiving side knows
    // the player's chapter; this default knows none and shows the models of level -1.
    virtual void SetWargearAttachments(uint32_t entityID, uint32_t ownerID,
                                       std::string_view wargear, std::string_view squadBlueprint,
                                       bool attach);

    static ActorAnimator& Instance();
    // Whether a sink other than the default is installed.
    static bool IsInstalled();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(ActorAnimator* animator);
};
