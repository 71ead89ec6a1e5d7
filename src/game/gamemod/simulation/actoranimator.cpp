/*
 * Gives each animator request an empty body, so a plain ActorAnimator discards what it is told,
 * and keeps the pointer that selects the object Instance returns.
 */
#include "game/gamemod/simulation/actoranimator.h"

namespace
{
ActorAnimator* s_installed = nullptr;
}  // namespace

void ActorAnimator::SetVariable(uint32_t, std::string_view, float) {}

void ActorAnimator::SetTextVariable(uint32_t, std::string_view, std::string_view) {}

void ActorAnimator::FireEvent(uint32_t, std::string_view) {}

void ActorAnimator::SetState(uint32_t, dca::Key, dca::Key, float) {}

void ActorAnimator::StartAction(uint32_t, std::string_view, int32_t, float, int32_t, int32_t) {}

ActorAnimator& ActorAnimator::Instance()
{
    // Built on the first call, so callers get a usable object even with nothing installed.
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
