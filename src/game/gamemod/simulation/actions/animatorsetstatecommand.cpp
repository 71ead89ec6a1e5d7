/*
 * Sets a state once and remembers which animators received it, so that the undo state goes to
 * those same animators. The pending flag separates a command that has yet to act from one that is
 * waiting to be stopped, and it is saved with the group so that a restored command does not repeat
 * its work.
 */
#include "game/gamemod/simulation/actions/animatorsetstatecommand.h"

#include "engine/corvane/target/constentitypointer.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/animator/gathertargetanimators.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

namespace
{
// More animators than any target has: damaged data.
constexpr uint32_t kMaxSavedAnimators = 4096;
}  // namespace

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
    // Gathering happens once, so animators that the target gains afterwards get neither the do
    // state nor the undo state. The flag is cleared even if none were found, so there is no retry.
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

// If no update has run yet the group is empty, and the undo state is set on nothing.
void AnimatorSetStateCommand::Stop()
{
    for (EntityAnimator* animator : m_animators)
    {
        animator->SetState(m_stateMachine, m_undoState, 0);
    }
}

void AnimatorSetStateCommand::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_pending);
    out.WriteUInt32(static_cast<uint32_t>(m_animators.size()));
    for (const EntityAnimator* animator : m_animators)
    {
        out.WriteUInt32(animator->GetEntityID());
    }
}

// Reads in the order SaveState writes; the 4 is the size of one entity id. The old group is
// cleared first, so the saved one replaces it, and an id that occurs twice adds its animator once.
void AnimatorSetStateCommand::ReadState(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    m_pending = in.ReadBool();
    const uint32_t count =
        ReadSavedCount(chunky, 4, kMaxSavedAnimators, "AnimatorSetStateCommand animators");
    m_animators.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        const Entity* entity = ConstEntityPointer::FromSavedID(in.ReadUInt32()).Get();
        if (ModActor* actor = entity != nullptr ? ModActor::Of(*entity) : nullptr)
        {
            m_animators.push_back_no_duplicates(actor->GetAnimator());
        }
    }
}
