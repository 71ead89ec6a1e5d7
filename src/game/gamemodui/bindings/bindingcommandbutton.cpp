/*
 * Ties one command button to its numbered clip in the movie and keeps its key, count badge,
 * tooltip and ground outlines in step. SetupButton turns the slot into a clip path, looks up the
 * button and its parts, and wires delegates that lead back into the virtual handlers. Parts other
 * than the button may be missing, so their users check for null. Unbind gives back both widgets
 * and outlines, while the destructor gives back the outlines alone.
 */
#include "game/gamemodui/bindings/bindingcommandbutton.h"

#include <cstdio>
#include <iterator>

#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The joined string is a temporary that lives until the return statement ends, long enough for
// GetKey to read it. Clip "/ability_btn03" and part "/count" look up "/ability_btn03/count".
Dictionary::Key PartKey(const std::string& clip, const char* part)
{
    return Dictionary::Instance().GetKey((clip + part).c_str());
}
}  // namespace

BindingCommandButton::BindingCommandButton(int32_t slot, BindingHost* host, const char* format)
    : Binding(host), m_slot(slot), m_format(format != nullptr ? format : "")
{
}

BindingCommandButton::~BindingCommandButton()
{
    // The outlines sit in the host's list, so the host must still exist here if any slot is
    // filled.
    ReleaseIndicators();
}

uint32_t BindingCommandButton::GetSortKey() const
{
    // The preferred slot decides and the slot number breaks ties: preferred 2, slot 5 gives
    // 0x00020005. The mask stops a negative slot from spilling into the high half; -1 becomes
    // 0xFFFF.
    return (static_cast<uint32_t>(m_preferredSlot) << 16) |
           (static_cast<uint32_t>(m_slot) & 0xFFFFu);
}

const char* BindingCommandButton::GetHotkeyName() const
{
    return nullptr;
}

void BindingCommandButton::OnRollOver(SFWidget* /*widget*/) {}

void BindingCommandButton::OnRollOut(SFWidget* /*widget*/) {}

void BindingCommandButton::OnPressed(SFWidget* widget, const char* argument)
{
    QueueExecuteEndingTargeting(*this, widget, argument, m_queueHeldAtPress, m_key132HeldAtPress);
}

void BindingCommandButton::RefreshHotkeys()
{
    const ModInputBinder* binder = GetHost() != nullptr ? GetHost()->GetInputBinder() : nullptr;
    const char* name = nullptr;
    // Both conditions must hold, so a global-row button keeps its named key even while grid keys
    // are on.
    if (binder != nullptr && binder->GetGridKeys() && m_format == kAbilityRowFormat)
    {
        name = ModInputBinder::GetGridKeyName(m_slot, 0, m_slot);
    }
    else
    {
        name = GetHotkeyName();
    }
    if (name == nullptr || name[0] == '\0')
    {
        // No key: a key of an earlier name must not stay live on this button.
        SetHotkey(nullptr);
        ShowPart(m_hotkey, false);
        return;
    }
    SetHotkey(name);
    // The key is already live at this point; a clip without the text part only loses the label.
    if (m_hotkeyText == nullptr)
    {
        return;
    }
    // SetHotkey has to run first, since the display text is read from the key it has just set.
    const std::u16string& text = GetPrimaryHotkey().displayText;
    if (text.empty())
    {
        // A key without a display text still works; only its empty label is hidden.
        ShowPart(m_hotkey, false);
        return;
    }
    ShowPart(m_hotkey, true);
    m_hotkeyText->SetText(text.c_str());
}

void BindingCommandButton::Unbind()
{
    ReleaseParts();
    // Released slots become null, so the destructor's later call finds nothing left to destroy.
    ReleaseIndicators();
    Binding::Unbind();
}

void BindingCommandButton::EndTargeting()
{
    ReleaseIndicators();
}

void BindingCommandButton::SetCount(int32_t count)
{
    if (count == m_shownCount || m_countText == nullptr)
    {
        return;
    }
    char16_t buffer[33] = {};
    if (!Localizer::ConvertNumber2Localized(count, buffer, std::size(buffer)))
    {
        // The remembered count stays unchanged on failure, so the next call with the same number
        // tries again.
        return;
    }
    m_countText->SetText(buffer);
    m_shownCount = count;
}

void BindingCommandButton::CreateIndicator(int32_t slot, const PropertyBagGroup* blueprint)
{
    // Slot 2 is refused here because its outline needs the parameters that CreateIndicator2 takes.
    if (blueprint == nullptr || slot < 0 || slot > 1)
    {
        return;
    }
    // The old outline goes first, so the slot ends up empty, not stale, when the host has no
    // outline list.
    ReleaseIndicator(slot);
    AreaOutlineList* list = GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr;
    if (list != nullptr)
    {
        m_indicators[slot] = CreateAreaOutline(blueprint, *list, 0, 0.0f, 0.0f, 0.0f);
    }
}

void BindingCommandButton::CreateIndicator2(const PropertyBagGroup* blueprint, int32_t mode,
                                            float length, float angle1, float angle2)
{
    if (blueprint == nullptr)
    {
        return;
    }
    ReleaseIndicator(2);
    AreaOutlineList* list = GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr;
    if (list != nullptr)
    {
        m_indicators[2] = CreateAreaOutline(blueprint, *list, mode, length, angle1, angle2);
    }
}

void BindingCommandButton::ReleaseIndicator(int32_t slot)
{
    if (slot < 0 || slot >= kIndicatorCount || m_indicators[slot] == nullptr)
    {
        return;
    }
    AreaOutlineList* list = GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr;
    if (list != nullptr)
    {
        DestroyAreaOutline(*list, m_indicators[slot]);
    }
    // Clearing the pointer makes a repeated release harmless: the check at the top then returns
    // early.
    m_indicators[slot] = nullptr;
}

void BindingCommandButton::ReleaseIndicators()
{
    for (int32_t slot = 0; slot < kIndicatorCount; ++slot)
    {
        ReleaseIndicator(slot);
    }
}

AreaOutline* BindingCommandButton::GetIndicator(int32_t slot) const
{
    return slot >= 0 && slot < kIndicatorCount ? m_indicators[slot] : nullptr;
}

std::string BindingCommandButton::GetClipPath() const
{
    // The formats hold one "%02i": the slot number, at least two digits.
    std::string path = m_format;
    // Only these four characters are swapped, so the stored format is never run as a format
    // string. Slot 3 turns "/ability_btn%02i" into "/ability_btn03" and slot 12 gives
    // "/ability_btn12"; a format without the marker comes back unchanged.
    const size_t at = path.find("%02i");
    if (at != std::string::npos)
    {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%02d", static_cast<int>(m_slot));
        path.replace(at, 4, digits);
    }
    return path;
}

bool BindingCommandButton::SetupButton(const char* iconPath)
{
    // A second setup without an Unbind in between must first give back the parts it is about to
    // overwrite.
    ReleaseParts();
    const std::string clip = GetClipPath();
    if (!FindButton(Dictionary::Instance().GetKey(clip.c_str()), m_button))
    {
        return false;
    }
    // The results of these lookups are ignored on purpose: only the button itself is required.
    FindWidget(PartKey(clip, "/hotkey"), m_hotkey);
    FindText(PartKey(clip, "/hotkey/hotkey_text"), m_hotkeyText);
    FindWidget(PartKey(clip, "/count"), m_count);
    FindText(PartKey(clip, "/count/count_text"), m_countText);
    FindWidget(PartKey(clip, "/casting"), m_casting);
    FindWidget(PartKey(clip, "/purchased"), m_purchased);
    FindWidget(PartKey(clip, "/recharge_complete"), m_rechargeComplete);
    FindWidget(PartKey(clip, "/progress_bar"), m_progressBar);
    // This is a second pointer to the same widget, not a second reference. It is null if the clip
    // is missing or is no progress bar.
    m_progressFill = dynamic_cast<SFProgressBar*>(m_progressBar);
    FindWidget(PartKey(clip, "/queued"), m_queued);
    FindWidget(PartKey(clip, "/hint_mc"), m_hint);

    if (!m_button->IsVisible())
    {
        m_button->SetVisible(true);
    }
    const char* icon = iconPath != nullptr ? iconPath : "";
    m_button->SetStateImage(SFButton::State_Up, icon);
    std::string toggledOn;
    std::string over;
    std::string down;
    MakeIconStatePaths(icon, toggledOn, over, down);
    m_button->SetStateImage(SFButton::State_ToggledOn, toggledOn.c_str());
    m_button->SetStateImage(SFButton::State_Over, over.c_str());
    m_button->SetStateImage(SFButton::State_Down, down.c_str());
    // The delegates hold this object's address and go through the private forwarders, whose
    // virtual calls reach a subclass's overrides.
    m_button->SetPressDelegate(
        SFWidget::Press_Press,
        fastdelegate::MakeDelegate(this, &BindingCommandButton::OnPressEvent));
    m_button->SetHoverDelegate(
        SFWidget::Hover_RollOver,
        fastdelegate::MakeDelegate(this, &BindingCommandButton::OnRollOverEvent));
    m_button->SetHoverDelegate(
        SFWidget::Hover_RollOut,
        fastdelegate::MakeDelegate(this, &BindingCommandButton::OnRollOutEvent));
    // The slot decides the grid key, so the key is read again wherever the button lands.
    RefreshHotkeys();
    ShowPart(m_queued, false);
    ShowPart(m_hint, false);
    ShowPart(m_count, false);
    // Forces the first write, so the badge never shows a number of the clip's last owner.
    m_shownCount = 1;
    SetCount(0);
    if (m_progressBar != nullptr && m_progressBar->IsVisible())
    {
        m_progressBar->SetVisible(false);
    }
    return true;
}

void BindingCommandButton::SendTooltip(int32_t kind, uint32_t title, uint32_t text, uint32_t extra)
{
    if (m_button == nullptr)
    {
        return;
    }
    // The strings are kept in locals because the calls below take raw pointers into them.
    const LocString titleText = title != 0 ? Localizer::GetString(title) : LocString();
    const LocString bodyText = text != 0 ? Localizer::GetString(text) : LocString();
    const LocString extraText = extra != 0 ? Localizer::GetString(extra) : LocString();
    SFTooltipInfo& tooltip = m_button->GetTooltip();
    tooltip.SetText1(titleText.c_str());
    tooltip.SetText2(bodyText.c_str());
    tooltip.SetText3(extraText.c_str());
    m_button->SetTooltipInfo(kind, titleText.c_str(), bodyText.c_str(), extraText.c_str(), nullptr);
}

void BindingCommandButton::ShowPart(SFWidget* part, bool visible)
{
    if (part != nullptr)
    {
        part->SetVisible(visible);
    }
}

void BindingCommandButton::PlayRechargeClip()
{
    if (m_rechargeComplete != nullptr)
    {
        m_rechargeComplete->SetVisible(true);
        m_rechargeComplete->SetFrame(1, true);
    }
}

void BindingCommandButton::ShowToggledClip(bool on)
{
    if (m_button != nullptr)
    {
        m_button->SetToggledOn(on);
    }
}

void BindingCommandButton::ReleaseParts()
{
    ReleaseWidget(m_button);
    ReleaseWidget(m_hotkey);
    ReleaseWidget(m_hotkeyText);
    ReleaseWidget(m_count);
    ReleaseWidget(m_countText);
    ReleaseWidget(m_queued);
    ReleaseWidget(m_hint);
    ReleaseWidget(m_casting);
    ReleaseWidget(m_purchased);
    ReleaseWidget(m_rechargeComplete);
    ReleaseWidget(m_progressBar);
    // Only cleared, not released: it points to the widget that m_progressBar has just given back.
    m_progressFill = nullptr;
}
