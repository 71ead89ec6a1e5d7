/*
 * Joins the message-box logic of one base to the movie of the other: calls and event registrations
 * coming from the box list are forwarded to the movie view and to BaseSFEManager. When boxes open
 * or close, OnActiveChanged switches the modal count and the layer's input together.
 */
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"

#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/gamemodui/panels/ingamemessageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfx.h"

FEMessageBoxManager::FEMessageBoxManager(ModalTracker* modal)
    : BaseSFEManager(kMovieName, PanelMovieIDs::kFEMessageBoxManager), m_modal(modal)
{
    // Done in this body because both bases are complete by now and a virtual call such as
    // RegisterCallback reaches this class's override.
    RegisterEventCallbacks();
}

FEMessageBoxManager::FEMessageBoxManager(GFxMovieView* view, ModalTracker* modal)
    : BaseSFEManager(view, kMovieName, PanelMovieIDs::kFEMessageBoxManager), m_modal(modal)
{
    RegisterEventCallbacks();
}

FEMessageBoxManager::~FEMessageBoxManager() = default;

FEMessageBoxManager* FEMessageBoxManager::GetFrontEndMessageBoxManager()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(PanelMovieIDs::kFEMessageBoxManager);
    if (movies == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    // The slot is shared with the in-game message-box movie: only the front end's answers.
    return dynamic_cast<FEMessageBoxManager*>(movies->FindMovie(id));
}

bool FEMessageBoxManager::Invoke(const char* function, GFxValue* result, const GFxValue* args,
                                 uint32_t argCount)
{
    // Without a view the call fails quietly and `result` is not touched.
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (!view)
    {
        return false;
    }
    return view->Invoke(function, result, args, argCount);
}

void FEMessageBoxManager::RegisterCallback(const char* event, EventDelegate handler)
{
    BaseSFEManager::RegisterCallback(event, handler);
}

void FEMessageBoxManager::OnActiveChanged(bool active)
{
    // Raise and Lower must balance, so this has to be called once per change: two calls with true
    // would raise the count twice. A null tracker skips the count while the layer's input is still
    // switched.
    if (m_modal != nullptr)
    {
        if (active)
        {
            m_modal->Raise();
        }
        else
        {
            m_modal->Lower();
        }
    }
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SetLayerInputEnabled(kLayer, active);
    }
}

void FEMessageBoxManager::OnUpdate(float)
{
    PollStateMonitors();
}

void FEMessageBoxManager::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                         int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    CentreScaledMovie(width, height, ClampedScreenScale(width, height, scale), left, top,
                      movieWidth, movieHeight);
}
