/*
 * Turns each animator call into one AnimatorRequest and hands it to Take, the single way out for
 * all of them. The methods differ only in the kind of request they build; none returns a result,
 * so a caller learns nothing here about what became of it. SetVariable alone keeps something
 * between calls, a string per thread whose storage it lends to the request and takes back
 * afterwards.
 */
#include "game/gamemod/simulation/requestanimator.h"

#include <string>

#include "game/gamemod/simulation/animatordispatch.h"

void RequestAnimator::SetVariable(uint32_t entityID, std::string_view name, float value)
{
    // Variables are set every step, some under names too long for a string's own buffer: the
    // thread keeps a name's storage between calls, and the hand-off copies the request into a
    // spare node's, leaving the caller's storage alone, so once warm setting one takes no heap
    // memory.
    thread_local std::string t_name;
    // The name is left empty on purpose, since building it here would allocate for a long one
    // before the kept storage is in place.
    AnimatorRequest request = AnimatorRequest::Variable(entityID, {}, value);
    // The request receives the kept storage and t_name holds the empty string meanwhile. The
    // assign that follows overwrites the old text and allocates only when the new name exceeds the
    // capacity.
    request.name.swap(t_name);
    request.name.assign(name);
    Take(std::move(request));
    // This must come after Take, which still needs the name. Without it t_name would stay empty
    // and the next long name would allocate again; once a 40-character name has been set, a later
    // one of 30 characters fits the storage taken back.
    t_name.swap(request.name);
}

void RequestAnimator::SetTextVariable(uint32_t entityID, std::string_view name,
                                      std::string_view value)
{
    Take(AnimatorRequest::TextVariable(entityID, name, value));
}

void RequestAnimator::FireEvent(uint32_t entityID, std::string_view name)
{
    Take(AnimatorRequest::Event(entityID, name));
}

void RequestAnimator::SetState(uint32_t entityID, dca::Key stateMachine, dca::Key state,
                               float blendSeconds)
{
    Take(AnimatorRequest::State(entityID, stateMachine, state, blendSeconds));
}

void RequestAnimator::SetActorVariable(uint32_t entityID, std::string_view name,
                                       uint32_t actorEntityID)
{
    // The value is another entity's id, passed on as a number; that entity is not looked up here.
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
    // No handle goes with this request, so the caller has nothing to give StopHandledAction for an
    // action started this way.
    Take(AnimatorRequest::Action(entityID, action, transform, delaySeconds, flag));
}

void RequestAnimator::StartHandledAction(uint32_t entityID, uint32_t handle, dca::Key allyAction,
                                         dca::Key enemyAction, uint32_t ownerID, int32_t persist,
                                         float delaySeconds)
{
    // The handle comes from the caller and nothing is returned, so the caller must keep it to name
    // the same action to StopHandledAction later.
    Take(AnimatorRequest::HandledAction(entityID, handle, allyAction, enemyAction, ownerID, persist,
                                        delaySeconds));
}

void RequestAnimator::SetViewerTextVariable(uint32_t entityID, std::string_view name,
                                            uint32_t ownerID, std::string_view allyText,
                                            std::string_view enemyText,
                                            std::string_view neutralText)
{
    // Carries all three texts with the owner's id in one request; which of them applies to a
    // viewer is not decided here.
    Take(AnimatorRequest::ViewerTextVariable(entityID, name, ownerID, allyText, enemyText,
                                             neutralText));
}

void RequestAnimator::SetViewerVariable(uint32_t entityID, std::string_view name, uint32_t ownerID,
                                        float allyValue, float otherValue)
{
    // Takes two values where the text form takes three, so a neutral viewer cannot be given a
    // number of its own.
    Take(AnimatorRequest::ViewerVariable(entityID, name, ownerID, allyValue, otherValue));
}

void RequestAnimator::StopHandledAction(uint32_t entityID, uint32_t handle)
{
    Take(AnimatorRequest::StopHandled(entityID, handle));
}

void RequestAnimator::SetActionParameter(uint32_t entityID, dca::Key parameter, dca::Key value)
{
    // Addressed by entity and parameter key alone, so the call cannot single out one handled
    // action.
    Take(AnimatorRequest::ActionParameter(entityID, parameter, value));
}

void RequestAnimator::SetHidden(uint32_t entityID, bool hidden)
{
    Take(AnimatorRequest::Hidden(entityID, hidden));
}

void RequestAnimator::SetTeamColour(uint32_t entityID, std::string_view chapterName)
{
    Take(AnimatorRequest::TeamColour(entityID, chapterName));
}

void RequestAnimator::SetWargearAttachments(uint32_t entityID, uint32_t ownerID,
                                            std::string_view wargear,
                                            std::string_view squadBlueprint, bool attach)
{
    // Attaching and detaching share this request kind, told apart by the attach flag.
    Take(AnimatorRequest::WargearAttachments(entityID, ownerID, wargear, squadBlueprint, attach));
}
