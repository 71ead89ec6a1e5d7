/*
 * Shows one centred caption and makes its movie findable through a panel slot. The constructors
 * register the movie id and add the text; Find uses that id to get back to the panel, and the
 * destructor withdraws it.
 */
#include "game/gamemodui/panels/pausedtextpanel.h"

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"

PausedTextPanel::PausedTextPanel() : SFMovie(kMoviePath)
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFText>(this, kTextPath);
}

PausedTextPanel::PausedTextPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFText>(this, kTextPath);
}

PausedTextPanel::~PausedTextPanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

PausedTextPanel* PausedTextPanel::Find()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    // Without a manager or a registered id there is nothing to look up.
    if (manager == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    return dynamic_cast<PausedTextPanel*>(manager->FindMovieInLayer(id, kLayer));
}

bool PausedTextPanel::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void PausedTextPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // Uses the given scale directly, not the HUD scale. A width of 401 at scale 1.5 becomes 601,
    // and in a 1920 pixel wide view left is 1319 / 2 = 659.
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * scale);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * scale);
    left = (width - movieWidth) / 2;
    top = (height - movieHeight) / 2;
}
