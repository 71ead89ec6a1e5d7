#include "game/gamemod/simulation/actions/core/repeataction.h"

#include <algorithm>

#include "engine/filesystem/chunky.h"

#include "game/gamemod/simulation/actions/core/delayaction.h"
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"

RepeatAction::RepeatAction(const Target& owner, const Target& target, const RepeatActionInfo& info,
                           const ActionExecuteContext& context)
    : Action(owner, target),
      m_info(info),
      m_frequency(info.frequencyTicks),
      m_remaining(info.numberOfRepeats),
      m_unlimited(info.numberOfRepeats == 0),
      m_context(context)
{
    SetSavedSource(&info);
}

void RepeatAction::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_tickCount);
    out.WriteInt32(m_remaining);
    out.WriteBool(m_finished);
    m_context.Save(chunky);
    m_updater.Save(chunky);
}

void RepeatAction::ReadState(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    m_tickCount = in.ReadUInt32();
    const int32_t remaining = in.ReadInt32();
    // The count goes from the description's repeats (negative ones too) towards 0.
    const int32_t repeats = m_info.numberOfRepeats;
    if (remaining < std::min(repeats, 0) || remaining > std::max(repeats, 0))
    {
        throw fs::Chunky::Exception("RepeatAction: more repeats left than its description gives");
    }
    m_remaining = remaining;
    m_finished = in.ReadBool();
    m_context = ActionExecuteContext::ReadSaved(chunky);
    m_updater.Load(chunky);
}

bool RepeatAction::Update()
{
    ForgetGoneOwner(MutableOwner());
    // The description refuses to run with a frequency of 0; a negative one counts its ticks
    // the same way.
    if (!m_finished && m_frequency != 0 &&
        static_cast<int64_t>(m_tickCount) % static_cast<int64_t>(m_frequency) == 0)
    {
        const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
        if (owner.GetKind() != OwnerPointer::OP_None)
        {
            m_updater.AddActionList(m_info.subActions, owner, GetTarget(), m_context, 3);
        }
        else if (m_unlimited)
        {
            return false;
        }
        else
        {
            m_updater.AddActionListNoOwner(m_info.subActions, GetTarget());
        }
        if (!m_unlimited)
        {
            // One repeat used; a count of 1 or less (any negative one too) is then finished,
            // without counting below the range.
            m_finished = m_remaining <= 1;
            m_remaining = m_finished ? 0 : m_remaining - 1;
        }
    }
    m_updater.Update();
    if (m_finished)
    {
        return !m_updater.IsEmpty();
    }
    ++m_tickCount;
    return true;
}
