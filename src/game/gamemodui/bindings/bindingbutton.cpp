/*
 * Plays HUD sounds, parses numeric movie arguments, and turns button events into work queued on
 * the binding's host. Bind hooks a widget's delegates, a press or release ends targeting where
 * that applies, and the host is handed the binding to run later. Modifier keys are therefore
 * sampled in the handler, so that the queued Execute can read the state at the click. The simple
 * button reacts to release and the base button to press.
 */
#include "game/gamemodui/bindings/bindingbutton.h"

#include <charconv>
#include <cstring>

#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/input.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/scaleform/sfbutton.h"

void PlayHUDSound(const char* name)
{
    if (name == nullptr || !murmel::initialized())
    {
        return;
    }
    murmel::PooledHandle handle;
    murmel::play(name, handle, -1);
}

// Parses into a local and writes `out` only on success. With a count of 6, "5" passes, while "6",
// "-1", "5x" and "" fail; a number too large for int32_t fails through the error code. Leading
// spaces and a plus sign are refused too, since from_chars accepts neither.
bool ParseMovieIndex(const char* argument, int32_t count, int32_t& out)
{
    if (argument == nullptr)
    {
        return false;
    }
    const char* end = argument + std::strlen(argument);
    int32_t value = 0;
    const std::from_chars_result parsed = std::from_chars(argument, end, value);
    if (argument == end || parsed.ec != std::errc() || parsed.ptr != end || value < 0 ||
        value >= count)
    {
        return false;
    }
    out = value;
    return true;
}

void PlayRollOverSound(SFWidget* /*widget*/)
{
    PlayHUDSound(HUDSounds::kRollOver);
}

// Without a host the modifiers are still noted and the click still plays; only the targeting and
// queue steps drop out.
void QueueExecuteEndingTargeting(Binding& binding, const SFWidget* widget, const char* argument,
                                 bool& queueHeld, bool& key132Held)
{
    if (!Binding::IsMovieEvent(widget, argument))
    {
        return;
    }
    BindingHost* host = binding.GetHost();
    if (host != nullptr)
    {
        host->CancelTargeting();
    }
    // Read now because Execute is only queued below; by the time it runs the player may have let
    // go of the keys.
    queueHeld = Plat::Input::IsKeyPressed(Plat::Key_Shift);
    key132Held = Plat::Input::IsKeyPressed(Plat::Key_Control);
    PlayHUDSound(HUDSounds::kButtonClick);
    if (host != nullptr)
    {
        host->QueueExecute(&binding);
    }
}

// Unlike QueueExecuteEndingTargeting, a missing host also silences the click, and no modifiers are
// recorded.
void QueueWidgetPressEndingTargeting(Binding& binding, const SFWidget* widget, const char* argument,
                                     int32_t pressArgument)
{
    if (!Binding::IsMovieEvent(widget, argument))
    {
        return;
    }
    BindingHost* host = binding.GetHost();
    if (host == nullptr)
    {
        return;
    }
    host->CancelTargeting();
    PlayHUDSound(HUDSounds::kButtonClick);
    host->QueueWidgetPress(&binding, pressArgument);
}

// ---------------------------------------------------------------------------------------------
// BindingButtonSimple

BindingButtonSimple::BindingButtonSimple(const char* path, BindingHost* host)
    : Binding(host), m_buttonPath(Dictionary::Instance().GetKey(path))
{
}

bool BindingButtonSimple::Bind()
{
    if (!FindButton(m_buttonPath, m_button))
    {
        return false;
    }
    // The delegate holds a plain `this`, so the binding must outlive the hookup.
    m_button->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &BindingButtonSimple::OnButtonReleased));
    m_button->SetHoverDelegate(SFWidget::Hover_RollOver,
                               SFWidget::HoverDelegate(&PlayRollOverSound));
    return true;
}

void BindingButtonSimple::Unbind()
{
    ReleaseWidget(m_button);
    Binding::Unbind();
}

void BindingButtonSimple::OnButtonReleased(SFWidget* widget, const char* argument)
{
    QueueExecuteEndingTargeting(*this, widget, argument, m_queueHeldAtPress, m_key132HeldAtPress);
}

// ---------------------------------------------------------------------------------------------
// BindingButton

void BindingButton::OnRollOver(SFWidget* /*widget*/) {}

void BindingButton::OnRollOut(SFWidget* /*widget*/) {}

void BindingButton::Unbind()
{
    ReleaseWidget(m_button);
    Binding::Unbind();
}

// On failure no delegate is set, so subclasses should check the result before using the button.
bool BindingButton::BindButton(Dictionary::Key path)
{
    if (!FindButton(path, m_button))
    {
        return false;
    }
    m_button->SetPressDelegate(SFWidget::Press_Press,
                               fastdelegate::MakeDelegate(this, &BindingButton::OnButtonPressed));
    m_button->SetHoverDelegate(SFWidget::Hover_RollOver,
                               fastdelegate::MakeDelegate(this, &BindingButton::OnButtonRollOver));
    m_button->SetHoverDelegate(SFWidget::Hover_RollOut,
                               fastdelegate::MakeDelegate(this, &BindingButton::OnButtonRollOut));
    return true;
}

void BindingButton::OnButtonPressed(SFWidget* widget, const char* argument)
{
    // A count of 1 lets only the value 0 through: "0" is accepted here, while "1" fails and is
    // left to IsMovieEvent. The parsed value itself is not used.
    int32_t value = 0;
    const bool zero = ParseMovieIndex(argument, 1, value);
    if (!zero && !IsMovieEvent(widget, argument))
    {
        return;
    }
    BindingHost* host = GetHost();
    // Targeting is cleared before Execute is queued, so a targeting that Execute starts is not
    // ended by its own press.
    if (host != nullptr && host->GetTargetingBinding() != nullptr && !m_keepsTargetingOnPress)
    {
        host->SetTargetingBinding(nullptr);
    }
    m_queueHeldAtPress = Plat::Input::IsKeyPressed(Plat::Key_Shift);
    m_key132HeldAtPress = Plat::Input::IsKeyPressed(Plat::Key_Control);
    if (host != nullptr)
    {
        host->QueueExecute(this);
    }
}
