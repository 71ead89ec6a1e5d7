/*
 * Gates a group of sub-actions behind requirements. Update first needs a target, then asks
 * RequirementsMet, and from that answer and m_active it starts the group, steps it or stops it.
 * m_handle keeps the group made by the last start, so that a later failed check can stop exactly
 * that one. SaveState and ReadState must keep the same field order, since the stream is read back
 * by position.
 */
#include "game/gamemod/simulation/actions/requirementactionstate.h"

#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/requirementaction.h"

RequirementActionState::RequirementActionState(const Target& owner, const Target& target,
                                               const RequirementAction& info,
                                               const ActionExecuteContext& context)
    : ActionState(owner, target), m_info(info), m_context(context)
{
}

bool RequirementActionState::RequirementsMet() const
{
    ConstOwnerPointer owner;
    if (!TargetKindAsOwner(GetOwner(), owner))
    {
        return false;
    }
    return m_info.RequirementsMet(owner, GetTarget());
}

bool RequirementActionState::Update()
{
    const Target::Kind targetKind = GetTarget().GetKind();
    if (targetKind == Target::TK_None || targetKind == Target::TK_Invalid)
    {
        return false;
    }
    if (!RequirementsMet())
    {
        // Only the change from open to closed stops the group; further failed checks leave the
        // updater alone. Clearing the flag makes the next passing check start the whole list anew.
        if (m_active)
        {
            m_updater.StopGroup(m_handle);
            m_active = false;
        }
        return !m_info.killActionOnFailedRequirements;
    }
    if (!m_active)
    {
        m_active = true;
        // An owner of kind TK_None can pass the requirements, yet it starts nothing here.
        const Target::Kind ownerKind = GetOwner().GetKind();
        if (ownerKind == Target::TK_Entity || ownerKind == Target::TK_Squad ||
            ownerKind == Target::TK_Player)
        {
            m_handle = m_updater.AddActionList(m_info.subactions, TargetAsOwner(GetOwner()),
                                               GetTarget(), m_context, 3);
        }
    }
    else
    {
        m_updater.Update();
    }
    return !m_updater.IsEmpty();
}

void RequirementActionState::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_active);
    out.WriteInt32(m_handle);
    m_context.Save(chunky);
    m_updater.Save(chunky);
}

void RequirementActionState::ReadState(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint8_t active = in.ReadUInt8();
    m_handle = in.ReadInt32();
    m_context = ActionExecuteContext::ReadSaved(chunky);
    m_updater.Load(chunky);
    // The flag is read as a raw byte so that a value such as 2 is rejected instead of passing as
    // true.
    if (active > 1)
    {
        throw fs::Chunky::Exception("RequirementActionState: damaged state");
    }
    m_active = active == 1;
    // Sub-actions run only while the gate is open, in the one group it started: any other
    // group would outlive a failed check.
    for (const ActionGroup& group : m_updater.GetGroups())
    {
        if (!m_active || group.handle != m_handle)
        {
            throw fs::Chunky::Exception("RequirementActionState: sub-actions outside its group");
        }
    }
}
