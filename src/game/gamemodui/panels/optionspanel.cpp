/*
 * Creates the controls of the options dialog from the path tables in the class and takes them down
 * in a fixed order. The buttons are handed to the movie, while the sliders, the drop-down and the
 * radio groups are held by the panel itself and reached through its getters. Find goes from the
 * panel slot to the live dialog.
 */
#include "game/gamemodui/panels/optionspanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/gamemodui/radiobuttongroup.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"

OptionsPanel::OptionsPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

OptionsPanel::OptionsPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

OptionsPanel::~OptionsPanel()
{
    // The index is unsigned, so it is tested before it is decremented: the body sees 7 down to 0
    // and the loop then ends. Resetting here, and not leaving it to member destruction, removes
    // the controls before the slot is cleared below.
    for (size_t i = kRadioCount; i-- > 0;)
    {
        m_radios[i].reset();
    }
    m_dropDown.reset();
    for (size_t i = kSliderCount; i-- > 0;)
    {
        m_sliders[i].reset();
    }
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

OptionsPanel* OptionsPanel::Find()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    // The cast turns a movie of another type under this id into null.
    return dynamic_cast<OptionsPanel*>(manager->FindMovieInLayer(id, kLayer));
}

ExtendedWidgets::Slider* OptionsPanel::GetSlider(size_t index) const
{
    // An index of 7 or more gives null instead of reading past the array.
    return index < kSliderCount ? m_sliders[index].get() : nullptr;
}

RadioButtonGroup* OptionsPanel::GetRadioGroup(size_t index) const
{
    return index < kRadioCount ? m_radios[index].get() : nullptr;
}

void OptionsPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    PlaceScaledViewport(GetHUDScale(height, scale), HUDPlacement::Centre, width, height, left, top,
                        movieWidth, movieHeight);
}

void OptionsPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFButton>(this, kCancelButton);
    MakePanelWidget<SFButton>(this, kSaveButton);
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        m_sliders[i] = std::make_unique<ExtendedWidgets::Slider>(kSliderPaths[i], this);
    }
    m_dropDown = std::make_unique<ExtendedWidgets::DropDownBox>(this, kDropDownPath, 0, false);
    for (size_t i = 0; i < kRadioCount; ++i)
    {
        // Position 0 of a group is the off button and position 1 the on button, as in the path
        // table.
        m_radios[i] = RadioButtonGroup::Create({kRadioPaths[i][0], kRadioPaths[i][1]}, this);
    }
}
