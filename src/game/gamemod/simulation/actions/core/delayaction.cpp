/*
 * Counts ticks in Update, then hands the delayed list to the action's own updater and drives that
 * updater until the list's group has ended. m_elapsed carries the phase: below m_delay the action
 * waits, at m_delay it starts the list, above it the list runs. m_handle stays -1 until the list
 * starts, and both values are saved so that a loaded action resumes in the same phase.
 */
#include "game/gamemod/simulation/actions/core/delayaction.h"

#include "engine/filesystem/chunky.h"

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/actions/core/actionprogressbar.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/extensionids.h"

void ForgetGoneOwner(Target& owner)
{
    if (!owner.IsSet())
    {
        owner.Reset();
    }
}

DelayAction::DelayAction(const Target& owner, const Target& target, const DelayActionInfo& info,
                         const ActionExecuteContext& context)
    : Action(owner, target), m_info(info), m_delay(info.delayTicks), m_context(context)
{
    SetSavedSource(&info);
}

void DelayAction::SaveState(fs::Chunky& chunky) const
{
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_elapsed);
    out.WriteInt32(m_handle);
    out.WriteBool(m_alive);
    m_context.Save(chunky);
    m_updater.Save(chunky);
}

void DelayAction::ReadState(fs::Chunky& chunky)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const int32_t elapsed = in.ReadInt32();
    // One past the delay is the highest count Update reaches, as starting the list adds a last
    // step; a delay of 10 allows 0 to 11.
    if (elapsed < 0 || elapsed > m_delay + 1)
    {
        throw fs::Chunky::Exception("DelayAction: elapsed ticks beyond its delay");
    }
    m_elapsed = elapsed;
    m_handle = in.ReadInt32();
    m_alive = in.ReadBool();
    m_context = ActionExecuteContext::ReadSaved(chunky);
    m_updater.Load(chunky);
}

DelayAction::~DelayAction()
{
    if (!m_abandoned)
    {
        DelayAction::Stop();
    }
}

void DelayAction::Abandon()
{
    m_updater.DropWithoutStopping();
    m_abandoned = true;
}

ActionProgressBar* DelayAction::OwnerProgressBar() const
{
    const Entity* entity =
        GetOwner().GetKind() == Target::TK_Entity ? GetOwner().GetEntity() : nullptr;
    const ControllerBase* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<ActionProgressBar*>(controller->QI(EXTID_Ability))
                                 : nullptr;
}

bool DelayAction::Update()
{
    if (!m_alive)
    {
        return false;
    }
    // Done before the owner is used, so that the bar lookup and the start of the list see no owner
    // instead of a gone one.
    ForgetGoneOwner(MutableOwner());
    ActionProgressBar* bar = OwnerProgressBar();
    if (m_elapsed < m_delay)
    {
        ++m_elapsed;
        if (bar != nullptr && m_info.displayProgressBar)
        {
            bar->ShowProgressBar(static_cast<float>(m_elapsed) / static_cast<float>(m_delay));
        }
        return true;
    }
    // A delay of 2 shows 0.5 and 1.0 in the first two updates; the third gets here, and the
    // increment at the end keeps the list from being added again.
    if (m_elapsed == m_delay)
    {
        if (bar != nullptr)
        {
            bar->HideProgressBar();
        }
        const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
        // Only the branch with an owner passes m_context on to the list.
        m_handle =
            owner.GetKind() != OwnerPointer::OP_None
                ? m_updater.AddActionList(m_info.delayedActions, owner, GetTarget(), m_context, 3)
                : m_updater.AddActionListNoOwner(m_info.delayedActions, GetTarget());
        ++m_elapsed;
    }
    m_updater.Update();
    m_alive = m_updater.IsGroupAlive(m_handle, 0);
    return m_alive;
}

void DelayAction::Stop()
{
    if (ActionProgressBar* bar = OwnerProgressBar())
    {
        bar->HideProgressBar();
    }
    // During the wait the handle is still -1 and there is no group to stop.
    if (m_alive && m_handle != -1)
    {
        m_updater.StopGroup(m_handle);
    }
}

int32_t DelayAction::GetEffectState() const
{
    return m_elapsed < m_delay ? ES_NotYet : m_updater.GetEffectState();
}
