/*
 * Connects the options dialog's controls to the stored system settings. Bind finds the dialog,
 * hooks its controls and loads the stored values into them. Slider moves are written through at
 * once, while radio and drop-down choices stay in the controls until OnSave collects them. The
 * remembered slider values make the early writes reversible: loading and saving refresh them, and
 * OnCancel and Unbind write them back. The movie manager owns the dialog, so OnSave, OnCancel and
 * Unbind check through LivePanel that it still exists before they use it.
 */
#include "game/gamemodui/bindings/bindingoptionspanel.h"

#include <algorithm>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "engine/util/systemconfig.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/radiobuttongroup.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"

namespace
{
Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// Without a system config the answer is kUnset, so callers handle that case just like a setting
// that was never stored.
int32_t ReadSetting(const char* name)
{
    return SystemConfig::IsInitialized() ? SystemConfig::Instance().GetSetting(Key(name))
                                         : SystemConfig::kUnset;
}

void WriteSetting(const char* name, int32_t value)
{
    if (SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(Key(name), value);
    }
}

SFMovie* FindMenuMovie()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(BindingOptionsPanel::kMenuPanelSlot);
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    return manager->FindMovieInLayer(id, BindingOptionsPanel::kMenuLayer);
}
}  // namespace

BindingOptionsPanel::BindingOptionsPanel(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

int32_t BindingOptionsPanel::SliderValue(size_t slider, double position)
{
    const double clamped = std::clamp(position, 0.0, 1.0);
    return static_cast<int32_t>(clamped * kSliderSteps[slider] + 0.5);
}

double BindingOptionsPanel::SliderPosition(size_t slider, int32_t value)
{
    // An unset 13-step slider takes default 3 and so shows at 3 / 13, about 0.23.
    const int32_t shown = value == SystemConfig::kUnset ? kSliderDefaults[slider] : value;
    return static_cast<double>(shown) / kSliderSteps[slider];
}

bool BindingOptionsPanel::IsActive(const BindingUpdateContext& /*context*/)
{
    const OptionsPanel* panel = OptionsPanel::Find();
    return panel != nullptr && panel->IsVisible();
}

// The kept pointer may be stale, so it is only compared here, not dereferenced. The movie id is
// checked as well because a new dialog could be created at the old address.
OptionsPanel* BindingOptionsPanel::LivePanel() const
{
    if (m_panel == nullptr || GetPanelMovieID(kPanelSlot) != m_panelMovieId)
    {
        return nullptr;
    }
    return OptionsPanel::Find() == m_panel ? m_panel : nullptr;
}

bool BindingOptionsPanel::Bind()
{
    m_panel = OptionsPanel::Find();
    m_panelMovieId = m_panel != nullptr ? m_panel->GetMovieId() : 0;
    if (FindButton(Key(OptionsPanel::kCancelButton), m_cancel) && m_cancel != nullptr)
    {
        m_cancel->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingOptionsPanel::OnCancel));
        m_cancel->SetHoverDelegate(SFWidget::Hover_RollOver,
                                   SFWidget::HoverDelegate(&PlayRollOverSound));
    }
    if (FindButton(Key(OptionsPanel::kSaveButton), m_save) && m_save != nullptr)
    {
        m_save->SetPressDelegate(SFWidget::Press_Release,
                                 fastdelegate::MakeDelegate(this, &BindingOptionsPanel::OnSave));
        m_save->SetHoverDelegate(SFWidget::Hover_RollOver,
                                 SFWidget::HoverDelegate(&PlayRollOverSound));
    }
    if (m_panel == nullptr)
    {
        return false;
    }
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        m_panel->GetSlider(i)->SetPositionDelegate(
            fastdelegate::MakeDelegate(this, &BindingOptionsPanel::OnSliderChanged));
    }
    // The drop-down's choice is read when saving; a selection alone does nothing.
    m_panel->GetDropDown()->SetSelectHandler({});
    for (size_t i = 0; i < kRadioCount; ++i)
    {
        m_panel->GetRadioGroup(i)->SetChangeDelegate(
            fastdelegate::MakeDelegate(this, &BindingOptionsPanel::OnRadioChanged));
    }
    // The entries must exist before LoadSettings selects one of them.
    FillEffectsDensityDropDown();
    LoadSettings();
    return true;
}

void BindingOptionsPanel::Unbind()
{
    // This needs only the config and not the dialog, so it runs before the liveness check and also
    // undoes unsaved slider moves when the dialog is already destroyed.
    RestoreSliderSettings();
    // A dialog destroyed while bound took its controls with it: nothing of it is touched.
    if (OptionsPanel* panel = LivePanel())
    {
        ReleaseWidget(m_cancel);
        ReleaseWidget(m_save);
        for (size_t i = 0; i < kSliderCount; ++i)
        {
            panel->GetSlider(i)->SetPositionDelegate({});
        }
        panel->GetDropDown()->SetSelectHandler({});
        for (size_t i = 0; i < kRadioCount; ++i)
        {
            panel->GetRadioGroup(i)->SetChangeDelegate({});
        }
    }
    m_cancel = nullptr;
    m_save = nullptr;
    m_panel = nullptr;
    m_panelMovieId = 0;
    Binding::Unbind();
}

void BindingOptionsPanel::FillEffectsDensityDropDown()
{
    ExtendedWidgets::DropDownBox* dropDown = m_panel->GetDropDown();
    // The same dialog can be bound more than once; without clearing, each bind would append the
    // four entries again.
    dropDown->Clear();
    for (const uint32_t label : kEffectsDensityLabels)
    {
        const LocString text = Localizer::GetString(label);
        dropDown->AddItem(text.c_str(), false);
    }
    // Entry 0 remains selected when LoadSettings finds no density value that matches the table.
    dropDown->SelectItem(0);
}

void BindingOptionsPanel::LoadSettings()
{
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        // The raw value is remembered, kUnset included, while the slider itself shows the default
        // for an unset setting.
        m_savedSliderValues[i] = ReadSetting(kSliderSettings[i]);
        m_panel->GetSlider(i)->SetPosition(SliderPosition(i, m_savedSliderValues[i]));
    }
    m_haveSavedValues = true;
    const int32_t density = ReadSetting(kEffectsDensitySetting);
    for (int32_t entry = 0; entry < kEffectsDensityCount; ++entry)
    {
        if (kEffectsDensityValues[static_cast<size_t>(entry)] == density)
        {
            m_panel->GetDropDown()->SelectItem(entry);
        }
    }
    for (size_t i = 0; i < kRadioCount; ++i)
    {
        int32_t value = ReadSetting(kRadioSettings[i]);
        if (value == SystemConfig::kUnset)
        {
            // Camera panning is the one pair with a default, which is on (1). The other pairs keep
            // the selection they already have when nothing is stored.
            if (i != OptionsPanel::kCameraPanning)
            {
                continue;
            }
            value = 1;
        }
        // Entry index equals the stored value.
        if (value >= 0 && value < static_cast<int32_t>(kRadioLabels.size()))
        {
            m_panel->GetRadioGroup(i)->Select(value);
        }
    }
}

void BindingOptionsPanel::OnSliderChanged(ExtendedWidgets::Slider* slider, double position)
{
    if (m_panel == nullptr)
    {
        return;
    }
    // The delegate passes only the slider, so its index, which picks the setting name and step
    // count, is found by comparing pointers.
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        if (m_panel->GetSlider(i) == slider)
        {
            WriteSetting(kSliderSettings[i], SliderValue(i, position));
            return;
        }
    }
}

// Only gives audible feedback; the selection is read from the group in SaveSettings.
void BindingOptionsPanel::OnRadioChanged(RadioButtonGroup* /*group*/, int32_t /*index*/)
{
    PlayHUDSound(HUDSounds::kButtonClick);
}

void BindingOptionsPanel::SaveSettings()
{
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        // A slider moved before saving has already stored its new value through OnSliderChanged,
        // so this snapshot contains the move and the restore in the later Unbind does not revert
        // it.
        m_savedSliderValues[i] = ReadSetting(kSliderSettings[i]);
    }
    m_haveSavedValues = true;
    std::vector<SystemConfig::Setting> batch;
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        batch.push_back(
            {Key(kSliderSettings[i]), SliderValue(i, m_panel->GetSlider(i)->GetPosition())});
    }
    const int32_t entry = m_panel->GetDropDown()->GetSelectedItem();
    if (entry >= 0 && entry < kEffectsDensityCount)
    {
        batch.push_back(
            {Key(kEffectsDensitySetting), kEffectsDensityValues[static_cast<size_t>(entry)]});
    }
    for (size_t i = 0; i < kRadioCount; ++i)
    {
        const int32_t selected = m_panel->GetRadioGroup(i)->GetSelected();
        // A selection outside the two entries is left out of the batch, so the stored setting
        // keeps its value.
        if (selected >= 0 && selected < static_cast<int32_t>(kRadioLabels.size()))
        {
            batch.push_back({Key(kRadioSettings[i]), selected});
        }
    }
    if (!batch.empty() && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(std::span<const SystemConfig::Setting>(batch));
    }
}

void BindingOptionsPanel::RestoreSliderSettings()
{
    // Before the first load the array holds only -1, and writing that would overwrite the user's
    // stored slider settings.
    if (!m_haveSavedValues)
    {
        return;
    }
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        WriteSetting(kSliderSettings[i], m_savedSliderValues[i]);
    }
}

void BindingOptionsPanel::OnSave(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument) || LivePanel() == nullptr)
    {
        return;
    }
    PlayHUDSound(HUDSounds::kButtonClick);
    // Saving has to come before closing: hiding the dialog makes IsActive false, and the Unbind
    // that follows restores whatever slider values are remembered by then.
    SaveSettings();
    ClosePanel();
}

void BindingOptionsPanel::OnCancel(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument) || LivePanel() == nullptr)
    {
        return;
    }
    // Radio and drop-down choices need no undo, because they have not been written before a save.
    RestoreSliderSettings();
    if (m_panel->IsVisible())
    {
        m_panel->SetVisible(false);
    }
    if (SFMovie* menu = FindMenuMovie())
    {
        PlayHUDSound(HUDSounds::kButtonClick);
        if (!menu->IsVisible())
        {
            menu->SetVisible(true);
        }
        menu->SetPointerInputEnabled(true);
    }
    ClosePanel();
}

// Shared end of save and cancel. It uses m_panel unchecked, so callers must have confirmed the
// dialog through LivePanel first. After OnCancel the dialog is already hidden and only the menu
// part has an effect.
void BindingOptionsPanel::ClosePanel()
{
    if (m_panel->IsVisible())
    {
        m_panel->SetVisible(false);
    }
    SFMovie* menu = FindMenuMovie();
    if (menu == nullptr)
    {
        return;
    }
    menu->SetPointerInputEnabled(true);
    // A release at no place, so that the menu's buttons leave any pressed state.
    if (GFxPtr<GFxMovieView> view(menu->GetMovieView()); view)
    {
        GFxEvent release;
        release.type = GFxEvent::MouseUp;
        view->HandleEvent(release);
    }
}
