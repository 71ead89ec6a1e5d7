/*
 * Starts further actions, or swaps in a blueprint, from a running command and ties the result to
 * the executing instance. The effect starts first; when it is to be bound, it is wrapped in an
 * updater that is offered to the context with AttachUpdateBinding. An updater's Stop undoes the
 * effect once, and its destructor calls Stop too. A refused binding is counted, and the counts are
 * process-wide: one shared by the action call commands, one for the replacement.
 */
#include "game/simvis/commandfunctions/actioncallfunctions.h"

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace
{
constexpr int32_t kReportedFailures = 10;
int32_t g_actionCallFailures = 0;
int32_t g_replaceFailures = 0;

constexpr const char* kActionCallParameters[] = {"ActionName"};
constexpr const char* kActionCallRepeatParameters[] = {"ActionName", "Interval"};
constexpr const char* kReplaceParameters[] = {"attachment_name"};

// On an animator's context the visual starts the action (on every attachment that lists it);
// on another the context does.
dca::ActionHandle StartActionIn(dca::Context& context, dca::Key action, float parameter,
                                bool persist, const Math::Matrix43f* transform)
{
    // The kind of context is found at run time. An animator context without a visual starts
    // nothing and yields an empty handle.
    auto* animator = dynamic_cast<AnimatorDCAContext*>(&context);
    if (animator != nullptr)
    {
        AnimatorVisual* visual = animator->GetVisual();
        return visual != nullptr ? visual->StartAction(action, parameter, persist, 0,
                                                       Dictionary::Key::INVALID, transform)
                                 : dca::ActionHandle{};
    }
    return context.StartAction(action, persist ? 1 : 0, parameter, transform);
}

// The executing instance's flag, else the context's.
bool IsCallSustained(const dca::Context& context)
{
    const dca::ActionInstance* instance = context.GetExecuting();
    return instance != nullptr ? instance->sustained : context.IsSustained();
}

// Binds to the executing sustained instance; otherwise the binding is stopped (which stops its
// action), deleted and the failure reported while fewer than ten were.
void BindActionCall(dca::Context& context, dca::Context::UpdateBinding* binding,
                    const dca::CommandCall& call, dca::Key action)
{
    if (context.AttachUpdateBinding(binding, true))
    {
        return;
    }
    // The old count decides the report and the new one the muting line: the tenth failure sees 9,
    // is reported and brings the count to 10, which prints the muting line; the eleventh prints
    // nothing but is still counted.
    const int32_t before = g_actionCallFailures++;
    if (before < kReportedFailures)
    {
        dbTracef(
            "SIMVIS -- Unable to bind updater for action call <%s> calling action <%s>, it "
            "cannot be in a non-looping context!.",
            call.command != nullptr ? call.command->GetName() : "", dca::GetString(action));
    }
    if (g_actionCallFailures == kReportedFailures)
    {
        dbTracef("SIMVIS -- Muting spew of bind updater.  Fix art and re-test.");
    }
}
}  // namespace

namespace SimVis
{
void ActionCallUpdater::Stop()
{
    if (m_stopped)
    {
        return;
    }
    // Set before StopAction, so that a Stop reached again during that call, or later from the
    // destructor, returns early.
    m_stopped = true;
    m_context.StopAction(m_handle.id, m_handle.attachment);
}

bool ActionCallRepeatUpdater::Update(dca::Context& /*context*/, float dt)
{
    // At most one start per update, and time beyond the interval is dropped: with an interval of
    // 0.5 and steps of 0.2 the start comes at 0.6 and the next at 1.2, not 1.0.
    m_elapsed += dt;
    if (!m_stopped && m_interval > 0.01f && m_elapsed > m_interval)
    {
        m_handle = StartActionIn(m_context, m_action, 0.0f, false, nullptr);
        m_elapsed = 0.0f;
    }
    return !m_stopped;
}

void ActionCallRepeatUpdater::Stop()
{
    if (m_stopped)
    {
        return;
    }
    m_stopped = true;
    m_context.StopAction(m_handle.id, m_handle.attachment);
}

AnimatorReplaceUpdater::AnimatorReplaceUpdater(AnimatorVisual& visual, dca::Key attachment)
    : m_attachment(attachment), m_visual(&visual)
{
    // The replacement begins here, before the binding is attached, so a refused binding has to be
    // stopped to bring the attachments back. The name goes through its text because the visual
    // takes a Dictionary key.
    visual.Replace(Dictionary::Instance().GetKey(dca::GetString(attachment)));
}

void AnimatorReplaceUpdater::Stop()
{
    if (m_visual == nullptr)
    {
        return;
    }
    AnimatorVisual* visual = m_visual;
    // Cleared before EndReplace, so a nested Stop or the destructor's finds null and does nothing.
    m_visual = nullptr;
    visual->EndReplace();
}

ActionCallFunction::ActionCallFunction(bool withTransform)
    : AnimatorCommandFunction(kActionCallParameters, false), m_withTransform(withTransform)
{
}

void ActionCallFunction::Execute(const dca::CommandCall& call, float lateness,
                                 dca::Context& context, dca::Data* /*data*/)
{
    const dca::Key action = dca::GetArgumentKey(call, 0);
    const bool sustained = IsCallSustained(context);
    const dca::ActionInstance* instance = context.GetExecuting();
    const Math::Matrix43f* transform =
        m_withTransform && instance != nullptr && instance->hasTransform ? &instance->transform
                                                                         : nullptr;
    const dca::ActionHandle handle = StartActionIn(context, action, lateness, sustained, transform);
    // An unsustained call leaves its action to run without a binding; with a zero id there is
    // nothing to bind.
    if (handle.id != 0 && sustained)
    {
        BindActionCall(context, new ActionCallUpdater(context, handle), call, action);
    }
}

ActionCallRepeatFunction::ActionCallRepeatFunction()
    : AnimatorCommandFunction(kActionCallRepeatParameters, false)
{
}

void ActionCallRepeatFunction::Execute(const dca::CommandCall& call, float lateness,
                                       dca::Context& context, dca::Data* /*data*/)
{
    const dca::Key action = dca::GetArgumentKey(call, 0);
    const dca::Key intervalKey = dca::GetArgumentKey(call, 1);
    // Without an interval argument the value is 0, which the updater never treats as due: the
    // action starts once and is stopped with the binding.
    const float interval = intervalKey.IsValid() ? dca::KeyToFloat(intervalKey) : 0.0f;
    const dca::ActionHandle handle = StartActionIn(context, action, lateness, false, nullptr);
    // Bound even when the first start gave id 0, since the updater can start the action again
    // after the interval.
    BindActionCall(context, new ActionCallRepeatUpdater(context, handle, action, interval), call,
                   action);
}

AttachmentReplaceAnimatorFunction::AttachmentReplaceAnimatorFunction()
    : AnimatorCommandFunction(kReplaceParameters, false)
{
}

void AttachmentReplaceAnimatorFunction::RunInContext(const AnimatorCall& call)
{
    const dca::Key attachment = dca::GetArgumentKey(call.call, 0);
    // Tested before the updater is built, because its constructor already replaces the
    // attachments.
    if (!attachment.IsValid())
    {
        return;
    }
    if (call.context.AttachUpdateBinding(new AnimatorReplaceUpdater(call.visual, attachment), true))
    {
        return;
    }
    const int32_t before = g_replaceFailures++;
    if (before < kReportedFailures)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              call.visual.GetArtName().c_str(),
                              "Cannot bind attachment_replace_animator command function with "
                              "attachment <%s> on animator <%s>",
                              dca::GetString(attachment), call.visual.GetName());
    }
    if (g_replaceFailures == kReportedFailures)
    {
        dbTracef(
            "SIMVIS -- Muting spew of bind of command function with attachment <%s> on "
            "animator <%s>.  Fix art and re-test.",
            dca::GetString(attachment), call.visual.GetName());
    }
}

int32_t GetActionCallBindFailures()
{
    return g_actionCallFailures;
}

int32_t GetAttachmentReplaceBindFailures()
{
    return g_replaceFailures;
}

void ResetCommandBindFailures()
{
    // Counts back at 0 also allow ten new reports and another muting line for each.
    g_actionCallFailures = 0;
    g_replaceFailures = 0;
}
}  // namespace SimVis
