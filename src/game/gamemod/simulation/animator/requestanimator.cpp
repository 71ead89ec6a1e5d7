/*
 * Turns each animator call into one AnimatorRequest built by the matching factory function and
 * passes it to Take, which the derived class supplies and which alone decides what becomes of it.
 * Nothing is checked, merged or answered on the way, so requests reach Take in the order of the
 * calls. Six calls with a name go through TakeWithThreadStorage, which fills the strings in after
 * the factory has run; the others give the factory all their arguments and call Take directly. The
 * only state kept here is that function's pair of strings per thread.
 */
#include "game/gamemod/simulation/animator/requestanimator.h"

#include <string>

#include "game/gamemod/simulation/animator/animatorrequest.h"

// The request must come with its name and text empty, as whatever the factory put there is swapped
// away and never reaches Take. The callers pass a temporary, which lives until the whole call
// ends, so its strings can still be read back after Take.
void RequestAnimator::TakeWithThreadStorage(AnimatorRequest&& request, std::string_view name,
                                            std::string_view text)
{
    // One pair per thread, shared by every RequestAnimator used on that thread, so no lock is
    // needed here.
    thread_local std::string t_name;
    thread_local std::string t_text;
    request.name.swap(t_name);
    // Assign copies into the capacity just swapped in: after a 40-character name, a 30-character
    // one fits without a new allocation, provided Take left that buffer behind.
    request.name.assign(name);
    request.text.swap(t_text);
    // Needed even when the text is empty, because the swapped-in string still holds what the last
    // call left. After a text variable set to "abc", an event's request would otherwise carry
    // "abc" as its text.
    request.text.assign(text);
    // During this call the thread's strings hold what the factory made, not the views just copied.
    // A Take that issues another request on the same thread therefore cannot overwrite this one.
    Take(std::move(request));
    // Picks up whatever Take left: the same buffer if it copied, an older request's if it swapped.
    // If it left nothing, the next long name has to allocate again.
    t_name.swap(request.name);
    t_text.swap(request.text);
}

void RequestAnimator::VisualCreate(uint32_t id, std::string_view name,
                                   const Math::Matrix43f& transform, bool persist,
                                   const Math::Vector3f& halfExtents)
{
    // The factory gets an empty name, so no string is built only to be thrown away; the real name
    // is copied in afterwards.
    TakeWithThreadStorage(AnimatorRequest::VisualCreate(id, {}, transform, persist, halfExtents),
                          name, {});
}

void RequestAnimator::VisualClone(uint32_t id, uint32_t sourceID)
{
    Take(AnimatorRequest::VisualClone(id, sourceID));
}

void RequestAnimator::VisualDestroy(uint32_t id)
{
    Take(AnimatorRequest::VisualDestroy(id));
}

void RequestAnimator::VisualOrphan(uint32_t id)
{
    Take(AnimatorRequest::VisualOrphan(id));
}

void RequestAnimator::SetEntityAnimatorInfo(uint32_t id, int32_t animatorID)
{
    Take(AnimatorRequest::EntityAnimatorInfo(id, animatorID));
}

void RequestAnimator::SetEntityID(uint32_t id, uint32_t entityID)
{
    Take(AnimatorRequest::EntityID(id, entityID));
}

void RequestAnimator::PreFirstSimulate(uint32_t id, float stepTime)
{
    Take(AnimatorRequest::PreFirstSimulate(id, stepTime));
}

void RequestAnimator::SetVisibility(uint32_t id, bool hidden, uint32_t seenMask)
{
    Take(AnimatorRequest::Visibility(id, hidden, seenMask));
}

void RequestAnimator::SetMaterialID(uint32_t id, dca::Key material)
{
    Take(AnimatorRequest::MaterialID(id, material));
}

void RequestAnimator::SetTransform(uint32_t id, const Math::Matrix43f& transform, bool interpolate,
                                   float duration)
{
    Take(AnimatorRequest::Transform(id, transform, interpolate, duration));
}

void RequestAnimator::SetPersist(uint32_t id, bool persist)
{
    Take(AnimatorRequest::Persist(id, persist));
}

void RequestAnimator::SetTargetTransform(uint32_t id, dca::Key name,
                                         const Math::Matrix43f& transform)
{
    Take(AnimatorRequest::TargetTransform(id, name, transform));
}

void RequestAnimator::SetTargetVisual(uint32_t id, dca::Key name, uint32_t targetID)
{
    Take(AnimatorRequest::TargetVisual(id, name, targetID));
}

// Carries a place and no visual id, so which visuals are hit is left to whoever handles the
// request.
void RequestAnimator::DestroyVisualsInSphere(const Math::Vector3f& centre, float radius)
{
    Take(AnimatorRequest::AreaDestruction(centre, radius));
}

void RequestAnimator::CreateTerrainDeformation(uint32_t deformationID, std::string_view name,
                                               const Math::Vector3f& from, const Math::Vector3f& to,
                                               float value, dca::Key key, int32_t flags)
{
    // The name is left empty for the factory here too, and the closing empty view clears the text.
    TakeWithThreadStorage(
        AnimatorRequest::DeformationCreate(deformationID, {}, from, to, value, key, flags), name,
        {});
}

void RequestAnimator::RemoveTerrainDeformation(uint32_t deformationID)
{
    Take(AnimatorRequest::DeformationRemove(deformationID));
}

void RequestAnimator::SetTerrainDeformationOption(uint8_t option)
{
    Take(AnimatorRequest::DeformationOption(option));
}

void RequestAnimator::SetTerrainDeformationValue(uint32_t firstWord, uint32_t secondWord,
                                                 float value)
{
    Take(AnimatorRequest::DeformationValue(firstWord, secondWord, value));
}

void RequestAnimator::SetVariable(uint32_t entityID, std::string_view name, float value,
                                  bool interpolate)
{
    TakeWithThreadStorage(AnimatorRequest::Variable(entityID, {}, value, interpolate), name, {});
}

void RequestAnimator::SetTextVariable(uint32_t entityID, std::string_view name,
                                      std::string_view value)
{
    // The only caller that fills both strings; the two empty arguments stand for the name and the
    // value, in that order.
    TakeWithThreadStorage(AnimatorRequest::TextVariable(entityID, {}, {}), name, value);
}

void RequestAnimator::FireEvent(uint32_t entityID, std::string_view name)
{
    TakeWithThreadStorage(AnimatorRequest::Event(entityID, {}), name, {});
}

void RequestAnimator::SetState(uint32_t entityID, dca::Key stateMachine, dca::Key state,
                               float delaySeconds)
{
    Take(AnimatorRequest::State(entityID, stateMachine, state, delaySeconds));
}

void RequestAnimator::StartAction(uint32_t entityID, std::string_view action, int32_t persist,
                                  float delaySeconds, int32_t third, int32_t fourth)
{
    // Here the action's name travels in the request's name; the last two integers are passed on
    // unread.
    TakeWithThreadStorage(
        AnimatorRequest::NamedAction(entityID, {}, persist, delaySeconds, third, fourth), action,
        {});
}

void RequestAnimator::SetActorVariable(uint32_t entityID, std::string_view name,
                                       uint32_t actorEntityID)
{
    // The name goes to the factory itself, past the thread's strings, as it does in the later
    // calls here that take names.
    Take(AnimatorRequest::ActorVariable(entityID, name, actorEntityID));
}

void RequestAnimator::SetTransformVariable(uint32_t entityID, std::string_view name,
                                           const Math::Matrix43f& transform)
{
    Take(AnimatorRequest::TransformVariable(entityID, name, transform));
}

void RequestAnimator::StartActionAt(uint32_t entityID, dca::Key action,
                                    const Math::Matrix43f& transform, float delaySeconds,
                                    int32_t flag)
{
    Take(AnimatorRequest::Action(entityID, action, transform, delaySeconds, flag));
}

// The handle is the caller's: none is made or returned here, so the caller must choose it
// beforehand and give the same one to StopHandledAction. The transform stays a pointer, and this
// function never reads through it.
void RequestAnimator::StartHandledAction(uint32_t entityID, uint32_t handle, dca::Key allyAction,
                                         dca::Key enemyAction, uint32_t ownerID, int32_t persist,
                                         float delaySeconds, float parameter,
                                         const Math::Matrix43f* transform)
{
    Take(AnimatorRequest::HandledAction(entityID, handle, allyAction, enemyAction, ownerID, persist,
                                        delaySeconds, parameter, transform));
}

void RequestAnimator::SetViewerTextVariable(uint32_t entityID, std::string_view name,
                                            uint32_t ownerID, std::string_view allyText,
                                            std::string_view enemyText,
                                            std::string_view neutralText)
{
    // All three texts travel in one request with the owner's id; none is chosen here, since the
    // viewer is not known at this point.
    Take(AnimatorRequest::ViewerTextVariable(entityID, name, ownerID, allyText, enemyText,
                                             neutralText));
}

void RequestAnimator::SetViewerVariable(uint32_t entityID, std::string_view name, uint32_t ownerID,
                                        float allyValue, float otherValue)
{
    Take(AnimatorRequest::ViewerVariable(entityID, name, ownerID, allyValue, otherValue));
}

void RequestAnimator::StopHandledAction(uint32_t entityID, uint32_t handle)
{
    Take(AnimatorRequest::StopHandled(entityID, handle));
}

void RequestAnimator::SetActionParameter(uint32_t entityID, dca::Key parameter, dca::Key value)
{
    Take(AnimatorRequest::ActionParameter(entityID, parameter, value));
}

void RequestAnimator::SetTeamColour(uint32_t entityID, std::string_view chapterName)
{
    Take(AnimatorRequest::TeamColour(entityID, chapterName));
}

void RequestAnimator::SetWargearAttachments(uint32_t entityID, uint32_t ownerID,
                                            std::string_view wargear,
                                            std::string_view squadBlueprint, bool attach)
{
    // Attaching and detaching make the same kind of request and differ only in the flag.
    Take(AnimatorRequest::WargearAttachments(entityID, ownerID, wargear, squadBlueprint, attach));
}
