/*
 * Supplies the do-nothing sink for presentation requests and the single pointer that selects the
 * sink in use. A derived sink overrides just the requests it cares about; the others fall through
 * to the empty bodies here. Wargear attachments are the exception, since their default forwards to
 * a helper instead of dropping the request. Instance falls back to a built-in default, so its
 * callers need no null check.
 */
#include "game/gamemod/simulation/animator/actoranimator.h"

#include "game/gamemod/simulation/animator/wargearattachments.h"

namespace
{
// Null means that the default sink is in use.
ActorAnimator* s_installed = nullptr;
}  // namespace

void ActorAnimator::VisualCreate(uint32_t, std::string_view, const Math::Matrix43f&, bool,
                                 const Math::Vector3f&)
{
}
void ActorAnimator::VisualClone(uint32_t, uint32_t) {}
void ActorAnimator::VisualDestroy(uint32_t) {}
void ActorAnimator::VisualOrphan(uint32_t) {}
void ActorAnimator::SetEntityAnimatorInfo(uint32_t, int32_t) {}
void ActorAnimator::SetEntityID(uint32_t, uint32_t) {}
void ActorAnimator::PreFirstSimulate(uint32_t, float) {}
void ActorAnimator::SetVisibility(uint32_t, bool, uint32_t) {}
void ActorAnimator::SetMaterialID(uint32_t, dca::Key) {}
void ActorAnimator::SetTransform(uint32_t, const Math::Matrix43f&, bool, float) {}
void ActorAnimator::SetPersist(uint32_t, bool) {}
void ActorAnimator::SetTargetTransform(uint32_t, dca::Key, const Math::Matrix43f&) {}
void ActorAnimator::SetTargetVisual(uint32_t, dca::Key, uint32_t) {}
void ActorAnimator::DestroyVisualsInSphere(const Math::Vector3f&, float) {}
void ActorAnimator::CreateTerrainDeformation(uint32_t, std::string_view, const Math::Vector3f&,
                                             const Math::Vector3f&, float, dca::Key, int32_t)
{
}
void ActorAnimator::RemoveTerrainDeformation(uint32_t) {}
void ActorAnimator::SetTerrainDeformationOption(uint8_t) {}
void ActorAnimator::SetTerrainDeformationValue(uint32_t, uint32_t, float) {}

void ActorAnimator::SetVariable(uint32_t, std::string_view, float, bool) {}

void ActorAnimator::SetTextVariable(uint32_t, std::string_view, std::string_view) {}

void ActorAnimator::FireEvent(uint32_t, std::string_view) {}

void ActorAnimator::SetState(uint32_t, dca::Key, dca::Key, float) {}

void ActorAnimator::StartAction(uint32_t, std::string_view, int32_t, float, int32_t, int32_t) {}
void ActorAnimator::SetActorVariable(uint32_t, std::string_view, uint32_t) {}
void ActorAnimator::SetTransformVariable(uint32_t, std::string_view, const Math::Matrix43f&) {}
void ActorAnimator::StartActionAt(uint32_t, dca::Key, const Math::Matrix43f&, float, int32_t) {}
void ActorAnimator::StartHandledAction(uint32_t, uint32_t, dca::Key, dca::Key, uint32_t, int32_t,
                                       float, float, const Math::Matrix43f*)
{
}
void ActorAnimator::SetViewerTextVariable(uint32_t, std::string_view, uint32_t, std::string_view,
                                          std::string_view, std::string_view)
{
}
void ActorAnimator::SetViewerVariable(uint32_t, std::string_view, uint32_t, float, float) {}
void ActorAnimator::StopHandledAction(uint32_t, uint32_t) {}
void ActorAnimator::SetActionParameter(uint32_t, dca::Key, dca::Key) {}
void ActorAnimator::SetTeamColour(uint32_t, std::string_view) {}
// Passes *this on, so virtual calls the helper makes on it reach a derived sink's overrides, and a
// sink that handles the simpler requests need not override this one. The owner ID stays unnamed
// because nothing here uses it.
void ActorAnimator::SetWargearAttachments(uint32_t entityID, uint32_t, std::string_view wargear,
                                          std::string_view squadBlueprint, bool attach)
{
    ShowWargearAttachments(*this, entityID, wargear, squadBlueprint, u"", -1, attach);
}

ActorAnimator& ActorAnimator::Instance()
{
    // Created on the first call and kept until the program ends, so a reference to the default
    // stays valid after another sink is installed.
    static ActorAnimator s_default;
    return s_installed != nullptr ? *s_installed : s_default;
}

bool ActorAnimator::IsInstalled()
{
    // Instance returns an object in either case, so the pointer has to be tested to tell an
    // installed sink from the default.
    return s_installed != nullptr;
}

void ActorAnimator::SetInstance(ActorAnimator* animator)
{
    // Replaces the previous sink without remembering or deleting it. Whoever installed a sink must
    // pass null or another sink before destroying it, or Instance would return a reference to a
    // dead object.
    s_installed = animator;
}
