#include "game/game/src/frontend/scaleformfrontend/tooltipmanager.h"

#include "engine/platform/input.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/scaleform/panelmovieids.h"
#include "kits/gfx/gfx.h"

ToolTipManager::ToolTipManager() : BaseSFEManager(kMovieName, PanelMovieIDs::kToolTipManager)
{
    SetVisibleQuiet(false);
    RegisterCallback("OnExit", fastdelegate::MakeDelegate(this, &ToolTipManager::OnExit));
}

ToolTipManager::ToolTipManager(GFxMovieView* view)
    : BaseSFEManager(view, kMovieName, PanelMovieIDs::kToolTipManager)
{
    SetVisibleQuiet(false);
    RegisterCallback("OnExit", fastdelegate::MakeDelegate(this, &ToolTipManager::OnExit));
}

void ToolTipManager::Show(const LocString& text)
{
    SetVisible(true);
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (view)
    {
        const GFxValue args[1] = {GFxValue::MakeStringW(text.c_str())};
        GFxValue answer;
        if (view->Invoke("Receive_ActivateToolTip", &answer, args, 1) && answer.IsString())
        {
            FEOverlayLayout::ReadSize(answer.string, m_width, m_height);
        }
    }
    Plat::Input::GetCursorPos(m_anchorX, m_anchorY);
    UpdateViewport();
    if (view)
    {
        view->HandleEvent(GFxEvent::Mouse(GFxEvent::MouseUp, 0.0f, 0.0f));
    }
    m_shown = true;
}

void ToolTipManager::Hide()
{
    if (!m_shown)
    {
        return;
    }
    m_shown = false;
    GFxPtr<GFxMovieView> view(GetMovieView());
    if (view)
    {
        view->Invoke("Receive_DeactivateToolTip", nullptr, nullptr, 0);
    }
    SetVisible(false);
}

void ToolTipManager::OnExit(const char*)
{
    Hide();
}

void ToolTipManager::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                    int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    FEOverlayLayout::PlaceAtAnchor(width, height, scale, m_anchorX, m_anchorY, 0.0f, 0.0f, m_width,
                                   m_height, left, top, movieWidth, movieHeight);
}
