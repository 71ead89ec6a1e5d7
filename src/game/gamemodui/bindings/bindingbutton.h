#pragma once

// Two button bindings. `BindingButtonSimple` is the plain button of the in-game menu: its
// release ends any targeting, notes the modifiers, clicks and queues the subclass's Execute.
// `BindingButton` is the base of bindings around one main button (portraits, the retreat
// toggle, the observer's player list), with roll-over and roll-out hooks for its subclasses.
// Main thread.

#include <cstdint>

#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/binding.h"

class SFButton;
class SFWidget;

// Plays the HUD's roll-over sound (a hover delegate's target).
void PlayRollOverSound(SFWidget* widget);
// Plays a HUD sound event; nothing while the audio library does not run.
void PlayHUDSound(const char* name);

// The press (or release) of a button that runs its binding's Execute: nothing for an event
// that carries an argument of its own; otherwise any targeting ends, the modifiers held now
// are noted (Shift in `queueHeld`, Control in `key132Held`), the click plays and Execute is
// queued.
void QueueExecuteEndingTargeting(Binding& binding, const SFWidget* widget, const char* argument,
                                 bool& queueHeld, bool& key132Held);
// The release handler that several HUD bindings share for their buttons: nothing for a
// release that carries an argument of its own or without a host; otherwise any targeting
// ends, the click plays and the binding's OnWidgetPressed is queued with `pressArgument` (the
// value that tells the binding which of its widgets was released).
void QueueWidgetPressEndingTargeting(Binding& binding, const SFWidget* widget, const char* argument,
                                     int32_t pressArgument);

// A movie event's numeric argument: true, with `out`, when the whole text is a decimal integer
// in [0, count); false (out untouched) for a null, empty, partly numeric or out-of-range text.
bool ParseMovieIndex(const char* argument, int32_t count, int32_t& out);

namespace HUDSounds
{
inline constexpr const char* kButtonClick = "ui/fe/x_x_ui_button_click";
inline constexpr const char* kRollOver = "ui/fe/x_x_ui_mouse_rollover";
}  // namespace HUDSounds

class BindingButtonSimple : public Binding
{
public:
    // The creator sets the panel slot afterwards.
    BindingButtonSimple(const char* path, BindingHost* host);

    // Binding
    // Finds the button; false without it (the binding stays bound with no button).
    bool Bind() override;
    void Unbind() override;

    // The button's release: nothing for a release that carries an argument; otherwise ends
    // any targeting, notes the modifiers, clicks and queues Execute.
    void OnButtonReleased(SFWidget* widget, const char* argument);

    SFButton* GetButton() const { return m_button; }
    Dictionary::Key GetButtonPath() const { return m_buttonPath; }
    bool WasQueueHeldAtPress() const { return m_queueHeldAtPress; }
    bool WasKey132HeldAtPress() const { return m_key132HeldAtPress; }

private:
    Dictionary::Key m_buttonPath;
    SFButton* m_button = nullptr;  // valid while bound
    bool m_queueHeldAtPress = false;
    bool m_key132HeldAtPress = false;
};

class BindingButton : public Binding
{
public:
    // Hover hooks of the main button; nothing here.
    virtual void OnRollOver(SFWidget* widget);
    virtual void OnRollOut(SFWidget* widget);

    // Binding: releases the main button, then the base.
    void Unbind() override;

    SFButton* GetButton() const { return m_button; }
    bool WasQueueHeldAtPress() const { return m_queueHeldAtPress; }
    bool WasKey132HeldAtPress() const { return m_key132HeldAtPress; }

protected:
    using Binding::Binding;

    // Finds the main button and routes its press to OnButtonPressed and its hover to the two
    // hooks; false when it is not found.
    bool BindButton(Dictionary::Key path);
    // The press: nothing for a press that carries an argument of its own (a numeric argument
    // counts as none only when it is 0); otherwise cancels another binding's targeting (unless
    // this binding keeps it, as the portraits do), notes the modifiers and queues Execute.
    void OnButtonPressed(SFWidget* widget, const char* argument);

    // Set by subclasses whose press must not end a running targeting.
    bool m_keepsTargetingOnPress = false;
    SFButton* m_button = nullptr;

private:
    void OnButtonRollOver(SFWidget* widget) { OnRollOver(widget); }
    void OnButtonRollOut(SFWidget* widget) { OnRollOut(widget); }

    bool m_queueHeldAtPress = false;
    bool m_key132HeldAtPress = false;
};
