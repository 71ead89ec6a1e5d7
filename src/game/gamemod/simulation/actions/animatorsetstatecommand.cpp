#include "game/gamemod/simulation/actions/animatorsetstatecommand.h"

#include "game/gamemod/simulation/animator/gathertargetanimators.h"

AnimatorSetStateCommand::AnimatorSetStateCommand(const Target& owner, const Target& target,
                                                 dca::Key stateMachine, dca::Key doState,
                                                 dca::Key undoState)
    : ActionCommand(owner, target),
      m_stateMachine(stateMachine),
      m_doState(doState),
      m_undoState(undoState)
{
}

bool AnimatorSetStateCommand::Update()
{
    if (m_pending)
    {
        if (m_doState != dca::Key::INVALID)
        {
            GatherTargetAnimators(GetTarget(), m_animators);
            for (EntityAnimator* animator : m_animators)
            {
                animator->SetState(m_stateMachine, m_doState, 0);
            }
        }
        m_pending = false;
    }
    return true;
}

void AnimatorSetStateCommand::Stop()
{
    for (EntityAnimator* animator : m_animators)
    {
        animator->SetState(m_stateMachine, m_undoState, 0);
    }
}
