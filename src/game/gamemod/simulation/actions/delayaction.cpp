/*
 * Waits a number of updates, then starts a list of actions and stays alive as long as that list
 * does. Update counts up to the delay, launches the list once, then drives it through m_updater;
 * Stop, which the destructor also calls, hides the progress bar and stops a list that is still
 * running.
 */
#include "game/gamemod/simulation/actions/delayaction.h"

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/actions/actionprogressbar.h"
#include "game/gamemod/simulation/actions/delayactioninfo.h"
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
}

DelayAction::~DelayAction()
{
    DelayAction::Stop();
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
    // Done first, so the bar lookup and the launch below no longer work with an owner that is
    // gone.
    ForgetGoneOwner(MutableOwner());
    ActionProgressBar* bar = OwnerProgressBar();
    // With a delay of 3, counted from 0, three updates give 1/3, 2/3 and 1 as progress, and the
    // fourth starts the list; a delay of 0 starts it on the first.
    if (m_elapsed < m_delay)
    {
        ++m_elapsed;
        if (bar != nullptr && m_info.displayProgressBar)
        {
            bar->ShowProgressBar(static_cast<float>(m_elapsed) / static_cast<float>(m_delay));
        }
        return true;
    }
    if (m_elapsed == m_delay)
    {
        if (bar != nullptr)
        {
            bar->HideProgressBar();
        }
        const ConstOwnerPointer owner = TargetAsOwner(GetOwner());
        m_handle =
            owner.GetKind() != OwnerPointer::OP_None
                ? m_updater.AddActionList(m_info.delayedActions, owner, GetTarget(), m_context, 3)
                : m_updater.AddActionListNoOwner(m_info.delayedActions, GetTarget());
        // Moves the count past the delay, so the next update skips the launch.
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
    // A handle of -1 stands for no list started, so there is no group to stop.
    if (m_alive && m_handle != -1)
    {
        m_updater.StopGroup(m_handle);
    }
}

int32_t DelayAction::GetEffectState() const
{
    return m_elapsed < m_delay ? ES_NotYet : m_updater.GetEffectState();
}
