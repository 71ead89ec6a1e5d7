/*
 * Keeps each binding's bound flag in step with its IsActive answer and buffers what arrives
 * between frames. Widget presses, hot keys and world picks are only stored when they happen;
 * ProcessPending hands them over later, when a context is at hand. Targeting is state shared by
 * the host, one binding and the world view, so starting and ending it both pass through
 * CancelTargeting. Bindings may call back into the host while it calls them, which is why flags
 * and pointers are written before the call.
 */
#include "game/gamemodui/bindings/bindinghost.h"

#include <utility>

#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/worldviewsm.h"

BindingHost::BindingHost(const ModInputBinder* inputBinder, AreaOutlineList* areaOutlines)
    : m_inputBinder(inputBinder), m_areaOutlines(areaOutlines)
{
}

BindingHost::~BindingHost()
{
    // Bindings may look at the host while they go; each is removed from the list first.
    for (size_t i = 0; i < m_bindings.size(); ++i)
    {
        Binding* binding = std::exchange(m_bindings[i], nullptr);
        // Cleared without EndTargeting, so that a destructor asking for the targeting binding does
        // not get the one being deleted.
        if (m_targetingBinding == binding)
        {
            m_targetingBinding = nullptr;
        }
        delete binding;
    }
    m_bindings.clear();
    m_pendingCalls.clear();
}

void BindingHost::AddBinding(Binding* binding)
{
    if (binding != nullptr)
    {
        m_bindings.push_back(binding);
    }
}

Binding* BindingHost::GetFieldBinding(BindingHostField field) const
{
    const auto index = static_cast<size_t>(field);
    // The None slot is never written and gives null; Count and anything above it fail the range
    // check.
    return index < m_fieldBindings.size() ? m_fieldBindings[index] : nullptr;
}

void BindingHost::SetFieldBinding(BindingHostField field, Binding* binding)
{
    const auto index = static_cast<size_t>(field);
    if (field != BindingHostField::None && index < m_fieldBindings.size())
    {
        m_fieldBindings[index] = binding;
    }
}

void BindingHost::PrecacheBindings()
{
    // Indexed, with the size read again each round, so a binding appended during the pass is
    // reached too and the growing vector invalidates nothing.
    for (size_t i = 0; i < m_bindings.size(); ++i)
    {
        m_bindings[i]->Precache();
    }
}

void BindingHost::RefreshHotkeys()
{
    for (size_t i = 0; i < m_bindings.size(); ++i)
    {
        m_bindings[i]->RefreshHotkeys();
    }
}

void BindingHost::Advance(float seconds)
{
    for (size_t i = 0; i < m_bindings.size(); ++i)
    {
        m_bindings[i]->Advance(seconds);
    }
}

void BindingHost::ProcessPending(const BindingUpdateContext& context)
{
    if (m_targetingBinding != nullptr && m_pick.consumed == 0)
    {
        const bool done = m_targetingBinding->OnTargetPicked(context, &m_pick, m_pick.entityId,
                                                             m_pick.hitFlag, m_pick.queueHeld);
        // The pick may have ended the targeting or handed it to another binding already.
        if (done && m_targetingBinding != nullptr)
        {
            CancelTargeting();
        }
    }
    // Delivered once, whatever the answer: a refusal waits for the next pick.
    m_pick.consumed = 1;
    RunPendingCalls(context);
}

void BindingHost::RunPendingCalls(const BindingUpdateContext& context)
{
    // Moved out first: a call that queues another one would otherwise grow the vector under the
    // loop.
    const std::vector<PendingBindingCall> calls = std::move(m_pendingCalls);
    m_pendingCalls.clear();
    for (const PendingBindingCall& call : calls)
    {
        if (call.binding == nullptr || !call.binding->IsBound())
        {
            continue;  // unbound since it was queued: dropped
        }
        if (call.hasArgument)
        {
            call.binding->OnWidgetPressed(context, call.argument);
        }
        else
        {
            call.binding->Execute(context);
        }
    }
    // Calls queued by the calls themselves go with the pass.
    m_pendingCalls.clear();
}

void BindingHost::UpdateActivity(Binding& binding, const BindingUpdateContext& context)
{
    // Read before IsActive, which may bind the binding itself through ForceBind. The second look
    // at the flag below then skips a repeated Bind, and the first Update still follows in this
    // frame.
    const bool wasBound = binding.m_bound;
    const bool active = binding.IsActive(context);
    if (!wasBound)
    {
        if (!active)
        {
            return;
        }
        if (!binding.m_bound)
        {
            // Set before Bind, so that a ForceBind from inside Bind finds the flag and does not
            // bind again.
            binding.m_bound = true;
            binding.Bind();
        }
        binding.Update(context);
        return;
    }
    if (active)
    {
        binding.Update(context);
        return;
    }
    ForceUnbind(binding);
}

void BindingHost::ForceUnbind(Binding& binding)
{
    if (binding.m_bound)
    {
        // Cleared before Unbind, for the same reason: a nested ForceUnbind finds nothing left to
        // do.
        binding.m_bound = false;
        binding.Unbind();
    }
}

void BindingHost::ForceBind(Binding& binding)
{
    if (!binding.m_bound)
    {
        binding.m_bound = true;
        binding.Bind();
    }
}

void BindingHost::Update(const BindingUpdateContext& context)
{
    for (size_t i = 0; i < m_bindings.size(); ++i)
    {
        UpdateActivity(*m_bindings[i], context);
    }
    if (m_targetingBinding != nullptr)
    {
        // After the activity pass, so the cursor is worked out from this frame's state of the
        // bindings.
        m_targetingBinding->UpdateTargetCursor(context);
    }
}

bool BindingHost::OnInput(const Plat::InputEvent* event)
{
    if (event == nullptr)
    {
        return false;
    }
    for (size_t i = 0; i < m_bindings.size(); ++i)
    {
        Binding* binding = m_bindings[i];
        if (binding->IsBound() && binding->HandleInput(event))
        {
            return true;
        }
    }
    return false;
}

bool BindingHost::IsChatInputOpen() const
{
    const auto* chat = dynamic_cast<const BindingInGameChatPanelMP*>(
        GetFieldBinding(BindingHostField::InGameChat));
    return chat != nullptr && chat->IsInputOpen() && chat->IsChatVisible();
}

bool BindingHost::CloseChatInput()
{
    auto* chat =
        dynamic_cast<BindingInGameChatPanelMP*>(GetFieldBinding(BindingHostField::InGameChat));
    // Visibility is not asked for here, unlike in IsChatInputOpen: an input left open under a
    // hidden panel is closed as well.
    if (chat == nullptr || !chat->IsInputOpen())
    {
        return false;
    }
    chat->CloseInput();
    return true;
}

void BindingHost::QueueExecute(Binding* binding)
{
    if (binding != nullptr)
    {
        m_pendingCalls.push_back({binding, 0, false});
    }
}

void BindingHost::QueueWidgetPress(Binding* binding, int32_t argument)
{
    if (binding != nullptr)
    {
        m_pendingCalls.push_back({binding, argument, true});
    }
}

void BindingHost::LeaveWorldViewTargeting()
{
    if (m_worldView != nullptr)
    {
        m_worldView->EndTargeting();
    }
}

void BindingHost::CancelTargeting()
{
    Binding* binding = m_targetingBinding;
    if (binding == nullptr)
    {
        return;
    }
    // Cleared before the binding hears of it, so that an EndTargeting which starts or ends
    // targeting itself cannot end this one twice.
    m_targetingBinding = nullptr;
    // Should the world view answer with its cancel callback, CancelTargeting finds nobody
    // targeting and returns.
    LeaveWorldViewTargeting();
    binding->EndTargeting();
}

void BindingHost::SetTargetingBinding(Binding* binding)
{
    // Also runs when the same binding is set again, which ends its targeting and starts it anew.
    CancelTargeting();
    m_targetingBinding = binding;
    if (binding == nullptr)
    {
        return;
    }
    binding->BeginTargeting();
    // BeginTargeting may have cancelled or passed the targeting on; the world view must then not
    // be started for a binding that no longer targets.
    if (m_worldView != nullptr && m_targetingBinding == binding)
    {
        m_worldView->BeginTargeting(
            [this] { OnWorldPickCancelled(); },
            [this](const Math::Vector3f& position, UIEntity* hit, bool hitFlag)
            { return OnWorldPick(position, hit, hitFlag); });
    }
}

bool BindingHost::OnWorldPick(const Math::Vector3f& position, UIEntity* hit, bool hitFlag)
{
    // There is room for one pick: a second one before the next ProcessPending overwrites the
    // first. The entity is kept by id, with 0 for a point that hit none, so no pointer has to
    // outlive the frame.
    m_pick.position = position;
    m_pick.entityId = hit != nullptr ? hit->GetID() : 0;
    m_pick.hitFlag = hitFlag ? 1 : 0;
    // Read at the click, since Shift may be released before the pick is delivered.
    m_pick.queueHeld = Plat::Input::IsKeyPressed(Plat::Key_Shift) ? 1 : 0;
    m_pick.consumed = 0;
    return true;
}

void BindingHost::OnWorldPickCancelled()
{
    CancelTargeting();
}

Dictionary::Key BindingHost::GetCursorKey() const
{
    if (m_targetingBinding != nullptr)
    {
        // Returned even when invalid; the hover cursor does not step in during targeting.
        return m_targetingBinding->GetCursorKey();
    }
    return m_hoverCursorKey.IsValid() ? m_hoverCursorKey : Dictionary::Key::INVALID;
}
