#pragma once

// The base of every command-card button of the selection panel: one button in a row of
// numbered clips ("/ability_btn%02i" in the ability row, "/global_abilities/global_btn%02i" in
// the global row) with its parts (hot-key text, count, casting, purchased, recharge, progress,
// queued and hint clips). The slot number picks the clip; it changes only while the button is
// unbound. The ability-button manager orders buttons by their sort key and places them from
// their preferred slot. A press ends any targeting, notes the modifiers and queues Execute.
// Main thread.

#include <cstdint>
#include <string>

#include "game/gamemodui/bindings/binding.h"

class AreaOutline;
class PropertyBagGroup;
class SFButton;
class SFProgressBar;
class SFText;
class SFWidget;

class BindingCommandButton : public Binding
{
public:
    static constexpr const char* kAbilityRowFormat = "/ability_btn%02i";
    static constexpr const char* kGlobalRowFormat = "/global_abilities/global_btn%02i";

    BindingCommandButton(int32_t slot, BindingHost* host, const char* format);
    ~BindingCommandButton() override;

    // Command-button operations
    // Preferred slot in the high 16 bits, slot number in the low 16 bits.
    virtual uint32_t GetSortKey() const;
    // The key-binding name of the button outside grid-key mode; null for none.
    virtual const char* GetHotkeyName() const;
    // Hover hooks of the button; nothing here.
    virtual void OnRollOver(SFWidget* widget);
    virtual void OnRollOut(SFWidget* widget);
    // The button's press: nothing for a press that carries an argument; otherwise ends any
    // targeting, notes the modifiers, clicks and queues Execute.
    virtual void OnPressed(SFWidget* widget, const char* argument);

    // Binding
    // In grid-key mode of the ability row the grid key of the slot, else GetHotkeyName; the
    // hot-key text shows its name.
    void RefreshHotkeys() override;
    // Releases the button and every part and the ground indicators, then the base.
    void Unbind() override;
    // Releases the ground indicators.
    void EndTargeting() override;

    // Count badge: writes n, as a localised number, into the count text when it differs from
    // the number shown; nothing without the count text. Showing the badge is the subclass's.
    void SetCount(int32_t count);
    int32_t GetShownCount() const { return m_shownCount; }

    // Ground indicators: slot 0 the minimum-range circle, slot 1 the maximum-range circle (or
    // a builder's range), slot 2 the direction arrow (or a firing arc). They live in the host's
    // outline list; the button keeps the pointers and releases them.
    static constexpr int32_t kIndicatorCount = 3;
    // Slots 0 and 1: nothing without a blueprint; otherwise replaces the slot's outline with
    // a new one of the blueprint (four zero parameters).
    void CreateIndicator(int32_t slot, const PropertyBagGroup* blueprint);
    // Slot 2 with the outline factory's four parameters.
    void CreateIndicator2(const PropertyBagGroup* blueprint, int32_t mode, float length,
                          float angle1, float angle2);
    // Removes the slot's outline from the host's list and deletes it; nothing when empty.
    void ReleaseIndicator(int32_t slot);
    void ReleaseIndicators();
    // Null when empty or out of range.
    AreaOutline* GetIndicator(int32_t slot) const;

    // True while the button shows no production or recharge in progress; a running progress
    // that ends plays the recharge-complete clip once.
    bool IsProgressReset() const { return m_progressReset; }
    void SetProgressReset(bool reset) { m_progressReset = reset; }

    // Placement
    int32_t GetSlot() const { return m_slot; }
    // Only while unbound: the clip path follows the slot.
    void SetSlot(int32_t slot) { m_slot = slot; }
    int32_t GetPreferredSlot() const { return m_preferredSlot; }
    void SetPreferredSlot(int32_t slot) { m_preferredSlot = slot; }
    const std::string& GetFormat() const { return m_format; }
    bool IsGlobalRow() const { return m_format == kGlobalRowFormat; }
    // The format filled with the slot number.
    std::string GetClipPath() const;

    // Widgets (null while unbound or missing)
    SFButton* GetButton() const { return m_button; }
    SFWidget* GetCastingClip() const { return m_casting; }
    SFWidget* GetHintClip() const { return m_hint; }
    SFWidget* GetRechargeClip() const { return m_rechargeComplete; }
    SFWidget* GetProgressClip() const { return m_progressBar; }
    SFText* GetHotkeyText() const { return m_hotkeyText; }
    SFWidget* GetHotkeyClip() const { return m_hotkey; }
    SFWidget* GetCountClip() const { return m_count; }
    SFText* GetCountText() const { return m_countText; }
    SFWidget* GetPurchasedClip() const { return m_purchased; }
    SFWidget* GetQueuedClip() const { return m_queued; }
    // The progress clip as a progress bar; null when the clip is missing or of another kind.
    SFProgressBar* GetProgressBar() const { return m_progressFill; }

    bool WasQueueHeldAtPress() const { return m_queueHeldAtPress; }
    bool WasKey132HeldAtPress() const { return m_key132HeldAtPress; }

protected:
    // Finds the button of the slot's clip and its parts, loads the icon into state 0 and the
    // icon folder's "/state_toggled_on", "/state_over" and "/state_down" into states 1 to 3,
    // and routes the button's press and hover here. Then the hot key is refreshed, the queued
    // and hint markers, the count badge and the progress bar are hidden and the count text
    // shows 0. False without the button.
    bool SetupButton(const char* iconPath);
    // The tooltip texts of loc ids (0: none) and the movie's tooltip of that kind.
    void SendTooltip(int32_t kind, uint32_t title, uint32_t text, uint32_t extra);
    // Shows or hides a part; nothing for a missing one.
    static void ShowPart(SFWidget* part, bool visible);
    // Shows the recharge-complete clip and plays it from its first frame; nothing without it.
    void PlayRechargeClip();
    // Shows or hides the button's toggled-on clip by its toggled state (turning on is refused
    // while the button is disabled); nothing without the button.
    void ShowToggledClip(bool on);

private:
    void ReleaseParts();
    // The button's delegates, into the virtual operations.
    void OnPressEvent(SFWidget* widget, const char* argument) { OnPressed(widget, argument); }
    void OnRollOverEvent(SFWidget* widget) { OnRollOver(widget); }
    void OnRollOutEvent(SFWidget* widget) { OnRollOut(widget); }

    int32_t m_slot;
    int32_t m_preferredSlot = 0;
    std::string m_format;

    SFButton* m_button = nullptr;
    SFWidget* m_hotkey = nullptr;
    SFText* m_hotkeyText = nullptr;
    SFWidget* m_count = nullptr;
    SFText* m_countText = nullptr;
    SFWidget* m_casting = nullptr;
    SFWidget* m_purchased = nullptr;
    SFWidget* m_rechargeComplete = nullptr;
    SFWidget* m_progressBar = nullptr;
    SFWidget* m_queued = nullptr;
    SFWidget* m_hint = nullptr;
    SFProgressBar* m_progressFill = nullptr;  // m_progressBar when it is a progress bar

    int32_t m_shownCount = 0;
    bool m_progressReset = true;
    AreaOutline* m_indicators[kIndicatorCount] = {nullptr, nullptr, nullptr};

    bool m_queueHeldAtPress = false;
    bool m_key132HeldAtPress = false;
};
