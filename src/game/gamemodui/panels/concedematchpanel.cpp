/*
 * Keeps the concede window's open state and drives its clip by frame labels. CreateWidgets stores
 * the three widgets that Open, Close and the getters use, and Find reaches the live panel through
 * the slot published there.
 */
#include "game/gamemodui/panels/concedematchpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

ConcedeMatchPanel::ConcedeMatchPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ConcedeMatchPanel::ConcedeMatchPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ConcedeMatchPanel::~ConcedeMatchPanel()
{
    // Leaves the slot alone when it already names another movie.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

ConcedeMatchPanel* ConcedeMatchPanel::Find()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    // The cast yields null if the id belongs to a movie of another type.
    return dynamic_cast<ConcedeMatchPanel*>(manager->FindMovieInLayer(id, kLayer));
}

void ConcedeMatchPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    m_concede = MakePanelWidget<SFWidget>(this, kConcedeClip);
    m_continue = MakePanelWidget<SFButton>(this, kContinueButton);
    m_surrender = MakePanelWidget<SFButton>(this, kSurrenderButton);
}

bool ConcedeMatchPanel::Open()
{
    if (m_open)
    {
        return false;
    }
    // The flag, not visibility, decides whether the window is open, so a second Open does not
    // restart the slide.
    m_open = true;
    if (!IsVisible())
    {
        SetVisible(true);
    }
    m_concede->SetVisible(true);
    m_concede->SetFrameLabel(kInLabel, true);
    return true;
}

bool ConcedeMatchPanel::Close()
{
    if (!m_open)
    {
        return false;
    }
    m_open = false;
    // Only the label changes: the panel stays visible while "out" plays, which is why Open tests
    // IsVisible first.
    m_concede->SetFrameLabel(kOutLabel, true);
    return true;
}

void ConcedeMatchPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                       int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    ScaleViewportByHUDScale(width, height, scale, left, top, movieWidth, movieHeight);
}
