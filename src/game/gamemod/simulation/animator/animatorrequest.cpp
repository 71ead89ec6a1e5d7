/*
 * Packs each animator call into one plain request that can wait in a queue, and later unpacks it
 * into the matching call on a sink. The static makers fill a blank request, DeliverTo switches on
 * the kind to make the call, and Describe switches on it to write a line of text. The kinds share
 * a small set of fields, so what value, flag, state or name means depends on the kind. A maker,
 * its DeliverTo case and its Describe case therefore have to agree on the fields and must be
 * changed together.
 */
#include "game/gamemod/simulation/animator/animatorrequest.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace
{
// Without a precision, std::to_chars writes the shortest text that reads back as the same float,
// whatever the locale: 0.5f gives "0.5" and 1.0f gives "1". That fits easily in 32 characters. No
// terminating zero is written, so the string is built from the range up to result.ptr.
std::string FloatText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// The position is the fourth row of the matrix. The other rows are left out, so two transforms
// that differ only in rotation give the same text.
std::string PositionText(const Math::Matrix43f& transform)
{
    return FloatText(transform.m[3][0]) + "," + FloatText(transform.m[3][1]) + "," +
           FloatText(transform.m[3][2]);
}

std::string VectorText(const Math::Vector3f& vector)
{
    return FloatText(vector.x) + "," + FloatText(vector.y) + "," + FloatText(vector.z);
}

const char* KeyText(dca::Key key)
{
    const char* text = key != dca::Key::INVALID ? dca::GetString(key) : nullptr;
    return text != nullptr ? text : "<none>";
}

// A request of that kind for the entity, its other fields at their defaults.
AnimatorRequest Blank(AnimatorRequest::Kind kind, uint32_t entityID)
{
    AnimatorRequest request;
    request.kind = kind;
    // Kinds that concern no entity pass 0 here, so their Describe text starts with "0", as in "0
    // call".
    request.entityID = entityID;
    return request;
}
}  // namespace

// Variable(7, "speed", 0.5f, true) is described as "7 variable speed=0.5 interpolate"; with false
// the last word is left out.
AnimatorRequest AnimatorRequest::Variable(uint32_t entityID, std::string_view name, float value,
                                          bool interpolate)
{
    AnimatorRequest request = Blank(AR_Variable, entityID);
    request.name = name;
    request.value = value;
    request.interpolate = interpolate;
    return request;
}

// The variable's name and its new content travel in separate fields, name and text.
// ViewerTextVariable uses the same two, with text holding the ally's version.
AnimatorRequest AnimatorRequest::TextVariable(uint32_t entityID, std::string_view name,
                                              std::string_view text)
{
    AnimatorRequest request = Blank(AR_TextVariable, entityID);
    request.name = name;
    request.text = text;
    return request;
}

AnimatorRequest AnimatorRequest::Event(uint32_t entityID, std::string_view name)
{
    AnimatorRequest request = Blank(AR_Event, entityID);
    request.name = name;
    return request;
}

// The delay shares the value field with the plain variables; DeliverTo passes it on as the last
// argument of SetState.
AnimatorRequest AnimatorRequest::State(uint32_t entityID, dca::Key machine, dca::Key state,
                                       float delaySeconds)
{
    AnimatorRequest request = Blank(AR_State, entityID);
    request.machine = machine;
    request.state = state;
    request.value = delaySeconds;
    return request;
}

// Two ids are involved: entityID is the entity whose variable is set, and otherEntityID is the
// actor the variable is to refer to.
AnimatorRequest AnimatorRequest::ActorVariable(uint32_t entityID, std::string_view name,
                                               uint32_t actorEntityID)
{
    AnimatorRequest request = Blank(AR_ActorVariable, entityID);
    request.name = name;
    request.otherEntityID = actorEntityID;
    return request;
}

// Sets a named variable to a transform, whereas Transform below moves the visual itself. Both
// describe themselves with the word "transform", but this one puts the name and an "@" before the
// position.
AnimatorRequest AnimatorRequest::TransformVariable(uint32_t entityID, std::string_view name,
                                                   const Math::Matrix43f& transform)
{
    AnimatorRequest request = Blank(AR_TransformVariable, entityID);
    request.name = name;
    request.transform = transform;
    return request;
}

// Carries the whole transform by value and the delay in value. The flag is passed through as a
// number, not reduced to 0 or 1, and DeliverTo hands it to StartActionAt unchanged.
AnimatorRequest AnimatorRequest::Action(uint32_t entityID, dca::Key action,
                                        const Math::Matrix43f& transform, float delaySeconds,
                                        int32_t flag)
{
    AnimatorRequest request = Blank(AR_Action, entityID);
    request.action = action;
    request.transform = transform;
    request.value = delaySeconds;
    request.flag = flag;
    return request;
}

// The ally's action goes into action and the enemy's into enemyAction, and both travel with the
// owner's id, since no side is chosen here. The persist number takes the flag field and the delay
// takes value, while parameter has a field of its own.
AnimatorRequest AnimatorRequest::HandledAction(uint32_t entityID, uint32_t handle,
                                               dca::Key allyAction, dca::Key enemyAction,
                                               uint32_t ownerID, int32_t persist,
                                               float delaySeconds, float parameter,
                                               const Math::Matrix43f* transform)
{
    AnimatorRequest request = Blank(AR_HandledAction, entityID);
    request.handle = handle;
    request.action = allyAction;
    request.enemyAction = enemyAction;
    request.ownerID = ownerID;
    request.flag = persist;
    request.value = delaySeconds;
    request.parameter = parameter;
    // The caller's pointer is not kept, as it may be gone by the time the request is delivered.
    // The flag records whether there was a transform, and DeliverTo turns it back into a pointer
    // or null.
    request.hasTransform = transform != nullptr;
    if (transform != nullptr)
    {
        request.transform = *transform;
    }
    return request;
}

// Names the action by entity and handle alone, so both must be the ones given to HandledAction
// when it was started.
AnimatorRequest AnimatorRequest::StopHandled(uint32_t entityID, uint32_t handle)
{
    AnimatorRequest request = Blank(AR_StopHandled, entityID);
    request.handle = handle;
    return request;
}

// Both halves are keys: the parameter's key is held in action and its value in state. Reading
// state as a machine's state would be wrong for this kind.
AnimatorRequest AnimatorRequest::ActionParameter(uint32_t entityID, dca::Key parameter,
                                                 dca::Key value)
{
    AnimatorRequest request = Blank(AR_ActionParameter, entityID);
    request.action = parameter;
    request.state = value;
    return request;
}

// All three texts are sent along with the owner, because the request is made without knowing who
// will be looking. The ally's text is held in text, the other two in fields of their own.
AnimatorRequest AnimatorRequest::ViewerTextVariable(uint32_t entityID, std::string_view name,
                                                    uint32_t ownerID, std::string_view allyText,
                                                    std::string_view enemyText,
                                                    std::string_view neutralText)
{
    AnimatorRequest request = Blank(AR_ViewerText, entityID);
    request.name = name;
    request.ownerID = ownerID;
    request.text = allyText;
    request.enemyText = enemyText;
    request.neutralText = neutralText;
    return request;
}

// The same idea with numbers, but with two cases instead of three: value is for allies and
// otherValue for everyone else.
AnimatorRequest AnimatorRequest::ViewerVariable(uint32_t entityID, std::string_view name,
                                                uint32_t ownerID, float allyValue, float otherValue)
{
    AnimatorRequest request = Blank(AR_ViewerVariable, entityID);
    request.name = name;
    request.ownerID = ownerID;
    request.value = allyValue;
    request.otherValue = otherValue;
    return request;
}

// The name field holds the chapter's name here, not that of a variable.
AnimatorRequest AnimatorRequest::TeamColour(uint32_t entityID, std::string_view chapterName)
{
    AnimatorRequest request = Blank(AR_TeamColour, entityID);
    request.name = chapterName;
    return request;
}

// The wargear is held in name and the squad blueprint in text, which may be empty; Describe then
// writes "no squad". The attach flag is stored as 1 or 0 and DeliverTo compares it with 0 to get
// the bool back.
AnimatorRequest AnimatorRequest::WargearAttachments(uint32_t entityID, uint32_t ownerID,
                                                    std::string_view wargear,
                                                    std::string_view squadBlueprint, bool attach)
{
    AnimatorRequest request = Blank(AR_WargearAttachments, entityID);
    request.ownerID = ownerID;
    request.name = wargear;
    request.text = squadBlueprint;
    request.flag = attach ? 1 : 0;
    return request;
}

// Starts an action by its name instead of by a key, so the action field is left alone. The last
// two numbers are carried to StartAction untouched, in the order given.
AnimatorRequest AnimatorRequest::NamedAction(uint32_t entityID, std::string_view action,
                                             int32_t persist, float delaySeconds, int32_t third,
                                             int32_t fourth)
{
    AnimatorRequest request = Blank(AR_NamedAction, entityID);
    request.name = action;
    request.flag = persist;
    request.value = delaySeconds;
    request.third = third;
    request.fourth = fourth;
    return request;
}

// The function is moved in, so whatever it captured lives as long as the request does. DeliverTo
// runs it directly and does not use the sink.
AnimatorRequest AnimatorRequest::Call(std::function<void()> call)
{
    AnimatorRequest request = Blank(AR_Call, 0);
    request.call = std::move(call);
    return request;
}

// The id becomes the handle that later requests for this visual must carry. Persist is stored as 1
// or 0 in flag, which is also how Describe prints it.
AnimatorRequest AnimatorRequest::VisualCreate(uint32_t id, std::string_view name,
                                              const Math::Matrix43f& transform, bool persist,
                                              const Math::Vector3f& halfExtents)
{
    AnimatorRequest request = Blank(AR_VisualCreate, id);
    request.name = name;
    request.transform = transform;
    request.flag = persist ? 1 : 0;
    request.halfExtents = halfExtents;
    return request;
}

// The new visual's id comes first and the one to copy second: VisualClone(9, 4) is described as "9
// clone of 4".
AnimatorRequest AnimatorRequest::VisualClone(uint32_t id, uint32_t sourceID)
{
    AnimatorRequest request = Blank(AR_VisualClone, id);
    request.otherEntityID = sourceID;
    return request;
}

// Destroying and orphaning need nothing but the id, so these two requests differ in their kind
// alone.
AnimatorRequest AnimatorRequest::VisualDestroy(uint32_t id)
{
    return Blank(AR_VisualDestroy, id);
}

AnimatorRequest AnimatorRequest::VisualOrphan(uint32_t id)
{
    return Blank(AR_VisualOrphan, id);
}

// The id is the visual's handle. The animator's own id is a separate, signed number and has its
// own field.
AnimatorRequest AnimatorRequest::EntityAnimatorInfo(uint32_t id, int32_t animatorID)
{
    AnimatorRequest request = Blank(AR_EntityAnimatorInfo, id);
    request.animatorID = animatorID;
    return request;
}

// Here the entityID field still holds the visual's handle, and the entity's id goes into
// otherEntityID. EntityID(5, 42) is described as "5 entity 42".
AnimatorRequest AnimatorRequest::EntityID(uint32_t id, uint32_t entityID)
{
    AnimatorRequest request = Blank(AR_EntityID, id);
    request.otherEntityID = entityID;
    return request;
}

// The step time is carried in value, like the delays of the actions.
AnimatorRequest AnimatorRequest::PreFirstSimulate(uint32_t id, float stepTime)
{
    AnimatorRequest request = Blank(AR_PreFirstSimulate, id);
    request.value = stepTime;
    return request;
}

// The hidden flag and the mask are independent and both reach the sink. For id 7, hidden with mask
// 5 is described as "7 visibility hidden 1 seen 0x5".
AnimatorRequest AnimatorRequest::Visibility(uint32_t id, bool hidden, uint32_t seenMask)
{
    AnimatorRequest request = Blank(AR_Visibility, id);
    request.flag = hidden ? 1 : 0;
    request.seenMask = seenMask;
    return request;
}

// The material's key borrows the state field; no machine is set, which tells it apart from a real
// state change.
AnimatorRequest AnimatorRequest::MaterialID(uint32_t id, dca::Key material)
{
    AnimatorRequest request = Blank(AR_MaterialID, id);
    request.state = material;
    return request;
}

// Duration has a field of its own, separate from value, and is carried even when interpolate is
// false. It is left to the sink what to make of the two together.
AnimatorRequest AnimatorRequest::Transform(uint32_t id, const Math::Matrix43f& transform,
                                           bool interpolate, float duration)
{
    AnimatorRequest request = Blank(AR_Transform, id);
    request.transform = transform;
    request.interpolate = interpolate;
    request.duration = duration;
    return request;
}

AnimatorRequest AnimatorRequest::Persist(uint32_t id, bool persist)
{
    AnimatorRequest request = Blank(AR_Persist, id);
    request.flag = persist ? 1 : 0;
    return request;
}

// The target's name is a key, so it is held in state and not in the name field, which holds text.
AnimatorRequest AnimatorRequest::TargetTransform(uint32_t id, dca::Key name,
                                                 const Math::Matrix43f& transform)
{
    AnimatorRequest request = Blank(AR_TargetTransform, id);
    request.state = name;
    request.transform = transform;
    return request;
}

// Points the target at another visual instead of a fixed place, so otherEntityID holds that
// visual's handle and no transform is set.
AnimatorRequest AnimatorRequest::TargetVisual(uint32_t id, dca::Key name, uint32_t targetID)
{
    AnimatorRequest request = Blank(AR_TargetVisual, id);
    request.state = name;
    request.otherEntityID = targetID;
    return request;
}

// Concerns a place and not an entity: the id is 0, the centre goes into point and the radius into
// value.
AnimatorRequest AnimatorRequest::AreaDestruction(const Math::Vector3f& centre, float radius)
{
    AnimatorRequest request = Blank(AR_AreaDestruction, 0);
    request.point = centre;
    request.value = radius;
    return request;
}

// The deformation's id is kept in handle, not in entityID, which stays 0. The two ends are point
// and otherPoint, in that order, and the flags are passed on as a whole number.
AnimatorRequest AnimatorRequest::DeformationCreate(uint32_t deformationID, std::string_view name,
                                                   const Math::Vector3f& from,
                                                   const Math::Vector3f& to, float value,
                                                   dca::Key key, int32_t flags)
{
    AnimatorRequest request = Blank(AR_DeformationCreate, 0);
    request.handle = deformationID;
    request.name = name;
    request.point = from;
    request.otherPoint = to;
    request.value = value;
    request.state = key;
    request.flag = flags;
    return request;
}

// Must carry the same id that DeformationCreate was given, as it is all the sink receives.
AnimatorRequest AnimatorRequest::DeformationRemove(uint32_t deformationID)
{
    AnimatorRequest request = Blank(AR_DeformationRemove, 0);
    request.handle = deformationID;
    return request;
}

// The byte is widened to fit flag, and DeliverTo narrows it again. Values from 0 to 255 survive
// both steps unchanged.
AnimatorRequest AnimatorRequest::DeformationOption(uint8_t option)
{
    AnimatorRequest request = Blank(AR_DeformationOption, 0);
    request.flag = option;
    return request;
}

// The two words are carried and delivered unread, in the order given.
AnimatorRequest AnimatorRequest::DeformationValue(uint32_t firstWord, uint32_t secondWord,
                                                  float value)
{
    AnimatorRequest request = Blank(AR_DeformationValue, 0);
    request.firstWord = firstWord;
    request.secondWord = secondWord;
    request.value = value;
    return request;
}

// Unpacks the fields in the way the maker of that kind packed them. The request is not changed,
// and the arguments refer to its own fields, so a sink that needs them after the call has to copy
// them. There is no default case: a new kind without a case here would be dropped silently.
void AnimatorRequest::DeliverTo(ActorAnimator& sink) const
{
    switch (kind)
    {
        case AR_Variable:
            sink.SetVariable(entityID, name, value, interpolate);
            break;
        case AR_TextVariable:
            sink.SetTextVariable(entityID, name, text);
            break;
        case AR_Event:
            sink.FireEvent(entityID, name);
            break;
        case AR_State:
            sink.SetState(entityID, machine, state, value);
            break;
        case AR_ActorVariable:
            sink.SetActorVariable(entityID, name, otherEntityID);
            break;
        case AR_TransformVariable:
            sink.SetTransformVariable(entityID, name, transform);
            break;
        case AR_Action:
            sink.StartActionAt(entityID, action, transform, value, flag);
            break;
        case AR_HandledAction:
            // The pointer leads into this request, or is null when the maker was given no
            // transform. It lasts no longer than the request, which the dispatcher lets go once
            // the queue has run.
            sink.StartHandledAction(entityID, handle, action, enemyAction, ownerID, flag, value,
                                    parameter, hasTransform ? &transform : nullptr);
            break;
        case AR_StopHandled:
            sink.StopHandledAction(entityID, handle);
            break;
        case AR_ActionParameter:
            sink.SetActionParameter(entityID, action, state);
            break;
        case AR_ViewerText:
            sink.SetViewerTextVariable(entityID, name, ownerID, text, enemyText, neutralText);
            break;
        case AR_ViewerVariable:
            sink.SetViewerVariable(entityID, name, ownerID, value, otherValue);
            break;
        case AR_TeamColour:
            sink.SetTeamColour(entityID, name);
            break;
        case AR_WargearAttachments:
            sink.SetWargearAttachments(entityID, ownerID, name, text, flag != 0);
            break;
        case AR_NamedAction:
            sink.StartAction(entityID, name, flag, value, third, fourth);
            break;
        case AR_Call:
            // Calling an empty std::function would throw std::bad_function_call. IssueCall already
            // filters these out, but a request can also be made directly through Call.
            if (call)
            {
                call();
            }
            break;
        case AR_VisualCreate:
            sink.VisualCreate(entityID, name, transform, flag != 0, halfExtents);
            break;
        case AR_VisualClone:
            sink.VisualClone(entityID, otherEntityID);
            break;
        case AR_VisualDestroy:
            sink.VisualDestroy(entityID);
            break;
        case AR_VisualOrphan:
            sink.VisualOrphan(entityID);
            break;
        case AR_EntityAnimatorInfo:
            sink.SetEntityAnimatorInfo(entityID, animatorID);
            break;
        case AR_EntityID:
            sink.SetEntityID(entityID, otherEntityID);
            break;
        case AR_PreFirstSimulate:
            sink.PreFirstSimulate(entityID, value);
            break;
        case AR_Visibility:
            sink.SetVisibility(entityID, flag != 0, seenMask);
            break;
        case AR_MaterialID:
            sink.SetMaterialID(entityID, state);
            break;
        case AR_Transform:
            sink.SetTransform(entityID, transform, interpolate, duration);
            break;
        case AR_Persist:
            sink.SetPersist(entityID, flag != 0);
            break;
        case AR_TargetTransform:
            sink.SetTargetTransform(entityID, state, transform);
            break;
        case AR_TargetVisual:
            sink.SetTargetVisual(entityID, state, otherEntityID);
            break;
        case AR_AreaDestruction:
            sink.DestroyVisualsInSphere(point, value);
            break;
        case AR_DeformationCreate:
            sink.CreateTerrainDeformation(handle, name, point, otherPoint, value, state, flag);
            break;
        case AR_DeformationRemove:
            sink.RemoveTerrainDeformation(handle);
            break;
        case AR_DeformationOption:
            sink.SetTerrainDeformationOption(static_cast<uint8_t>(flag));
            break;
        case AR_DeformationValue:
            sink.SetTerrainDeformationValue(firstWord, secondWord, value);
            break;
    }
}

// Builds one line that starts with the entity's id, for logs and tests to compare. Since tests may
// match the exact text, a change of wording or spacing here can break them.
std::string AnimatorRequest::Describe() const
{
    std::string out = std::to_string(entityID);
    switch (kind)
    {
        case AR_Variable:
            return out + " variable " + name + "=" + FloatText(value) +
                   (interpolate ? " interpolate" : "");
        case AR_TextVariable:
            return out + " text " + name + "=" + text;
        case AR_Event:
            return out + " event " + name;
        case AR_State:
            return out + " state " + KeyText(machine) + ":" + KeyText(state) + "@" +
                   FloatText(value);
        case AR_ActorVariable:
            return out + " actor " + name + "=" + std::to_string(otherEntityID);
        case AR_TransformVariable:
            return out + " transform " + name + "@" + PositionText(transform);
        case AR_Action:
            return out + " action " + KeyText(action) + "@" + FloatText(value) + "/" +
                   std::to_string(flag) + " at " + PositionText(transform);
        case AR_HandledAction:
            return out + " start #" + std::to_string(handle) + " " + KeyText(action) +
                   (enemyAction != action ? std::string("|") + KeyText(enemyAction) : "") +
                   " owner " + std::to_string(ownerID) + " persist " + std::to_string(flag) + "@" +
                   FloatText(value) +
                   (parameter != 0.0f ? " parameter " + FloatText(parameter) : std::string()) +
                   (hasTransform ? " at " + PositionText(transform) : std::string());
        case AR_StopHandled:
            return out + " stop #" + std::to_string(handle);
        case AR_ActionParameter:
            return out + " parameter " + KeyText(action) + "=" + KeyText(state);
        case AR_ViewerText:
            // The texts are in the order ally, enemy, neutral, so an empty one still leaves its
            // bar and the places stay readable.
            return out + " viewer text " + name + "=" + text + "|" + enemyText + "|" + neutralText +
                   " owner " + std::to_string(ownerID);
        case AR_ViewerVariable:
            return out + " viewer " + name + "=" + FloatText(value) + "|" + FloatText(otherValue) +
                   " owner " + std::to_string(ownerID);
        case AR_TeamColour:
            return out + " team colour " + name;
        case AR_WargearAttachments:
            return out + " wargear " + name + (flag != 0 ? " on" : " off") + " for " +
                   (text.empty() ? std::string("no squad") : text) + " owner " +
                   std::to_string(ownerID);
        case AR_NamedAction:
            return out + " named action " + name + "/" + std::to_string(flag) + "@" +
                   FloatText(value) + " " + std::to_string(third) + "," + std::to_string(fourth);
        case AR_Call:
            return out + " call";
        case AR_VisualCreate:
            return out + " create " + name + " persist " + std::to_string(flag) + " at " +
                   PositionText(transform) + " bounds " + FloatText(halfExtents.x) + "," +
                   FloatText(halfExtents.y) + "," + FloatText(halfExtents.z);
        case AR_VisualClone:
            return out + " clone of " + std::to_string(otherEntityID);
        case AR_VisualDestroy:
            return out + " destroy";
        case AR_VisualOrphan:
            return out + " orphan";
        case AR_EntityAnimatorInfo:
            return out + " animator " + std::to_string(animatorID);
        case AR_EntityID:
            return out + " entity " + std::to_string(otherEntityID);
        case AR_PreFirstSimulate:
            return out + " pre-first step " + FloatText(value);
        case AR_Visibility:
        {
            // "0x", at most eight hex digits for a 32-bit mask and the ending zero take 11
            // characters, so 16 are enough.
            char mask[16];
            std::snprintf(mask, sizeof(mask), "0x%x", static_cast<unsigned>(seenMask));
            return out + " visibility hidden " + std::to_string(flag) + " seen " + mask;
        }
        case AR_MaterialID:
            return out + " material " + KeyText(state);
        case AR_Transform:
            // The number after the slash is the duration: an interpolated move over half a second
            // ends in "interpolate 1/0.5".
            return out + " transform " + PositionText(transform) + " interpolate " +
                   std::to_string(interpolate ? 1 : 0) + "/" + FloatText(duration);
        case AR_Persist:
            return out + " persist " + std::to_string(flag);
        case AR_TargetTransform:
            return out + " target " + KeyText(state) + " at " + PositionText(transform);
        case AR_TargetVisual:
            return out + " target " + KeyText(state) + " visual " + std::to_string(otherEntityID);
        case AR_AreaDestruction:
            return out + " kill visuals " + VectorText(point) + " radius " + FloatText(value);
        case AR_DeformationCreate:
            // The first number in the line is the entity's id, 0 for this kind; the one after "#"
            // is the deformation's, which matches the line of its removal.
            return out + " deformation #" + std::to_string(handle) + " create " + name + " " +
                   VectorText(point) + " to " + VectorText(otherPoint) + " value " +
                   FloatText(value) + " key " + KeyText(state) + " flags " + std::to_string(flag);
        case AR_DeformationRemove:
            return out + " deformation #" + std::to_string(handle) + " remove";
        case AR_DeformationOption:
            return out + " deformation option " + std::to_string(flag);
        case AR_DeformationValue:
            return out + " deformation value " + std::to_string(firstWord) + "," +
                   std::to_string(secondWord) + " " + FloatText(value);
    }
    // Reached by a kind that has no case above; its text is then the bare id.
    return out;
}
