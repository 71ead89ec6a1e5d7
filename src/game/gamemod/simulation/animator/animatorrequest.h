#pragma once

// One record of the presentation hand-off (AnimatorDispatch): plain values only, naming its
// visual by a handle id, so it can cross from the simulation's thread to the main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/animator/actoranimator.h"

// One handed-over request, as a sink may keep it.
struct AnimatorRequest
{
    enum Kind : int32_t
    {
        AR_Variable = 0,           // name, value, interpolate
        AR_TextVariable = 1,       // name, text
        AR_Event = 2,              // name
        AR_State = 3,              // machine (the state name), state (its value), value (the delay)
        AR_ActorVariable = 4,      // name, otherEntityID
        AR_TransformVariable = 5,  // name, transform
        AR_Action = 6,             // action, transform, value (the delay in seconds), flag
        AR_HandledAction = 7,      // handle, action (ally), enemyAction, ownerID, flag (persist),
                                   // value (the delay in seconds), parameter, hasTransform and
                                   // transform
        AR_StopHandled = 8,        // handle
        AR_ActionParameter = 9,    // action (the parameter), state (its value)
        // 10 is free: hiding is the visibility record's hidden flag
        AR_ViewerText = 11,      // name, ownerID, text (ally), enemyText, neutralText
        AR_ViewerVariable = 12,  // name, ownerID, value (ally), otherValue
        AR_TeamColour = 13,      // name (the chapter's name)
        // name (the wargear), text (the squad blueprint), ownerID, flag (1 on, 0 off)
        AR_WargearAttachments = 14,
        // name (the action), flag (persist), value (the delay in seconds), third, fourth
        AR_NamedAction = 15,
        // call: run on the main thread in its place; no sink is told (entityID 0)
        AR_Call = 16,
        // The visual's life and look, issued by the entity's actor and animator (and for
        // visuals of no entity under a presentation id):
        AR_VisualCreate = 17,        // name (the art name), transform, flag (persist), halfExtents
        AR_VisualClone = 18,         // otherEntityID (the source handle id)
        AR_VisualDestroy = 19,       // none
        AR_VisualOrphan = 20,        // none
        AR_EntityAnimatorInfo = 21,  // animatorID
        AR_EntityID = 22,            // otherEntityID (the entity id)
        AR_PreFirstSimulate = 23,    // value (the step time in seconds)
        AR_Visibility = 24,          // flag (hidden), seenMask
        AR_MaterialID = 25,          // state (the material key)
        AR_Transform = 26,           // transform, interpolate, duration
        AR_Persist = 27,             // flag
        AR_TargetTransform = 28,     // state (the target name key), transform
        AR_TargetVisual = 29,        // state (the target name key), otherEntityID (its handle id)
        // Work for the main thread that belongs to no visual (entityID 0):
        AR_AreaDestruction = 30,  // point (the centre), value (the radius)
        // handle (the simulation's deformation id), name, point, otherPoint, value, state (the
        // key), flag (kDeformationFlag* bits)
        AR_DeformationCreate = 31,
        AR_DeformationRemove = 32,  // handle (the simulation's deformation id)
        AR_DeformationOption = 33,  // flag (the option byte)
        AR_DeformationValue = 34,   // firstWord, secondWord, value
    };
    // The flags of a deformation create record: the three flags of the deformation, and the
    // option to set on it once made.
    static constexpr int32_t kDeformationFlag0 = 1;
    static constexpr int32_t kDeformationFlag1 = 2;
    static constexpr int32_t kDeformationFlag2 = 4;
    static constexpr int32_t kDeformationSetOption = 8;

    Kind kind = AR_Event;
    // The handle id of the visual: the entity id, or an id with
    // AnimatorDispatch::kPresentationIDBit set for a visual of no entity.
    uint32_t entityID = 0;
    std::string name;
    std::string text;
    float value = 0.0f;
    dca::Key machine = dca::Key::INVALID;
    dca::Key state = dca::Key::INVALID;
    dca::Key action = dca::Key::INVALID;
    uint32_t otherEntityID = 0;
    Math::Matrix43f transform;
    int32_t flag = 0;
    uint32_t handle = 0;
    dca::Key enemyAction = dca::Key::INVALID;
    uint32_t ownerID = 0;
    std::string enemyText;
    std::string neutralText;
    float otherValue = 0.0f;
    int32_t third = 0;
    int32_t fourth = 0;
    bool interpolate = false;
    float duration = 0.0f;
    Math::Vector3f halfExtents{0.0f, 0.0f, 0.0f};
    bool hasTransform = false;
    float parameter = 0.0f;
    uint32_t seenMask = 0;
    int32_t animatorID = 0;
    Math::Vector3f point{0.0f, 0.0f, 0.0f};
    Math::Vector3f otherPoint{0.0f, 0.0f, 0.0f};
    uint32_t firstWord = 0;
    uint32_t secondWord = 0;
    std::function<void()> call;

    static AnimatorRequest Variable(uint32_t entityID, std::string_view name, float value,
                                    bool interpolate = false);
    static AnimatorRequest TextVariable(uint32_t entityID, std::string_view name,
                                        std::string_view text);
    static AnimatorRequest Event(uint32_t entityID, std::string_view name);
    static AnimatorRequest State(uint32_t entityID, dca::Key machine, dca::Key state,
                                 float delaySeconds);
    static AnimatorRequest ActorVariable(uint32_t entityID, std::string_view name,
                                         uint32_t actorEntityID);
    static AnimatorRequest TransformVariable(uint32_t entityID, std::string_view name,
                                             const Math::Matrix43f& transform);
    static AnimatorRequest Action(uint32_t entityID, dca::Key action,
                                  const Math::Matrix43f& transform, float delaySeconds,
                                  int32_t flag);
    static AnimatorRequest HandledAction(uint32_t entityID, uint32_t handle, dca::Key allyAction,
                                         dca::Key enemyAction, uint32_t ownerID, int32_t persist,
                                         float delaySeconds, float parameter = 0.0f,
                                         const Math::Matrix43f* transform = nullptr);
    static AnimatorRequest StopHandled(uint32_t entityID, uint32_t handle);
    static AnimatorRequest ActionParameter(uint32_t entityID, dca::Key parameter, dca::Key value);
    static AnimatorRequest ViewerTextVariable(uint32_t entityID, std::string_view name,
                                              uint32_t ownerID, std::string_view allyText,
                                              std::string_view enemyText,
                                              std::string_view neutralText);
    static AnimatorRequest ViewerVariable(uint32_t entityID, std::string_view name,
                                          uint32_t ownerID, float allyValue, float otherValue);
    static AnimatorRequest TeamColour(uint32_t entityID, std::string_view chapterName);
    static AnimatorRequest WargearAttachments(uint32_t entityID, uint32_t ownerID,
                                              std::string_view wargear,
                                              std::string_view squadBlueprint, bool attach);
    static AnimatorRequest NamedAction(uint32_t entityID, std::string_view action, int32_t persist,
                                       float delaySeconds, int32_t third, int32_t fourth);
    static AnimatorRequest Call(std::function<void()> call);
    static AnimatorRequest VisualCreate(uint32_t id, std::string_view name,
                                        const Math::Matrix43f& transform, bool persist,
                                        const Math::Vector3f& halfExtents);
    static AnimatorRequest VisualClone(uint32_t id, uint32_t sourceID);
    static AnimatorRequest VisualDestroy(uint32_t id);
    static AnimatorRequest VisualOrphan(uint32_t id);
    static AnimatorRequest EntityAnimatorInfo(uint32_t id, int32_t animatorID);
    static AnimatorRequest EntityID(uint32_t id, uint32_t entityID);
    static AnimatorRequest PreFirstSimulate(uint32_t id, float stepTime);
    static AnimatorRequest Visibility(uint32_t id, bool hidden, uint32_t seenMask);
    static AnimatorRequest MaterialID(uint32_t id, dca::Key material);
    static AnimatorRequest Transform(uint32_t id, const Math::Matrix43f& transform,
                                     bool interpolate, float duration);
    static AnimatorRequest Persist(uint32_t id, bool persist);
    static AnimatorRequest TargetTransform(uint32_t id, dca::Key name,
                                           const Math::Matrix43f& transform);
    static AnimatorRequest TargetVisual(uint32_t id, dca::Key name, uint32_t targetID);
    static AnimatorRequest AreaDestruction(const Math::Vector3f& centre, float radius);
    static AnimatorRequest DeformationCreate(uint32_t deformationID, std::string_view name,
                                             const Math::Vector3f& from, const Math::Vector3f& to,
                                             float value, dca::Key key, int32_t flags);
    static AnimatorRequest DeformationRemove(uint32_t deformationID);
    static AnimatorRequest DeformationOption(uint8_t option);
    static AnimatorRequest DeformationValue(uint32_t firstWord, uint32_t secondWord, float value);

    // Hands the request to the sink; a call runs instead.
    void DeliverTo(ActorAnimator& sink) const;
    // "<entity> <kind> <name>..." for traces and tests, e.g. "7 variable Health=0.5",
    // "7 variable Health=0.5 interpolate", "7 state rifle:fire@0",
    // "7 actor attacker=3", "7 transform aim@1,0,2", "7 action fx@0.5/0 at 1,0,2",
    // "7 start #2 glow|glow_enemy owner 1000 persist 1@0", "7 stop #2", "7 parameter
    // stance=low", "7 hidden 1", "7 viewer text flag=ally|enemy|neutral owner 1000",
    // "7 viewer flag=1|2 owner 1000", "7 team colour ordovar_iron_guard", "7 wargear
    // wargear\wargear\pack on for sbps\band owner 1000", "7 named action system\fade/1@0.5
    // 0,1", "0 call", "7 create art/troops/soldier persist 1 at 1,0,2 bounds 0.5,1,0.5",
    // "7 clone of 3", "7 destroy", "7 orphan", "7 animator 12", "7 entity 12", "7 pre-first
    // step 0.125", "7 visibility hidden 0 seen 0x3", "7 material stone", "7 transform 1,0,2
    // interpolate 1/1", "7 persist 1", "7 target aim at 1,0,2", "7 target aim visual 9", "0 kill
    // visuals 1,0,2 radius 5", "0 deformation #4 create crater 1,0,2 to 3,0,4 value 1 key
    // <none> flags 9", "0 deformation #4 remove", "0 deformation option 3", "0 deformation
    // value 2,3 4". A handled action adds " parameter <p>" and " at <x,y,z>" when it has them.
    std::string Describe() const;
};
