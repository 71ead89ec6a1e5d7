#include "game/gamemod/simulation/states/statejump.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"

namespace
{
constexpr int32_t kFlight = 0;
}  // namespace

StateJump::StateJump(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateJump")
{
    AddInternalState(
        kFlight, 0, IK_Plain,
        [](const Event& event)
        { return event.type == SEV_ExitRequested ? END_STATE : NO_TRANSITION; },
        "Flight");
}

void StateJump::Enter(const WorldCommand* command)
{
    m_jumpStart = GetEntity().GetPosition();
    BaseState::Enter(command);
}

bool StateJump::GetActiveJumpStart(const Entity& entity, Math::Vector3f& start)
{
    const EntityController* controller = entity.GetController();
    const auto* jump = controller != nullptr
                           ? dynamic_cast<const StateJump*>(controller->IsStateActive(kStateID))
                           : nullptr;
    if (jump == nullptr)
    {
        return false;
    }
    start = jump->GetJumpStartPosition();
    return true;
}
