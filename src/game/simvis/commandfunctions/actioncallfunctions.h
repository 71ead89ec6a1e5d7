#pragma once

// The commands that start further actions from an action ("action_call",
// "action_call_no_action_transform", "action_call_repeat") and the one that shows another
// blueprint in place of the visual's attachments ("attachment_replace_animator"), with the
// update bindings that tie what they started to the running action instance: when that instance
// ends, the started action stops (the replacement ends). A binding needs a sustained instance;
// without one what was started is stopped again at once and the failure is reported, the first
// ten times (process-wide counts). The action calls work on any context: on an animator's the
// visual starts the action, on another the context does. Main thread.

#include <cstdint>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/simvis/dcacommandfunctions.h"

namespace SimVis
{
// Keeps an action started by a sustained call running while the instance runs; Stop (or the
// end of the binding) stops it once.
class ActionCallUpdater final : public dca::Context::UpdateBinding
{
public:
    ActionCallUpdater(dca::Context& context, const dca::ActionHandle& handle)
        : m_context(context), m_handle(handle)
    {
    }
    ~ActionCallUpdater() override { Stop(); }
    bool Update(dca::Context& /*context*/, float /*dt*/) override { return !m_stopped; }
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override;

private:
    dca::Context& m_context;
    dca::ActionHandle m_handle;
    bool m_stopped = false;
};

// Starts the action again every interval (never for an interval of 0.01 s or less); the new
// start takes over the handle, the earlier action runs out by itself. Stops the current one
// once when it ends.
class ActionCallRepeatUpdater final : public dca::Context::UpdateBinding
{
public:
    ActionCallRepeatUpdater(dca::Context& context, const dca::ActionHandle& handle, dca::Key action,
                            float interval)
        : m_context(context), m_handle(handle), m_interval(interval), m_action(action)
    {
    }
    ~ActionCallRepeatUpdater() override { Stop(); }
    bool Update(dca::Context& context, float dt) override;
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override;
    const dca::ActionHandle& GetHandle() const { return m_handle; }

private:
    dca::Context& m_context;
    dca::ActionHandle m_handle;
    bool m_stopped = false;
    float m_interval;
    float m_elapsed = 0.0f;
    dca::Key m_action;
};

// The visual shows the named blueprint in place of its attachments while bound; when it ends
// the attachments come back (once).
class AnimatorReplaceUpdater final : public dca::Context::UpdateBinding
{
public:
    AnimatorReplaceUpdater(AnimatorVisual& visual, dca::Key attachment);
    ~AnimatorReplaceUpdater() override { Stop(); }
    bool Update(dca::Context& /*context*/, float /*dt*/) override { return true; }
    void SetOption(uint8_t /*option*/) override {}
    void Stop() override;

private:
    dca::Key m_attachment;
    AnimatorVisual* m_visual;  // null once ended
};

// "action_call" and "action_call_no_action_transform": "ActionName". The first passes the
// executing instance's transform when it has one.
class ActionCallFunction final : public AnimatorCommandFunction
{
public:
    explicit ActionCallFunction(bool withTransform);
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;

private:
    bool m_withTransform;
};

// "action_call_repeat": "ActionName", "Interval".
class ActionCallRepeatFunction final : public AnimatorCommandFunction
{
public:
    ActionCallRepeatFunction();
    void Execute(const dca::CommandCall& call, float lateness, dca::Context& context,
                 dca::Data* data) override;
};

// "attachment_replace_animator": "attachment_name".
class AttachmentReplaceAnimatorFunction final : public AnimatorCommandFunction
{
public:
    AttachmentReplaceAnimatorFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};

// The binding failures so far (they are reported while the count is below 10).
int32_t GetActionCallBindFailures();
int32_t GetAttachmentReplaceBindFailures();
// Both counts back to 0 (tests).
void ResetCommandBindFailures();
}  // namespace SimVis
