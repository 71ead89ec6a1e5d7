#include "game/gamemod/simulation/animator/actoranimator.h"

#include "game/gamemod/simulation/animator/wargearattachments.h"

namespace
{
ActorAnimator* s_installed = nullptr;
}  // namespace

void ActorAnimator::SetVariable(uint32_t, std::string_view, float) {}

void ActorAnimator::SetTextVariable(uint32_t, std::string_view, std::string_view) {}

void ActorAnimator::FireEvent(uint32_t, std::string_view) {}

void ActorAnimator::SetState(uint32_t, dca::Key, dca::Key, float) {}

void ActorAnimator::StartAction(uint32_t, std::string_view, int32_t, float, int32_t, int32_t) {}
void ActorAnimator::SetActorVariable(uint32_t, std::string_view, uint32_t) {}
void ActorAnimator::SetTransformVariable(uint32_t, std::string_view, const Math::Matrix43f&) {}
void ActorAnimator::StartActionAt(uint32_t, dca::Key, const Math::Matrix43f&, float, int32_t) {}
void ActorAnimator::StartHandledAction(uint32_t, uint32_t, dca::Key, dca::Key, uint32_t, int32_t,
                                       float)
{
}
void ActorAnimator::SetViewerTextVariable(uint32_t, std::string_view, uint32_t, std::string_view,
                                          std::string_view, std::string_view)
{
}
void ActorAnimator::SetViewerVariable(uint32_t, std::string_view, uint32_t, float, float) {}
void ActorAnimator::StopHandledAction(uint32_t, uint32_t) {}
void ActorAnimator::SetActionParameter(uint32_t, dca::Key, dca::Key) {}
void ActorAnimator::SetHidden(uint32_t, bool) {}
void ActorAnimator::SetTeamColour(uint32_t, std::string_view) {}
void ActorAnimator::SetWargearAttachments(uint32_t entityID, uint32_t, std::string_view wargear,
                                          std::string_view squadBlueprint, bool attach)
{
    ShowWargearAttachments(*this, entityID, wargear, squadBlueprint, u"", -1, attach);
}

ActorAnimator& ActorAnimator::Instance()
{
    static ActorAnimator s_default;
    return s_installed != nullptr ? *s_installed : s_default;
}

bool ActorAnimator::IsInstalled()
{
    return s_installed != nullptr;
}

void ActorAnimator::SetInstance(ActorAnimator* animator)
{
    s_installed = animator;
}
